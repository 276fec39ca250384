#pragma once
// The four parts of the watermark record as items of the overlay-item editor,
// written back through the watermark control when the editor moves them.

#include "QBaseGestureSubject.h"
#include "QVEMediaSettingSubject.h"

class QZVVEBaseWKGestureSubject : public QBaseGestureSubject, public QVEWatermarkControl
{
    Q_OBJECT
public:
    enum waterType {
        ImageItem = 1,     // the image part
        TextItem = 2,      // the text part
        TextImageItem = 3, // the painted text-image part
        ImageDataItem = 4, // the painted image-data part
    };

    explicit QZVVEBaseWKGestureSubject(QObject* parent = nullptr);

    int getVideoWidth() override { return m_previewW; }
    int getVideoHeight() override { return m_previewH; }
    bool getPlayTimeItem(QList<GestureItem>& items) override;
    bool getAllItem(QList<GestureItem>& items) override;
    bool setSelectItem(GestureItem item) override;
    bool setAllItemUnselect() override { return false; }
    bool updateItem(GestureItem item) override;
    bool deleteSelected() override { return false; }
    bool endUpdataItem() override { return false; }

    void updatedWatermarkInfoUi() override;

    void setPlayPreviewWH(int w, int h);
    // Fills the item of that kind; answers whether the part is there (true for an unknown kind).
    bool getWatermarkItem(GestureItem& item, waterType kind);
    // The image (true) or text (false) item, without its kind number.
    bool getWatermarkItem(GestureItem& item, bool isImage);
    void setWatermarkData(GestureItem& item);

private:
    bool fillItem(GestureItem& item, int kind, bool setKind);

    int m_previewW = 0;
    int m_previewH = 0;
};
