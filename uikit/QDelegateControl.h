#pragma once

#include <QList>
#include <Qt>

class QWidget;
class QZVStyleButton;
class QZVStyleProgress;

// A column's group of in-cell widgets, laid out side by side by the delegates.
// The widgets are not owned.
class QDelegateControl
{
public:
    explicit QDelegateControl(int column);
    ~QDelegateControl();
    QDelegateControl(const QDelegateControl&) = delete;
    QDelegateControl& operator=(const QDelegateControl&) = delete;

    bool addButton(QZVStyleButton* button);
    bool addProgress(QZVStyleProgress* progress);

    int column() const;
    QList<QWidget*>& getDrawWidgetList();
    void setDrawAlignment(Qt::Alignment alignment);
    Qt::Alignment drawAlignment() const;
    void setDrawSpacing(int spacing);
    int drawSpacing() const;
    void setDrawWidth(int width);
    int drawWidth() const;
    void setDrawHeight(int height);
    int drawHeight() const;
    void setHoverShow(bool hoverOnly);
    bool hoverShow() const;
    void setCustomDraw(bool custom);
    bool customDraw() const;

    // The summed widget width as last computed; a widget resized after it was
    // added keeps its old width until refreshAllWidgetWidth().
    int allWidgetWidth() const;
    void refreshAllWidgetWidth();

    int count() const;
    // Widget i as a button; null when it is out of range or not a button.
    QZVStyleButton* widgetFromIndex(int i) const;

private:
    struct Private;
    Private* d;
};
