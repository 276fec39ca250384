// The program on the screens users have beside the test display's: one X screen of
// 3840 x 1080 split into two RandR monitors side by side (Qt sees one screen), and a
// 3840 x 2160 screen at Qt's scale 2. Each suite starts an Xvfb of that size with
// openbox, lays a known picture on its root window and reads the screen (import) and
// the recordings and screenshots back against that picture.
#include "ProgramFixture.h"
#include "PulseVirtualDevice.h"
#include "ZvTestSupport.h"

#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace zvprogram;

QImage screensGrab(const QString& folder);

// A wait for `ok`, longer on a loaded machine (a stress run's busy loops).
template <class F>
bool screensWaitFor(F ok, int ms = 30000)
{
    return zvprogram::waitFor(ok, ms * zvtest::loadScale());
}

// An Xvfb display of its own with openbox, the test's DISPLAY while it lives.
class ScreensDesktop
{
public:
    ~ScreensDesktop() { stop(); }

    // `monitors` empty: the screen is one monitor.
    bool start(const QSize& size, const QList<QRect>& monitors, QString* why)
    {
        m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        // The server picks a free display and writes its number to stdout.
        m_xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", QString("%1x%2x24").arg(size.width()).arg(size.height()),
                              "+extension", "Composite", "+extension", "RANDR", "-nolisten", "tcp", "-noreset"});
        QByteArray number;
        if (!screensWaitFor([&] {
                m_xvfb.waitForReadyRead(100);
                number += m_xvfb.readAllStandardOutput();
                return number.contains('\n') || m_xvfb.state() == QProcess::NotRunning;
            }) || !number.contains('\n')) {
            *why = "Xvfb did not start: " + QString::fromUtf8(m_xvfb.readAllStandardError());
            return false;
        }
        m_saved = qgetenv("DISPLAY");
        m_display = ":" + QString::fromLatin1(number.trimmed());
        qputenv("DISPLAY", m_display.toLatin1());
        for (int i = 0; i < monitors.size(); ++i) {
            const QRect& m = monitors[i];
            const QString geometry =
                QString("%1/%2x%3/%4+%5+%6").arg(m.width()).arg(m.width() * 254 / 960).arg(m.height())
                    .arg(m.height() * 254 / 960).arg(m.x()).arg(m.y());
            if (zvtest::run("xrandr", {"--setmonitor", i == 0 ? "LEFT" : "RIGHT", geometry, i == 0 ? "screen" : "none"})
                    .exitCode != 0) {
                *why = "xrandr could not set the monitors";
                return false;
            }
        }
        m_wm.start("openbox", {"--sm-disable"});
        if (!screensWaitFor([] {
                return zvtest::run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, 5000).out.contains("window id");
            })) {
            *why = "openbox did not start";
            return false;
        }
        return true;
    }

    // Lays `picture` on the root window, as a wallpaper program does.
    bool setBackground(const QImage& picture, const QString& folder, QString* why)
    {
        const QString file = folder + "/root.png";
        if (!picture.save(file)) {
            *why = "cannot write " + file;
            return false;
        }
        // Its exit code says nothing (1 when it did it): the screen tells.
        const zvtest::RunResult r = zvtest::run("display", {"-window", "root", file}, 60000);
        const QImage shown = screensGrab(folder);
        *why = "the root window does not show the picture: " + QString::fromUtf8(r.err);
        return !shown.isNull() && shown.pixel(10, 10) == picture.pixel(10, 10) &&
               shown.pixel(picture.width() - 10, picture.height() - 10) ==
                   picture.pixel(picture.width() - 10, picture.height() - 10);
    }

    void stop()
    {
        for (QProcess* p : {&m_wm, &m_xvfb}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(10000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        if (!m_display.isEmpty()) {
            if (m_saved.isNull())
                qunsetenv("DISPLAY");
            else
                qputenv("DISPLAY", m_saved);
            m_display.clear();
        }
    }

private:
    QProcess m_xvfb;
    QProcess m_wm;
    QString m_display;
    QByteArray m_saved;
};

// A picture no two places of which look alike: blocks of 40 x 40 in colours of one
// seed, every channel between 110 and 230, so that the frame of the record area and
// the dark tool box stand out against it, dimmed or not.
QImage screensPattern(const QSize& size)
{
    QImage img(size, QImage::Format_RGB32);
    quint32 seed = 0x9e3779b9u;
    const int cols = (size.width() + 39) / 40, rows = (size.height() + 39) / 40;
    QVector<QRgb> colours(cols * rows);
    for (QRgb& c : colours) {
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return int(110 + (seed >> 24) % 121);
        };
        const int r = next(), g = next(), b = next();
        c = qRgb(r, g, b);
    }
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = colours[(y / 40) * cols + x / 40];
    }
    return img;
}

// The screen as it shows now.
QImage screensGrab(const QString& folder)
{
    const QString file = folder + "/screen.png";
    QFile::remove(file);
    if (zvtest::run("import", {"-window", "root", file}, 60000).exitCode != 0)
        return QImage();
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// The mean difference in every channel of `a` and the part of `b` at `at` of its
// size, 4 pixels in from the edges (where an encoder smears), on every `step`th
// pixel; 255 when that part does not lie inside `b`.
double screensDifference(const QImage& a, const QImage& b, const QPoint& at = QPoint(), int step = 1)
{
    if (!b.rect().contains(QRect(at, a.size())) || a.width() <= 8 || a.height() <= 8)
        return 255;
    qint64 sum = 0, n = 0;
    for (int y = 4; y < a.height() - 4; y += step) {
        for (int x = 4; x < a.width() - 4; x += step) {
            const QRgb p = a.pixel(x, y), q = b.pixel(at.x() + x, at.y() + y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
            n += 3;
        }
    }
    return double(sum) / n;
}

// The record area's frame, in the colour it is drawn in, within `within`: the
// rectangle around its pixels; empty when none shows.
QRect screensFrame(const QImage& screen, const QRect& within)
{
    QRect found;
    const QRect r = within & screen.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qAbs(qRed(p) - 253) <= 6 && qAbs(qGreen(p) - 94) <= 10 && qAbs(qBlue(p) - 105) <= 10)
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

// The files under `folder` whose names match `glob`.
QStringList screensFiles(const QString& folder, const QString& glob)
{
    QStringList out;
    QDirIterator it(folder, {glob}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

double screensDuration(const QString& file)
{
    return zvtest::run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file}, 60000)
        .out.trimmed()
        .toDouble();
}

// A picture of the recording from its middle.
QImage screensRecordedPicture(const QString& file, const QString& folder)
{
    const QString png = folder + "/picture.png";
    QFile::remove(png);
    const double length = screensDuration(file);
    zvtest::run("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(length / 2, 'f', 2), "-i", file, "-frames:v", "1",
                           "-update", "1", png},
                60000);
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// The main window: the visible window of the program's title with the size it has
// at the screen's scale.
WinInfo screensMainWindow(const QSize& size, int ms = 60000)
{
    WinInfo found;
    screensWaitFor([&] {
        for (const WinInfo& w : windowsNamed(kTitle)) {
            if (w.viewable && w.geometry.size() == size) {
                found = w;
                return true;
            }
        }
        return false;
    }, ms);
    return found;
}

void screensKey(const char* key)
{
    zvtest::run("xdotool", {"key", key});
}

void screensDrag(const QPoint& from, const QPoint& to)
{
    const auto num = [](int v) { return QString::number(v); };
    zvtest::run("xdotool", {"mousemove", num(from.x()), num(from.y())});
    pause(200);
    zvtest::run("xdotool", {"mousedown", "1"});
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + (to - from) * i / steps;
        zvtest::run("xdotool", {"mousemove", num(p.x()), num(p.y())});
        pause(40);
    }
    pause(200);
    zvtest::run("xdotool", {"mouseup", "1"});
}

class ScreensTest : public ::testing::Test
{
protected:
    void startDesktop(const QSize& size, const QList<QRect>& monitors)
    {
        for (const char* tool : {"Xvfb", "openbox", "xrandr", "xprop", "xdotool", "xwininfo", "import", "display",
                                 "ffprobe", "ffmpeg"})
            ZV_REQUIRE_PROGRAM(tool);
        ZV_REQUIRE_PULSE();
        if (!QFileInfo::exists(Program::program()))
            GTEST_SKIP() << "the program is not built";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
        QString why;
        ASSERT_TRUE(m_desktop.start(size, monitors, &why)) << why.toStdString();
        m_pattern = screensPattern(size);
        ASSERT_TRUE(m_desktop.setBackground(m_pattern, m_dir.path(), &why)) << why.toStdString();
    }

    // The program started with the pointer at `pointer` and the environment `extra`
    // (Qt's scale): a first run, or one whose main window was left at `mainAt`.
    void startProgram(Program& p, const QPoint& pointer, const QStringList& extra = {}, const QPoint& mainAt = {-1, -1})
    {
        if (mainAt != QPoint(-1, -1)) {
            QDir().mkpath(p.dataDir());
            zvtest::writeFile(p.settingsFile(),
                              QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root_Item>\n<WINDOW>"
                                      "<b_main_pos_saved>1</b_main_pos_saved><pos_main>%1,%2</pos_main>"
                                      "</WINDOW>\n<COMMON><bc_show_logs>1</bc_show_logs></COMMON>\n</Root_Item>\n")
                                  .arg(mainAt.x())
                                  .arg(mainAt.y())
                                  .toUtf8());
        }
        zvtest::run("xdotool", {"mousemove", QString::number(pointer.x()), QString::number(pointer.y())});
        QProcessEnvironment env = p.env();
        for (const QString& e : extra)
            env.insert(e.section('=', 0, 0), e.section('=', 1));
        p.process().setProcessEnvironment(env);
        p.startWithEnvironment();
    }

    // Drags a region on the record area's pick, opened from the size menu of the main
    // window `w` (at `scale`): the menu's second entry, "Select area to record".
    void pickRegion(const WinInfo& w, int scale, const QPoint& from, const QPoint& to)
    {
        // The area button: centred in the area panel (15, 55, 160 x 132 of the main
        // widget at 8, 30), its bottom 13 above the panel's.
        const QPoint button = w.geometry.topLeft() + QPoint(8 + 15 + 80, 30 + 55 + 132 - 13 - 11) * scale;
        zvtest::run("xdotool", {"mousemove", QString::number(button.x()), QString::number(button.y())});
        pause(200);
        zvtest::run("xdotool", {"click", "1"});
        // The menu, over the picture below the main window.
        ASSERT_TRUE(waitDark(QRect(button + QPoint(-20, 120) * scale, QSize(40, 60) * scale)))
            << "the size menu did not open";
        screensKey("Down");
        screensKey("Down");
        screensKey("Return");
        // The pick dims the screen: a place of it the main window does not cover.
        const QPoint probe = from - QPoint(60, 60) * scale;
        ASSERT_TRUE(screensWaitFor([&] {
            const QImage s = screensGrab(m_dir.path());
            return !s.isNull() && qGray(s.pixel(probe)) < qGray(m_pattern.pixel(probe)) * 3 / 4;
        })) << "the pick did not start";
        screensDrag(from, to);
    }

    // Waits until most of `r` is dark (but for texts): a menu or pop-up of the
    // program over the picture.
    bool waitDark(const QRect& r)
    {
        return screensWaitFor([&] {
            const QImage s = screensGrab(m_dir.path());
            int dark = 0;
            for (int y = r.top(); !s.isNull() && y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    dark += qGray(s.pixel(x, y)) < 60 ? 1 : 0;
            return dark * 2 > r.width() * r.height();
        });
    }

    // Records the area framed now for a few seconds with F7, and returns the file.
    QString recordFramed(const Program& p, const QSize& mainSize, const QSize& barSize)
    {
        screensKey("F7");
        // The main window becomes the recording toolbar once the countdown is over.
        EXPECT_FALSE(screensMainWindow(barSize).id.isEmpty()) << "the recording did not start";
        // A second and a half of pictures in the file (it reaches it every half second).
        EXPECT_TRUE(screensWaitFor([&] {
            const QStringList files = screensFiles(p.home() + "/Documents", "REC_*.mp4");
            return files.size() == 1 && screensDuration(files.first()) >= 1.5;
        })) << "the recording did not reach its file";
        screensKey("F7");
        // Done once History shows it (wider than the main window).
        QString file;
        const bool done = screensWaitFor([&] {
            bool history = false;
            for (const WinInfo& h : windowsNamed(kTitle))
                history = history || (h.viewable && h.geometry.width() > mainSize.width());
            const QStringList files = screensFiles(p.home() + "/Documents", "REC_*.mp4");
            file = files.size() == 1 ? files.first() : QString();
            return history && !file.isEmpty();
        });
        EXPECT_TRUE(done) << "the recording did not end in History";
        return file;
    }

    // The recording holds the screen at a place inside `frame` (its lines are drawn
    // around the area, where the recording monitor has room for them), and that
    // place is the returned one.
    QRect expectRecordedUnder(const QString& file, const QRect& frame)
    {
        if (file.isEmpty()) {
            ADD_FAILURE() << "no recording";
            return QRect();
        }
        const QImage picture = screensRecordedPicture(file, m_dir.path());
        if (picture.isNull()) {
            ADD_FAILURE() << "no picture in " << file.toStdString();
            return QRect();
        }
        QPoint best;
        double least = 255;
        for (int dy = -8; dy <= 8; ++dy) {
            for (int dx = -8; dx <= 8; ++dx) {
                const QPoint at = frame.topLeft() + QPoint(dx, dy);
                const double d = screensDifference(picture, m_pattern, at, 4);
                if (d < least) {
                    least = d;
                    best = at;
                }
            }
        }
        const QRect area(best, picture.size());
        EXPECT_LT(screensDifference(picture, m_pattern, best), 10)
            << "the recording (" << picture.width() << " x " << picture.height()
            << ") is not the screen under the frame at " << frame.x() << "," << frame.y() << " " << frame.width()
            << " x " << frame.height();
        EXPECT_TRUE(frame.adjusted(-1, -1, 1, 1).contains(area) && area.width() >= frame.width() - 16 &&
                    area.height() >= frame.height() - 16)
            << "recorded " << area.x() << "," << area.y() << " " << area.width() << " x " << area.height()
            << ", framed " << frame.x() << "," << frame.y() << " " << frame.width() << " x " << frame.height();
        return area;
    }

    QTemporaryDir m_dir{"/tmp/zvscreens-XXXXXX"};
    ScreensDesktop m_desktop;
    QImage m_pattern;
};

const QRect kLeft(0, 0, 1920, 1080);
const QRect kRight(1920, 0, 1920, 1080);

bool onOneMonitor(const QRect& r)
{
    return kLeft.contains(r) || kRight.contains(r);
}

} // namespace

// A first run opens the main window on the pointer's monitor, and a window kept
// from a run before across the boundary is brought onto one of them.
TEST_F(ScreensTest, TwoMonitorsWindowsOpenOnOneMonitor)
{
    startDesktop({3840, 1080}, {kLeft, kRight});
    if (HasFatalFailure() || IsSkipped())
        return;
    {
        Program p;
        startProgram(p, {2500, 500});
        const WinInfo w = screensMainWindow({900, 284});
        ASSERT_FALSE(w.id.isEmpty());
        EXPECT_TRUE(kRight.contains(w.geometry)) << "first run: the main window at " << w.geometry.x() << ".."
                                                 << w.geometry.right();
    }
    {
        Program p;
        startProgram(p, {500, 500}, {}, {1500, 400});
        WinInfo w = screensMainWindow({900, 284});
        ASSERT_FALSE(w.id.isEmpty());
        EXPECT_TRUE(screensWaitFor([&] { return onOneMonitor((w = winInfo(w.id)).geometry); }, 10000))
            << "kept across the boundary: the main window at " << w.geometry.x() << ".." << w.geometry.right();
    }
}

// F6 with the pointer on the monitor that does not record: Escape ends the pick and
// brings the main window back; a drag there, across the boundary, is saved as drawn,
// from the tool box the selection shows on one monitor, and the main window comes back.
TEST_F(ScreensTest, TwoMonitorsScreenshotOnTheOtherMonitor)
{
    startDesktop({3840, 1080}, {kLeft, kRight});
    if (HasFatalFailure() || IsSkipped())
        return;
    Program p;
    startProgram(p, {2500, 500}, {}, {2400, 500});
    WinInfo w = screensMainWindow({900, 284});
    ASSERT_FALSE(w.id.isEmpty());
    ASSERT_TRUE(kRight.contains(w.geometry));
    const auto mainBack = [&] { return winInfo(w.id).viewable; };

    // The pick shows: the screen dimmed at `probe`.
    const auto dimmed = [&](const QPoint& probe) {
        const QImage s = screensGrab(m_dir.path());
        return !s.isNull() && qGray(s.pixel(probe)) < qGray(m_pattern.pixel(probe)) * 3 / 4;
    };
    const auto picks = [&] { return !winInfo(w.id).viewable && dimmed({3000, 200}); };
    const auto logTail = [&] { return zvtest::readFile(p.logFile()).right(3000).toStdString(); };
    zvtest::run("xdotool", {"mousemove", "600", "300"});
    screensKey("F6");
    // A key the program never heard of (its log names every F6 it gets) is pressed again.
    if (!screensWaitFor(picks, 15000) && !zvtest::readFile(p.logFile()).contains("OnHotkeyScreenshot"))
        screensKey("F6");
    ASSERT_TRUE(screensWaitFor(picks, 60000)) << "F6 showed no pick; the program's log ends:\n" << logTail();
    // The pick takes the keyboard once its magnifier shows: Escape until it has.
    ASSERT_TRUE(screensWaitFor([&] {
        screensKey("Escape");
        return mainBack();
    })) << "Escape on the other monitor left the main window hidden";

    zvtest::run("xdotool", {"mousemove", "600", "300"});
    screensKey("F6");
    ASSERT_TRUE(screensWaitFor(picks, 60000)) << "F6 showed no pick; the program's log ends:\n" << logTail();
    const QRect drawn(QPoint(1700, 300), QPoint(2199, 599));
    screensDrag(drawn.topLeft(), drawn.bottomRight() + QPoint(1, 1));

    // The tool box: the dark band below the selection; its last two buttons are Save
    // and Close, light glyphs on it.
    QRect box;
    QImage screen;
    ASSERT_TRUE(screensWaitFor([&] {
        screen = screensGrab(m_dir.path());
        if (screen.isNull())
            return false;
        box = QRect();
        for (int y = drawn.bottom() + 2; y < drawn.bottom() + 120 && y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (qRed(screen.pixel(x, y)) < 50 && qGreen(screen.pixel(x, y)) < 50 && qBlue(screen.pixel(x, y)) < 50)
                    box |= QRect(x, y, 1, 1);
        return box.width() > 300;
    })) << "no tool box below the selection";
    EXPECT_TRUE(onOneMonitor(box)) << "the tool box at " << box.x() << ".." << box.right();
    QList<int> glyphs; // starts of the light glyphs along the box's middle
    const int middle = box.center().y();
    bool inGlyph = false;
    for (int x = box.left(); x <= box.right(); ++x) {
        bool light = false;
        for (int y = middle - 6; y <= middle + 6; ++y)
            light = light || qGray(screen.pixel(x, y)) > 150;
        if (light && !inGlyph && (glyphs.isEmpty() || x - glyphs.last() > 10))
            glyphs << x;
        inGlyph = light;
    }
    ASSERT_GE(glyphs.size(), 2);
    const int save = glyphs[glyphs.size() - 2] + 6;
    zvtest::run("xdotool", {"mousemove", QString::number(save), QString::number(middle)});
    pause(200);
    zvtest::run("xdotool", {"click", "1"});
    ASSERT_TRUE(screensWaitFor(mainBack)) << "the main window did not come back after the save";
    QStringList shots;
    ASSERT_TRUE(screensWaitFor([&] { return (shots = screensFiles(p.home() + "/Documents", "ScreenCapture*")).size() == 1; }));
    const QImage saved = QImage(shots.first()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), saved.size());
    EXPECT_LT(screensDifference(saved, m_pattern.copy(drawn)), 10) << "the saved screenshot is not the screen drawn";
}

// A region dragged from the recording monitor past its edge onto the other: the
// frame shows what is recorded, which lies on that monitor, and the recording holds
// the pixels under the frame.
TEST_F(ScreensTest, TwoMonitorsRegionAcrossTheBoundary)
{
    startDesktop({3840, 1080}, {kLeft, kRight});
    if (HasFatalFailure() || IsSkipped())
        return;
    Program p;
    startProgram(p, {500, 500}, {}, {500, 600});
    const WinInfo w = screensMainWindow({900, 284});
    ASSERT_FALSE(w.id.isEmpty());
    ASSERT_TRUE(kLeft.contains(w.geometry));
    const QRect drawn(QPoint(1700, 300), QPoint(2199, 599));
    pickRegion(w, 1, drawn.topLeft(), drawn.bottomRight() + QPoint(1, 1));
    if (HasFatalFailure())
        return;
    QRect frame;
    ASSERT_TRUE(screensWaitFor([&] {
        frame = screensFrame(screensGrab(m_dir.path()), drawn.adjusted(-30, -30, 30, 30));
        return frame.isValid() && frame.left() >= drawn.left() - 8;
    })) << "no frame where the region was drawn";
    EXPECT_TRUE(drawn.adjusted(-8, -8, 8, 8).contains(frame)) << "the frame at " << frame.x() << ".." << frame.right();
    const QRect recorded = expectRecordedUnder(recordFramed(p, {900, 284}, {600, 44}), frame);
    EXPECT_TRUE(onOneMonitor(recorded)) << "recorded " << recorded.x() << ".." << recorded.right();
}

// The whole of a monitor that is not the primary one leaves no place for the toolbar:
// it goes to the tray with a notice, and F7 while the notice shows stops the
// recording, which holds the monitor.
TEST_F(ScreensTest, TwoMonitorsFullScreenNoticeLeavesTheRecordingToF7)
{
    startDesktop({3840, 1080}, {kLeft, kRight});
    if (HasFatalFailure() || IsSkipped())
        return;
    Program p;
    startProgram(p, {2500, 500}, {}, {2400, 500});
    WinInfo w = screensMainWindow({900, 284});
    ASSERT_FALSE(w.id.isEmpty());
    // The monitor picker (beside the area panel's add button), LEFT and then RIGHT:
    // the recording monitor chosen, the main window with it.
    const auto choose = [&](int row, const QRect& monitor) {
        w = winInfo(w.id);
        const QPoint picker = w.geometry.topLeft() + QPoint(139, 130);
        zvtest::run("xdotool", {"mousemove", QString::number(picker.x()), QString::number(picker.y())});
        pause(200);
        zvtest::run("xdotool", {"click", "1"});
        const QPoint item = picker + QPoint(40, 16 + 25 * row);
        if (!waitDark(QRect(item + QPoint(-30, -8), QSize(20, 16))))
            return false;
        zvtest::run("xdotool", {"mousemove", QString::number(item.x()), QString::number(item.y())});
        pause(200);
        zvtest::run("xdotool", {"click", "1"});
        return screensWaitFor([&] { return monitor.contains((w = winInfo(w.id)).geometry); });
    };
    ASSERT_TRUE(choose(0, kLeft)) << "LEFT was not chosen; the program's log ends:\n"
                                  << zvtest::readFile(p.logFile()).right(3000).toStdString();
    ASSERT_TRUE(choose(1, kRight)) << "RIGHT was not chosen";
    // Full Screen: the size menu's first entry.
    const QPoint button = w.geometry.topLeft() + QPoint(8 + 15 + 80, 30 + 55 + 132 - 13 - 11);
    zvtest::run("xdotool", {"mousemove", QString::number(button.x()), QString::number(button.y())});
    pause(200);
    zvtest::run("xdotool", {"click", "1"});
    ASSERT_TRUE(waitDark(QRect(button + QPoint(-20, 120), QSize(40, 60)))) << "the size menu did not open";
    screensKey("Down");
    screensKey("Return");
    ASSERT_TRUE(screensWaitFor([&] { return screensFrame(screensGrab(m_dir.path()), kRight).height() > 1000; }))
        << "Full Screen does not frame RIGHT";

    screensKey("F7");
    ASSERT_TRUE(screensWaitFor([&] {
        for (const WinInfo& n : windowsNamed(kTitle))
            if (n.viewable && n.geometry.size() == QSize(345, 150))
                return kRight.contains(n.geometry);
        return false;
    })) << "no notice on RIGHT that the toolbar went to the tray";
    // The recording runs beside the notice.
    ASSERT_TRUE(screensWaitFor([&] {
        const QStringList files = screensFiles(p.home() + "/Documents", "REC_*.mp4");
        return files.size() == 1 && screensDuration(files.first()) >= 1.5;
    })) << "no recording beside the notice";
    screensKey("F7");
    QString file;
    EXPECT_TRUE(screensWaitFor([&] {
        bool history = false;
        for (const WinInfo& h : windowsNamed(kTitle))
            history = history || (h.viewable && h.geometry.width() > 900);
        const QStringList files = screensFiles(p.home() + "/Documents", "REC_*.mp4");
        file = files.size() == 1 ? files.first() : QString();
        return history && !file.isEmpty();
    })) << "F7 did not stop the recording into History";
    ASSERT_FALSE(file.isEmpty());
    const QImage picture = screensRecordedPicture(file, m_dir.path());
    ASSERT_EQ(QSize(1920, 1080), picture.size());
    EXPECT_LT(screensDifference(picture, m_pattern, kRight.topLeft(), 4), 10) << "the recording is not RIGHT";
}

// At Qt's scale 2 on a 3840 x 2160 screen the main window shows whole (the record
// button at its place in the X window), and the default region is recorded from where
// its frame shows, at the screen's own pixels.
TEST_F(ScreensTest, ScaleTwoWindowsWholeAndRegionAtScreenPixels)
{
    startDesktop({3840, 2160}, {});
    if (HasFatalFailure() || IsSkipped())
        return;
    Program p;
    startProgram(p, {1900, 1000}, {"QT_SCALE_FACTOR=2"});
    const WinInfo w = screensMainWindow({1800, 568});
    ASSERT_FALSE(w.id.isEmpty()) << "no main window of 1800 x 568 (900 x 284 at scale 2)";
    // The record button: right of the input panel, on the panel row.
    const QPoint button = w.geometry.topLeft() + QPoint(8 + 687 + (884 - 687) / 2, 30 + 55 + 132 / 2) * 2;
    QImage screen;
    EXPECT_TRUE(screensWaitFor([&] {
        screen = screensGrab(m_dir.path());
        const QRgb c = screen.isNull() ? 0 : screen.pixel(button);
        return qRed(c) > 200 && qGreen(c) < 120 && qBlue(c) < 130;
    }, 10000)) << "the record button does not show at " << button.x() << "," << button.y();

    QRect frame;
    ASSERT_TRUE(screensWaitFor([&] {
        frame = screensFrame(screensGrab(m_dir.path()), QRect(0, 0, 1600, 1200));
        return frame.width() > 1200;
    })) << "the default region's frame does not show at the top-left as 1280 x 960";
    expectRecordedUnder(recordFramed(p, {1800, 568}, {1200, 88}), frame);
}
