// The screenshot dialog on the test display, driven by real X input: a
// drawn and saved rectangle, the clipboard copy, the failed save's box and
// the keyboard of an unmanaged full-screen window.

#include "DrawTestUtil.h"
#include "QScreenToolBox.h"
#include "QZVBaseButton.h"
#include "QZVGraphicsTextItem.h"
#include "QZVMessageBox.h"
#include "QZVScreenDrawWidget.h"
#include "QZVSelectShapeWgt.h"
#include "ShotTestUtil.h"

#include <QFileInfo>
#include <QRegularExpression>

using shottest::ShotHost;

namespace {

QString shotX11Num(int v)
{
    return QString::number(v);
}

void shotX11Xdo(const QStringList& args)
{
    zvtest::run("xdotool", args);
}

void shotX11ClickAt(QWidget* w)
{
    const QPoint c = w->mapToGlobal(w->rect().center());
    shotX11Xdo({"mousemove", shotX11Num(c.x()), shotX11Num(c.y()), "click", "1"});
}

// A real pointer drag over the screen, in small steps.
void shotX11Drag(QPoint from, QPoint to)
{
    QStringList args{"mousemove", shotX11Num(from.x()), shotX11Num(from.y()), "mousedown", "1"};
    for (int i = 1; i <= 5; ++i) {
        const QPoint p = from + (to - from) * i / 5;
        args << "mousemove" << shotX11Num(p.x()) << shotX11Num(p.y());
    }
    args << "mouseup" << "1";
    shotX11Xdo(args);
}

QZVScreenDrawScene* shotX11Scene(ShotHost& host)
{
    return host.dlg->drawWidget()->drawScene();
}

// Picks a tool and waits until drawing is on. For a selection near the left
// edge the box sticks out of the screen, so its button is clicked in-process.
void shotX11PickTool(ShotHost& host, int kind)
{
    QAbstractButton* button = host.dlg->toolBox()->shapePicker()->button(kind);
    if (button->mapToGlobal(button->rect().center()).x() >= 0)
        shotX11ClickAt(button);
    else
        button->click();
    ZV_WAIT_TRUE(button->isChecked() && shotX11Scene(host)->drawEnable());
}

QColor shotX11PenColor(QZVScreenDrawScene* scene)
{
    for (QGraphicsItem* it : scene->items())
        if (it->type() == QZVItemKind::Rect)
            return static_cast<QZVBaseGraphicsItem*>(it)->styleInfo().penColor;
    return QColor();
}

// Top-level X window (child of the root) that holds a window: the window
// manager's frame for managed windows, the window itself for unmanaged ones.
QString shotX11TopLevelOf(WId id)
{
    QString current = "0x" + QString::number(id, 16);
    for (int depth = 0; depth < 8; ++depth) {
        const QString tree = QString::fromLatin1(zvtest::run("xwininfo", {"-id", current, "-tree"}).out);
        const QRegularExpressionMatch root = QRegularExpression("Root window id: (0x[0-9a-f]+)").match(tree);
        const QRegularExpressionMatch parent = QRegularExpression("Parent window id: (0x[0-9a-f]+)").match(tree);
        if (!root.hasMatch() || !parent.hasMatch())
            return QString();
        if (parent.captured(1) == root.captured(1))
            return current;
        current = parent.captured(1);
    }
    return QString();
}

// Stacking position among the root's children (top first: xwininfo lists the topmost first;
// a window mapped after another comes before it).
int shotX11StackIndex(const QString& window)
{
    const QString children = QString::fromLatin1(zvtest::run("xwininfo", {"-root", "-children"}).out);
    const QRegularExpression line("^\\s+(0x[0-9a-f]+) ", QRegularExpression::MultilineOption);
    int index = 0;
    for (auto it = line.globalMatch(children); it.hasNext(); ++index)
        if (it.next().captured(1).toULongLong(nullptr, 16) == window.toULongLong(nullptr, 16))
            return index;
    return -1;
}

class ShotDialogX11 : public shottest::ShotSettingsTest
{
protected:
    void SetUp() override
    {
        ShotSettingsTest::SetUp();
        if (!zvtest::haveDisplay())
            GTEST_SKIP() << "no X display (run through scripts/test)";
        for (const char* p : {"xdotool", "identify", "xclip", "compare", "xwininfo", "convert"})
            if (!zvtest::haveProgram(p))
                GTEST_SKIP() << "missing program " << p;
    }
};

} // namespace

TEST_F(ShotDialogX11, DrawnRectangleIsSavedWhereItWasDrawn)
{
    ShotHost host(shottest::monitorCapture(1));
    host.show();
    host.dlg->onStartShot(QRect(100, 100, 400, 300));
    shotX11PickTool(host, QZVItemKind::Rect);
    shotX11Drag(QPoint(160, 160), QPoint(300, 260));
    ZV_WAIT_EQ(shotX11Scene(host)->drawItemCount(), 1);
    const QColor pen = shotX11PenColor(shotX11Scene(host));

    shotX11ClickAt(host.dlg->toolBox()->saveButton());
    ZV_WAIT_EQ(host.log.size(), 2);
    ASSERT_TRUE(host.log[0].startsWith("save:")) << host.log.join('|').toStdString();
    EXPECT_EQ(host.log[1], "finished");
    const QString path = host.log[0].mid(5);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(homePath() + "/shots").absolutePath());
    EXPECT_TRUE(QRegularExpression("^ScreenCapture_\\d{17}\\.png$").match(QFileInfo(path).fileName()).hasMatch());
    EXPECT_EQ(zvtest::run("identify", {"-format", "%w %h", path}).out.trimmed(), "400 300");

    // The stroke's left edge runs at image x 60 (screen 160 - 100), rows 60..160.
    QList<QPoint> points;
    for (int dx = -3; dx <= 3; ++dx)
        points << QPoint(60 + dx, 110);
    points << QPoint(130, 110) << QPoint(350, 250);
    const QList<QColor> px = drawtest::pngPixels(path, points);
    ASSERT_EQ(px.size(), points.size());
    bool edge = false;
    for (int i = 0; i < 7; ++i)
        edge = edge || (qAbs(px[i].red() - pen.red()) < 60 && qAbs(px[i].green() - pen.green()) < 60
                        && qAbs(px[i].blue() - pen.blue()) < 60);
    EXPECT_TRUE(edge) << "no " << pen.name().toStdString() << " on the drawn edge";
    EXPECT_EQ(px[7], QColor(90, 90, 90));
    EXPECT_EQ(px[8], QColor(90, 90, 90));
}

TEST_F(ShotDialogX11, ClipboardCopyEqualsTheSavedImage)
{
    ShotHost host(shottest::monitorCapture(1));
    host.show();
    host.dlg->onStartShot(QRect(100, 100, 400, 300));
    shotX11PickTool(host, QZVItemKind::Rect);
    shotX11Drag(QPoint(160, 160), QPoint(300, 260));
    ZV_WAIT_EQ(shotX11Scene(host)->drawItemCount(), 1);

    shotX11ClickAt(host.dlg->toolBox()->copyButton());
    ZV_WAIT_EQ(host.log, QStringList({"copy", "finished"}));
    // The same render to a file (the host has not deleted the dialog yet).
    host.dlg->OnBtnSaveFile();
    ASSERT_EQ(host.log.size(), 4);
    const QString saved = host.log[2].mid(5);

    const zvtest::RunResult clip = zvtest::runServingEvents("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    ASSERT_EQ(clip.exitCode, 0) << clip.err.toStdString();
    const QString copied = homePath() + "/clip.png";
    ASSERT_TRUE(zvtest::writeFile(copied, clip.out));
    EXPECT_EQ(zvtest::run("identify", {"-format", "%w %h", copied}).out.trimmed(), "400 300");
    const zvtest::RunResult cmp = zvtest::run("compare", {"-metric", "AE", saved, copied, "null:"});
    EXPECT_EQ(cmp.err.trimmed(), "0") << cmp.err.toStdString();
}

TEST_F(ShotDialogX11, FailedSaveShowsItsBoxAboveAndKeepsTheDialog)
{
    zvtest::writeFile(homePath() + "/plain", "x");
    settings->q_outputpath.strSnapshotOPath = homePath() + "/plain/shots"; // can never be made
    ShotHost host(shottest::monitorCapture(1));
    host.show();
    host.dlg->onStartShot(QRect(100, 100, 400, 300));

    QString message;
    int boxIndex = -2, dlgIndex = -1;
    zvtest::answerNextModal<QZVMessageBox>([&](QZVMessageBox* box) {
        (void)QTest::qWaitFor([box] { return box->windowHandle() && box->windowHandle()->isExposed(); }, 10000);
        QTest::qWait(200); // the window manager restacks its frame after mapping
        message = box->getMessage();
        boxIndex = shotX11StackIndex(shotX11TopLevelOf(box->winId()));
        dlgIndex = shotX11StackIndex(shotX11TopLevelOf(host.dlg->winId()));
        box->closeButton()->click();
    });
    shotX11ClickAt(host.dlg->toolBox()->saveButton());
    // The reason follows the words, with the file's name.
    ZV_WAIT_TRUE(message.startsWith("Export failed!\nThe folder does not exist."));
    EXPECT_GE(dlgIndex, 0);
    EXPECT_LT(boxIndex, dlgIndex) << "the box must lie above the full-screen dialog";
    QTest::qWait(100);
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_TRUE(host.dlg->isVisible());
}

TEST_F(ShotDialogX11, KeyboardReachesTheUnmanagedDialog)
{
    ShotHost host(shottest::monitorCapture(1));
    host.show();
    host.dlg->onStartShot(QRect(100, 100, 400, 300));

    // Typing into a text annotation.
    shotX11PickTool(host, QZVItemKind::Text);
    shotX11Xdo({"mousemove", "200", "200", "click", "1"});
    QZVGraphicsTextItem* text = nullptr;
    ZV_WAIT_TRUE([&] {
        for (QGraphicsItem* it : shotX11Scene(host)->items())
            if (it->type() == QZVItemKind::Text)
                text = static_cast<QZVGraphicsTextItem*>(it);
        return text != nullptr;
    }());
    shotX11Xdo({"type", "--delay", "50", "Hi"});
    ZV_WAIT_EQ(text->toPlainText(), QString("Hi"));

    // Escape, Return and Enter close nothing.
    text->clearFocus();
    shotX11Xdo({"key", "Escape", "Return", "KP_Enter"});
    QTest::qWait(300);
    EXPECT_TRUE(host.dlg->isVisible());
    EXPECT_TRUE(host.log.isEmpty());

    // Delete removes the selected item.
    shotX11PickTool(host, QZVItemKind::Rect);
    shotX11Drag(QPoint(320, 150), QPoint(420, 250));
    ZV_WAIT_EQ(shotX11Scene(host)->drawItemCount(), 2);
    QGraphicsItem* rect = nullptr;
    for (QGraphicsItem* it : shotX11Scene(host)->items())
        if (it->type() == QZVItemKind::Rect)
            rect = it;
    ASSERT_TRUE(rect);
    shotX11Scene(host)->clearFocus();
    shotX11Scene(host)->cleanAllSelected();
    rect->setSelected(true);
    shotX11Xdo({"key", "Delete"});
    ZV_WAIT_EQ(shotX11Scene(host)->drawItemCount(), 1);
}
