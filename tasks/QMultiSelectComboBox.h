#pragma once

#include "QCheckboxCombobox.h"
#include "QZVTaskBaseInfo.h"

#include <QMetaType>
#include <QString>

// One week day of the repeat picker.
struct QCmbTaskRepaatItem
{
    QString fullName;
    QString shortName;
    int weekType = 0;
};
Q_DECLARE_METATYPE(QCmbTaskRepaatItem)

// The repeat-day picker: a drop-down of the seven week days with check boxes,
// converting between the checked days and a task's repeat mask. Its face shows
// "Never", "Every Day" or the short names of the checked days.
class QMultiSelectComboBox : public QCheckboxCombobox
{
    Q_OBJECT
public:
    explicit QMultiSelectComboBox(QWidget* parent = nullptr);

    QZVTaskTriggerTypes weekTypes();
    void setWeekTypes(const QZVTaskTriggerTypes& mask);
    int getSelectItemCount();

    void setShowText(QString text) override;
    virtual void refreshShowText();

signals:
    void emitSelectFinish();

protected slots:
    void hidePopup() override;
    void OnStateChange(int index, int state);

private:
    QCmbTaskRepaatItem rowItem(int index) const;
};
