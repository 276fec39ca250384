// The program starts with raster-only windows (no OpenGL driver loaded); a
// video view made after that still shows its pictures in its own window.
#include "QZVVideoShowWidget.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

namespace {

// The colour at the widget's centre in a screenshot of the X screen, once it
// is near `expect`, or as it is after 20 s.
QColor rasterStartScreenCentre(QWidget& w, QTemporaryDir& dir, QColor expect)
{
    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) <= 24 && qAbs(a.green() - b.green()) <= 24 && qAbs(a.blue() - b.blue()) <= 24;
    };
    const QString shot = dir.filePath("shot.png");
    QElapsedTimer waited;
    waited.start();
    QColor c;
    do {
        zvtest::pumpEvents(100);
        zvtest::run("import", {"-window", "root", shot});
        c = QImage(shot).pixelColor(w.mapToGlobal(QPoint(w.width() / 2, w.height() / 2)));
    } while (!near(expect, c) && waited.elapsed() < 20000);
    return c;
}

} // namespace

TEST(RasterStartVideoView, AViewMadeAfterARasterOnlyStartShowsItsPicture)
{
    if (!zvtest::haveDisplay())
        GTEST_SKIP() << "no X display";
    if (!zvtest::haveProgram("import"))
        GTEST_SKIP() << "needs ImageMagick";
    QTemporaryDir dir;
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);
    QWidget first;
    first.setWindowFlags(Qt::FramelessWindowHint);
    first.resize(200, 100);
    first.move(20, 20);
    zvtest::showExposed(first);
    ASSERT_TRUE(first.windowHandle());
    EXPECT_EQ(QSurface::RasterSurface, first.windowHandle()->surfaceType());

    QWidget box;
    box.setWindowFlags(Qt::FramelessWindowHint);
    box.setGeometry(300, 100, 160, 120);
    auto* view = new QZVVideoShowWidget(&box);
    view->setGeometry(0, 0, 160, 120);
    view->setBackgroundColor(Qt::blue);
    zvtest::showExposed(box);
    QImage red(64, 48, QImage::Format_ARGB32);
    red.fill(QColor(Qt::red));
    view->showImage(red.bits(), 64, 48, uint(red.bytesPerLine()));
    const QColor c = rasterStartScreenCentre(*view, dir, Qt::red);
    EXPECT_NEAR(255, c.red(), 24) << c.name().toStdString();
    EXPECT_NEAR(0, c.blue(), 24) << c.name().toStdString();
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);
}
