#pragma once

#include <QColor>
#include <QPushButton>

// A push button drawn as a colour swatch inside a rounded frame. Its owner
// opens a colour dialog on clicked() and writes the choice back.
class QColorButton : public QPushButton
{
    Q_OBJECT
public:
    explicit QColorButton(QWidget* parent = nullptr);
    ~QColorButton() override;

    void SetBackgroundColor(QColor c, bool repaint = true);
    QColor GetBackgroundColor() const { return m_background; }
    // Also shows the colour's #rrggbb form as the tool tip.
    void SetForegroundColor(QColor c, bool repaint = true);
    QColor GetForegroundColor() const { return m_foreground; }
    // Inset of the swatch inside the frame; takes effect at the next repaint.
    void SetBorderWidth(int w) { m_borderWidth = w; }
    int borderWidth() const { return m_borderWidth; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QColor m_background;
    QColor m_foreground;
    int m_borderWidth = 0;
};
