#pragma once
// Between the tool box and the drawing scene: the current tool, the current
// item and the numbered-tag counter; concrete controllers fill item styles.

#include "QZVGraphicsItemInfo.h"

#include <QObject>

class QGraphicsItem;
class QZVScreenDrawWidget;

class QZVScreenDrawProEditorCtrl : public QObject
{
    Q_OBJECT
public:
    explicit QZVScreenDrawProEditorCtrl(QObject* parent = nullptr);

    QGraphicsItem* getCurItem() const { return m_curItem; }
    // The current item's id; 0 when there is none or it has no id.
    qint64 getCurItemId() const;
    int getCurShapeType() const { return m_curShapeType; }
    void setCurShapeType(int type) { m_curShapeType = type; }
    int getSortTagIndex() const { return m_sortTagIndex; }
    void setSortTagIndex(int index) { m_sortTagIndex = index; }
    bool getAutoIndex() const { return m_autoIndex; }
    void setAutoIndex(bool on) { m_autoIndex = on; }
    QZVScreenDrawWidget* getDrawWidget() const { return m_drawWidget; }
    void setDrawWidget(QZVScreenDrawWidget* widget) { m_drawWidget = widget; }

    // Fills a style record for an item kind.
    virtual void getShotStyleInfo(QZVScreenShotStyleInfo& style, int itemType) = 0;
    virtual void InitDrawEditorCtrl();

public slots:
    virtual void setCurSelectItme(QGraphicsItem* item) = 0;
    virtual void onRefreshItemData() = 0;

signals:
    void emitOnBtnDelete();
    void emitOnBtnClearAll();
    void emitDrawEnable(bool enable);
    void emitDrawCountChange(int count);
    void emitHaveSelectItem(bool have);

protected:
    QGraphicsItem* m_curItem = nullptr;
    int m_curShapeType = QZVItemKind::Point;
    int m_sortTagIndex = 1;
    bool m_autoIndex = true;
    QZVScreenDrawWidget* m_drawWidget = nullptr;
};
