#pragma once

#include "MediaFormatRecords.h"
#include "QDQFormatInfo.h"
#include "QZVStandardDialog.h"

#include <QMargins>

class QFormatSetWidget;
class QLabel;
class QZVLineEdit;

// Turns an encoder node into a named custom format, or edits a custom
// format: a title and the format set container. It writes no file; the
// opener takes the result through the signals and getters.
class QFormatSetDialog : public QZVStandardDialog
{
    Q_OBJECT
public:
    explicit QFormatSetDialog(QWidget* parent = nullptr);
    ~QFormatSetDialog() override;

    void retranslateUi() override;
    void resetControlLocation() override;

    virtual QFormatSetWidget* formatSetWidget() { return m_formatSet; }
    virtual void setDlgMargins(QMargins margins) { m_margins = margins; }
    virtual bool isCloseMainFormatDlg() const { return m_applied; }

    QLabel* m_labTitle = nullptr;
    QZVLineEdit* m_editTitle = nullptr;
    QZVBaseButton* m_btnOk = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;

signals:
    void emitCreateAndApply();
    void emitSaveAndApply();

public slots:
    virtual void setEncoderInfo(const MEDIA_FORMAT::MediaEncoderChunk& chunk, bool bCustom);
    void setEncoderInfo(const MEDIA_FORMAT::MediaEncoderChunk& chunk) { setEncoderInfo(chunk, false); }
    virtual void getCostomEncoder(MEDIA_FORMAT::MediaEncoderChunk* chunk, MEDIA_FORMAT::QFECostomEncoder& costomChunk);
    virtual QDQFormatInfo getFormatInfo(MEDIA_FORMAT::QFECostomEncoder chunk);
    virtual void setCostomEncoder(const MEDIA_FORMAT::QFECostomEncoder& chunk);
    virtual void getCostomEncoder(MEDIA_FORMAT::QFECostomEncoder& chunk);
    virtual void getCostomDefInfo(MEDIA_FORMAT::MediaDefInfo& defInfo);

protected slots:
    virtual void onEditFormatFinsh();
    virtual void onBtnCreateAndApply();
    virtual void onBtnSaveAndApply();
    void OnFormatViewChange();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Init();
    // False (after telling the user) when the title is empty.
    bool titleGiven();

    QFormatSetWidget* m_formatSet = nullptr;
    QMargins m_margins;
    bool m_applied = false;
};
