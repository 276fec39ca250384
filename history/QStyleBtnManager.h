#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QDelegateControl;
class QZVStyleButton;

// What an in-cell button of a history table does when clicked.
enum HistoryBtnControl : int {
    HistoryBtnNone = 0,
    HistoryBtnRemove = 1,
    HistoryBtnOpen = 2,
    HistoryBtnPlay = 3,
    HistoryBtnPause = 4,
};

// One registered in-cell button: its column (-1 while its key has no
// column), its column's button group, its kind, image and key.
class QStyleBtnCtrl
{
public:
    QStyleBtnCtrl(int column, QString key, QString imgPath, QZVStyleButton* btn, QDelegateControl* btnWgt,
                  HistoryBtnControl type);
    virtual ~QStyleBtnCtrl() {}

    QZVStyleButton* btn() const { return m_btn; }
    void setBtn(QZVStyleButton* btn) { m_btn = btn; }
    int column() const { return m_column; }
    // Also moves the button itself.
    void setColumn(int column);
    QDelegateControl* btnWgt() const { return m_btnWgt; }
    void setBtnWgt(QDelegateControl* btnWgt) { m_btnWgt = btnWgt; }
    HistoryBtnControl type() const { return m_type; }
    void setType(const HistoryBtnControl& type) { m_type = type; }
    QString key() const { return m_key; }
    void setKey(const QString& key) { m_key = key; }
    QString imgPath() const { return m_imgPath; }
    void setImgPath(const QString& path) { m_imgPath = path; }

private:
    int m_column = -1;
    QZVStyleButton* m_btn = nullptr;
    QDelegateControl* m_btnWgt = nullptr;
    HistoryBtnControl m_type = HistoryBtnNone;
    QString m_imgPath;
    QString m_key;
};

// The registry of a table's in-cell buttons. It owns its entries, not the
// buttons or groups (except a group that removeColumnWidget leaves unused).
// An index n counts only the entries that match, in registry order.
class QStyleBtnManager
{
public:
    QStyleBtnManager() {}
    ~QStyleBtnManager();
    QStyleBtnManager(const QStyleBtnManager&) = delete;
    QStyleBtnManager& operator=(const QStyleBtnManager&) = delete;

    void addStyleBtn(int column, QString key, QString imgPath, QZVStyleButton* btn, QDelegateControl* btnWgt,
                     HistoryBtnControl type);
    int size() const { return m_entries.size(); }
    QStyleBtnCtrl* at(int index) const { return m_entries.at(index); }

    QZVStyleButton* getBtnAt(HistoryBtnControl type) const;
    QZVStyleButton* getBtnAt(int index) const { return m_entries.at(index)->btn(); }
    // Exact key, not trimmed.
    QStyleBtnCtrl* getBtnCtrlAt(const QString& key) const;
    int getColumn(const QString& key) const;

    bool haveBtnWgt(int column) const { return getBtnWgt(column) != nullptr; }
    QDelegateControl* getBtnWgt(int column) const;
    int getColumnBtnSize(int column) const;
    QZVStyleButton* getColumnBtn(int column, int n) const;
    QStyleBtnCtrl* getColumnBtnCtrl(int column, int n) const;

    // The key is trimmed first.
    int getKeyBtnSize(const QString& key) const;
    QStyleBtnCtrl* getKeyBtnCtrl(const QString& key, int n) const;
    // Detaches the key's buttons (column -1, no group); their group is
    // deleted unless another button of that column still uses it.
    void removeColumnWidget(const QString& key);
    QStringList getBtnKeys() const;

private:
    QList<QStyleBtnCtrl*> m_entries;
};
