#pragma once

#include "QBaseGestureSubject.h"

#include <QSize>

class WatermarkTextSetting;
class WatermarkImageSetting;

// The watermark dialog's item owner: shows the text and the image watermark
// as two editable items and writes the editor's geometry back into the
// records the pages edit.
class QGestureSubject : public QBaseGestureSubject
{
    Q_OBJECT
public:
    explicit QGestureSubject(QObject* parent = nullptr);
    ~QGestureSubject() override;

    void SetVideoSize(QSize size);
    void SetVideoSize(int width, int height);
    void SetVideoScale(double scale) { m_dVideoScale = scale; }
    void SetWatermarkTextSetting(WatermarkTextSetting* setting);
    void SetWatermarkImageSetting(WatermarkImageSetting* setting);

    GestureItem CreateTextItem();
    GestureItem CreateImageItem();
    // Places the item of that kind at its grid cell (records with an alignment of 0 or more).
    void CalcNewPos(bool bText);

    int getVideoWidth() override { return m_nVideoWidth; }
    int getVideoHeight() override { return m_nVideoHeight; }
    bool getPlayTimeItem(QList<GestureItem>& items) override;
    bool getAllItem(QList<GestureItem>& items) override;
    bool setSelectItem(GestureItem item) override;
    bool setAllItemUnselect() override;
    bool updateItem(GestureItem item) override;
    bool deleteSelected() override;
    bool endUpdataItem() override;

signals:
    void emitSelectItem(bool bText);
    void emitOperateItem(bool bText);
    void emitOperateEnd(bool bText);

public slots:
    void OnBlockSelectChange(bool bTextType);
    void OnUpdateItemGeometry(bool bTextType);
    void OnUpdateItemRotate(bool bTextType);

private:
    bool textEligible() const;
    bool imageEligible() const;

    int m_nVideoWidth = 0;
    int m_nVideoHeight = 0;
    double m_dVideoScale = 1.0;
    WatermarkTextSetting* m_pText = nullptr;
    WatermarkImageSetting* m_pImage = nullptr;
};
