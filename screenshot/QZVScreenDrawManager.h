#pragma once
// Settings shared by one drawing surface's scene and items: crop rectangle
// style, handle style, the edit-items flag, the crop mask and the cursor table.

#include "QZVGraphicsItemInfo.h"

#include <QCursor>
#include <QMap>
#include <QString>

class QZVScreenDrawCursors
{
public:
    enum CursorShape : int {
        NormalCursor = 0,
        DrawCursor = 1,
        SizeVerCursor = 2,
        SizeHorCursor = 3,
        SizeBDiagCursor = 4,
        SizeFDiagCursor = 5,
        MoveCursor = 6,
        ForbiddenCursor = 7,
        GrabCursor = 8,
        PointCursor = 9,
    };

    QZVScreenDrawCursors();

    // Back to the ten default cursors, dropping every cursor a host has set.
    void InitCursor();
    // The arrow for a role the table does not hold.
    QCursor getCursor(CursorShape shape) const;
    void setCursor(CursorShape shape, const QCursor& cursor);
    // An image that cannot be read leaves the role's cursor as it was.
    void setCursor(CursorShape shape, const QString& path);

private:
    QMap<int, QCursor> m_cursors;
};

class QZVScreenDrawManager
{
public:
    QZVScreenDrawManager();
    ~QZVScreenDrawManager();
    QZVScreenDrawManager(const QZVScreenDrawManager&) = delete;
    QZVScreenDrawManager& operator=(const QZVScreenDrawManager&) = delete;

    QZVSSItemStyleInfo cropPictureRectInfo() const { return m_cropRectInfo; }
    void setCropPictureRectInfo(const QZVSSItemStyleInfo& info) { m_cropRectInfo = info; }
    QZVSSItemPointSytleInfo commonPointInfo() const { return m_commonPointInfo; }
    void setCommonPointInfo(const QZVSSItemPointSytleInfo& info) { m_commonPointInfo = info; }
    // The owned table itself, so hosts can change cursors in place.
    QZVScreenDrawCursors* getDrawCursors() const { return m_cursors; }
    bool getUseRotate() const { return m_useRotate; }
    void setUseRotate(bool on) { m_useRotate = on; }
    bool getEidtDrawItem() const { return m_editDrawItem; }
    void setEidtDrawItem(bool on) { m_editDrawItem = on; }
    bool getShowClipMask() const { return m_showClipMask; }
    void setShowClipMask(bool on) { m_showClipMask = on; }
    QColor getClipMaskCol() const { return m_clipMaskColor; }
    void setClipMaskCol(const QColor& color) { m_clipMaskColor = color; }

private:
    QZVSSItemStyleInfo m_cropRectInfo;
    QZVSSItemPointSytleInfo m_commonPointInfo;
    QZVScreenDrawCursors* m_cursors = nullptr;
    bool m_useRotate = false;
    bool m_editDrawItem = true;
    bool m_showClipMask = true;
    QColor m_clipMaskColor = QColor(0, 0, 0, 128);
};
