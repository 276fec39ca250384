#pragma once

#include "QBaseDrawWidget.h"

#include <QList>
#include <QString>

class QBaseSettingWgt;
class QZVBaseButton;
class QZVTabScrollView;

// The modal "Preferences" window. It owns the pages a caller adds, shows them
// stacked in one scrolling area beside a tab strip, and drives them: OK saves
// every page, Cancel undoes what pages applied live, "Reset to Default" puts
// every page back to its defaults (saved only by a later OK).
class QSettingsDlg : public QZVDialog
{
    Q_OBJECT
public:
    explicit QSettingsDlg(QWidget* parent = nullptr);
    ~QSettingsDlg() override;

    // Takes ownership; a null page is ignored. The bool has no effect.
    void AddPreferWgt(QBaseSettingWgt* page, bool show = true);
    void AddFinishWgt();
    void SetCurrentWgt(int index);
    // The first page whose name equals tag (case-sensitive); nothing when none does.
    void SetCurrentWgt(QString tag);
    // Whether OK must warn about an occupied hotkey; index is the Hotkeys page's
    // position, or -1.
    bool IsShowHotkeyTipsDlg(int& index);
    void ReleaseSettingWgts();

    void resetControlLocation() override;

    const QList<QBaseSettingWgt*>& pages() const { return m_pages; }

    QZVBaseButton* m_btnReset = nullptr;
    QZVBaseButton* m_btnOK = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;
    QZVBaseButton* m_btnClose = nullptr;
    QZVTabScrollView* m_tabScrollView = nullptr;
    QZVBaseButton* m_btnMin = nullptr;
    QZVBaseButton* m_btnRestore = nullptr;
    QZVBaseButton* m_btnMax = nullptr;

public slots:
    void OnIndicatorHidden(bool) {}

protected:
    void showEvent(QShowEvent* e) override;

private slots:
    void OnBtnOK();
    void OnBtnCancel();
    void OnBtnResetAll();

private:
    void InitCtrl();
    void InitView();

    QList<QBaseSettingWgt*> m_pages;
    int m_selected = -1;
};
