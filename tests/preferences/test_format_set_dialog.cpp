// The custom format dialog: sizes by content, naming, the empty-title refusal,
// keys, and where its controls are laid out.
#include "FormatSetFixture.h"
#include "QAudioSetWidget.h"
#include "QFormatSetDialog.h"
#include "QFormatSetWidget.h"
#include "QVideoSetWidget.h"
#include "QZVBaseButton.h"
#include "QZVLineEdit.h"
#include "QZVMessageBox.h"
#include "QZVRadioButton.h"
#include "QZVSDComboBox.h"
#include "ZvSkinFonts.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

using namespace formatset;

namespace {

// Closes the next message box that opens and keeps its text.
struct MessageBoxAnswerer
{
    // The test reads texts as soon as the click returns, so the box has to be answered while the
    // click is still being handled. A repeating timer does that because it also fires inside the
    // box's own event loop. It keeps polling until the object goes out of scope, so the answerer
    // has to exist before the click that opens the box.
    MessageBoxAnswerer()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QZVMessageBox*>(w);
                if (box && box->isVisible()) {
                    // The text is taken before done(), which hides the box. A later tick then
                    // passes the hidden box over, so one box adds one text.
                    texts << box->getMessage();
                    box->done(QZVMessageBox::ResultOk);
                }
            }
        });
        timer.start();
    }
    QTimer timer;
    QStringList texts;
};

// The encoders are declared before the dialog and so outlive it. The constructor body runs once
// both are built, which puts the fonts in place before a test fills the dialog or measures a
// label.
struct Dialog
{
    Dialog()
    {
        zvLoadSkinFonts();
        QObject::connect(&dlg, &QFormatSetDialog::emitCreateAndApply, [this] { ++created; });
    }
    Encoders enc;
    QFormatSetDialog dlg;
    // Counts emitCreateAndApply, so 0 after a click on the create button means that the dialog
    // refused.
    int created = 0;
};

} // namespace

TEST(FormatSetDialog, SizeFollowsPanelsAndQualityRow)
{
    // The heights add up from the parts shown. The quality row takes 50 pixels (410 - 360, and 300
    // - 250) and the video panel takes 110 (410 - 300, and 360 - 250). The width stays at 560.
    const struct {
        bool audioOnly, rowShown;
        int height;
    } rows[] = { { false, true, 410 }, { true, true, 300 }, { true, false, 250 }, { false, false, 360 } };
    for (const auto& row : rows) {
        // A fresh dialog for each row keeps the size of one case from carrying over into the next.
        Dialog d;
        d.dlg.formatSetWidget()->setShowQualityWgt(row.rowShown);
        d.dlg.setEncoderInfo(row.audioOnly ? d.enc.audio : d.enc.video, false);
        EXPECT_EQ(d.dlg.size(), QSize(560, row.height)) << row.audioOnly << row.rowShown;
    }
}

TEST(FormatSetDialog, CreateButtonTextAndRetranslation)
{
    Dialog d;
    // Before it has an encoder the dialog shows the short caption on an 80 pixel button.
    // setEncoderInfo() changes the caption and widens the button to 122 to hold it.
    EXPECT_EQ(d.dlg.m_btnOk->text(), "OK");
    EXPECT_EQ(d.dlg.m_btnOk->size(), QSize(80, 25));
    d.dlg.setEncoderInfo(d.enc.video, false);
    EXPECT_EQ(d.dlg.m_btnOk->text(), "Create and apply");
    EXPECT_EQ(d.dlg.m_btnOk->size(), QSize(122, 25));
    EXPECT_EQ(d.dlg.m_editTitle->text(), "H264 HD");
    // Retranslation writes the plain caption again, whatever setEncoderInfo() had put there, so
    // the caption depends on which of the two ran last.
    d.dlg.retranslateUi();
    EXPECT_EQ(d.dlg.m_btnOk->text(), "OK");
}

TEST(FormatSetDialog, EmptyTitleIsRefusedBlanksAreNot)
{
    Dialog d;
    d.dlg.setEncoderInfo(d.enc.video, false);
    d.dlg.show();
    d.dlg.m_editTitle->clear();
    {
        // The block ends the answerer, and its timer, before the second click, which is expected
        // to go through without a box.
        MessageBoxAnswerer answer;
        QTest::mouseClick(d.dlg.m_btnOk, Qt::LeftButton);
        EXPECT_EQ(answer.texts, QStringList{ "The title cannot be empty!" });
    }
    // A refusal shows in three ways: no signal is sent, the flag to close the main format dialog
    // stays false, and the dialog stays open.
    EXPECT_EQ(d.created, 0);
    EXPECT_FALSE(d.dlg.isCloseMainFormatDlg());
    EXPECT_TRUE(d.dlg.isVisible());

    // Only a title of length zero is refused. Three blanks pass, and the name comes back untrimmed
    // below.
    d.dlg.m_editTitle->setText("   ");
    QTest::mouseClick(d.dlg.m_btnOk, Qt::LeftButton);
    EXPECT_EQ(d.created, 1);
    EXPECT_TRUE(d.dlg.isCloseMainFormatDlg());
    EXPECT_EQ(d.dlg.result(), int(QDialog::Accepted));
    QFECostomEncoder custom;
    d.dlg.getCostomEncoder(custom);
    EXPECT_EQ(custom.Name(), "   ");
}

TEST(FormatSetDialog, RenamingAvoidsSiblingNames)
{
    Dialog d;
    // AddChild() and setParentNode() set up the link in both directions, which makes "Mine" and
    // "Other" siblings whose names can clash.
    QFEBaseChunk parent(false);
    auto* mine = new QFECostomEncoder();
    mine->setName("Mine");
    mine->setEncoderChunk(&d.enc.video, false);
    mine->Default = d.enc.video.Default;
    auto* other = new QFECostomEncoder();
    other->setName("Other");
    parent.AddChild(mine);
    parent.AddChild(other);
    mine->setParentNode(&parent);
    other->setParentNode(&parent);

    d.dlg.setCostomEncoder(*mine);
    EXPECT_EQ(d.dlg.m_editTitle->text(), "Mine");
    // Reading back an unchanged title must not count the record's own name as taken, or "Mine"
    // would come back with a suffix. "Other" belongs to the sibling, so the same call then yields
    // "Other_1".
    d.dlg.getCostomEncoder(*mine);
    EXPECT_EQ(mine->Name(), "Mine");
    d.dlg.m_editTitle->setText("Other");
    d.dlg.getCostomEncoder(*mine);
    EXPECT_EQ(mine->Name(), "Other_1");
    // The refilled record carries the panels' values.
    EXPECT_EQ(mine->Default.VCode.title, "H.264");
    EXPECT_EQ(mine->Default.ABitRate, 128);
}

TEST(FormatSetDialog, ReturnAndEscapeDoNothing)
{
    Dialog d;
    d.dlg.setEncoderInfo(d.enc.video, false);
    // With the focus in the title edit, the keys arrive where a user would type them. By default
    // QDialog rejects on Escape and presses a default button on Return, and the dialog has to
    // suppress both.
    ASSERT_TRUE(focusIn(&d.dlg, d.dlg.m_editTitle));
    QTest::keyClick(d.dlg.m_editTitle, Qt::Key_Return);
    QTest::keyClick(d.dlg.m_editTitle, Qt::Key_Enter);
    QTest::keyClick(d.dlg.m_editTitle, Qt::Key_Escape);
    // Escape is also sent to the dialog itself, because the edit could have swallowed the earlier
    // one.
    QTest::keyClick(&d.dlg, Qt::Key_Escape);
    EXPECT_TRUE(d.dlg.isVisible());
    EXPECT_EQ(d.created, 0);
    EXPECT_FALSE(d.dlg.isCloseMainFormatDlg());
}

TEST(FormatSetDialog, LayoutOfTheFullDialog)
{
    Dialog d;
    d.dlg.setEncoderInfo(d.enc.video, false);
    d.dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.dlg, 20000));
    const QImage shot = d.dlg.grab().toImage();
    // The grab is in device pixels, so it is divided by the pixel ratio to compare it with the
    // logical size.
    ASSERT_EQ(shot.size() / shot.devicePixelRatio(), QSize(560, 410));

    // Expected widths are measured with each label's own font, so the checks follow the text and
    // don't rely on fixed numbers.
    auto labelWidth = [](QLabel* l) { return QFontMetrics(l->font()).size(0, l->text()).width(); };
    // A label is as wide as its text, ends 10 pixels left of its box and is centred on it with
    // whole-number halves. Beside the title edit (y 46, height 22) the centre is 57, so a label 16
    // high would sit at y 49.
    auto besideBox = [&](QLabel* l, QWidget* box) {
        EXPECT_EQ(l->width(), labelWidth(l)) << l->text().toStdString();
        EXPECT_EQ(l->x() + l->width() + 10, box->x()) << l->text().toStdString();
        EXPECT_EQ(l->y(), box->y() + box->height() / 2 - l->height() / 2)
            << l->text().toStdString();
    };
    EXPECT_EQ(d.dlg.m_editTitle->geometry(), QRect(77, 46, 280, 22));
    besideBox(d.dlg.m_labTitle, d.dlg.m_editTitle);
    QFormatSetWidget* c = d.dlg.formatSetWidget();
    // A QRect made from two points includes both corners, so this one is 560 wide and 371 - 79 + 1
    // = 293 high. The audio panel's position below is worked out from that 293.
    EXPECT_EQ(c->geometry(), QRect(QPoint(0, 79), QPoint(559, 371)));
    EXPECT_EQ(c->getQualityWgt()->geometry(), QRect(0, 0, 560, 50));
    // The video panel starts at 49 and so overlaps the last pixel line of the 50 pixel quality
    // row. The audio panel is placed from the bottom, at 293 - 110 = 183.
    EXPECT_EQ(c->getVideoWgt()->geometry(), QRect(0, 49, 560, 110));
    EXPECT_EQ(c->getAudioWgt()->geometry(), QRect(0, 293 - 110, 560, 110));

    QVideoSetWidget* v = c->getVideoWgt();
    EXPECT_EQ(v->m_cmbVEncoder->geometry(), QRect(560 / 2 - 120 + 30, 30, 120, 22));
    EXPECT_EQ(v->m_cmbFrame->geometry(), QRect(190, 30 + 21 + 8, 120, 22));
    EXPECT_EQ(v->m_cmbResolution->geometry(), QRect(560 - 120 - 20, 30, 120, 22));
    EXPECT_EQ(v->m_cmbVBitRate->geometry(), QRect(420, 59, 120, 22));
    // The heading ends at 67, which is 10 pixels left of the column at 77 where the title edit and
    // the first radio button start.
    EXPECT_EQ(v->m_labVideo->x() + v->m_labVideo->width(), 67);
    // The casts give all the pairs one type, which the braced list needs in order to be deduced.
    for (auto pair : { std::make_pair(v->m_labVEncoder, (QWidget*)v->m_cmbVEncoder),
                       std::make_pair(v->m_labFrame, (QWidget*)v->m_cmbFrame),
                       std::make_pair(v->m_labResolution, (QWidget*)v->m_cmbResolution),
                       std::make_pair(v->m_labVBitRate, (QWidget*)v->m_cmbVBitRate) })
        besideBox(pair.first, pair.second);
    QAudioSetWidget* a = c->getAudioWgt();
    EXPECT_EQ(a->m_cmbAEncoder->geometry(), QRect(190, 30, 120, 22));
    EXPECT_EQ(a->m_cmbABitRate->geometry(), QRect(420, 59, 120, 22));
    // Bit depth and bit rate share one place in the panel, so moving one list means moving the
    // other as well.
    EXPECT_EQ(a->m_cmbABitDepth->geometry(), a->m_cmbABitRate->geometry());
    for (auto pair : { std::make_pair(a->m_labAEncoder, (QWidget*)a->m_cmbAEncoder),
                       std::make_pair(a->m_labSample, (QWidget*)a->m_cmbSample),
                       std::make_pair(a->m_labChannel, (QWidget*)a->m_cmbChannel),
                       std::make_pair(a->m_labABitRate, (QWidget*)a->m_cmbABitRate) })
        besideBox(pair.first, pair.second);
    QSingleQualityWgt* q = c->getQualityWgt();
    EXPECT_EQ(q->m_radioHigh->x(), 77);
    EXPECT_EQ(q->m_radioCustom->x(), 187);
    EXPECT_EQ(q->m_radioSamll->x(), 297);
    EXPECT_EQ(q->m_labQuality->x() + q->m_labQuality->width() + 10, 77);

    // The heading rule of both panels, right of their headings.
    const qreal dpr = shot.devicePixelRatio();
    // The panel offsets are relative to the content widget, so its top at 79 is added: 79 + 49 +
    // 10 = 138 for video and 79 + 183 + 10 = 272 for audio. Both coordinates are scaled to device
    // pixels before the image is read.
    for (int y : { 79 + 49 + 10, 79 + 183 + 10 })
        EXPECT_EQ(shot.pixelColor(int(200 * dpr), int(y * dpr)), QColor(240, 242, 245)) << y;
}
