#pragma once
// The editor controller of the drawing tool box: the tool state, and the
// conversion between it and the style of a drawn item in both directions.

#include "QZVScreenDrawProEditorCtrl.h"

#include <QColor>
#include <QMetaType>

// Size steps of the width row; the pixel width depends on the tool.
typedef int SCSzieType;

struct ScreenDrawPro
{
    SCSzieType drawSizeType = 1;
    int shapeType = QZVItemKind::Point;
    QColor drawColor = QColor(255, 0, 0, 255);
    int drawSize = 0;
    bool showDrawSize = true;
    bool showDrawColor = true;
    bool showFontSize = true;
    int fontSize = 13;
};
Q_DECLARE_METATYPE(ScreenDrawPro)

class QScreenToolBoxCtr : public QZVScreenDrawProEditorCtrl
{
    Q_OBJECT
public:
    explicit QScreenToolBoxCtr(QObject* parent = nullptr);

    void getShotStyleInfo(QZVScreenShotStyleInfo& style, int kind) override;
    static void getShotStyleInfo(QZVScreenShotStyleInfo& style, const ScreenDrawPro& pro, int kind);
    void InitDrawEditorCtrl() override;

    void getScreenDrawPro(ScreenDrawPro& out) const { out = m_pro; }
    void setDrawSizeType(SCSzieType step);
    void setDrawsSize(int width) { m_pro.drawSize = width; }
    void setFontSize(int size) { m_pro.fontSize = size; }
    void setDrawColor(QColor color) { m_pro.drawColor = color; }
    static int getDrawSize(SCSzieType step, int kind);
    // The step whose width for the kind is the given one; 0 when none is.
    static SCSzieType getSizeType(int width, int kind);
    void refreshSynchrUi(QGraphicsItem* item, ScreenDrawPro& out);
    void refreshItemData(QGraphicsItem* item, const ScreenDrawPro& pro);
    void sychrInfoToItem(ScreenDrawPro pro, QGraphicsItem* item);

public slots:
    void setCurSelectItme(QGraphicsItem* item) override;
    void onRefreshItemData() override;
    void OnSelectShapeChanged(int type);

signals:
    void emitRefreshProUI(ScreenDrawPro pro);

private:
    void setRowsFor(int kind);

    ScreenDrawPro m_pro;
};
