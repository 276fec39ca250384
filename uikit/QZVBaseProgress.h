/*
 * Declares the progress widget that QZVBaseSlider builds on. Callers configure range, images, pens
 * and text through ordinary setters, while the drawing is split into virtual steps that a subclass
 * can replace one at a time. The setters and slots are not virtual, so a subclass that declares
 * one of the same name hides it, and a call through a QZVBaseProgress pointer still reaches the
 * version declared here.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPair>
#include <QVector>
#include <QWidget>

// The kit's progress control: a horizontal or vertical bar drawn from track
// and fill images (or palette colours), or a ring, with an optional value text.
class QZVBaseProgress : public QWidget
{
    Q_OBJECT
public:
    enum ProgressPolicy
    {
        // Numbering starts at 1, so a zero-initialised value matches none of the policies.
        Horizontal = 1,
        Vertical = 2,
        Ring = 3,
    };
    enum BarStyle
    {
        Hollow = 0,
        Filled = 1,
        Stroke = 2,
    };

    explicit QZVBaseProgress(QWidget* parent = nullptr);
    ~QZVBaseProgress() override;

    bool setBottomImage(QString path);
    bool setTopImage(QString path);
    bool setDisableImage(QString bottom, QString top);

    void setProgressPolicy(ProgressPolicy policy);
    ProgressPolicy progressPolicy() const;
    void setBarStyle(BarStyle style);
    BarStyle barStyle() const;
    void setCircle(bool circle);
    void setCircleLenght(int length);
    // Pixels kept free at the two ends of the bar. QZVBaseSlider reads them back as left and right
    // margins when horizontal, and as top and bottom when vertical: a width of 200 with offsets 10
    // and 10 leaves 180 of travel.
    void setOffset(int start, int end);
    int getTLOffset() const;
    int getRBOffset() const;
    void setOutlinePenWidth(double width);
    double outlinePenWidth() const;
    void setDataPenWidth(double width);
    double dataPenWidth() const;
    void setNullPosition(double position);
    double nullPosition() const;
    void setDataColors(const QVector<QPair<double, QColor>>& colors);
    void setUpdateInterval(int ms);
    int updateInterval() const;

    void setFormat(const QString& format);
    void resetFormat();
    QString format() const;
    QString getFormatValue() const;
    void setDecimals(int decimals);
    int decimals() const;
    void setTextAlignment(int alignment);
    void setTextOffset(float x, float y);

    double value() const;
    double minimum() const;
    double maximum() const;
    virtual double relativeValue();
    // A fraction, not a number up to 100: QZVBaseSlider multiplies its track length by the result,
    // so 0.25 on a track of 180 pixels means 45.
    virtual double percentValue();

    QRect getBgRect() const;
    int getDefaultCircle();
    QPainterPath getProPath();
    QImage createImage(QRect rect, int radius);
    void DrawCircleImage(QPainter& painter, QImage* image, QRect rect, bool proportional, int cap);
    void rebuildDataBrushIfNeeded();

    virtual void DrawBackground(QPainter& painter);
    virtual void DrawBottomImage(QPainter& painter, int cap);
    virtual void DrawTopImage(QPainter& painter, QImage& image, int cap);
    virtual void DrawProgress(QPainter& painter);
    virtual void DrawProgressText(QPainter& painter);
    virtual QString valueToText(double value) const;
    virtual void valueFormatChanged();
    virtual void drawBase(QPainter& painter, const QRectF& baseRect);
    virtual void drawRoundValue(QPainter& painter, const QRectF& baseRect, double value, double arcLength);
    virtual void calculateInnerRect(const QRectF& baseRect, double outerRadius, QRectF& innerRect,
                                    double& innerRadius);
    virtual void drawInnerBackground(QPainter& painter, const QRectF& innerRect);

signals:
    void valueChanged(double value);

public slots:
    void setRange(double min, double max);
    void setMinimum(double min);
    void setMaximum(double max);
    void setValue(double val);
    // With both overloads present, an argument such as a long long converts equally well to either
    // and does not compile without a cast; connecting by member pointer needs the overload named
    // too.
    void setValue(int val);
    void setPercentValie(double val);

private slots:
    void UpdateTime();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Length of the widget along the bar's axis.
    int axisLength() const;

private:
    int capFor(bool useImage);

    // Incomplete in this header, so code that touches its fields has to be compiled where the
    // struct is defined.
    struct Private;
    Private* d;
};
