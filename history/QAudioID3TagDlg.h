#pragma once

#include "QAudioTagForm.h"
#include "QBaseDrawWidget.h"

class QZVBaseButton;
class QVideoEditingSettings;

// The tag form with the compact layout of the history window's tag dialog.
class QID3InfoWidget : public QAudioTagForm
{
    Q_OBJECT
public:
    explicit QID3InfoWidget(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
};

namespace Ui {
class QAudioID3TagDlg
{
public:
    QZVBaseButton* m_btnMin = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;
    QZVBaseButton* m_btnRestore = nullptr;
    QZVBaseButton* m_btnClose = nullptr;
    QZVBaseButton* m_btnMax = nullptr;
    QZVBaseButton* m_btnOK = nullptr;
    QID3InfoWidget* m_wgtTag = nullptr;

    void setupUi(QDialog* dialog);
};
}  // namespace Ui

// Edits the tags of the current history item; Cancel and the close button
// put the loaded tags back, OK keeps the edits for the list to write.
class QAudioID3TagDlg : public QZVDialog, public Ui::QAudioID3TagDlg
{
    Q_OBJECT
public:
    explicit QAudioID3TagDlg(QWidget* parent = nullptr);

    void SetSettings(QVideoEditingSettings* settings);
    void SetFile(QString) {}

protected:
    void resetControlLocation() override;

private slots:
    void OnBtnOK();
    void OnCancel();
};
