/*
 * Holds one column's widgets in a list, together with plain layout settings that are stored and
 * handed back unchanged. Buttons and progress bars share the list in the order they were added,
 * and each addition also grows a cached width total. The list is handed out by reference, so edits
 * made through it bypass that total until refreshAllWidgetWidth() runs.
 */
#include "QDelegateControl.h"

#include "QZVStyleButton.h"

struct QDelegateControl::Private
{
    QList<QWidget*> widgets;
    int column = 0;
    Qt::Alignment alignment = Qt::AlignCenter;
    int spacing = 0;
    int width = 0;
    int height = 0;
    // Widget widths only; spacing is not included.
    int summedWidth = 0;
    bool hoverOnly = true;
    bool customDraw = false;
};

QDelegateControl::QDelegateControl(int column) : d(new Private)
{
    d->column = column;
}

QDelegateControl::~QDelegateControl()
{
    delete d;
}

// Null is refused, but a duplicate is not: adding the same button twice lists it twice and counts
// its width twice.
bool QDelegateControl::addButton(QZVStyleButton* button)
{
    if (!button)
        return false;
    d->widgets.append(button);
    d->summedWidth += button->width();
    return true;
}

bool QDelegateControl::addProgress(QZVStyleProgress* progress)
{
    if (!progress)
        return false;
    d->widgets.append(progress);
    d->summedWidth += progress->width();
    return true;
}

int QDelegateControl::column() const { return d->column; }
QList<QWidget*>& QDelegateControl::getDrawWidgetList() { return d->widgets; }
void QDelegateControl::setDrawAlignment(Qt::Alignment alignment) { d->alignment = alignment; }
Qt::Alignment QDelegateControl::drawAlignment() const { return d->alignment; }
void QDelegateControl::setDrawSpacing(int spacing) { d->spacing = spacing; }
int QDelegateControl::drawSpacing() const { return d->spacing; }
void QDelegateControl::setDrawWidth(int width) { d->width = width; }
int QDelegateControl::drawWidth() const { return d->width; }
void QDelegateControl::setDrawHeight(int height) { d->height = height; }
int QDelegateControl::drawHeight() const { return d->height; }
void QDelegateControl::setHoverShow(bool hoverOnly) { d->hoverOnly = hoverOnly; }
bool QDelegateControl::hoverShow() const { return d->hoverOnly; }
void QDelegateControl::setCustomDraw(bool custom) { d->customDraw = custom; }
bool QDelegateControl::customDraw() const { return d->customDraw; }
int QDelegateControl::allWidgetWidth() const { return d->summedWidth; }

void QDelegateControl::refreshAllWidgetWidth()
{
    int sum = 0;
    // Unlike the add methods, the list returned by getDrawWidgetList() can receive null entries,
    // hence the check.
    for (QWidget* w : d->widgets)
        if (w)
            sum += w->width();
    d->summedWidth = sum;
}

int QDelegateControl::count() const { return d->widgets.size(); }

QZVStyleButton* QDelegateControl::widgetFromIndex(int i) const
{
    if (i < 0 || i >= d->widgets.size())
        return nullptr;
    // The index counts progress bars too, so with a progress bar at 0 and a button at 1, the
    // button is found at 1.
    return qobject_cast<QZVStyleButton*>(d->widgets.at(i));
}
