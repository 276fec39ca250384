#pragma once

#include "HistoryDisplay.h"

#include <QList>
#include <QObject>
#include <QStringList>

// What a cell's tool tip shows: nothing, this column's values, or every column's.
enum HistoryToolTipDisplay : int {
    ToolTipNone = 0,
    ToolTipColumnValues = 1,
    ToolTipAllColumns = 2,
};

// Which history keys one table column shows and in which form.
class QHistoryHeader
{
public:
    QHistoryHeader(QStringList keys, int column, HistoryDisplay type);

    int keyCount() const { return m_keys.size(); }
    QString key(int index) const { return m_keys.value(index); }
    QStringList keys() const { return m_keys; }
    void appendKey(const QString& key) { m_keys.append(key); }
    void setKeyS(const QStringList& keys) { m_keys = keys; }
    int column() const { return m_column; }
    void setColumn(int column) { m_column = column; }
    HistoryDisplay type() const { return m_type; }
    void setType(const HistoryDisplay& type) { m_type = type; }
    HistoryToolTipDisplay toolTip() const { return m_toolTip; }
    void setToolTip(const HistoryToolTipDisplay& tip) { m_toolTip = tip; }
    bool showText() const { return m_showText; }
    void setShowText(bool show) { m_showText = show; }

private:
    QStringList m_keys;
    int m_column = 0;
    HistoryDisplay m_type = DisplayDefault;
    bool m_showText = true;
    HistoryToolTipDisplay m_toolTip = ToolTipColumnValues;
};

// The translated title of a key (the key itself when it has no translation).
QString headerNameCallBack(const QString& key);

// The column set of one history table. Column numbers stay 0 to count - 1;
// the list keeps the order in which headers were added.
class QHistoryHeaderManager : public QObject
{
    Q_OBJECT
public:
    using HeaderNameFun = QString (*)(const QString&);

    explicit QHistoryHeaderManager(QObject* parent = nullptr);
    ~QHistoryHeaderManager() override;

    void setHeaderCallBack(HeaderNameFun callback) { m_callback = callback; }
    int columnCount() const { return m_headers.size(); }
    bool isValid(int column) const { return column >= 0 && column < columnCount(); }
    QHistoryHeader* atColumn(int column) const;
    QHistoryHeader* atColumn(const QString& key) const;
    QHistoryHeader* at(int index) const { return m_headers.value(index, nullptr); }
    int getColumn(const QString& key) const;
    QString getKey(int column) const;
    QString getHeaderName(const QString& key) const;

    // A column number out of range appends; otherwise the column is replaced.
    int addHistoryHeader(QStringList keys, int column, HistoryDisplay type);
    void deleteColumn(int column);
    void clear();
    void setHistoryToolTip(int column, HistoryToolTipDisplay tip);
    void setColumnDisplay(int column, HistoryDisplay type);
    void setColumnDisplay(const QString& key, HistoryDisplay type);
    void setAllShowText(bool show);

signals:
    void emitHeaderChange();

private:
    void removeColumnHeaders(int column);

    QList<QHistoryHeader*> m_headers;
    HeaderNameFun m_callback = &headerNameCallBack;
};
