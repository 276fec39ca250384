#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// Level meter: a row or column of separate lumps; a share of them proportional
// to the level is drawn lit over the empty ones. Each look is an image (when
// both images are loaded) or a rounded rectangle of a colour.
class QLumpProgress : public QWidget
{
    Q_OBJECT
public:
    explicit QLumpProgress(QWidget* parent = nullptr);
    ~QLumpProgress() override;

    void setOrientation(Qt::Orientation orientation);
    Qt::Orientation orientation() const { return m_orientation; }
    void setBottomLumpColor(QColor color);
    void setTopLumpColor(QColor color);
    void setBottomImage(QString path);
    void setTopImage(QString path);
    void setLumpSpace(int space);
    void setRadius(int radius);
    int radius() const { return m_radius; }
    int lumpSize() const { return m_lumpSize; }
    int value();
    double level() const { return m_level; }

    // Slots along the axis, and how many of them the level lights.
    int slotCount() const;
    int litCount() const;

public slots:
    void setValue(double value);
    void setValue(int percent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void resetLumpGeometry();
    bool imageMode() const { return !m_bottomImage.isNull() && !m_topImage.isNull(); }
    int axisLength() const;
    QRect slotRect(int i) const;

    Qt::Orientation m_orientation = Qt::Horizontal;
    QColor m_bottomColor{0, 0, 0};
    QColor m_topColor{255, 0, 0};
    double m_level = 0.0;
    int m_lumpSpace = 2;
    int m_lumpSize = 5;
    int m_radius = 0;
    QImage m_bottomImage;
    QImage m_topImage;
};
