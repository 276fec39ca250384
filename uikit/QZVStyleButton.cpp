/*
 * Paints a push button from an image strip of four state columns through a proxy style that each
 * button owns. setButtonImage() stores a normal and a selected strip, SetBgSelected() copies one
 * of them into the style's face, and drawControl() then paints the column that fits the option's
 * state. Until SetBgSelected() has run, the face is null and the proxied style draws the button,
 * so it has to follow setButtonImage() for the new strips to show.
 */
#include "QZVStyleButton.h"

#include "QBaseImageDraw.h"

#include <QFileInfo>
#include <QPainter>
#include <QStyleOption>

struct QDelegateStyleWidget::Private
{
    QImage face;
    bool nineGrid = false;
};

QDelegateStyleWidget::QDelegateStyleWidget(QStyle* base) : QProxyStyle(base), d(new Private) {}

QDelegateStyleWidget::~QDelegateStyleWidget()
{
    delete d;
}

QImage* QDelegateStyleWidget::faceImage() { return &d->face; }
void QDelegateStyleWidget::setNineGrid(bool nineGrid) { d->nineGrid = nineGrid; }
bool QDelegateStyleWidget::nineGrid() const { return d->nineGrid; }

void QDelegateStyleWidget::drawControl(ControlElement element, const QStyleOption* option,
                                       QPainter* painter, const QWidget* widget) const
{
    if (element == QStyle::CE_PushButton && !d->face.isNull()) {
        DrawButton(option, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void QDelegateStyleWidget::DrawButton(const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const
{
    // DrawBackground() reads only the common option fields, but other option types are refused
    // here, before either drawing step.
    if (!option || option->version <= 0 || option->type != QStyleOption::SO_Button)
        return;
    DrawBackground(option, painter, widget);
    DrawBottonText(option, painter, widget);
}

void QDelegateStyleWidget::DrawBackground(const QStyleOption* option, QPainter* painter,
                                          const QWidget*) const
{
    if (!option || !painter || d->face.isNull())
        return;
    // Integer division drops spare pixels, and a strip narrower than four pixels gives 0 and
    // paints nothing.
    const int q = d->face.width() / 4;
    if (q <= 0)
        return;
    int x;
    // Hover is tested first, so an option that is both hovered and sunken takes column 1. With a
    // strip 320 wide, q is 80 and the columns start at 0 (enabled), 80 (hover), 160 (sunken) and
    // 240 (disabled).
    if (option->state & QStyle::State_MouseOver)
        x = q;
    else if (option->state & QStyle::State_Sunken)
        x = 2 * q;
    else if (option->state & QStyle::State_Enabled)
        x = 0;
    else
        x = 3 * q;
    painter->save();
    // The column is cut in image pixels; the ratio of 2 is set on the copy afterwards and leaves
    // the face alone.
    QImage part = d->face.copy(x, 0, q, d->face.height());
    part.setDevicePixelRatio(2);
    QBaseImageDraw::drawBtnImageBg(*painter, option->rect, part, d->nineGrid);
    painter->restore();
}

void QDelegateStyleWidget::DrawBottonText(const QStyleOption*, QPainter*, const QWidget*) const {}

struct QZVStyleButton::Private
{
    int column = -1;
    QDelegateStyleWidget* style = nullptr;
    QImage normal;
    QImage selected;
    bool shown = true;
    int state = 0;
    QPoint pos;
    bool tableViewPos = false;
    bool hoverFollowsSelected = false;
};

QZVStyleButton::QZVStyleButton(QWidget* parent) : QPushButton(parent), d(new Private)
{
    d->style = new QDelegateStyleWidget(nullptr);
    setStyle(d->style);
}

QZVStyleButton::~QZVStyleButton()
{
    // QWidget::setStyle() takes no ownership, so the style is detached first and then deleted
    // here; otherwise the widget would keep a dangling style while its base destructors run.
    setStyle(nullptr);
    delete d->style;
    delete d;
}

void QZVStyleButton::applyStrips(bool nineGrid)
{
    d->style->setNineGrid(nineGrid);
    d->normal.setDevicePixelRatio(2);
    // Four columns at pixel ratio 2 make the divisor 8: a 320 by 60 strip gives a 40 by 30 button.
    resize(d->normal.width() / 8, d->normal.height() / 2);
}

bool QZVStyleButton::setButtonImage(QString normalPath, QString selectedPath, bool nineGrid)
{
    if (normalPath.isEmpty() || !QFileInfo::exists(normalPath))
        return false;
    // Loading into a local first means a failed read returns false with the previous strips
    // intact.
    QImage normal(normalPath);
    if (normal.isNull())
        return false;
    d->normal = normal;
    QImage selected;
    if (!selectedPath.isEmpty() && QFileInfo::exists(selectedPath))
        selected = QImage(selectedPath);
    // A missing or unreadable selected strip falls back to the normal one, so SetBgSelected(true)
    // still has a face.
    d->selected = selected.isNull() ? d->normal.copy() : selected;
    applyStrips(nineGrid);
    return true;
}

bool QZVStyleButton::setButtonImage(QImage& normal, QImage& selected, bool nineGrid)
{
    if (normal.isNull())
        return false;
    d->normal = normal;
    d->selected = selected.isNull() ? d->normal.copy() : selected;
    applyStrips(nineGrid);
    return true;
}

void QZVStyleButton::SetBgSelected(bool selected)
{
    QImage* face = d->style->faceImage();
    *face = selected ? d->selected : d->normal;
    // Setting the ratio detaches the shared image data, so the stored strips keep theirs.
    face->setDevicePixelRatio(2);
    update();
}

// This setter and those down to setTableViewPosEnable() only store a value for others to read;
// none of them repaints.
void QZVStyleButton::setBtnState(int state) { d->state = state; }
int QZVStyleButton::getBtnState() const { return d->state; }
void QZVStyleButton::setColumn(int column) { d->column = column; }
int QZVStyleButton::getColumn() const { return d->column; }
void QZVStyleButton::setBgHoverFollowSelected(bool follow) { d->hoverFollowsSelected = follow; }
bool QZVStyleButton::getBgHoverFollwSelected() const { return d->hoverFollowsSelected; }
// Independent of the widget's own visibility: neither show() nor hide() is called.
void QZVStyleButton::setShow(bool show) { d->shown = show; }
bool QZVStyleButton::isShow() const { return d->shown; }
void QZVStyleButton::setPos(QPoint pos) { d->pos = pos; }
QPoint QZVStyleButton::getPos() const { return d->pos; }
void QZVStyleButton::setTableViewPosEnable(bool enable) { d->tableViewPos = enable; }
bool QZVStyleButton::getTableViewPosEnable() const { return d->tableViewPos; }
QImage QZVStyleButton::normalImage() const { return d->normal; }
QImage QZVStyleButton::selectedImage() const { return d->selected; }

void QZVStyleButton::clickWidgt(const QModelIndex& index)
{
    emit emitClickIndex(index);
}

#include "moc_QZVStyleButton.cpp"
