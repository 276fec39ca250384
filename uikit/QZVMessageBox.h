#pragma once

#include "QBaseDrawWidget.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMargins>
#include <QPalette>
#include <QSize>
#include <QString>

class QCheckBox;
class QZVBaseButton;

// The look of a message box. The application's option callback adjusts the
// record of every new box.
class QZVMessageBoxOption
{
public:
    QZVMessageBoxOption();
    QZVMessageBoxOption(const QZVMessageBoxOption& other) = default;
    QZVMessageBoxOption& operator=(const QZVMessageBoxOption& other) = default;

    QString okText;
    QString cancelText;
    QString yesText;
    QString noText;
    QFont buttonFont;
    QColor normalTextColors[4];
    QColor accentTextColors[4];
    QString accentButtonImage;
    int buttonRowMargin;
    int buttonSpacing;
    QPalette palette;
    QFont titleFont;
    QFont messageFont;
    int dlgTop;
    int dlgBottom;
    QMargins transparentMargins;
    int closeButtonOffsetX;
    int closeButtonOffsetY;
    bool closeButtonEnabled;
    int fixedWidth;
    int fixedHeight;
    int iconRaise;
    QString iconFolder;
    bool keepDefaultTitle;
};

// The system's modal message box: title, close button, icon, wrapped message,
// optional check box and buttons along the bottom.
class QZVMessageBox : public QZVDialog
{
    Q_OBJECT
public:
    enum Icon { NoIcon = 0, WarningIcon = 1, BlankIcon = 2, SuccessIcon = 3, ErrorIcon = 4, HelpIcon = 5 };
    enum ButtonStyle {
        OkButton = 1,
        CancelButton = 2,
        YesNoButtons = 4,
        FirstButtonAccent = 8,
        SecondButtonAccent = 16,
    };
    Q_DECLARE_FLAGS(ButtonStyles, ButtonStyle)

    static const int ResultOk = 0x400;
    static const int ResultCancel = 0x400000;
    static const int ResultYes = 0x4000;
    static const int ResultNo = 0x10000;
    static const int ResultClose = 0x200000;

    explicit QZVMessageBox(QWidget* parent = nullptr);
    ~QZVMessageBox() override;

    static int ShowMessage(QWidget* parent, QString message, QString title = QString(), Icon icon = NoIcon,
                           QFlags<ButtonStyle> style = OkButton, bool onTop = false);
    // The same box without waiting for it: shown at once and deleted once closed.
    // `onTop`: above every other window (a notice that may come while any window is in front).
    static QZVMessageBox* ShowMessageLater(QWidget* parent, const QString& message, const QString& title,
                                           Icon icon, QFlags<ButtonStyle> style = OkButton, bool onTop = false);
    static void setOptionCallback(void (*cb)(QZVMessageBoxOption*));

    QZVMessageBoxOption getMessageBoxOption();
    void setMessageBoxOption(QZVMessageBoxOption option);
    void setPalette(const QPalette& palette);
    void setTitle(QString title);
    QString getTitle();
    void setMessage(QString message);
    QString getMessage();
    void setMessageIcon(Icon icon);
    Icon getMessageIcon();
    void setButtonStyle(QFlags<ButtonStyle> style);
    void setCheckBox(QCheckBox* box);
    void setTitleFont(QFont& font);
    void setMessageFont(QFont& font);
    QFont messageFont();
    void setButtonColor(QColor normal, QColor hover, QColor pressed, QColor disabled);
    QZVBaseButton* addButton(QString text, int resultCode, bool accent);
    QList<QZVBaseButton*> buttons() const;
    QZVBaseButton* closeButton() const;

    void Init();
    void InitBtn();
    void InitMinSize();
    void InitIcon();
    int calcTextSize(QString message);
    QString splitStringline(QString text);
    void creatStyleButton();
    void releaseBtnList();
    void calcBoxRect();
    void CenterParentDlg();
    QRect getIconRect();
    QRect getTextRect();
    QRect getBtnRect();
    int iconTextGap() const;
    QString wrappedMessage() const;
    QSize minBoxSize() const;

public slots:
    void OnBtnClose();
    void OnBtnDone();

protected:
    // Room kept free at the left of the button row (for a control the box
    // places there); the box grows so the buttons never cover it.
    void setButtonRowLead(int pixels);
    virtual void drawIcon(QPainter* painter);
    virtual void drawMessage(QPainter* painter);
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resetControlLocation() override;

private:
    QString skinPath(const QString& name) const;

    QImage* m_iconImage = nullptr;
    QString m_message;
    Icon m_messageIcon = NoIcon;
    QRect m_iconRect;
    QCheckBox* m_checkBox = nullptr;
    QZVBaseButton* m_closeButton = nullptr;
    QList<QZVBaseButton*> m_buttons;
    QFlags<ButtonStyle> m_buttonStyle = OkButton;
    QZVMessageBoxOption m_option;
    int m_minButtonWidth = 80;
    QSize m_minBoxSize;
    void prepare(const QString& message, const QString& title, Icon icon, QFlags<ButtonStyle> style);
    bool m_shownOnce = false;
    bool m_grabKeyboard = false; // shown above a window the window manager does not stack
    int m_textWidth = -1;
    int m_textHeight = -1;
    QString m_wrappedMessage;
    QRect m_textRect;
    int m_maxTextWidth = 500;
    int m_iconTextGap = 0;
    int m_buttonRowLead = 0;

    static void (*s_pMessageBoxOptionCallback)(QZVMessageBoxOption*);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QZVMessageBox::ButtonStyles)
