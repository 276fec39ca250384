/*
 * Declares the spinner widget, whose delay, stopped visibility and colour are also Qt properties,
 * so they can be set by name. It stays still until startAnimation() is called.
 */
#pragma once

#include <QColor>
#include <QWidget>

// A busy spinner: twelve capsules (or dots) in a circle, each fainter than
// the one before, turned by 30 degrees on every tick.
class QProgressIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)
    Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    // The shape drawn at each of the twelve positions; capsules are the default.
    enum IndicatorPolicy
    {
        Dots = 0,
        Capsules = 1,
    };

    explicit QProgressIndicator(QWidget* parent = nullptr);
    ~QProgressIndicator() override;

    int animationDelay() const;
    bool isAnimated() const;
    bool isDisplayedWhenStopped() const;
    QColor color() const;
    int angle() const;
    void setIndicatorPolicy(IndicatorPolicy policy);

    QSize sizeHint() const override;
    int heightForWidth(int w) const override;

    // Called from paintEvent() with a painter already open on this widget; an override replaces
    // the whole drawing and can read angle() and color() for the current frame.
    virtual void DrawAnimation(QPainter& painter);

public slots:
    void startAnimation();
    void stopAnimation();
    void setAnimationDelay(int delay);
    void setDisplayedWhenStopped(bool state);
    void setColor(QColor color);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    Private* d;
};
