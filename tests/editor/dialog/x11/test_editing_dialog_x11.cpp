// The editing dialog on a real display: the playing file's pictures reach the
// screen through the media page, inside its 6-pixel border, and the page
// keeps the trim page's colours below it.
#include "KxTestMedia.h"
#include "QMediaForm.h"
#include "QTrimOperationForm.h"
#include "QVideoEditingDlg.h"
#include "ZvSkinFonts.h"
#include "ZvTestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QImage editDlgX11Shot(QWidget& w)
{
    const QPoint at = w.mapTo(w.window(), QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(w.window()->winId(), at.x(), at.y(), w.width(), w.height())
        .toImage();
}

int editDlgX11Lit(const QImage& image)
{
    int lit = 0;
    for (int y = 10; y < image.height() - 10; y += 8)
        for (int x = 10; x < image.width() - 10; x += 8)
            lit += qGray(image.pixel(x, y)) > 40;
    return lit;
}

}  // namespace

TEST(EditingDialogX11, PlayingPicturesShowInTheMediaPage)
{
    ZV_REQUIRE_DISPLAY();
    KX_REQUIRE_FFMPEG();
    zvLoadSkinFonts();
    const QString video = kxtest::media("edit_x11_h264.mp4", {"-f", "lavfi", "-i",
                                                              "testsrc2=size=320x240:rate=25:duration=10", "-c:v",
                                                              "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    QVideoEditingDlg dlg;
    dlg.setVideoFile(video, 0, 0);
    zvtest::showExposed(dlg);
    QMediaForm* media = dlg.mediaForm();
    ASSERT_EQ(media->geometry(), QRect(0, 47, 686, 351));
    // A loaded machine may start late: wait for a lit picture, then for a different one.
    QImage first;
    QTRY_VERIFY_WITH_TIMEOUT(editDlgX11Lit(first = editDlgX11Shot(*media)) > 100, 20000);
    QImage second;
    // Playing: the picture changes, then changes again (not one late repaint).
    QImage between;
    QTRY_VERIFY_WITH_TIMEOUT((between = editDlgX11Shot(*media)) != first, 20000);
    QTRY_VERIFY_WITH_TIMEOUT((second = editDlgX11Shot(*media)) != between && second != first, 20000);
    // The page's border stays outside the picture.
    EXPECT_EQ(qGray(first.pixel(2, media->height() / 2)), qGray(second.pixel(2, media->height() / 2)));
    const QImage trim = editDlgX11Shot(*dlg.trimForm());
    EXPECT_EQ(QColor(trim.pixel(trim.width() / 2, trim.height() - 3)), QColor(36, 36, 36));
}
