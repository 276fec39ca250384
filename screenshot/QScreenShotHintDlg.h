#pragma once
// The toast that tells where a screenshot went: a file (a click reveals it)
// or the clipboard. It closes itself 8 s after the last showHint().

#include "QBaseDrawWidget.h"
#include "ZvBackdrop.h"

#include <QTimer>

class QScreenShotHintDlg : public QZVDialog
{
    Q_OBJECT
public:
    enum HintType
    {
        NoHint = -1,
        CopyClipHint = 0,
        SaveFileHint = 1,
    };

    explicit QScreenShotHintDlg(QWidget* parent = nullptr);

    void setType(const HintType& type);
    void setPath(const QString& path);
    HintType type() const { return m_type; }
    QString path() const { return m_path; }
    QTimer* closeTimer() { return &m_closeTimer; }

signals:
    void emitOpenLocalFile(QString path);

public slots:
    void showHint();
    void closeHint();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QTimer m_closeTimer;
    ZvBackdrop m_backdrop;
    HintType m_type = NoHint;
    QString m_path;
};
