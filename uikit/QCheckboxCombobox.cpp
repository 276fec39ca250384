/*
 * Puts a check box into each combo box row and keeps ticks, current row and face text in step. In
 * multi mode a box toggles itself, and each state change refreshes the face from the first ticked
 * row. In single mode a box only reports the press: that selects the row, and the index change
 * then moves the tick. m_boxes lists the boxes made here, and each leaves it when destroyed.
 */
#include "QCheckboxCombobox.h"
#include "ZvSkinImages.h"

#include <QFile>
#include <QListWidget>
#include <QMouseEvent>

QComboboxCheckbox::QComboboxCheckbox(QWidget* parent) : QZVCheckBox(parent) {}

void QComboboxCheckbox::setIgnoreClick(bool ignore) { m_ignoreClick = ignore; }

void QComboboxCheckbox::mousePressEvent(QMouseEvent* e)
{
    // The press stops here, so the box does not toggle itself; clickRadio() selects the row
    // instead.
    if (m_ignoreClick) {
        emit emitClick();
        return;
    }
    QZVCheckBox::mousePressEvent(e);
}

QCheckboxCombobox::QCheckboxCombobox(QWidget* parent) : QZVComboBox(parent)
{
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QCheckboxCombobox::selectChange);
}

// The destroyed handlers use m_boxes, which no longer exists when the base class tears down the
// rows, so they are disconnected first.
QCheckboxCombobox::~QCheckboxCombobox()
{
    // The rows, and their boxes, go after this part of the object.
    for (QComboboxCheckbox* b : qAsConst(m_boxes))
        disconnect(b, &QObject::destroyed, this, nullptr);
}

void QCheckboxCombobox::setCheckImage(QString checkedPath, QString uncheckedPath)
{
    // A missing checked image keeps the earlier pair. Set the images before adding rows, since
    // AddItemWidget() hands them to each box as it is made.
    if (!QFile::exists(checkedPath))
        return;
    m_checked = zvskin::image(checkedPath);
    m_unchecked = zvskin::image(uncheckedPath);
}

void QCheckboxCombobox::setItemCheckboxable(bool on)
{
    m_shown = on;
    for (QComboboxCheckbox* b : qAsConst(m_boxes))
        b->setVisible(on);
}

void QCheckboxCombobox::setCheckMode(bool multi)
{
    // Set before the boxes change, because their state signals lead to slotStateChanged(), which
    // reads the mode.
    m_multi = multi;
    for (QComboboxCheckbox* b : qAsConst(m_boxes))
        b->setIgnoreClick(!multi);
    if (!multi) {
        for (QComboboxCheckbox* b : rowBoxes())
            b->setChecked(false);
        if (QComboboxCheckbox* b = checkBox(currentIndex()))
            b->setChecked(true);
    }
    setShowText(currentText());
}

bool QCheckboxCombobox::isMultiCheckMode() const { return m_multi; }

void QCheckboxCombobox::setCheckboxPos(QPoint pos) { setItemWidgtPos(pos); }

QComboboxCheckbox* QCheckboxCombobox::checkBox(int index)
{
    // Gives null for a row without a box or with another kind of widget, so callers test the
    // result.
    return qobject_cast<QComboboxCheckbox*>(getItemWidgt(index));
}

bool QCheckboxCombobox::itemCheckState(int index)
{
    QComboboxCheckbox* b = checkBox(index);
    return b && b->isChecked();
}

void QCheckboxCombobox::setCheckState(int index, bool on)
{
    QComboboxCheckbox* b = checkBox(index);
    if (!b)
        return;
    // One tick in single-check mode, also when the current row was set with
    // the signals blocked.
    if (on && !m_multi) {
        for (QComboboxCheckbox* other : rowBoxes())
            if (other != b)
                other->setChecked(false);
    }
    // Clearing the tick in single mode leaves no row ticked, and the current index is not touched
    // here.
    b->setChecked(on);
}

void QCheckboxCombobox::setCheckAll(bool on)
{
    for (QComboboxCheckbox* b : rowBoxes())
        b->setChecked(on);
}

QList<QComboboxCheckbox*> QCheckboxCombobox::rowBoxes()
{
    QList<QComboboxCheckbox*> out;
    for (int i = 0; i < count(); ++i)
        if (QComboboxCheckbox* b = checkBox(i))
            out.append(b);
    return out;
}

void QCheckboxCombobox::deleteAllItem()
{
    // The boxes go first, while the rows holding them still exist.
    clearItemWidgt();
    clear();
}

void QCheckboxCombobox::clearItemWidgt()
{
    for (int i = 0; rowList() && i < rowList()->count(); ++i)
        if (QZVComboBoxItem* row = rowWidget(i))
            row->setWidgt(nullptr);
    // Deleting a box runs its destroyed handler, which removes it from m_boxes. Working on a copy
    // keeps that from changing the list while it is being walked.
    const QList<QComboboxCheckbox*> boxes = m_boxes;
    m_boxes.clear();
    qDeleteAll(boxes);
}

QString QCheckboxCombobox::getSelectItemText()
{
    for (int i = 0; rowList() && i < rowList()->count(); ++i)
        if (itemCheckState(i))
            return rowList()->item(i)->text();
    return QString();
}

void QCheckboxCombobox::setShowText(QString text)
{
    // Multi mode ignores the argument, which is why callers there pass an empty string.
    QZVComboBox::setShowText(m_multi ? getSelectItemText() : text);
}

void QCheckboxCombobox::AddItemWidget(QZVComboBoxItem* row, int index)
{
    // The row must be the parent: rowOf() finds a box's row through parentWidget().
    auto* box = new QComboboxCheckbox(row);
    if (!m_checked.isNull())
        box->setCheckImage(&m_checked, &m_unchecked, nullptr, false, false);
    connect(box, &QAbstractButton::clicked, this, &QCheckboxCombobox::clickCheckbox);
    connect(box, &QComboboxCheckbox::emitClick, this, &QCheckboxCombobox::clickRadio);
    connect(box, &QCheckBox::stateChanged, this, &QCheckboxCombobox::slotStateChanged);
    // The index is clamped to the list: with 3 boxes, 7 inserts at 3 and -1 at 0.
    m_boxes.insert(std::min(std::max(index, 0), m_boxes.size()), box);
    // Rows go with the list's items (clear()): their boxes leave the list too.
    connect(box, &QObject::destroyed, this, [this, box] { m_boxes.removeOne(box); });
    row->setWidgt(box);
    box->setVisible(m_shown);
    box->setIgnoreClick(!m_multi);
    if (m_multi)
        setShowText(QString());
}

void QCheckboxCombobox::removeItemWidgt(QZVComboBoxItem* row)
{
    auto* box = qobject_cast<QComboboxCheckbox*>(row->getWidgt());
    if (!box)
        return;
    m_boxes.removeOne(box);
    row->setWidgt(nullptr);
    delete box;
    // The removed box may have been the first ticked one, so the face is worked out again after it
    // is gone.
    if (m_multi)
        setShowText(QString());
}

// Returns -1 when the object is null or not a widget directly inside a row.
int QCheckboxCombobox::rowOf(QObject* checkBox)
{
    auto* box = qobject_cast<QWidget*>(checkBox);
    auto* row = box ? qobject_cast<QZVComboBoxItem*>(box->parentWidget()) : nullptr;
    return row ? row->index() : -1;
}

void QCheckboxCombobox::clickCheckbox() { emit emitClickCheckbox(rowOf(sender())); }

void QCheckboxCombobox::clickRadio()
{
    const int row = rowOf(sender());
    // Selecting another row sends currentIndexChanged, and selectChange() moves the tick. Pressing
    // the current row just closes the popup.
    if (row >= 0)
        setCurrentIndex(row);
    hidePopup();
}

void QCheckboxCombobox::slotStateChanged(int state)
{
    const int row = rowOf(sender());
    // The face is refreshed before the signal goes out, so receivers already see the new text.
    if (m_multi)
        setShowText(QString());
    emit emitStateChange(row, state);
}

void QCheckboxCombobox::selectChange(int index)
{
    // In multi mode the ticks do not depend on the current row.
    if (m_multi)
        return;
    for (QComboboxCheckbox* b : rowBoxes())
        b->setChecked(false);
    if (QComboboxCheckbox* b = checkBox(index))
        b->setChecked(true);
}

void QCheckboxCombobox::hidePopup() { QZVComboBox::hidePopup(); }

#include "moc_QCheckboxCombobox.cpp"
