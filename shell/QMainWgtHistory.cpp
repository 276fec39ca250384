// The main widget's History window: opened from the history button and after
// a recording when the settings ask for it.
#include "QMainWgt.h"

#include "QCountButtonEx.h"
#include "QHistoryDlgEx.h"
#include "KXLogFile.h"
#include "QIAnyUtil.h"
#include "QZVBaseButton.h"
#include "ZvOnScreen.h"
#include "ZvRecorderSettings.h"
#include "ZvWindowHints.h"

void QMainWgt::OnHistoryDlg()
{
    if (auto* badge = qobject_cast<QCountButtonEx*>(m_btnHistory))
        badge->setHaveHint(false);
    const bool mainShown = m_pMainWindow && m_pMainWindow->isVisible();
    if (m_pMainWindow) {
        // Back where the user left it, not where it first opened.
        ZvWindowHints::keepPlaceWhenShownAgain(m_pMainWindow);
        m_pMainWindow->hide();
    }
    const bool audioOnly = zvRecorderSettings().n_project_mode == ProjectMode_Audio;
    ShowHistoryDlg(audioOnly ? QHistorySortModelEx::FileTypeAudio : QHistorySortModelEx::FileTypeAll, QString());
    if (m_pMainWindow)
        m_pMainWindow->setVisible(mainShown);
}

QHistorySortModelEx::FileType QMainWgt::historyTypeOfRecordMode(Record_Mode mode)
{
    switch (mode) {
    case RecordMode_Screen:
    case RecordMode_Camera: return QHistorySortModelEx::FileTypeVideo;
    case RecordMode_AudioOnly: return QHistorySortModelEx::FileTypeAudio;
    default: return QHistorySortModelEx::FileTypeAll;
    }
}

void QMainWgt::ShowHistoryDlg(QHistorySortModelEx::FileType type, QString file)
{
    KXLog("[UI] History window opens");
    QHistoryDlgEx dlg(nullptr);
    connect(&dlg, &QHistoryDlgEx::sigShowMainWindow, this, &QWidget::show);
    if (m_pMainWindow)
        connect(&dlg, &QHistoryDlgEx::sigShowMainWindow, m_pMainWindow, &QWidget::show);
    // Centred on the main window, kept on its screen.
    zvscreen::centreOver(&dlg, m_pMainWindow ? static_cast<QWidget*>(m_pMainWindow) : this);
    dlg.SetShowType(type);
    dlg.SetCurrentFile(file);
    stopVolumeListen();
    dlg.exec();
    startVolumeListen();
}
