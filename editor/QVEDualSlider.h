/*
 * Declares the widgets of a trim control: a handle button, the slider that owns up to three of
 * them, and a separate clickable item. Handles know nothing of the slider; they report presses and
 * moves by signals, and the slider decides where they may go. The pixel positions are the shared
 * state between setters, drag slots and painting, and the getters derive their values from them.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

class QMouseEvent;

// A handle of the trim slider: painted from a four-state strip (normal,
// hover, pressed, disabled) and reporting presses, drags and releases with
// the pointer's offset inside the button at the press.
class QVESliderCtrlBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit QVESliderCtrlBtn(QWidget* parent = nullptr);
    ~QVESliderCtrlBtn() override;

    // Sets the button's fixed size from the strip as well as its look.
    void setBtnImage(QString path);
    void setStatePress();
    void setStateNormal();
    bool getMove() const { return true; }
    int state() const { return m_nState; }

signals:
    // The event belongs to Qt and lives only during the call, so connect these signals directly,
    // not queued.
    void mouseMove(QMouseEvent* e, int x);
    void mouseMoveY(QMouseEvent* e, int y);
    void mouseDown(QMouseEvent* e, int x);
    void mouseDownY(QMouseEvent* e, int y);
    void mouseUp(QMouseEvent* e, int x);
    // Carries the y offset, despite the parameter's name.
    void mouseUpY(QMouseEvent* e, int x);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void setStateRepaint(int state);

    // Pointer offset inside the button, in its own coordinates, updated at press and release.
    int m_nPressX = 0;
    int m_nPressY = 0;
    QImage* m_pImage = nullptr;
    // Index of the strip's picture; the value 2 also allows drag reports.
    int m_nState = 0;
};

// The trim slider: a groove with a start and an end handle bounding a range
// and a play handle marking the position. Setters take percentages (0 to
// 100); getters and signals give fractions of the normalising length W - 2s.
class QVEDualSlider : public QWidget
{
    Q_OBJECT
public:
    explicit QVEDualSlider(QWidget* parent = nullptr);
    ~QVEDualSlider() override;

    // Chooses between a groove with unstretched end caps and a plain stretched one.
    void setCircle(bool circle) { m_bCircle = circle; }
    void setCircleLenght(int length) { m_nCircleLength = length; }
    bool setBottomImage(QString path);
    bool setTopImage(QString path);
    void setBtnBgImage(QString path);
    bool setStartBtnImage(QString path, int yOffset);
    bool setEndBtnImage(QString path);
    bool setProgressBtnImage(QString path, int y);
    // The setters compare with these bounds to snap to an end of the track; setValue() also scales
    // by them.
    void setValueRange(long long min, long long max);

    void setStartValue(float value);
    void setEndValue(float value);
    // Use this to move both ends together, since the single setters clamp against the other end's
    // current place.
    void setStartEndValue(float start, float end);
    void setPlayValue(float value, bool emitSignal);
    float getStartValue();
    float getEndValue();
    float getPlayValue();
    // Returns a percentage, unlike the three getters above.
    float getValue();

    void showPlayBtn(bool show);
    // Blocks movement by the mouse only; the setters still move the handles.
    void setEnabledPull(bool enable) { m_bEnabledPull = enable; }
    void setBtnHide();
    void setWidth(int w);
    void setStartBtnToolTip(QString text);
    void setEndBtnToolTip(QString text);
    bool GetFocusInStartBtn() const { return m_bFocusInStartBtn; }
    void SetFocusInStartBtn(bool focus) { m_bFocusInStartBtn = focus; }

    // The handles, for callers that place or inspect them.
    QVESliderCtrlBtn* startBtn() const { return m_pStartBtn; }
    QVESliderCtrlBtn* endBtn() const { return m_pEndBtn; }
    QVESliderCtrlBtn* progressBtn() const { return m_pProgressBtn; }
    float startPos() const { return m_fStartPos; }
    float endPos() const { return m_fEndPos; }
    float playPos() const { return m_fPlayPos; }

signals:
    // Sent while the start handle is dragged, not by the setters.
    void sendProgressValue(double value);
    void sendEndProgressValue(double value);
    // Follows a drag of any handle, a press or drag on the groove, and setPlayValue() when asked
    // to emit.
    void sendPlayProValue(double value);
    void emitPreviousFrame();
    void emitNextFrame();
    void emitMousePress();
    void emitmouseRelease();

public slots:
    void btnMouseMove(QMouseEvent* e, int x);
    void btnEndMouseMove(QMouseEvent* e, int x);
    void btnProMouseMove(QMouseEvent* e, int x);
    void btnMousePress(QMouseEvent* e, int x);
    void btnMouseRelease(QMouseEvent* e, int x);
    void setValue(float value);
    void setShowValue(bool flag) { m_bShowValue = flag; }
    // Without an argument the call turns the percentage text off.
    void setShowValue() { m_bShowValue = false; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    double normLength() const;
    float playLength() const;
    // Half the play handle's width, the distance from its left edge to the centre that marks the
    // position; 0 while there is no play handle.
    int halfPlay() const { return m_nProgressBtnWidth / 2; }
    int handleLeft(QMouseEvent* e, int pressX) const;
    int bodyX(QMouseEvent* e) const;
    void moveStartBtn();
    void moveEndBtn();
    void movePlayBtn();
    void showTip(QVESliderCtrlBtn* btn, const QString& text);
    void fitHeight();

    QPixmap* m_pBottomPixmap = nullptr;
    QPixmap* m_pTopPixmap = nullptr;
    QPixmap* m_pBtnBgPixmap = nullptr;
    // Groove size in painted units, half the image's pixels.
    int m_nBottomWidth = 0;
    int m_nBottomHeight = 0;
    QVESliderCtrlBtn* m_pStartBtn = nullptr;
    QVESliderCtrlBtn* m_pEndBtn = nullptr;
    QVESliderCtrlBtn* m_pProgressBtn = nullptr;
    // Pixels from the track start, kept as floats so that percentages are not rounded to whole
    // pixels until a handle is moved.
    float m_fStartPos = 0;
    float m_fEndPos = 0;
    float m_fPlayPos = 0;
    long long m_llMinValue = 0;
    long long m_llMaxValue = 100;
    // Last value given to setValue(), kept for the text; dragging does not change it.
    float m_fValue = 0;
    // Common y of the start and end handles, worked out when the start handle is made.
    int m_nBtnY = 0;
    int m_nStartBtnWidth = 0;
    int m_nEndBtnWidth = 0;
    int m_nProgressBtnWidth = 0;
    int m_nProgressBtnY = 0;
    // While set, the start handle is shown on entering the slider and hidden on leaving.
    bool m_bBtnHide = false;
    bool m_bCircle = false;
    // Width of the groove's end caps in painted units.
    int m_nCircleLength = 5;
    bool m_bEnabledPull = true;
    bool m_bShowValue = false;
    bool m_bFocusInStartBtn = true;
    // Lets a changed tooltip pop up at once only while the pointer is over the slider.
    bool m_bMouseIn = false;
};

// A flat clickable item with four state colours and modifier-aware presses.
class QBaseItem : public QWidget
{
    Q_OBJECT
public:
    // Other is not entered through mouse events; it is set from outside and painted in its own
    // colour.
    enum QMouseState { Normal = 0, Hover = 1, Selected = 2, Other = 3 };

    explicit QBaseItem(QWidget* parent = nullptr);

    void setBackgroundColor(QColor normal, QColor hover, QColor selected, QColor other);
    void setBackgroundColor(QColor color);
    void setMouseState(QMouseState state);
    QMouseState getMouseState() const { return m_eMouseState; }

signals:
    // Sent after the state has changed to Selected, but a right press on a selected item skips it.
    void emitMousePress();
    void emitMouseShiftPress();
    void emitMouseCtrlPress();
    void emitShowTreeMenu();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    // Left empty because QWidget would treat a double click as another press, and with Ctrl held
    // that would undo the toggle just made.
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Pass false when the caller schedules the repaint itself.
    void selectForMenu(bool repaintNow);

    QMouseState m_eMouseState = Normal;
    QColor m_colorNormal{53, 53, 68};
    QColor m_colorHover{60, 60, 77};
    QColor m_colorPress{60, 60, 77};
    QColor m_colorOther{53, 53, 68};
};
