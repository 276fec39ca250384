/*
 * Turns a bit mask of week days into check marks and back. The constructor fills seven rows, each
 * carrying its day's names and bit as item data, and rowItem reads that data back for the mask and
 * for the face text. Changes made here in code run with signals blocked and end in one
 * refreshShowText, while a change reported by the base class reaches it through OnStateChange.
 */
#include "QMultiSelectComboBox.h"

#include "QProjectConfig.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <QVariant>

namespace {

// Filled once before main runs; the texts are translated at that moment.
const QCmbTaskRepaatItem* weekDayItems()
{
    static const QCmbTaskRepaatItem items[7] = {
        {QCoreApplication::translate("QObject", "Sunday"), QCoreApplication::translate("QObject", "Sun"), 1},
        {QCoreApplication::translate("QObject", "Monday"), QCoreApplication::translate("QObject", "Mon"), 2},
        {QCoreApplication::translate("QObject", "Tuesday"), QCoreApplication::translate("QObject", "Tues"), 4},
        {QCoreApplication::translate("QObject", "Wednesday"), QCoreApplication::translate("QObject", "Wed"), 8},
        {QCoreApplication::translate("QObject", "Thursday"), QCoreApplication::translate("QObject", "Thur"), 16},
        {QCoreApplication::translate("QObject", "Friday"), QCoreApplication::translate("QObject", "Fri"), 32},
        {QCoreApplication::translate("QObject", "Saturday"), QCoreApplication::translate("QObject", "Sat"), 64},
    };
    return items;
}
const QCmbTaskRepaatItem* const s_weekDayItemsAtStart = weekDayItems();

} // namespace

QMultiSelectComboBox::QMultiSelectComboBox(QWidget* parent) : QCheckboxCombobox(parent)
{
    static const int registered = qRegisterMetaType<QCmbTaskRepaatItem>("QCmbTaskRepaatItem");
    (void)registered;
    setBackgroundImage(QZVProjectPath::getResourcePath() + "/image/common/cmb_common1.png");
    setButtonImage(QZVProjectPath::getResourcePath() + "/image/common/btn_arrow.png", true);
    setBtnMode(true);
    setCheckImage(QZVProjectPath::getResourcePath() + "/image/common/btn_check_on.png",
                  QZVProjectPath::getResourcePath() + "/image/common/btn_check_off.png");
    setCheckMode(true);
    {
        const QSignalBlocker block(this);
        const QCmbTaskRepaatItem* items = s_weekDayItemsAtStart;
        // The whole item travels as row data, so later code needs no table lookup by row number.
        for (int i = 0; i < 7; ++i)
            addItem(items[i].fullName, QVariant::fromValue(items[i]));
    }
    refreshShowText();
    connect(this, &QCheckboxCombobox::emitStateChange, this, &QMultiSelectComboBox::OnStateChange);
}

QCmbTaskRepaatItem QMultiSelectComboBox::rowItem(int index) const
{
    // A row without such data gives a default item with weekType 0, which adds nothing to a mask
    // and matches none.
    const QVariant v = itemData(index, Qt::UserRole);
    if (v.canConvert<QCmbTaskRepaatItem>())
        return v.value<QCmbTaskRepaatItem>();
    return QCmbTaskRepaatItem();
}

QZVTaskTriggerTypes QMultiSelectComboBox::weekTypes()
{
    // The bits of the checked rows are combined: Monday (2) and Friday (32) give 34.
    int mask = 0;
    for (int i = 0; i < count(); ++i) {
        if (itemCheckState(i))
            mask |= rowItem(i).weekType;
    }
    return QZVTaskTriggerTypes(mask);
}

void QMultiSelectComboBox::setWeekTypes(const QZVTaskTriggerTypes& mask)
{
    {
        // Blocked so that OnStateChange does not rebuild the text for each row; one refresh after
        // the loop is enough. With mask 34 the rows for 2 and 32 become checked and the others
        // unchecked.
        const QSignalBlocker block(this);
        for (int i = 0; i < count(); ++i)
            setCheckState(i, (int(mask) & rowItem(i).weekType) != 0);
    }
    refreshShowText();
}

int QMultiSelectComboBox::getSelectItemCount()
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += itemCheckState(i) ? 1 : 0;
    return n;
}

// Left empty so that a text set through this virtual call cannot replace the day summary;
// refreshShowText names QZVComboBox::setShowText directly to get past it.
void QMultiSelectComboBox::setShowText(QString) {}

void QMultiSelectComboBox::refreshShowText()
{
    // Monday and Friday build "Mon Fri " here, and trimmed() drops the last blank.
    QString buffer;
    int n = 0;
    for (int i = 0; i < count(); ++i) {
        if (itemCheckState(i)) {
            buffer += rowItem(i).shortName + " ";
            ++n;
        }
    }
    QString text;
    if (n == 0)
        text = QCoreApplication::translate("QObject", "Never");
    else if (n == 7)
        text = QCoreApplication::translate("QObject", "Every Day");
    else
        text = buffer.trimmed();
    QZVComboBox::setShowText(text);
}

void QMultiSelectComboBox::hidePopup()
{
    QCheckboxCombobox::hidePopup();
    emit emitSelectFinish();
}

void QMultiSelectComboBox::OnStateChange(int, int)
{
    refreshShowText();
}

#include "moc_QMultiSelectComboBox.cpp"
