/*
 * Builds a row of image buttons, one per drawing tool, and turns clicks into signals about the
 * chosen shape, item creation and clip mode. m_buttons holds each button by kind, while the button
 * group holds only those on offer, and both the layout and the exclusive choice work from the
 * group. A press arrives before its click: OnBtnCancelSelect drops an already chosen tool on the
 * press, and OnBtnGroup reports a newly chosen one on the click. Code that changes the choice
 * itself must lift the group's exclusivity for a moment.
 */
#include "QZVSelectShapeWgt.h"

#include "QZVBaseButton.h"
#include "QZVGraphicsItemInfo.h"

#include <QProjectConfig.h>

#include <QButtonGroup>
#include <QPainter>

namespace {
const int kShapeBtnUnit = 18;
const int kShapeSeparatorRoom = 20;
const int kShapeCropId = QZVItemKind::ClipRect;

struct ShapeBtnDef
{
    int id;
    const char* image;
};

// Screen order, left to right; the sprayer is created but never offered.
const ShapeBtnDef kShapeBtnDefs[] = {
    {QZVItemKind::ClipRect, "btn_clip"}, {QZVItemKind::Rect, "btn_rect"},
    {QZVItemKind::Ellipse, "btn_ellipse"}, {QZVItemKind::Line, "btn_line"},
    {QZVItemKind::ArrowLine, "btn_arrow"}, {QZVItemKind::Path, "btn_path"},
    {QZVItemKind::Marker, "btn_marker"}, {QZVItemKind::SortTag, "btn_sortTag"},
    {QZVItemKind::Text, "btn_text"}, {QZVItemKind::Eraser, "btn_eraser"},
};
} // namespace

QZVSelectShapeWgt::QZVSelectShapeWgt(QWidget* parent)
    : QZVWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::NoDropShadowWindowHint);
    setBackgrounColor(Qt::transparent);
    InitBtn();
}

void QZVSelectShapeWgt::InitBtn()
{
    const QString dir = QZVProjectPath::getResourcePath() + "/image/ScreenShot/";
    auto make = [&](int id, const char* image) {
        auto* btn = new QZVBaseButton(this);
        btn->setButtonImage(dir + image + ".png", true);
        m_buttons.insert(id, btn);
        return btn;
    };
    // Kept out of the group, so it takes no place in the row and its clicks are not reported.
    make(QZVItemKind::Sprayer, "btn_sprayer")->hide();
    for (const ShapeBtnDef& def : kShapeBtnDefs)
        make(def.id, def.image);
    // Looks the buttons up in m_buttons, so it has to come after they are made.
    retranslateUi();

    m_group = new QButtonGroup(this);
    for (const ShapeBtnDef& def : kShapeBtnDefs) {
        QZVBaseButton* btn = m_buttons.value(def.id);
        m_group->addButton(btn, def.id);
        btn->setCheckable(true);
        // Connected to pressed, not clicked: at that moment isChecked() still tells whether the
        // tool was chosen before this press.
        connect(btn, &QAbstractButton::pressed, this, &QZVSelectShapeWgt::OnBtnCancelSelect);
    }
    m_group->setExclusive(true);
    connect(m_group, QOverload<int>::of(&QButtonGroup::buttonClicked), this, &QZVSelectShapeWgt::OnBtnGroup);
}

void QZVSelectShapeWgt::retranslateUi()
{
    const struct
    {
        int id;
        const char* tip;
    } tips[] = {
        {kShapeCropId, QT_TR_NOOP("Cut")},          {QZVItemKind::SortTag, QT_TR_NOOP("Sort tag")},
        {QZVItemKind::Text, QT_TR_NOOP("Text")},    {QZVItemKind::Sprayer, QT_TR_NOOP("Sprayer")},
        {QZVItemKind::ArrowLine, QT_TR_NOOP("Arrow")}, {QZVItemKind::Eraser, QT_TR_NOOP("Eraser")},
        {QZVItemKind::Rect, QT_TR_NOOP("Rect")},    {QZVItemKind::Ellipse, QT_TR_NOOP("Ellipse")},
        {QZVItemKind::Path, QT_TR_NOOP("Path")},    {QZVItemKind::Line, QT_TR_NOOP("Line")},
        {QZVItemKind::Marker, QT_TR_NOOP("Marker")},
    };
    for (const auto& t : tips)
        if (QZVBaseButton* btn = m_buttons.value(t.id))
            btn->setToolTip(tr(t.tip));
}

void QZVSelectShapeWgt::OnBtnGroup(int id)
{
    QAbstractButton* btn = m_group->button(id);
    // A click that has just dropped its tool arrives here with the button unchecked and must not
    // choose it again.
    if (!btn || !btn->isChecked())
        return;
    // The shape is reported before creation is enabled, so a receiver knows the kind by the time
    // it may create items. Clip mode and item creation are always switched in opposite directions.
    if (id <= QZVItemKind::LastAnnotation) {
        emit emitSelectShapeChange(id);
        emit emitCreateItemEnable(true);
        emit emitBtnSelectClip(false);
    } else if (id == kShapeCropId) {
        emit emitBtnSelectClip(true);
        emit emitCreateItemEnable(false);
    }
}

void QZVSelectShapeWgt::OnBtnCancelSelect()
{
    auto* btn = qobject_cast<QAbstractButton*>(sender());
    if (!btn)
        return;
    // Undoes the uncheckable state left by an earlier drop; without it the click that follows
    // could not check the button.
    btn->setCheckable(true);
    if (!btn->isChecked())
        return;
    // Made uncheckable until its next press, so the coming click cannot re-check it.
    m_group->setExclusive(false);
    btn->setChecked(false);
    btn->setCheckable(false);
    m_group->setExclusive(true);
    if (m_group->id(btn) == kShapeCropId)
        emit emitBtnSelectClip(false);
    else
        emit emitCreateItemEnable(false);
}

// Shows a choice made elsewhere without sending this class's own signals. An id that is not in the
// group leaves no button checked.
void QZVSelectShapeWgt::OnSelectItemChange(int id)
{
    m_group->setExclusive(false);
    for (QAbstractButton* btn : m_group->buttons()) {
        btn->setCheckable(true);
        btn->setChecked(false);
    }
    m_group->setExclusive(true);
    m_group->setExclusive(false);
    if (QAbstractButton* btn = m_group->button(id))
        btn->setChecked(true);
    m_group->setExclusive(true);
}

void QZVSelectShapeWgt::cleanSelected()
{
    // An exclusive group refuses to uncheck its checked button, so the rule is lifted while all
    // are cleared.
    m_group->setExclusive(false);
    for (QAbstractButton* btn : m_group->buttons()) {
        btn->setCheckable(true);
        btn->setChecked(false);
    }
    m_group->setExclusive(true);
}

void QZVSelectShapeWgt::setUseBtn(int id, bool use)
{
    QZVBaseButton* btn = m_buttons.value(id);
    if (!btn)
        return;
    // Leaving the group also takes the button out of the spacing, so the remaining ones spread
    // over the full width.
    if (!use) {
        m_group->removeButton(btn);
    } else if (!m_group->button(id)) {
        btn->setCheckable(true);
        m_group->addButton(btn, id);
    }
    btn->setVisible(use);
    resetControlLocation();
}

void QZVSelectShapeWgt::setUseClipBtn(bool use) { setUseBtn(kShapeCropId, use); }

void QZVSelectShapeWgt::setUseEraserBtn(bool use) { setUseBtn(QZVItemKind::Eraser, use); }

int QZVSelectShapeWgt::getHorizontalSpace()
{
    const int n = m_group->buttons().size();
    if (n < 2)
        return 0;
    // Shares out what is left after the buttons and the separator. Ten buttons in a width of 380
    // give (380 - 20 - 180) / 9 = 20; fractions are cut off.
    return (width() - kShapeSeparatorRoom - kShapeBtnUnit * n) / (n - 1);
}

void QZVSelectShapeWgt::resetControlLocation()
{
    // The base class declares this method, so it may be called before InitBtn has made the group.
    if (!m_group)
        return;
    const int gap = getHorizontalSpace();
    const int y = height() / 2 - 8;
    int x = 0;
    int k = 0;
    // QButtonGroup::buttons() keeps insertion order, which is the row's order.
    for (QAbstractButton* btn : m_group->buttons()) {
        btn->move(x, y);
        ++k;
        // Recomputed from the count, not added up. With a gap of 20 the steps are 38, so the
        // eraser, tenth in the initial row, lands at 9 * 38 + 20 = 362 and ends at 380.
        x = k * (gap + kShapeBtnUnit);
        if (m_group->id(btn) == QZVItemKind::Text)
            x += kShapeSeparatorRoom;
    }
}

void QZVSelectShapeWgt::paintEvent(QPaintEvent* event)
{
    QZVWidget::paintEvent(event);
    QZVBaseButton* text = m_buttons.value(QZVItemKind::Text);
    QZVBaseButton* eraser = m_buttons.value(QZVItemKind::Eraser);
    if (!text)
        return;
    const int textRight = text->x() + text->width() - 1;
    // The separator stands midway between text and eraser: a text button 18 wide at 304 ends at
    // 321, and with the eraser at 362 the line is at 341. With the eraser hidden it stands one
    // button width past the text.
    const int x = (eraser && eraser->isVisible()) ? (textRight + eraser->x()) / 2 : textRight + kShapeBtnUnit;
    const int y0 = (height() - 16) / 2;
    QPainter painter(this);
    painter.setPen(QPen(QColor(255, 255, 255, 255), 1));
    painter.drawLine(x, y0, x, y0 + 16);
}

#include "moc_QZVSelectShapeWgt.cpp"
