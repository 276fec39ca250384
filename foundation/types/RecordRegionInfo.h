#pragma once

#include <QList>
#include <QRect>
#include <QString>

// One named record region: the text shown in the region menus and its rectangle.
struct RecordRegionInfo
{
    QString text;
    QRect rect; // null until set

    RecordRegionInfo() = default;
    RecordRegionInfo(const QString& t, const QRect& r) : text(t), rect(r) {}

    // Equal when the texts and all four edges match.
    bool operator==(const RecordRegionInfo& other) const
    {
        return text == other.text && rect.left() == other.rect.left() && rect.top() == other.rect.top()
               && rect.right() == other.rect.right() && rect.bottom() == other.rect.bottom();
    }
    bool operator!=(const RecordRegionInfo& other) const { return !(*this == other); }
};
