#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

class QEvent;
class QMouseEvent;
class QZVColorPickerTool;
struct KXRecordCropWindows;

// The always-on-top record-area window of the recording monitor: draws, moves
// and resizes the record area, picks a window or a dragged rectangle, and
// frames the area while a recording runs. Rectangles that cross this interface
// are Qt rectangles relative to the recording monitor's top-left corner.
//
// The interactive window takes the pointer only where it paints; the frame
// shown while recording is a second window that ignores the pointer.
class KXRecordCrop : public QObject
{
    Q_OBJECT
public:
    explicit KXRecordCrop(QObject* parent = nullptr);
    ~KXRecordCrop() override;

    void showPointGetRectMode(bool on);
    // Without a compositor the next pick shows this picture of the monitor
    // dimmed, instead of the screen as it is when the pick starts.
    void setPickPicture(const QImage& picture);
    // The same with a picture of the screen taken now, without this
    // program's windows (none with a compositor).
    void takePickPicture();
    // Return while picking: confirms the dragged band or the offered rectangle.
    void confirmPointGetRect();
    // Escape while picking: ends the pick with nothing picked, the area as
    // it was (emitSelectAreaCancelled).
    void cancelPointGetRect();
    // An event of the magnifier that sits under the pointer while a pick runs,
    // holding the pointer and the keyboard: its mouse is the pick's, and
    // Return confirms the pick, Escape cancels it; the magnifier goes when
    // the button is let go and with either key. True when the event is taken.
    bool takeMagnifierEvent(QZVColorPickerTool* magnifier, QEvent* event);
    void showStartRecordMode(bool on);
    void showPauseRecordMode(bool on);
    void setHidden(bool hidden);
    void hide();
    void show();
    bool isHidden() const { return m_bHidden; }
    void setCropWinHidden(bool hidden);
    void setRecordingWinHidden(bool hidden);

    void setRecordRect(QPoint pt, QSize sz);
    void setRecordRect(int x, int y, int w, int h);
    QRect getRecordRect();
    void setKeepScale(bool keep);
    void setArrowImage(QString path);
    void SetCursorImage(QString path);
    void setFrameColor(QColor color);
    QColor getFrameColor();
    // Places the windows over a monitor given in global Qt coordinates (the
    // recording monitor's until then).
    void setGeometry(QRect monitor);
    QRect monitor() const { return m_monitor; }
    // Feeds a mouse event of a widget that covers the monitor (positions
    // relative to the monitor) to the interactive view.
    void SetMouseEvent(QMouseEvent* e);
    // The X window id of the window that shows the area now, so captures can
    // leave it out; 0 without windows.
    quintptr winId();

    void seedSelectAreaRect(QRect rect) { emit emitSelectAreaRect(rect); }
    void seedSelectingAreaRect(QRect rect) { emit emitSelectingAreaRect(rect); }
    void seedCursorPosition(QPoint pt) { emit emitCursorPos(pt); }
    void seedRecordRect(QRect rect) { emit emitRecordRect(rect); }

    // Coordinate conversions; H is the monitor's height.
    static QRectF qtRectToView(const QRect& r, int H);
    static QRect viewRectToQt(const QRectF& v, int H);
    static QPointF qtPointToView(const QPoint& p, int H);
    static QPoint viewPointToQt(const QPointF& p, int H);
    // The window frame over a monitor (global Qt) in screen space, origin at
    // the bottom-left of the main screen S; one point larger each way.
    static QRectF monitorWindowFrame(const QRect& r, const QRect& S);

    struct OsVersion
    {
        int major = 0, minor = 0, patch = 0;
    };
    // A reported 10.16 or later is corrected to the major version the build
    // number in the version string stands for ("... (Build 20A5364e)" is 11).
    static OsVersion resolveOsVersion(OsVersion reported, const QString& versionString);

signals:
    void emitRecordRect(QRect rect);
    void emitSelectAreaRect(QRect rect);
    // The pick ended without a rectangle (Escape).
    void emitSelectAreaCancelled();
    void emitSelectingAreaRect(QRect rect);
    void emitCursorPos(QPoint pt);

public slots:
    void RefreshPreviousArea() {}
    void OnFlick();

private:
    void initCropWindows();

    KXRecordCropWindows* m_pWindows = nullptr;
    QRect m_monitor; // global Qt coordinates
    bool m_bHidden = true;
    bool m_bStartRecordMode = false;
    bool m_bTwoWindows = true;
};

void SelectAreaRectCallback(QRectF rect, void* object);
void SelectAreaCancelCallback(void* object);
void SelectRectChangeCallback(QRectF rect, void* object);
void SelectingAreaRectCallback(QRectF rect, void* object);
void CursorPostionCallback(QPointF pt, void* object);
