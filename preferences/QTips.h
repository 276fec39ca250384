/*
 * Declares a hover widget and the framed text panel it shows by default. QTips keeps the panel's
 * offset and size in m_rect, which is read when the mouse enters, so a change made while the panel
 * is up shows at the next enter. The panel setters act on the default panel and leave a custom one
 * untouched.
 */
#pragma once

#include "QBaseDrawWidget.h"

#include <QMargins>
#include <QRect>

class QLabel;

// The floating text panel of QTips: a label inside a thin frame.
class QTipsWidget : public QZVWidget
{
    Q_OBJECT
public:
    explicit QTipsWidget(QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    QMargins textMargins() const { return m_margins; }
    void setTextMargins(const QMargins& margins);
    int frameWidth() const { return m_frameWidth; }
    void setFrameWidth(int width);
    QColor frameColor() const { return m_frameColor; }
    void setFrameColor(const QColor& color);

    void resetControlLocation() override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QLabel* m_label = nullptr;
    // Left, top, right and bottom gaps between the panel's edge and the label.
    QMargins m_margins{4, 4, 4, 4};
    // Zero or less draws no frame.
    int m_frameWidth = 1;
    QColor m_frameColor{214, 214, 214};
};

// A small hover spot: while the mouse is over it a panel (the default text
// panel or a caller's widget) floats at a set offset from its top-left.
class QTips : public QZVWidget
{
    Q_OBJECT
public:
    explicit QTips(QWidget* parent = nullptr);
    ~QTips() override;

    QPoint panelPosition() const { return m_rect.topLeft(); }
    // Moves the rectangle and keeps its size: {0, 50, 200, 50} moved to (10,20) becomes {10, 20,
    // 200, 50}.
    void setPanelPosition(QPoint pos) { m_rect.moveTopLeft(pos); }
    void setPanelPosition(int x, int y) { setPanelPosition(QPoint(x, y)); }
    QSize panelSize() const { return m_rect.size(); }
    void setPanelSize(QSize size) { m_rect.setSize(size); }
    void setPanelSize(int w, int h) { setPanelSize(QSize(w, h)); }
    QRect panelGeometry() const { return m_rect; }
    void setPanelGeometry(QRect rect) { m_rect = rect; }

    QColor panelBackgroundColor() const;
    void setPanelBackgroundColor(const QColor& color);
    void setPanelBackgroundImage(const QString& path);
    void setPanelFrameWidth(int width);
    void setPanelFrameColor(const QColor& color);
    void setPanelStaysOnTopHint(bool on);
    QString panelText() const;
    void setPanelText(const QString& text);
    QMargins panelTextMargins() const;
    void setPanelTextMargins(const QMargins& margins);
    QFont panelFont() const;
    void setPanelFont(const QFont& font);
    QPalette panelPalette() const;
    void setPanelPalette(const QPalette& palette);
    Qt::Alignment panelTextAlignment() const;
    void setPanelTextAlignment(Qt::Alignment alignment);
    QWidget* customPanel() const { return m_customPanel; }
    // The panel is not owned: it must stay alive while it is set. Passing null brings the default
    // panel back.
    void setCustomPanel(QWidget* panel) { m_customPanel = panel; }
    bool isUseCustomPanel() const { return m_useCustomPanel; }

    QTipsWidget* defaultPanel() const { return m_defaultPanel; }

protected:
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QWidget* shownPanel() const;

    // Offset from the widget's top-left, then width and height.
    QRect m_rect{0, 50, 200, 50};
    QTipsWidget* m_defaultPanel = nullptr;
    QWidget* m_customPanel = nullptr;
    // Constant, so the choice of panel depends on m_customPanel alone.
    const bool m_useCustomPanel = true;
};
