#pragma once

#include "QBaseDrawWidget.h"

#include <QString>

#include <functional>

class AutoStopSetting;
class QLabel;
class QZVCheckBox;
class QZVDateTimeEdit;
class QZVSDComboBox;
class QZVTimeEdit;

namespace Ui {
// The auto-stop editor's form.
class QAutoStopWgt
{
public:
    QZVCheckBox* m_chkAutoStop = nullptr;
    QLabel* m_labCondition = nullptr;
    QZVSDComboBox* m_cmbCondition = nullptr;
    QLabel* m_labLength = nullptr;
    QZVTimeEdit* m_deLength = nullptr;
    QLabel* m_labStopTime = nullptr;
    QZVDateTimeEdit* m_deStopTime = nullptr;
    QLabel* m_labComplete = nullptr;
    QZVSDComboBox* m_cmbComplete = nullptr;
    QLabel* m_labRepeat = nullptr;
    QZVSDComboBox* m_cmbRepeat = nullptr;
    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};
} // namespace Ui

// Editor of an auto-stop rule: stop after a length or at a clock time, and
// what the computer does afterwards. It edits either the saved rule or the
// one-off rule of the running recording (fixed at construction); records in
// the central settings are changed only by a successful Save().
class QAutoStopWgt : public QZVWidget, public Ui::QAutoStopWgt
{
    Q_OBJECT
public:
    QAutoStopWgt(bool bOneOff, QWidget* parent = nullptr);
    ~QAutoStopWgt() override;

    void InitCtrl();
    // Loads the controls from the rule in force for this panel.
    void InitCtrlVal();
    // Validates and writes the controls into the rule; false (after a
    // message) when the input is refused, leaving every record unchanged.
    bool Save();
    // Hides the repeat row while a recording runs.
    void SetIsRecording(bool recording);
    void retranslateUi();
    void resetControlLocation() override;

    bool editsOneOff() const { return m_bOneOff; }

    // Usage events of the two conditions (0 recording length, 1 stop time);
    // the analytics layer installs the sender at start-up.
    static void setUsageSender(std::function<void(int condition)> sender);

private slots:
    void OnSetCtrlsEnabled(bool bIsAuto);
    void OnConditionChanged(int nIdx);

private:
    // The record the controls are loaded from.
    AutoStopSetting& recordInForce() const;
    void fillCombos();

    bool m_bOneOff = false;
    QString m_strProductTitle;
};
