// The screenshot toast: its close timer, its click by kind and the elided path.

#include "QScreenShotHintDlg.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// Shows the toast and checks what ends it, a mouse click or the close timer. A click on a
// save-file toast also sends its path, while one on a clipboard toast sends nothing. A path too
// long for the toast is put in the tool tip until the toast is closed.
TEST(ScreenShotHint, TimerRestartsAndClickByKind)
{
    QScreenShotHintDlg hint;
    EXPECT_EQ(hint.size(), QSize(400, 64));
    hint.setType(QScreenShotHintDlg::SaveFileHint);
    hint.setPath("/tmp/shot.png");
    hint.showHint();
    EXPECT_TRUE(hint.isVisible());
    EXPECT_TRUE(hint.closeTimer()->isActive());
    EXPECT_EQ(hint.closeTimer()->interval(), 8000);
    // Shortened by hand, then a new showHint() gives the full 8 s again.
    hint.closeTimer()->start(100);
    hint.showHint();
    // Had the 100 ms start survived, at most 100 ms would remain; the wide margin below 8000
    // tolerates a slow run.
    EXPECT_GT(hint.closeTimer()->remainingTime(), 4000);

    QSignalSpy open(&hint, &QScreenShotHintDlg::emitOpenLocalFile);
    QTest::mouseClick(&hint, Qt::RightButton, {}, QPoint(10, 10));
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toString(), "/tmp/shot.png");
    EXPECT_FALSE(hint.isVisible());
    EXPECT_FALSE(hint.closeTimer()->isActive());
    EXPECT_TRUE(hint.path().isEmpty());

    hint.setType(QScreenShotHintDlg::CopyClipHint);
    hint.showHint();
    QTest::mouseClick(&hint, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(open.count(), 1);
    EXPECT_FALSE(hint.isVisible());

    // The timer closes it.
    hint.showHint();
    hint.closeTimer()->start(10);
    QTRY_VERIFY_WITH_TIMEOUT(!hint.isVisible(), 10000);
}

TEST(ScreenShotHint, LongPathIsElidedWithToolTip)
{
    QScreenShotHintDlg hint;
    const QString longPath = "/home/user/" + QString("very_long_folder_name/").repeated(10) + "ScreenCapture.png";
    hint.setType(QScreenShotHintDlg::SaveFileHint);
    hint.setPath(longPath);
    hint.showHint();
    // grab() renders the widget at once, so painting is done before the tool tip is read.
    hint.grab();
    EXPECT_EQ(hint.toolTip(), longPath);
    hint.closeHint();
    EXPECT_TRUE(hint.toolTip().isEmpty());

    hint.setPath("/tmp/a.png");
    hint.grab();
    EXPECT_TRUE(hint.toolTip().isEmpty());
}
