// The editor's item-border views and its plain video view, offscreen.
#include "NSImgBorderView.h"
#include "NSImgItemView.h"
#include "NSVideoView.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <thread>
#include <vector>

namespace {

// The pointer reaches into the list passed in. It may be kept only while that list lives; for a
// list made on the spot it may be used only within the same expression. Gives null when the kind
// is absent.
const NSImgPiece* pieceOf(const QVector<NSImgPiece>& pieces, NSImgPiece::Kind kind)
{
    for (const NSImgPiece& p : pieces)
        if (p.kind == kind)
            return &p;
    return nullptr;
}

// Starts transparent and leaves out the background, so alpha 0 means that the widget painted
// nothing there.
QImage rendered(QWidget& w)
{
    QImage img(w.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

QImage solid(QSize size, QColor colour)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(colour);
    return img;
}

// The global point is worked out through the window, so it agrees with the local one. A move is
// sent with the left button held, which makes it a drag.
void sendMouse(QWidget* w, QEvent::Type type, QPoint local)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, w->window()->mapToGlobal(w->mapTo(w->window(), local)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// The view takes plain function pointers plus one untyped object pointer, so the callbacks are
// static and cast it back. One shared list with a letter for each kind keeps the order across all
// three.
struct MouseSeen
{
    std::vector<std::pair<char, QPointF>> points;
    static void move(QPointF p, void* o) { static_cast<MouseSeen*>(o)->points.emplace_back('m', p); }
    static void down(QPointF p, void* o) { static_cast<MouseSeen*>(o)->points.emplace_back('d', p); }
    static void up(QPointF p, void* o) { static_cast<MouseSeen*>(o)->points.emplace_back('u', p); }
};

} // namespace

TEST(ImgBorderView, CornersAndNineGrid)
{
    NSImgBorderView view;
    view.setImage(solid(QSize(30, 30), Qt::red));
    // A corner is a third of the picture, rounded: 30 / 3 + 0.5 = 10.5 is cut to 10.
    EXPECT_EQ(QSizeF(10, 10), view.upLeftCorner());
    EXPECT_EQ(QSizeF(10, 10), view.downRightCorner());
    view.setImage(solid(QSize(32, 32), Qt::red));
    EXPECT_EQ(QSizeF(11, 11), view.upRightCorner()) << "32 / 3 + 0.5 truncates to 11";
    EXPECT_EQ(QSizeF(11, 11), view.downLeftCorner());

    const QSizeF c(10, 10);
    // Narrower than the two upper corners: no top edge; the bottom edge and centre remain.
    const QVector<NSImgPiece> narrow = NSImgBorderView::borderPieces(QSizeF(19, 60), QSizeF(30, 30), c, c, c, c);
    // The two upper corners need 10 + 10 = 20 pixels, and the view has only 19.
    EXPECT_EQ(nullptr, pieceOf(narrow, NSImgPiece::TopEdge));
    ASSERT_NE(nullptr, pieceOf(narrow, NSImgPiece::BottomEdge));
    ASSERT_NE(nullptr, pieceOf(narrow, NSImgPiece::Centre));
    // Edges reach one pixel into the corner at each end: from 10 - 1 = 9, with a width of 19 - 20
    // + 2 = 1. y is 0 because pieces are measured from the lower left.
    EXPECT_EQ(QRectF(9, 0, 1, 10), pieceOf(narrow, NSImgPiece::BottomEdge)->dst);
    // Four corners, three edges and the centre.
    EXPECT_EQ(8u, unsigned(narrow.size()));
    EXPECT_NE(nullptr, pieceOf(NSImgBorderView::borderPieces(QSizeF(21, 60), QSizeF(30, 30), c, c, c, c),
                               NSImgPiece::TopEdge));

    // Right-side corners of different heights: the right edge runs from one pixel below
    // the lower-right corner's top to one pixel into the upper-right corner.
    const QVector<NSImgPiece> uneven =
        NSImgBorderView::borderPieces(QSizeF(100, 80), QSizeF(30, 30), c, QSizeF(10, 12), c, QSizeF(10, 6));
    const NSImgPiece* right = pieceOf(uneven, NSImgPiece::RightEdge);
    ASSERT_NE(nullptr, right);
    // It starts at 6 - 1 = 5 and is 80 - 12 - 6 + 2 = 64 high, so it ends at 69. The extra pixel
    // at each end overlaps the corners.
    EXPECT_EQ(QRectF(90, 5, 10, 80 - 12 - 6 + 2), right->dst);
    // The source part has no overlap: it begins right above the lower corner, at 6, and is 30 - 12
    // - 6 = 12 high.
    EXPECT_EQ(QRectF(20, 6, 10, 30 - 12 - 6), right->src);
    EXPECT_DOUBLE_EQ(80 - 12 + 1, right->dst.bottom());

    // Drawn with the top-left origin: the image's top rows land at the top of the view.
    QImage frame(30, 30, QImage::Format_ARGB32);
    frame.fill(Qt::green);
    // The temporary painter ends with this statement, so the picture is complete before the view
    // takes it.
    QPainter(&frame).fillRect(0, 0, 30, 10, Qt::blue);  // the upper third
    NSImgBorderView shown;
    shown.resize(90, 60);
    shown.setImage(frame);
    const QImage img = rendered(shown);
    // Blue was painted only in the upper third, so a picture drawn upside down would fail both
    // here and at the bottom row.
    EXPECT_EQ(QColor(Qt::blue), img.pixelColor(45, 2));
    EXPECT_EQ(QColor(Qt::green), img.pixelColor(45, 57));
    EXPECT_EQ(QColor(Qt::green), img.pixelColor(45, 30));
}

TEST(ImgBorderView, MouseGoesToTheCallbacksInWindowCoordinates)
{
    QWidget window;
    window.resize(200, 150);
    auto* view = new NSImgBorderView(&window);
    view->setGeometry(30, 20, 100, 80);
    window.show();
    // No callback set: nothing happens.
    sendMouse(view, QEvent::MouseMove, QPoint(5, 5));
    sendMouse(view, QEvent::MouseButtonPress, QPoint(5, 5));
    sendMouse(view, QEvent::MouseButtonRelease, QPoint(5, 5));

    MouseSeen seen;
    // This pointer is handed back to each callback as its second argument, so it must be the
    // MouseSeen they cast it to, and must live as long as events may arrive.
    view->setCallBackObject(&seen);
    view->setMoveCallback(MouseSeen::move);
    view->setDownCallback(MouseSeen::down);
    view->setUpCallback(MouseSeen::up);
    sendMouse(view, QEvent::MouseButtonPress, QPoint(10, 5));
    sendMouse(view, QEvent::MouseMove, QPoint(12, 7));  // a drag
    sendMouse(view, QEvent::MouseButtonRelease, QPoint(12, 7));
    // Window points with the origin at the window's lower left, not view points.
    const std::vector<std::pair<char, QPointF>> want = {
        {'d', QPointF(40, 150 - 25)}, {'m', QPointF(42, 150 - 27)}, {'u', QPointF(42, 150 - 27)}};
    // The view stands at (30, 20), so its point (10, 5) is (40, 25) in the window, and 150 - 25 =
    // 125 from the bottom.
    EXPECT_EQ(want, seen.points);
}

TEST(ImgBorderView, ItemSubviewIsMadeOnceAndPlacedFromTheLowerLeft)
{
    const QString dir = QDir::tempPath() + "/nsimg_item_test";
    QDir().mkpath(dir);
    const QString handles = dir + "/handles.png";
    QImage handleImage(40, 40, QImage::Format_ARGB32);
    handleImage.fill(Qt::red);
    ASSERT_TRUE(handleImage.save(handles));

    NSImgBorderView view;
    view.resize(200, 100);
    view.show();
    view.setItemImage(handles);
    view.setItemRect(QRectF(10, 20, 50, 30));
    NSImgItemView* item = view.itemView();
    ASSERT_NE(nullptr, item);
    // The rectangle's y is the distance from the bottom: 100 - 20 - 30 puts the top of the item at
    // 50.
    EXPECT_EQ(QRect(10, 100 - 20 - 30, 50, 30), item->geometry());
    EXPECT_EQ(QSize(40, 40), item->image().size());
    view.setItemRect(QRectF(100, 0, 40, 40));
    EXPECT_EQ(item, view.itemView());
    // A second rectangle moves the existing item; it does not add another.
    EXPECT_EQ(1, view.findChildren<NSImgItemView*>().size());
    EXPECT_EQ(QRect(100, 60, 40, 40), item->geometry());
    view.resize(200, 120);
    // The distance from the bottom is still 0, so the top moves to 120 - 40 = 80.
    EXPECT_EQ(QRect(100, 80, 40, 40), item->geometry()) << "keeps its distance from the bottom";
}

TEST(ImgItemView, HandlesFrameAndNothingWithoutTheBorder)
{
    const QVector<NSImgPiece> withMid = NSImgItemView::handlePieces(QSizeF(60, 40), QSizeF(40, 40), true);
    // Eight handles round the edge and one in the middle.
    EXPECT_EQ(9, withMid.size());
    const NSImgPiece* mid = pieceOf(withMid, NSImgPiece::MiddleHandle);
    ASSERT_NE(nullptr, mid);
    // The 16 x 16 middle is centred in the item, at (60 - 16) / 2 = 22 and (40 - 16) / 2 = 12. In
    // the 40 x 40 picture it begins at 12 both ways.
    EXPECT_EQ(QRectF(22, 12, 16, 16), mid->dst);
    EXPECT_EQ(QRectF(12, 12, 16, 16), mid->src);
    // 60 - 6 = 54 and 40 - 6 = 34. The large y means the top, since pieces are measured from the
    // lower left.
    EXPECT_EQ(QRectF(54, 34, 6, 6), pieceOf(withMid, NSImgPiece::TopRightHandle)->dst);
    EXPECT_EQ(8, NSImgItemView::handlePieces(QSizeF(60, 40), QSizeF(40, 40), false).size());

    NSImgItemView item;
    item.resize(60, 40);
    item.setImage(solid(QSize(40, 40), Qt::red));
    QImage img = rendered(item);
    EXPECT_EQ(QColor(Qt::red), img.pixelColor(2, 20)) << "left middle handle";
    EXPECT_EQ(QColor(Qt::red), img.pixelColor(30, 20)) << "middle handle";
    int white = 0, gaps = 0;
    // The 18 pixels lie on the top line between two handles. White ones are dashes and the rest
    // are gaps; the loose limits leave the exact start of the pattern open.
    for (int x = 8; x < 26; ++x)
        (img.pixelColor(x, 0) == QColor(Qt::white) ? white : gaps) += 1;
    EXPECT_GT(white, 6) << "dashed frame";
    EXPECT_GT(gaps, 3) << "dashed frame";
    item.showMidImg(false);
    EXPECT_EQ(0, rendered(item).pixelColor(30, 20).alpha());
    item.showBorderImg(false);
    img = rendered(item);
    // The points fall on the left handle, the dashed line and two corners, so everything the
    // border draws must be gone.
    for (QPoint p : {QPoint(2, 20), QPoint(20, 0), QPoint(1, 1), QPoint(57, 37)})
        EXPECT_EQ(0, img.pixelColor(p).alpha()) << p.x() << "," << p.y();
}

TEST(PlainVideoView, CopiesFramesAndRefusesTheTenthWaiting)
{
    NSVideoView view;
    view.resize(40, 20);
    EXPECT_EQ(QColor(Qt::black), rendered(view).pixelColor(20, 10)) << "black before any frame";

    // A 4 x 2 frame, stride 20: blue, green, red and a byte that is not alpha.
    std::vector<unsigned char> px(20 * 2, 0);
    // i / 4 is the row and i % 4 the column: i = 5 is at byte 20 + 4 = 24. The pixels fill 16
    // bytes of each 20-byte row, and the rest is padding.
    for (int i = 0; i < 8; ++i) {
        unsigned char* p = px.data() + (i / 4) * 20 + (i % 4) * 4;
        p[0] = 10; p[1] = 20; p[2] = 200; p[3] = 0;
    }
    // The refusal prints a line, so output is captured before the worker starts. The comparison
    // also proves that it is printed just once.
    testing::internal::CaptureStdout();
    std::vector<bool> answers;
    std::thread worker([&] {
        for (int i = 0; i < 10; ++i)
            answers.push_back(view.showImage(reinterpret_cast<char*>(px.data()), 4, 2, 20));
        answers.push_back(view.showImage(nullptr, 0, 0, 0));  // never refused
    });
    // The GUI thread waits here without running its event loop, so no frame is taken from the
    // queue meanwhile and the tenth is sure to find nine waiting.
    worker.join();
    EXPECT_EQ("showImage too slow...\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ((std::vector<bool> {true, true, true, true, true, true, true, true, true, false, true}), answers);
    // Nine frames and the clearing one.
    EXPECT_EQ(10, view.pendingFrames());
    // A row needs 4 * 4 = 16 bytes.
    EXPECT_FALSE(view.showImage(reinterpret_cast<char*>(px.data()), 4, 2, 15)) << "stride shorter than a row";
    px.assign(px.size(), 0xee);  // the caller reuses its buffer at once

    ZV_WAIT_EQ(view.pendingFrames(), 0);
    EXPECT_TRUE(view.displayImage().isNull()) << "the clearing frame came last";
    EXPECT_EQ(QColor(Qt::black), rendered(view).pixelColor(20, 10));

    std::vector<unsigned char> again(20 * 2, 0);
    for (int i = 0; i < 8; ++i) {
        unsigned char* p = again.data() + (i / 4) * 20 + (i % 4) * 4;
        p[0] = 10; p[1] = 20; p[2] = 200;
    }
    ASSERT_TRUE(view.showImage(reinterpret_cast<char*>(again.data()), 4, 2, 20));
    // Overwriting the buffer before the event loop runs shows that showImage took a copy;
    // otherwise the view would come out grey.
    again.assign(again.size(), 0xee);
    ZV_WAIT_EQ(view.pendingFrames(), 0);
    // The bytes 10, 20, 200 are blue, green and red, hence (200, 20, 10). The fourth byte is 0 and
    // is ignored, or the pixel would be transparent.
    EXPECT_EQ(QColor(200, 20, 10), rendered(view).pixelColor(20, 10)) << "scaled over the view, opaque";
}
