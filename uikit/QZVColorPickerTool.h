#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// Picks a colour anywhere on the screen: a full-screen overlay with a
// magnifier panel and a colour text follows the point; a left click picks,
// a right click or Escape cancels.
class QZVColorPickerTool : public QWidget
{
    Q_OBJECT
public:
    enum colTextFormat
    {
        RgbText = 0,
        HexText = 1,
    };
    typedef QString (*DrawTextCallback)(void* data);

    explicit QZVColorPickerTool(QWidget* parent = nullptr);
    ~QZVColorPickerTool() override;

    void startPick(int screen, bool crossCursor);
    void stopPick();
    bool isPicking() const;

    void setColorFormat(colTextFormat format);
    void showMagnifier(bool show);
    void setScale(int scale);
    void setTextAtLocat(bool below);
    void setAutoCursorTrack(bool on);
    void setFrameWidth(int outer, int inner);
    void setDrawWidth(int width);
    void setMagnifierHeight(int height);
    void setDrawTextHeight(int height);
    void setDrawPointOffset(int x, int y);
    void setDrawColorBlock(bool on);
    void setTextAlignment(Qt::Alignment alignment);
    void setDrawTextFrame(bool on);
    void setDrawTextCallback(DrawTextCallback callback, void* data);
    void setCursorPos(QPoint global, bool repaint);

    void getDrawPointOffset(int& x, int& y) const;
    QPoint drawPointOffset() const;
    QColor pickColor() const;
    QPoint getCursorPos() const;
    QRect MagnifierRect(QPoint p) const;
    QRect textRect(QPoint p) const;
    int MagnifierDrawHeight() const;
    int textDrawHeight() const;
    // The text shown for a colour (the callback's text when one is set).
    QString colorText(const QColor& color) const;

    virtual QRect drawMagnifier(QPainter* painter, QPoint p);
    virtual void drawText(QPainter* painter, QColor color, QPoint p);
    virtual QColor pickColorForPoint(QPoint global);
    virtual QPixmap getImageForPoint(QPoint global, int w, int h);

signals:
    void emitStartPick(bool bStart);
    void emitPickColor(QColor col);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int frameTotal() const;
    int innerWidth() const;
    int innerHeight() const;
    void endPick(bool keepSnapshot);
    void holdInput();

    struct Private;
    Private* d;
};
