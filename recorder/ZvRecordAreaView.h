#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector>

// The record-area view without a window: state, pointer handling, geometry and
// what to paint, all in the view's own space (origin at the bottom-left of the
// recording monitor, y upwards, doubles). A window (ZvRecordAreaWindow) renders
// the paint operations, feeds pointer events in and runs the timers the view
// asks for through its host.

// One paint step. Fills with copy set replace the pixels (a transparent colour
// makes the area transparent again); the others are drawn source-over.
struct ZvViewPaintOp
{
    enum Kind { Fill, Image };
    Kind kind = Fill;
    QRectF rect;          // view space
    QColor color;         // Fill
    bool copy = true;     // Fill: replace instead of blend
    const QImage* image = nullptr; // Image: drawn whole into rect
};
using ZvViewPaintOps = QVector<ZvViewPaintOp>;

enum class ZvViewTimer { Record, Flick, Cursor };

// Cursor shapes the view asks for: the zones 1 to 9, the arrow, the picker.
enum ZvViewCursor { ZvCursorArrow = 0, ZvCursorPicker = 100 };

class ZvRecordAreaViewHost
{
public:
    virtual ~ZvRecordAreaViewHost() = default;
    virtual void viewNeedsDisplay() = 0;
    virtual void viewNeedsDisplayInRects(const QVector<QRectF>& rects) = 0;
    // Requests a whole redraw 100 ms from now, then sets the draw-once flag.
    virtual void viewScheduleDeferredDisplay() = 0;
    // A zone 1 to 9, ZvCursorArrow or ZvCursorPicker.
    virtual void viewSetCursor(int shape) = 0;
    virtual void viewSetTimer(ZvViewTimer timer, bool running) = 0;
    // Pointer position in global coordinates, origin top-left of the main screen.
    virtual QPointF viewPointerLocation() = 0;
    // Bounds of the on-screen normal windows, front to back, global top-left.
    virtual QList<QRectF> viewWindowList() = 0;
    // Point-to-pick mode starts or ends.
    virtual void viewPickModeChanged(bool on) { Q_UNUSED(on); }
};

class ZvRecordAreaView
{
public:
    typedef void (*RectCallback)(QRectF rect, void* object);
    typedef void (*PointCallback)(QPointF point, void* object);

    // The platform's major version; from 14 on the draw-once flag is also
    // cleared when start-record mode changes and when a drag ends.
    explicit ZvRecordAreaView(ZvRecordAreaViewHost* host, unsigned osMajorVersion = 14);

    void setAreaRectCallback(RectCallback cb, void* object);
    void setRectChangeCallback(RectCallback cb, void* object);
    void setSelectingAreaRectCallback(RectCallback cb, void* object);
    void setCursorPositionCallback(PointCallback cb, void* object);

    // Rectangle, clamped to the monitor.
    void setRecordRect(const QRectF& r);
    void setRecordRect(QPointF origin, QSizeF size);
    void setRecordRect(int x, int y, int w, int h);
    QRectF recordRect() const { return QRectF(m_startPt, m_recordSize); }
    QRectF getRecordRect() const { return recordRect(); }
    // Recording monitor in screen space (bottom-left origin of the main
    // screen) and the main screen at (0, 0).
    void setCurrentMonitorRect(const QRectF& r) { m_currentMonitorRect = r; }
    void SetMainScreenRect(const QRectF& r) { m_mainScreenRect = r; }
    QRectF currentMonitorRect() const { return m_currentMonitorRect; }
    // The window's content size (one point larger than the monitor).
    void setFrameSize(const QSizeF& s) { m_frameSize = s; }
    QSizeF frameSize() const { return m_frameSize; }
    void FixSelectedRect();

    void setKeepScaleResize(bool on);
    bool keepScaleResize() const { return m_keepScaleResize; }
    float scale() const { return m_scale; }
    void setFrameColor(const QColor& c) { m_frameColor = c; }
    QColor frameColor() const { return m_frameColor; }
    void setRunOnceDisplay(bool on) { m_runOnceDisplay = on; }
    bool runOnceDisplay() const { return m_runOnceDisplay; }
    bool mousePress() const { return m_mousePress; }
    // Whether the end of a move or resize clears the draw-once flag (from
    // version 14 on); a window whose pointer shape follows its painting turns
    // it off, or the frame would let clicks through for a moment.
    void setBlankAfterDrag(bool on) { m_blankAfterDrag = on; }

    void setShowStartRecordMode(bool on);
    void setShowPauseRecordMode(bool on);
    void setShowPointGetRectMode(bool on);
    bool showStartRecordMode() const { return m_showStartRecordMode; }
    bool showPauseRecordMode() const { return m_showPauseRecordMode; }
    bool showPointGetRectMode() const { return m_showPointGetRectMode; }

    void setArrowImage(const QImage& image) { m_arrowImage = image; }
    void setArrowImageForPath(const QString& path);
    const QImage& arrowImage() const { return m_arrowImage; }
    void setCursorImageForPath(const QString& path);
    const QImage& cursorImage() const { return m_cursorImage; }

    // Hit test, move and resize.
    void setCursorAndState(QPointF p);
    int cursorState() const { return m_cursorState; }
    void setCursorType(int zone);
    void MoveRecordRect(QPointF p);
    void ChangeRecordRect(QPointF p);
    double getScaleWidth(double h) const;
    double getScaleHeigt(double w) const;
    QRectF centreHandleRect() const;

    // Pointer input; button 0 is left, 1 is right.
    void mouseDown(QPointF p, int button);
    void mouseUp(QPointF p, int button);
    bool CropMove(QPointF p);
    // Return during a pick: takes the band being dragged, or what is on offer.
    void keyConfirm();
    // Escape during a pick: ends it with nothing picked; the area stays.
    void keyCancel();
    void setPickCancelCallback(void (*cb)(void* object), void* object);

    // Picking.
    void GetWindowList();
    QRectF GetWinRectByPoint(QPointF screenPoint) const;
    void initFullScreenWidget();
    int currentShotState() const { return m_currentShotState; }
    QRectF selectRect() const { return m_selectRect; }
    QPointF currentPoint() const { return m_currtPt; }

    // Timers.
    void recordTimerTick();
    void flickTimerTick();
    void cursorTimerTick();
    void StartFlick();
    int lineStart() const { return m_nlineStart; }
    bool drawDotLine() const { return m_bDrawDotLine; }

    // What a redraw of the dirty rectangle paints. With sideEffects false
    // nothing is reported or scheduled (used to work out the painted shape).
    ZvViewPaintOps paint(const QRectF& dirty, bool sideEffects = true);
    // The ring the dashed recording frame occupies, as four strips.
    QVector<QRectF> dashRing() const;

    // Clip of one axis against a monitor side m: origin and size painted.
    static void visibleAxis(double o, double s, double m, double* oOut, double* sOut);
    // The rectangle spanned by two points.
    static QRectF getRect(QPointF a, QPointF b);

private:
    double monitorW() const { return (int)m_currentMonitorRect.width(); }
    double monitorH() const { return (int)m_currentMonitorRect.height(); }
    QRectF visibleRect(const QRectF& r) const;
    void pickMove(QPointF p);
    void confirmPick();
    void updateBandRect();
    void DrawCropBg(ZvViewPaintOps& ops) const;
    void draw8ControlPoint(ZvViewPaintOps& ops) const;
    void drawSelectRect(ZvViewPaintOps& ops, const QRectF& r, bool sideEffects);
    void DrawRecording(ZvViewPaintOps& ops) const;
    void animationDashedRect(ZvViewPaintOps& ops, const QRectF& r) const;
    int drawDottedLine(ZvViewPaintOps& ops, QPointF p1, QPointF p2, int angle, int phase) const;
    void drawDottedLineChunk(ZvViewPaintOps& ops, QPointF from, double length, bool horizontal, int dir,
                             int angle, int offset) const;

    ZvRecordAreaViewHost* m_host;
    QPointF m_startPt = QPointF(0, 0);
    QSizeF m_recordSize = QSizeF(200, 330);
    QColor m_frameColor;
    bool m_keepScaleResize = false;
    float m_scale = 1.0f;
    bool m_runOnceDisplay = false;
    bool m_mousePress = false;
    QImage m_arrowImage;
    int m_cursorState = 0;
    QPointF m_pressPoint;
    double m_relativeX = 0, m_relativeY = 0;
    bool m_showStartRecordMode = false;
    bool m_showPauseRecordMode = true;
    void (*m_pickCancelCallback)(void*) = nullptr;
    void* m_pickCancelObject = nullptr;
    bool m_showPointGetRectMode = false;
    int m_nlineStart = 20;
    int m_nFlickCnt = 3;
    bool m_bDrawDotLine = true;
    QRectF m_selectRect;
    int m_currentShotState = 0;
    QPointF m_beginPoint, m_endPoint;
    void* m_pObject = nullptr;
    RectCallback m_areaRectCallback = nullptr;
    RectCallback m_recordRectChangeCallback = nullptr;
    RectCallback m_areaRectSelectingCallback = nullptr;
    PointCallback m_cursorPositionCallback = nullptr;
    QList<QRectF> m_frameArray;
    QPointF m_currtPt;
    QRectF m_currentMonitorRect;
    QRectF m_mainScreenRect;
    QSizeF m_frameSize;
    unsigned m_osMajorVer;
    bool m_blankAfterDrag = true;
    QImage m_cursorImage;
};
