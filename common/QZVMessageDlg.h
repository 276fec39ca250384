#pragma once

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>

class QZVBaseButton;

namespace Ui {
// The message dialog's form: OK, Cancel and close buttons.
class QZVMessageDlg
{
public:
    QZVBaseButton* m_btnOk = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;
    QZVBaseButton* m_btnClose = nullptr;
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};
} // namespace Ui

// Self-contained skinned message box: background nine-grid, title, wrapped
// message, optional icon, a close button and one or two buttons chosen by a
// style word. It sizes itself to the message on every show.
class QZVMessageDlg : public QDialog, private Ui::QZVMessageDlg
{
    Q_OBJECT
public:
    enum Style : unsigned int {
        ShowIcon = 0x002,
        IconWarning = 0x010,
        IconSuccess = 0x020,
        IconError = 0x030,
        OkCancel = 0x100,
        Restart = 0x200,
        YesNo = 0x400,
    };

    explicit QZVMessageDlg(QWidget* parent = nullptr);
    ~QZVMessageDlg() override;

    void SetTitle(QString title);
    void SetMessage(QString message);
    void SetMessageStyle(unsigned int style);
    void SetCenterScreen(bool center);
    void setBackgroundImage(QString path);

    QString title() const { return m_title; }
    QRect messageRect() const { return m_msgRect; }
    QRect titleRect() const { return m_titleRect; }
    QRect dialogRect() const { return m_dlgRect; }
    bool hasIcon() const { return m_icon != nullptr; }
    QZVBaseButton* okButton() const { return m_btnOk; }
    QZVBaseButton* cancelButton() const { return m_btnCancel; }
    QZVBaseButton* closeButton() const { return m_btnClose; }
    // The text width the message is measured at (before capping).
    int measureTextWidth() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

public slots:
    void OnBtnClose();
    void OnBtnOk();
    void OnBtnCancel();

private:
    void calcMessageRect();
    void initButtons();
    void loadIcon();
    void placeButtons();
    QString resourcePath(const char* name) const;

    QPoint m_dragOffset;
    QString m_resPath;
    QString m_title;
    QString m_message;
    QRect m_titleRect;
    QRect m_msgRect;
    QFont m_titleFont;
    QFont m_msgFont;
    QPixmap* m_icon = nullptr;
    QRect m_iconRect;
    QRect m_dlgRect;
    QImage* m_background = nullptr;
    QRect m_refRect{QPoint(0, 0), QPoint(260, 160)};
    unsigned int m_style = 0;
    bool m_dragging = false;
    bool m_centerScreen = true;
    QPixmap* m_titleIcon = nullptr;
};

// Runs a message dialog modally and returns the code of the button that ended it.
int ShowMessage(const char* message, const char* title, unsigned int style, bool stayOnTop);
int ShowMessage(QString message, QString title, unsigned int style, bool stayOnTop);
