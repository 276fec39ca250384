/*
 * Links a strip of tab buttons with one long scrolling area that holds all pages one after
 * another. A click on a tab makes the strip emit activated, and the view then scrolls to that
 * page; scrolling runs the other way, as sliderMoved() finds the page under the probe position and
 * selects its tab. The strip's setCurrentIndex() emits currentIndexChanged but not activated,
 * which keeps scrolling from triggering another jump. Tabs and pages are matched by index alone,
 * so both must be added in the same order. A filler after the last page gives a short page enough
 * room to scroll to the top.
 */
#include "QZVTabScrollView.h"

#include "QZVBaseButton.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>

// ---- QZVScrollAreaWgt ---------------------------------------------------------

struct QZVScrollAreaWgt::Private
{
    QBoxLayout* mainLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* content = nullptr;
    QBoxLayout* contentLayout = nullptr;
    // Holds the added widgets but not the alignment spacers, so its indices and count are those of
    // the items.
    QBoxLayout* listLayout = nullptr;
};

QZVScrollAreaWgt::QZVScrollAreaWgt(Direction direction, QWidget* parent) : QZVWidget(parent), d(new Private)
{
    build(direction);
}

QZVScrollAreaWgt::QZVScrollAreaWgt(QWidget* parent) : QZVWidget(parent), d(new Private)
{
    build(TopAligned);
}

QZVScrollAreaWgt::~QZVScrollAreaWgt()
{
    delete d;
}

void QZVScrollAreaWgt::build(int direction)
{
    // The low bit of the direction picks the axis, so LeftAligned and RightAligned have to be odd
    // values, TopAligned and BottomAligned even ones.
    const bool horizontal = direction & 1;
    d->mainLayout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    d->mainLayout->setObjectName("m_mainLayout");
    d->mainLayout->setContentsMargins(0, 0, 0, 0);
    if (!horizontal)
        d->mainLayout->setSpacing(0);

    d->scrollArea = new QScrollArea(this);
    d->scrollArea->setObjectName("m_scrollArea");
    d->scrollArea->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the viewport size; without it the expanding spacers would have no
    // spare room to take up.
    d->scrollArea->setWidgetResizable(true);
    if (horizontal) {
        d->scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        d->scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        d->scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        d->scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        d->scrollArea->setMouseTracking(true);
    }

    d->content = new QWidget();
    d->content->setObjectName("m_scrollAreaWidget");
    // The colour from setScrollAreaColor() is only a palette entry; this fill is what paints it.
    d->content->setAutoFillBackground(true);
    if (!horizontal)
        d->content->setMouseTracking(true);
    setScrollAreaColor(Qt::white);

    if (horizontal) {
        d->contentLayout = new QHBoxLayout(d->content);
        d->contentLayout->setObjectName("m_contentLayout");
    } else {
        d->contentLayout = new QVBoxLayout(d->content);
        d->contentLayout->setObjectName("m_centreLayout");
        d->contentLayout->setSpacing(0);
    }
    d->contentLayout->setContentsMargins(0, 0, 0, 0);

    d->listLayout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout()) : new QVBoxLayout();
    d->listLayout->setObjectName("m_listLayout");
    d->listLayout->setContentsMargins(0, 0, 0, 0);
    d->listLayout->setSpacing(horizontal ? 0 : 12);

    auto spacer = [horizontal](bool trailing) {
        if (horizontal)
            return new QSpacerItem(40, trailing ? 28 : 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    };
    // A spacer on one side pushes the items to the other: RightAligned gets only the leading one.
    // A direction that is neither edge of its axis gets both, which centres the items.
    const bool leading = horizontal ? direction != LeftAligned : direction != TopAligned;
    const bool trailing = horizontal ? direction != RightAligned : direction != BottomAligned;
    if (leading)
        d->contentLayout->addItem(spacer(false));
    d->contentLayout->addLayout(d->listLayout);
    if (trailing)
        d->contentLayout->addItem(spacer(true));

    // The layout is installed before this call, as QScrollArea requires for the content to become
    // visible. The scroll area owns the content from here on.
    d->scrollArea->setWidget(d->content);
    d->mainLayout->addWidget(d->scrollArea);
}

QScrollArea* QZVScrollAreaWgt::scrollArea() const { return d->scrollArea; }
QBoxLayout* QZVScrollAreaWgt::wgtMainLayout() const { return d->listLayout; }

void QZVScrollAreaWgt::setScrollAreaColor(QColor color)
{
    QPalette palette;
    palette.setColor(QPalette::All, QPalette::Window, color);
    d->content->setPalette(palette);
}

void QZVScrollAreaWgt::addItemWgt(QWidget* widget)
{
    if (!widget)
        return;
    // The content widget becomes the parent and deletes the item with itself, unless the item is
    // removed and deleted earlier.
    widget->setParent(d->content);
    d->listLayout->addWidget(widget);
}

void QZVScrollAreaWgt::removeItemWgt(QWidget* widget)
{
    // Takes the widget out of the layout only. It stays a child of the content, so the caller has
    // to delete or reparent it.
    if (widget)
        d->listLayout->removeWidget(widget);
}

QWidget* QZVScrollAreaWgt::getItmeWgt(int index) const
{
    // An index outside the list gives null, which lets callers pass -1 or a stale index and test
    // only the result.
    QLayoutItem* item = (index >= 0 && index < d->listLayout->count()) ? d->listLayout->itemAt(index) : nullptr;
    return item ? item->widget() : nullptr;
}

int QZVScrollAreaWgt::getItemWgtIndex(QWidget* widget) const
{
    return widget ? d->listLayout->indexOf(widget) : -1;
}

int QZVScrollAreaWgt::count() const { return d->listLayout->count(); }

// ---- QZVBtnScrollTabFrame -----------------------------------------------------

struct QZVBtnScrollTabFrame::Private
{
    QZVScrollAreaWgt* scrollArea = nullptr;
    Direction direction = Vertical;
    // Runs on each button made from text and icon; ready-made buttons passed to addItem() do not
    // go through it.
    void (*initItemFun)(QWidget*) = nullptr;
};

QZVBtnScrollTabFrame::QZVBtnScrollTabFrame(Direction direction, QWidget* parent)
    : QZVBaseScrollTabFrame(parent), d(new Private)
{
    d->direction = direction;
    d->scrollArea = new QZVScrollAreaWgt(direction == Horizontal ? QZVScrollAreaWgt::LeftAligned
                                                                 : QZVScrollAreaWgt::TopAligned,
                                         this);
    d->scrollArea->setScrollAreaColor(QColor(255, 0, 0));
}

QZVBtnScrollTabFrame::~QZVBtnScrollTabFrame()
{
    // Needs d and its scroll area, so it comes before the delete; the child widgets themselves go
    // later, in the QWidget destructor.
    clearAll();
    delete d;
}

bool QZVBtnScrollTabFrame::addItem(QString text, QString iconPath)
{
    auto* button = new QZVBaseButton();
    button->resize(80, 25);
    button->setText(text);
    if (!iconPath.isEmpty())
        button->setBtnIcon(iconPath);
    // The hook runs before the button is added because addItem() freezes the size: a height of 40
    // set here stays 40 in a vertical strip, instead of the default 25.
    if (d->initItemFun)
        d->initItemFun(button);
    if (!addItem(button)) {
        // A refused button was never given a parent, so nothing else would delete it.
        delete button;
        return false;
    }
    return true;
}

bool QZVBtnScrollTabFrame::addItem(QZVBaseButton* button)
{
    // Refusing a button that is already listed also prevents a second clicked connection, which
    // would report each click twice.
    if (!button || d->scrollArea->getItemWgtIndex(button) >= 0)
        return false;
    // Only the size along the strip is fixed; across it the layout may still stretch the button.
    if (d->direction == Vertical)
        button->setFixedHeight(button->height());
    else
        button->setFixedWidth(button->width());
    d->scrollArea->addItemWgt(button);
    button->setCheckable(true);
    button->show();
    connect(button, &QAbstractButton::clicked, this, &QZVBtnScrollTabFrame::OnClickBtn);
    return true;
}

void QZVBtnScrollTabFrame::setItemText(int index, QString text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(d->scrollArea->getItmeWgt(index)))
        button->setText(text);
}

int QZVBtnScrollTabFrame::getCurrentIndex()
{
    // The checked button is the only record of the current tab, so there is no separate index to
    // keep in step. With no button checked the result is -1.
    for (int i = 0; i < d->scrollArea->count(); ++i) {
        auto* button = qobject_cast<QAbstractButton*>(d->scrollArea->getItmeWgt(i));
        if (button && button->isChecked())
            return i;
    }
    return -1;
}

void QZVBtnScrollTabFrame::setAreaBgColor(QColor color) { d->scrollArea->setScrollAreaColor(color); }

void QZVBtnScrollTabFrame::setScrollBar(QScrollBar* bar, bool vertical)
{
    if (vertical)
        d->scrollArea->scrollArea()->setVerticalScrollBar(bar);
    else
        d->scrollArea->scrollArea()->setHorizontalScrollBar(bar);
}

void QZVBtnScrollTabFrame::setInitItemWgtFun(void (*fn)(QWidget*)) { d->initItemFun = fn; }
QWidget* QZVBtnScrollTabFrame::getItemWgt(int index) { return d->scrollArea->getItmeWgt(index); }
void QZVBtnScrollTabFrame::resetControlLocation() { d->scrollArea->setGeometry(rect()); }
QZVScrollAreaWgt* QZVBtnScrollTabFrame::scrollAreaWgt() const { return d->scrollArea; }

void QZVBtnScrollTabFrame::clearAll()
{
    QBoxLayout* list = d->scrollArea->wgtMainLayout();
    while (QLayoutItem* item = list->takeAt(0)) {
        // Deleting the layout item does not delete its widget. deleteLater() also lets a button
        // finish its own click signal if that signal led here.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

void QZVBtnScrollTabFrame::resetCurrentState()
{
    for (int i = 0; i < d->scrollArea->count(); ++i) {
        if (auto* button = qobject_cast<QAbstractButton*>(d->scrollArea->getItmeWgt(i))) {
            button->setChecked(false);
            // Undoes the disabling done by setCurrentIndex(); without it every tab that was once
            // current would stay unclickable.
            button->setEnabled(true);
        }
    }
}

void QZVBtnScrollTabFrame::setCurrentIndex(int index)
{
    auto* button = qobject_cast<QAbstractButton*>(d->scrollArea->getItmeWgt(index));
    // The early return keeps repeated slider moves within one page from emitting the signal again.
    // An index without a button also ends here, leaving the current tab as it was.
    if (index == getCurrentIndex() || !button || button->isChecked())
        return;
    resetCurrentState();
    button->setChecked(true);
    // The current tab cannot be clicked again.
    button->setEnabled(false);
    emit currentIndexChanged(index);
}

void QZVBtnScrollTabFrame::OnClickBtn()
{
    auto* button = qobject_cast<QAbstractButton*>(sender());
    const int index = d->scrollArea->getItemWgtIndex(button);
    if (!button || index < 0)
        return;
    // The click has already toggled the checkable button. Clearing all and checking it again
    // leaves exactly one tab checked, even when the current tab was clicked.
    resetCurrentState();
    button->setChecked(true);
    emit currentIndexChanged(index);
    // Sent last, once the checked state is settled, because the view reads getCurrentIndex() in
    // its handler. This signal marks a user's click and makes the content scroll.
    emit activated(index);
}

// ---- QZVTabScrollView ---------------------------------------------------------

struct QZVTabScrollView::Private
{
    bool vertical = true;
    QZVScrollAreaWgt* contentArea = nullptr;
    QZVBaseScrollTabFrame* tabArea = nullptr;
    QZVTabScrollViewStyle style;
    QZVWidget* fillerPage = nullptr;
    // One entry for each addItem() call, in tab order; the filler is not in it, so page searches
    // never return the filler.
    QList<QZV_TabItemInfo> items;
    // Pixels below the start of the visible area at which a page counts as current; after a jump,
    // this much of what precedes the page stays in view.
    int previewHeight = 20;
};

QZVTabScrollView::QZVTabScrollView(bool vertical, QWidget* parent) : QZVWidget(parent), d(new Private)
{
    build(vertical);
    // Must come after build(), since it colours the tab strip and the content area.
    setViewUiStyle(QZVTabScrollViewStyle());
    setBackgrounColor(QColor(0, 0, 255));
}

QZVTabScrollView::QZVTabScrollView(QWidget* parent) : QZVWidget(parent), d(new Private)
{
    build(true);
}

QZVTabScrollView::~QZVTabScrollView()
{
    delete d;
}

void QZVTabScrollView::build(bool vertical)
{
    d->vertical = vertical;
    d->contentArea = new QZVScrollAreaWgt(vertical ? QZVScrollAreaWgt::TopAligned : QZVScrollAreaWgt::LeftAligned,
                                          this);
    auto* strip = new QZVBtnScrollTabFrame(vertical ? QZVBtnScrollTabFrame::Vertical
                                                    : QZVBtnScrollTabFrame::Horizontal,
                                           this);
    d->tabArea = strip;
    d->contentArea->show();
    strip->show();
    connect(d->tabArea, &QZVBaseScrollTabFrame::activated, this, &QZVTabScrollView::tabActivatedCurrent);
    // Bound to the bar that exists now; setContentAreaScrollBar() has to connect a replacement
    // itself.
    connect(contentBar(), &QAbstractSlider::valueChanged, this, &QZVTabScrollView::sliderMoved);
}

QScrollBar* QZVTabScrollView::contentBar() const
{
    // Asked for on each call and not cached, because setContentAreaScrollBar() can replace the
    // bar.
    QScrollArea* area = d->contentArea->scrollArea();
    return d->vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
}

QZVScrollAreaWgt* QZVTabScrollView::contentAreaWgt() const { return d->contentArea; }
QZVBaseScrollTabFrame* QZVTabScrollView::tabAreaWgt() const { return d->tabArea; }

void QZVTabScrollView::setTabAreaWgt(QZVBaseScrollTabFrame* frame)
{
    if (!frame || frame == d->tabArea)
        return;
    // Otherwise clicks in the old frame would still scroll the content. The old frame is neither
    // deleted nor hidden here, and existing items are not copied into the new one.
    if (d->tabArea)
        disconnect(d->tabArea, &QZVBaseScrollTabFrame::activated, this, &QZVTabScrollView::tabActivatedCurrent);
    d->tabArea = frame;
    connect(d->tabArea, &QZVBaseScrollTabFrame::activated, this, &QZVTabScrollView::tabActivatedCurrent);
}

void QZVTabScrollView::resetControlLocation()
{
    const int W = width();
    const int H = height();
    const int S = d->style.tabAreaSize;
    const int L = d->style.separatorWidth;
    if (d->vertical) {
        if (d->tabArea)
            d->tabArea->setGeometry(0, 0, S, H);
        // With W 500, S 100 and L 2 the content starts at 102 and is 398 wide; the gap from 100 to
        // 102 is where paintEvent() draws the separator. qMax() keeps the size from going negative
        // in a very small view.
        d->contentArea->setGeometry(S + L, 0, qMax(0, W - S - L), H);
    } else {
        if (d->tabArea)
            d->tabArea->setGeometry(0, 0, W, S);
        d->contentArea->setGeometry(0, S + L, W, qMax(0, H - S - L));
    }
    // Settle the scroll area now so the filler is sized from the new page step.
    if (d->contentArea->layout())
        d->contentArea->layout()->activate();
    recalcPresetWgt();
}

bool QZVTabScrollView::addItem(QZV_TabItemInfo info)
{
    if (d->tabArea)
        d->tabArea->addItem(info.text, info.iconPath);
    // A new page lands behind an existing filler, so refreshPresetWgt() should run after the last
    // page is added to put the filler at the end again. A null page is skipped by the layout but
    // still takes an index, which keeps tabs and items aligned.
    d->contentArea->addItemWgt(info.widget);
    d->items.append(info);
    return true;
}

bool QZVTabScrollView::addItem(QString text, QString iconPath, QWidget* page)
{
    QZV_TabItemInfo info;
    info.text = text;
    info.iconPath = iconPath;
    info.widget = page;
    return addItem(info);
}

void QZVTabScrollView::setItemText(int index, QString text)
{
    if (d->tabArea)
        d->tabArea->setItemText(index, text);
    if (index >= 0 && index < d->items.size())
        d->items[index].text = text;
}

int QZVTabScrollView::count() const { return d->items.size(); }

QWidget* QZVTabScrollView::getItemWgt(int index) const
{
    return (index >= 0 && index < d->items.size()) ? d->items.at(index).widget : nullptr;
}

void QZVTabScrollView::setItemPreviewHeight(int height) { d->previewHeight = height; }
int QZVTabScrollView::itemPreviewHeight() const { return d->previewHeight; }
QZVWidget* QZVTabScrollView::presetWgt() const { return d->fillerPage; }

void QZVTabScrollView::setContentAreaScrollBar(QScrollBar* bar, bool vertical)
{
    if (!bar)
        return;
    QScrollArea* area = d->contentArea->scrollArea();
    if (vertical)
        area->setVerticalScrollBar(bar);
    else
        area->setHorizontalScrollBar(bar);
    bar->setSingleStep(4);
    // UniqueConnection stops a repeated call with the same bar from running the slots twice.
    connect(bar, &QAbstractSlider::valueChanged, this, &QZVTabScrollView::sliderMoved, Qt::UniqueConnection);
    connect(bar, &QAbstractSlider::rangeChanged, this, &QZVTabScrollView::sliderRangeChanged, Qt::UniqueConnection);
}

void QZVTabScrollView::setViewUiStyle(QZVTabScrollViewStyle style)
{
    d->style = style;
    if (d->tabArea)
        d->tabArea->setAreaBgColor(style.tabAreaColor);
    d->contentArea->setScrollAreaColor(style.contentAreaColor);
    if (d->fillerPage)
        d->fillerPage->setBackgrounColor(style.contentAreaColor);
}

QZVTabScrollViewStyle QZVTabScrollView::getViewUiStyle() const { return d->style; }

int QZVTabScrollView::pageExtent(int index) const
{
    QWidget* w = getItemWgt(index);
    if (!w)
        return 0;
    // Read live from the widget, so a page that is resized later is counted at its new size.
    return d->vertical ? w->height() : w->width();
}

int QZVTabScrollView::pageOffset(int index) const
{
    // Pages with extents 300, 200 and 400 give offset 500 for index 2. Entries without a widget
    // add 0.
    int offset = 0;
    for (int i = 0; i < index && i < d->items.size(); ++i)
        offset += pageExtent(i);
    return offset;
}

int QZVTabScrollView::pageAt(int position) const
{
    int offset = 0;
    for (int i = 0; i < d->items.size(); ++i) {
        if (!d->items.at(i).widget)
            continue;
        const int extent = pageExtent(i);
        // The end is exclusive: with extents 300, 200 and 400, position 499 belongs to page 1 and
        // position 500 to page 2. Negative positions, and those past the last page, give -1.
        if (position >= offset && position < offset + extent)
            return i;
        offset += extent;
    }
    return -1;
}

void QZVTabScrollView::contentAreaToIndex(int index)
{
    if (!getItemWgt(index))
        return;
    // Subtracting the preview distance mirrors sliderMoved(), which adds it. For offset 500 and
    // distance 20 the bar goes to 480, and the probe at 500 finds the same page again. For the
    // first page the value would be -20, which the bar limits to its minimum.
    contentBar()->setValue(pageOffset(index) - d->previewHeight);
}

void QZVTabScrollView::sliderMoved(int value)
{
    // Read before the strip is switched, since afterwards old and hit would be equal and the page
    // change would go unreported.
    const int old = d->tabArea ? d->tabArea->getCurrentIndex() : -1;
    const int hit = pageAt(value + d->previewHeight);
    if (hit >= 0) {
        if (d->tabArea)
            d->tabArea->setCurrentIndex(hit);
        if (hit != old)
            sendCurrenWgt();
    } else if (old != -1) {
        sendCurrenWgt();
    }
}

void QZVTabScrollView::sendCurrenWgt()
{
    // The strip's current tab decides. The scroll position serves only as a fallback when no tab
    // is checked or its entry has no page.
    const int current = d->tabArea ? d->tabArea->getCurrentIndex() : -1;
    if (QWidget* w = getItemWgt(current)) {
        emit emitCurrentWgtChange(w);
        return;
    }
    const int hit = pageAt(contentBar()->value() + d->previewHeight);
    if (hit >= 0)
        emit emitCurrentWgtChange(getItemWgt(hit));
}

void QZVTabScrollView::setCurrentIndex(int index)
{
    const int old = d->tabArea ? d->tabArea->getCurrentIndex() : -1;
    if (d->tabArea)
        d->tabArea->setCurrentIndex(index);
    if (index != old)
        sendCurrenWgt();
    // Runs even when the index is unchanged, which sliderRangeChanged() relies on to realign the
    // page. Coming after the tab switch, the slider move it causes finds that tab already current
    // and reports nothing more when the bar reaches the requested value.
    contentAreaToIndex(index);
}

void QZVTabScrollView::tabActivatedCurrent(int index)
{
    // The strip has already marked the clicked tab, so only the notice and the scrolling remain.
    sendCurrenWgt();
    contentAreaToIndex(index);
}

void QZVTabScrollView::sliderRangeChanged(int, int)
{
    const int current = d->tabArea ? d->tabArea->getCurrentIndex() : -1;
    // A new range means that the content or viewport size changed, so the current page is scrolled
    // back into place.
    if (current != -1)
        setCurrentIndex(current);
}

void QZVTabScrollView::refreshPresetWgt()
{
    if (d->fillerPage) {
        // Rebuilding the filler instead of reusing it is what moves it behind pages added since
        // the last call.
        d->contentArea->removeItemWgt(d->fillerPage);
        delete d->fillerPage;
        d->fillerPage = nullptr;
    }
    if (d->items.isEmpty())
        return;
    d->fillerPage = new QZVWidget();
    d->fillerPage->setBackgrounColor(d->style.contentAreaColor);
    recalcPresetWgt();
    d->contentArea->addItemWgt(d->fillerPage);
}

void QZVTabScrollView::recalcPresetWgt()
{
    if (!d->fillerPage)
        return;
    QWidget* last = nullptr;
    // Looks backwards for the last entry with a widget and stops before index 0, so a single page
    // never sets the filler's size.
    for (int i = d->items.size() - 1; i >= 1 && !last; --i)
        last = d->items.at(i).widget;
    if (!last)
        return;
    const int P = contentBar()->pageStep();
    const int extent = d->vertical ? last->height() : last->width();
    // With a page step of 600 and a last page of 250 the filler becomes 350, so together they fill
    // one viewport and the last page can reach the top. A last page of 600 or more needs no
    // filler.
    if (extent < P) {
        if (d->vertical)
            d->fillerPage->setFixedHeight(P - extent);
        else
            d->fillerPage->setFixedWidth(P - extent);
        d->fillerPage->show();
    } else {
        d->fillerPage->hide();
    }
}

void QZVTabScrollView::paintEvent(QPaintEvent* e)
{
    QZVWidget::paintEvent(e);
    // The band lies in the gap that resetControlLocation() leaves between the strip and the
    // content, so both must use the same tabAreaSize and separatorWidth.
    const int L = d->style.separatorWidth;
    if (L <= 0)
        return;
    const int S = d->style.tabAreaSize;
    QPainter painter(this);
    if (d->vertical)
        painter.fillRect(QRect(S, 0, L, height()), d->style.separatorColor);
    else
        painter.fillRect(QRect(0, S, width(), L), d->style.separatorColor);
}

void QZVTabScrollView::showEvent(QShowEvent* e)
{
    QZVWidget::showEvent(e);
}

#include "moc_QZVTabScrollView.cpp"
