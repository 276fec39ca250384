#pragma once

#include "QBaseDrawWidget.h"

#include <QRect>
#include <QSize>

class QAction;
class QCheckboxCombobox;
class QLabel;
class QMultiMonitorEnumerator;
class QZVBaseButton;
class QZVComboBox;
class QZVLineEdit;
class QZVMenu;

// The screen-mode panel: which part of which monitor is recorded. It writes
// the region (relative to the current monitor) into the settings and tells
// the main widget, which moves the overlay windows.
class SelectRecordAreaWgt : public QZVWidget
{
    Q_OBJECT
public:
    explicit SelectRecordAreaWgt(QWidget* parent = nullptr);
    ~SelectRecordAreaWgt() override;

    void retranslateUi();
    void setRecordSize(QSize size);
    void SelectCustomArea();
    // The pick that "Select area to record" began was left with nothing picked:
    // the button names the area as before, which stays.
    void PickCancelled();
    void showAreaFlicker(bool on);
    bool isBlocked() const { return m_bBlocked; }
    void RefreshRecentSizeMenu();
    void UpdateCurrentMonitor();
    void UpdateCurrentMonitor(bool notify);
    void ChangeMonitor(int index);
    QList<QRect> GetMonitorRectList() const;
    void showAreaRecordDlg(bool) {}
    void SetCmbScreenIconVisible(int) {}

    void resetControlLocation() override;

    // For callers that drive the panel like a user.
    QZVMenu* sizeMenu() const { return m_menuSize; }
    QZVMenu* recentMenu() const { return m_menuRecent; }
    QZVLineEdit* widthEdit() const { return m_editW; }
    QZVLineEdit* heightEdit() const { return m_editH; }
    QZVBaseButton* areaButton() const { return m_btnRecordArea; }
    QCheckboxCombobox* monitorPicker() const { return m_cmbScreen; }
    QString areaButtonText() const { return m_strAreaText; }

signals:
    void emitAreaChange();
    void emitShowPointAreaDlg();
    void emitKeepScaleChange(bool keep);
    void emitScreenGeometry(int index, QRect geometry);
    void emitOnShowAreaDlg();

public slots:
    void OnBtnRatio();
    void OnBtnAddArea();
    void SizeItemChange(int index);
    void OnBtnFullScreen();
    void EditReturnPressed();
    void setEnabled(bool enabled);

private slots:
    void OnCurScreenChanged(int index);
    void OnRefreshScreensInfo();
    void OnSizeItemChanged();
    void OnPopUpMenu(bool checked);
    void OnMenuHide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void InitMenu();
    void InitBtn();
    void InitMonitorPicker();
    void InitEdit();
    void FillMonitors(bool refresh);
    void BtnAreaSetText(const QString& text);
    void refreshAreaToolTip();
    void ApplyRegionSize(QSize size);
    void ApplyEdit(bool widthEdit);

    QZVBaseButton* m_btnAddArea = nullptr;
    QZVBaseButton* m_btnRecordArea = nullptr;
    QZVLineEdit* m_editW = nullptr;
    QZVLineEdit* m_editH = nullptr;
    QZVBaseButton* m_btnKeepRatio = nullptr;
    QLabel* m_labW = nullptr;
    QLabel* m_labH = nullptr;
    QLabel* m_labArea = nullptr;
    QZVComboBox* m_cmbAraeCustom = nullptr;
    QZVWidget* m_widgetW = nullptr;
    QZVWidget* m_widgetH = nullptr;
    QCheckboxCombobox* m_cmbScreen = nullptr;
    QZVMenu* m_menuSize = nullptr;
    QZVMenu* m_menuRecent = nullptr;
    QMultiMonitorEnumerator* m_pEnumerator = nullptr;
    QString m_strAreaText;
    QString m_strTextBeforePick; // the button's text when a pick began
    QSize m_recordSize;
    bool m_bBlocked = false;
};
