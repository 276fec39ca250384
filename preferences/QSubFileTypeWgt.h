#pragma once

#include "QBaseDetailsModel.h"
#include "QBaseFormatView.h"

#include <memory>
#include <vector>

class QDelegateControl;
class QFormatSetDialog;

namespace MEDIA_FORMAT {
class MediaDefInfo;
class MediaEncoderChunk;
class QFECostomEncoder;
} // namespace MEDIA_FORMAT

// "%1x%2", "%1 bit", "%1 kbps" or "Auto" for a format's default values, by
// the fields the automatic flags leave fixed.
QString zvFormatSummaryText(const MEDIA_FORMAT::MediaDefInfo& info);

// Encoders of a file type: 0 icon, 1 name, 2 summary, 3 edit button.
class QSubFileTypeModel : public QBaseDetailsModel
{
    Q_OBJECT
public:
    explicit QSubFileTypeModel(QObject* parent = nullptr);

    void setStringSign(QString sign) { m_stringSign = sign; }
    QString stringSign() const { return m_stringSign; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QString m_stringSign;
};

// The picker's sub-type list: the encoders of one file type, each with an
// edit button that opens the custom format dialog for it.
class QSubFileTypeWgt : public QBaseFormatView
{
    Q_OBJECT
public:
    explicit QSubFileTypeWgt(QWidget* parent = nullptr);
    ~QSubFileTypeWgt() override;

    void setListStyleUi(QFEListStyleUi style) override;
    void resetControlLocation() override;

    QFormatSetDialog* formatDialog() const { return m_formatDlg; }
    MEDIA_FORMAT::MediaEncoderChunk* editingEncoder() const { return m_editEncoder; }

signals:
    void emitCreateCostom(MEDIA_FORMAT::QFECostomEncoder* encoder);
    void emitSelectFormatEx(QFEBaseChunk* chunk, bool bClose);

public slots:
    void parentNodeChange(QFEBaseChunk* chunk) override;
    void OnDeleteListItem(QModelIndex index) override;
    void OnEditListItem(QModelIndex index) override;

protected slots:
    void onFormatCreateAndCreate();
    void onFormatSaveAndApply();

protected:
    void InitSourceModel() override;
    void InitOptionDelegate() override;

private:
    std::vector<IBaseChunk*>* m_rows = nullptr;
    QFormatSetDialog* m_formatDlg = nullptr;
    MEDIA_FORMAT::MediaEncoderChunk* m_editEncoder = nullptr;
    std::unique_ptr<QDelegateControl> m_editGroup;
};
