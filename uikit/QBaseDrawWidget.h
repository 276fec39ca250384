/*
 * Gives three kinds of Qt window one shared set of frame and drawing behaviour. The mixin is a
 * plain class and not a QWidget, so it is handed the widget it works for through its constructor
 * or setDrawWidget(), and it keeps its state behind a private pointer. Its event handlers carry
 * the same names as Qt's but are not virtual; the window classes override Qt's virtual ones, which
 * is where the two sets can be joined. The virtual members further down are steps that a subclass
 * may replace. A separate helper offers two static functions for closing a window.
 */
#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QString>
#include <QWidget>

// Only pointers and references to these types appear below, so declaring them is enough; a source
// file that uses their members has to include the real headers.
class QPainter;
class QPaintEvent;
class QMouseEvent;
class QFocusEvent;
class QShowEvent;
class QResizeEvent;
class QEvent;

// One corner cell of a window's nine-grid background.
struct rectSize
{
    int width = 0;
    int height = 0;
    // The member initialisers already make a default cell 0 x 0, so the body stays empty.
    rectSize() {}
    rectSize(int w, int h) : width(w), height(h) {}
};

// Painting and frame behaviour of the kit's frameless windows: background,
// logo and title; dragging by the top band; resizing from the border; the
// maximised toggle. Mixed into QZVWidget, QZVDialog and QZVMainWindow.
class QBaseDrawWidget
{
public:
    enum dlgType { MainWindowType = 0, DialogType = 1, WidgetType = 2 };
    // The values combine as bits: HorizontalStretch 1 | VerticalStretch 2 gives AllStretch 3, so
    // keep them that way if a policy is added.
    enum enumStretchPolicy { NoStretch = 0, HorizontalStretch = 1, VerticalStretch = 2, AllStretch = 3 };
    // The zones run clockwise from the left edge, with 0 for none. Odd values are edges and even
    // values are corners, and opposite zones differ by 4: LeftState 1 faces RightState 5,
    // TopLeftState 2 faces BottomRightState 6.
    enum CursorAndState {
        NoneState = 0, LeftState, TopLeftState, TopState, TopRightState,
        RightState, BottomRightState, BottomState, BottomLeftState
    };

    QBaseDrawWidget(QWidget* drawWidget, dlgType type);
    ~QBaseDrawWidget();

    void setStretchPolicy(enumStretchPolicy policy);
    enumStretchPolicy stretchPolicy() const;
    void setDrawWidget(QWidget* w);
    QWidget* DrawWiget() const;
    void setMoveTopHeight(int h);
    int moveTopHeight() const;
    void setStretchWidth(int w);
    int stretchWidth() const;
    void setStretchOffset(int o);
    void setMoveChangeCorrect(int c);
    void setTransparentW(int w);
    void setTransparentW(int left, int top, int right, int bottom);
    QMargins getTransparentMg();

    void setBackgroundImage(QString path, bool resizable);
    void setBackgroundImage(QImage image, bool resizable);
    void changeBackgroundImage(QImage image);
    // The cells go row by row, not clockwise as in CursorAndState. All four share one type, so
    // swapped arguments still compile.
    void setGridViewInfo(rectSize topLeft, rectSize topRight, rectSize bottomLeft, rectSize bottomRight);
    void setGridViewPanDraw(bool on);
    void setBackgrounColor(QColor color);
    QColor getBackgrounColor();
    void setLogoImage(QString path);
    void setLogoImage(QImage image);
    void setLogoRect(QRect rect);
    QRect logoRect() const;
    void setTitleRect(QRect rect);
    void setAlignment(Qt::Alignment a);
    Qt::Alignment alignment() const;
    void setDlgTitle(QString title);
    QString getDlgTitle();
    void setShowStretchArea(bool on);
    void setVideoPlayerFrameMode(bool on);
    bool getIsVidePlayerFrameMode();
    void setExecTopToWgt(bool on);
    bool getExecTopToWgt();
    void setWinSystemResizeMode(bool on);
    bool winSystemResizeMode();
    // A plain function pointer: a lambda with captures does not convert to it, and the widget
    // argument is the only context the callback gets.
    void setUiResetLocationCb(void (*cb)(QWidget*));

    bool isMaxSize() const;
    CursorAndState cursorAndState();
    bool isSupportSystemReize();
    QRect getValidRect();

    void CenterDlg(QDialog& dialog);
    // Target comes before source; both are QRect, so the compiler will not notice a swap.
    void drawPanImage(QPainter* painter, QRect target, QRect source, QImage* image);

    void paintEvent(QPaintEvent* e);
    void mousePressEvent(QMouseEvent* e);
    void mouseMoveEvent(QMouseEvent* e);
    void mouseReleaseEvent(QMouseEvent* e);
    void mouseDoubleClickEvent(QMouseEvent* e);
    void focusOutEvent(QFocusEvent* e);
    void showEvent(QShowEvent* e);
    void resizeEvent(QResizeEvent* e);
    bool event(QEvent* e);
    bool nativeEvent(const QByteArray& eventType, void* message, long* result);

    virtual void resetControlLocation();
    virtual void OnBtnMax();
    virtual void setCursorType(CursorAndState state);
    virtual void setCursorAndState(QMouseEvent* e);
    virtual void setFrameGeomtry(QMouseEvent* e);
    virtual void DrawLogo(QPainter& painter);
    virtual void DrawWgtText(QPainter& painter);

    // Keeps a top-level window's whole frame on its screen (see ZvOnScreen.h);
    // `shown`: it is being shown now.
    void keepFrameOnScreen(bool shown);

    // The eight resize zones in window coordinates (index by CursorAndState).
    QRect stretchZone(CursorAndState zone, int w, int h) const;

private:
    struct Private;
    Private* d;
    // A copy would share the same d pointer with its source, so copying is ruled out.
    QBaseDrawWidget(const QBaseDrawWidget&) = delete;
    QBaseDrawWidget& operator=(const QBaseDrawWidget&) = delete;
};

// QWidget has to stay the first base, because moc requires the QObject side to come first. The
// order also means the widget part is built before the mixin and outlives it on destruction.
class QZVWidget : public QWidget, public QBaseDrawWidget
{
    Q_OBJECT
public:
    explicit QZVWidget(QWidget* parent = nullptr);
    ~QZVWidget() override;

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
};

class QZVDialog : public QDialog, public QBaseDrawWidget
{
    Q_OBJECT
public:
    explicit QZVDialog(QWidget* parent = nullptr);
    ~QZVDialog() override;

public slots:
    // Replaces QDialog's virtual slot, so a call through a QDialog pointer lands here too.
    int exec() override;

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
};

// QMainWindow has an event() of its own, so events left unhandled need to go on to that version
// and not straight to QWidget's.
class QZVMainWindow : public QMainWindow, public QBaseDrawWidget
{
    Q_OBJECT
public:
    explicit QZVMainWindow(QWidget* parent = nullptr);
    ~QZVMainWindow() override;

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
};

// Closes a window with a short animation.
class QDialogColseAnimation : public QObject
{
    Q_OBJECT
public:
    // Both functions are static and take a reference, so the caller needs no instance but must
    // have a live widget.
    static void startCloseGeometryAnimation(QWidget& w);
    static void ColseTransparentAnimation(QWidget& w);
};
