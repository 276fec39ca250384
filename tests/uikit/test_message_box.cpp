/*
 * Checks the message box both as a plain object, whose geometry and text are read directly, and
 * through ShowMessage, which blocks until the box is closed. For the blocking calls a zero timer
 * is queued first; it fires in the box's own event loop, finds the active modal widget and clicks
 * a button. The project name and the option callback are process-wide, so the fixture sets the
 * name before each test and clears both afterwards. The last test loads the images that the box's
 * look depends on.
 */
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVMessageBox.h"
#include "ZvTestSupport.h"

#include <QCheckBox>
#include <QTimer>

namespace {
// The project name must be set before a box is built, because the box takes its default title from
// it.
class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override { QProjectConfig::getProjectConfig()->setProjectName("Recorder"); }
    void TearDown() override
    {
        // The callback belongs to the class, not to one box. Left in place, it would change the
        // boxes of later tests.
        QZVMessageBox::setOptionCallback(nullptr);
        QProjectConfig::releaseProjectConfig();
    }
};

// Clicks a button of the box that ShowMessage opens.
void clickWhenOpen(std::function<QAbstractButton*(QZVMessageBox*)> pick)
{
    // This has to be called before ShowMessage, which does not return while the box is open. The
    // picker is captured by value because this function has already returned when the timer fires.
    QTimer::singleShot(0, [pick] {
        auto* box = qobject_cast<QZVMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // QList::value gives null for an index past the end, so a picker may return null and then
        // nothing is clicked.
        if (QAbstractButton* b = pick(box))
            b->click();
    });
}

// Counts callback runs across the whole process, so a test sets it to zero before relying on it.
int g_callbackRuns = 0;
// Edits the options in place. The caption it sets shows up on the finished button, so the box
// reads the options after this has run.
void customLook(QZVMessageBoxOption* o)
{
    ++g_callbackRuns;
    o->okText = "Fine";
    o->keepDefaultTitle = false;
}
} // namespace

// Each button ends the box with its own code: OK 0x400, Yes 0x4000, No 0x10000, Cancel 0x400000.
// Closing the box gives 0x200000, which differs from Cancel, so a caller that treats both alike
// must test for both. The values equal those of QMessageBox's standard buttons.
TEST_F(MessageBoxTest, ShowMessageResultCodes)
{
    clickWhenOpen([](QZVMessageBox* b) { return b->buttons().value(0); });
    EXPECT_EQ(0x400, QZVMessageBox::ShowMessage(nullptr, "Saved.", QString(), QZVMessageBox::NoIcon,
                                                QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent));
    clickWhenOpen([](QZVMessageBox* b) { return b->closeButton(); });
    EXPECT_EQ(0x200000, QZVMessageBox::ShowMessage(nullptr, "Saved."));
    // Yes is at index 0 and No at index 1.
    clickWhenOpen([](QZVMessageBox* b) { return b->buttons().value(1); });
    EXPECT_EQ(0x10000, QZVMessageBox::ShowMessage(nullptr, "Delete?", "Q", QZVMessageBox::HelpIcon,
                                                  QZVMessageBox::YesNoButtons));
    clickWhenOpen([](QZVMessageBox* b) { return b->buttons().value(0); });
    EXPECT_EQ(0x4000, QZVMessageBox::ShowMessage(nullptr, "Delete?", "Q", QZVMessageBox::HelpIcon,
                                                 QZVMessageBox::YesNoButtons));
    clickWhenOpen([](QZVMessageBox* b) { return b->buttons().value(0); });
    EXPECT_EQ(0x400000, QZVMessageBox::ShowMessage(nullptr, "x", "t", QZVMessageBox::NoIcon,
                                                   QZVMessageBox::CancelButton));
    // No recognised kind: no buttons; the close button still ends it.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QZVMessageBox*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves just this lambda, not the test around it.
        ASSERT_NE(nullptr, box);
        EXPECT_TRUE(box->buttons().isEmpty());
        box->closeButton()->click();
    });
    // Button kinds cannot be added together: OK with Cancel matches no kind. FirstButtonAccent is
    // different and may be combined with a kind, as in the first call above.
    EXPECT_EQ(0x200000, QZVMessageBox::ShowMessage(nullptr, "x", "t", QZVMessageBox::NoIcon,
                                                   QZVMessageBox::OkButton | QZVMessageBox::CancelButton));
}

TEST_F(MessageBoxTest, ButtonWidthAndPlacement)
{
    QZVMessageBox box;
    box.setButtonStyle(QZVMessageBox::YesNoButtons);
    ASSERT_EQ(2, box.buttons().size());
    EXPECT_EQ(80, box.buttons()[0]->width());
    EXPECT_EQ("Yes", box.buttons()[0]->text());
    const QFont f = box.getMessageBoxOption().buttonFont;
    QString caption = "A rather long caption";
    // Measures the caption with the box's own button font, so the expected width follows the fonts
    // of the machine.
    const int w = QFontMetrics(f).boundingRect(QRect(0, 0, 0, 0), Qt::TextSingleLine, caption).width();
    QZVBaseButton* extra = box.addButton(caption, 7, false);
    // A button is its text plus 20 pixels, but at least 80: a caption of 130 gives 150, one of 40
    // gives 80.
    EXPECT_EQ(std::max(80, w + 20), extra->width());
    EXPECT_EQ(7, extra->getDoneSign());

    box.setMessage("Hello");
    box.show();
    const QZVMessageBoxOption o = box.getMessageBoxOption();
    const QList<QZVBaseButton*> bs = box.buttons();
    QZVBaseButton* last = bs.last();
    // The row is aligned to the right. The last button is placed from the right edge, and each
    // earlier one sits its own width plus the spacing further left.
    EXPECT_EQ(box.width() - last->width() - o.transparentMargins.right() - o.buttonRowMargin, last->x());
    EXPECT_EQ(last->x() - bs[1]->width() - o.buttonSpacing, bs[1]->x());
    const QRect bar = box.getBtnRect();
    EXPECT_EQ(box.height() - o.transparentMargins.bottom() - o.dlgBottom, bar.top());
    // The button is centred in the bar with integer division: a bar of 50 and a button of 28 leave
    // 11 above it.
    EXPECT_EQ(bar.top() + (o.dlgBottom - last->height()) / 2, last->y());
    // The row fits: box at least as wide as margins + buttons + gaps.
    int row = 2 * o.buttonRowMargin + 2 * o.buttonSpacing;
    // Three buttons have two gaps between them, hence twice the spacing above. The box may be
    // wider than the row, since it also has a minimum size.
    for (auto* b : bs)
        row += b->width();
    EXPECT_GE(box.width(), row);
}

TEST_F(MessageBoxTest, MessageWrapping)
{
    QZVMessageBox box;
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += "word" + QString::number(i) + " ";
    box.setMessage(longText.trimmed());
    const QFont f = box.messageFont();
    const QStringList lines = box.wrappedMessage().split('\n');
    EXPECT_GT(lines.size(), 2);
    // No line may be wider than 500 pixels, measured in the font that the message is drawn with.
    for (const QString& l : lines)
        EXPECT_LE(QFontMetrics(f).boundingRect(QRect(0, 0, 0, 0), Qt::TextSingleLine, l).width(), 500);

    // A text without spaces offers no place to break, so it is cut inside the word. Joining the
    // pieces must give back the text exactly: no hyphen added, no letter lost.
    box.setMessage(QString(200, 'W'));
    const QStringList cut = box.wrappedMessage().split('\n');
    EXPECT_GT(cut.size(), 1);
    EXPECT_EQ(QString(200, 'W'), cut.join(""));

    // Line breaks in the message are kept, and the empty line counts as one of the three.
    box.setMessage("first\n\nthird");
    EXPECT_EQ(3, box.wrappedMessage().split('\n').size());
}

TEST_F(MessageBoxTest, IconColumnAndGap)
{
    QZVMessageBox box;
    box.setMessage("Short message");
    box.show();
    EXPECT_EQ(20, box.iconTextGap());
    EXPECT_EQ(0, box.getIconRect().width());
    box.hide();
    box.setMessageIcon(QZVMessageBox::WarningIcon);
    box.show();
    // The icon is 32 logical pixels wide.
    EXPECT_EQ(32 + 40, box.getIconRect().width());
    // The icon column already contains 40 pixels of padding, so the extra 20 pixel gap used
    // without an icon drops to 0.
    EXPECT_EQ(0, box.iconTextGap());
    // QRect::right() is the last column inside the rectangle, so the text starts one further on.
    EXPECT_EQ(box.getIconRect().right() + 1, box.getTextRect().left());
    box.hide();
}

TEST_F(MessageBoxTest, CheckBoxGrowsBox)
{
    QZVMessageBox plain;
    plain.setMessage("Stop recording?");
    plain.calcBoxRect();
    QZVMessageBox withBox;
    withBox.setMessage("Stop recording?");
    auto* cb = new QCheckBox("Do not ask again");
    // The size is fixed before the box is laid out because the check box's height goes into the
    // result.
    cb->resize(150, 18);
    withBox.setCheckBox(cb);
    EXPECT_EQ(&withBox, cb->parentWidget());
    withBox.calcBoxRect();
    // Both boxes have the same message, so the difference is the check box alone: 18 for its
    // height and 12 for spacing, 30 in all.
    EXPECT_EQ(plain.height() + 18 + 12, withBox.height());
}

TEST_F(MessageBoxTest, TitleAndOptionCallback)
{
    {
        // This box lives in its own scope and is gone before the callback is installed, so it
        // shows the default look.
        QZVMessageBox box;
        EXPECT_EQ("Recorder", box.getTitle());
        EXPECT_EQ("Recorder", box.windowTitle());
        EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
        // Minimum size from the bars.
        const QZVMessageBoxOption o = box.getMessageBoxOption();
        // The minimum height is the bars and margins plus 82, and the width is 1.618 times that,
        // cut to a whole number: a height of 200 gives 323.
        const int h = o.dlgTop + o.dlgBottom + o.transparentMargins.top() + o.transparentMargins.bottom() + 82;
        EXPECT_EQ(QSize(int(h * 1.618), h), box.minBoxSize());
        EXPECT_TRUE(o.iconFolder.endsWith("/pic/"));
    }
    g_callbackRuns = 0;
    QZVMessageBox::setOptionCallback(customLook);
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QZVMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, box);
        EXPECT_EQ(QString(), box->getTitle()); // keepDefaultTitle off
        ASSERT_EQ(1, box->buttons().size());
        EXPECT_EQ("Fine", box->buttons()[0]->text());
        box->buttons()[0]->click();
    });
    // The result is still OK's code although the caption was changed to "Fine": it follows the
    // button, not its text.
    EXPECT_EQ(0x400, QZVMessageBox::ShowMessage(nullptr, "x"));
    EXPECT_EQ(1, g_callbackRuns);
}

TEST_F(MessageBoxTest, SkinImagesAreShipped)
{
    // The kit's images exist in the build's resources and have the sizes
    // the layout relies on.
    const QString folder = QZVMessageBoxOption().iconFolder;
    struct Img { const char* name; int w, h; };
    const Img imgs[] = {{"bg_msg.png", 400, 300}, {"btn_close.png", 128, 32}, {"btn_common.png", 640, 56},
                        {"warning.png", 64, 64}, {"Success.png", 64, 64}, {"error.png", 64, 64},
                        {"help.png", 64, 64}};
    for (const Img& i : imgs) {
        QString p = folder + i.name;
        // Rewrites the path in place, so it has to run before the image is loaded. A file that
        // cannot be loaded gives an empty size and fails the comparison below.
        QZVProjectPath::formatPath(p);
        QImage img(p);
        EXPECT_EQ(QSize(i.w, i.h), img.size()) << p.toStdString();
    }
}
