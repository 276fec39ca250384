#include "IBaseChunk.h"
#include "QBaseDetailsModel.h"
#include "QCursorSelectDlg.h"
#include "QProjectConfig.h"
#include "QZVImageRegistry.h"
#include "QZVListView.h"
#include "ZvTestSupport.h"

#include <QImage>

namespace {

QString resWidgetsCursorCells(const QString& path)
{
    return QZVProjectPath::getResourcePath(QString()) + path;
}

// Pixels of a picture inside a cell of a grab: coloured or light, unlike the
// dark grey cell backgrounds.
int picturePixels(const QImage& shot, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += (c.hsvSaturation() > 80 || c.value() > 150) ? 1 : 0;
        }
    return n;
}

} // namespace

// The highlight picker shows cells 5 to 7 as cut-outs held in memory: the icon
// delegate must find them, and they must be forgotten with the picker.
TEST(CursorPickerCells, HighlightCutOutsAreShownAndForgotten)
{
    QStringList tokens;
    {
        QCursorSelectDlg picker(resWidgetsCursorCells("/Cursor/Hightlight/"));
        for (int i = 4; i < 7; ++i) {
            SCOPED_TRACE(i);
            const QString token = QString::fromStdString((*picker.rows())[i]->GetImage());
            const QImage file(resWidgetsCursorCells(QStringLiteral("/Cursor/Hightlight/%1.png").arg(i + 1)));
            const QImage want = file.copy(int(0.4 * file.width()), int(0.4 * file.height()),
                                          int(0.6 * file.width()), int(0.6 * file.height()));
            const QImage got = QZVImageRegistry::imageFromText(token);
            ASSERT_FALSE(got.isNull());
            EXPECT_EQ(want.convertToFormat(QImage::Format_ARGB32), got.convertToFormat(QImage::Format_ARGB32));
            tokens << token;
        }

        // Drawn: two rows of four cells, the cut-outs among them.
        picker.show();
        picker.m_listView->doItemsLayout();
        const QImage shot = picker.grab().toImage();
        const QRect list = picker.m_listView->geometry();
        auto cellAt = [&](int row) { return picker.m_listView->visualRect(picker.model()->index(row, 0)); };
        EXPECT_EQ(cellAt(0).top(), cellAt(3).top());
        EXPECT_GT(cellAt(4).top(), cellAt(3).top());
        EXPECT_EQ(cellAt(0).left(), cellAt(4).left());
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const QRect cell = cellAt(i).translated(list.topLeft() + picker.m_listView->viewport()->pos());
            ASSERT_FALSE(cell.isEmpty());
            EXPECT_GT(picturePixels(shot, cell.intersected(shot.rect())), 20);
        }
    }
    for (const QString& t : tokens)
        EXPECT_FALSE(QZVImageRegistry::lookup(t, nullptr)) << qPrintable(t);
}

