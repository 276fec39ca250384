// The history window's tag dialog: fixed geometry, OK keeps the edits,
// Cancel and the close button put the loaded record back.
#include "QAudioID3TagDlg.h"
#include "QVideoEditingSettings.h"
#include "QZVBaseButton.h"
#include "QZVButtonExtend.h"
#include "QZVLineEdit.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Reads the tags back from the settings, not from the dialog's editors, so the checks see what an
// edit or a button did to the stored record.
VEAudioTagInfo tagDlgTags(QVideoEditingSettings& s)
{
    VEAudioTagInfo info;
    s.getAudioTagInfo(info);
    return info;
}

// Encodes the picture in memory, so the cover bytes need no file. One flat colour in a lossless
// format lets the cover box test compare exact pixels even after the picture has been scaled.
QByteArray tagDlgPng(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::green);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The disc value has both parts, so each of the two disc editors gets a text of its own: "3" and
// "12". cover_size has to be the byte count of cover_image, as tagDlgSame compares both.
VEAudioTagInfo tagDlgRecord()
{
    VEAudioTagInfo info;
    info.title = "Title";
    info.artist = "Artist";
    info.disc = "3/12";
    info.year = "2020";
    info.cover_image = tagDlgPng(10, 10);
    info.cover_size = info.cover_image.size();
    return info;
}

// Compares field by field, so a new field of the record counts in the restore checks only once it
// is added here.
bool tagDlgSame(const VEAudioTagInfo& a, const VEAudioTagInfo& b)
{
    return a.title == b.title && a.artist == b.artist && a.disc == b.disc && a.year == b.year
        && a.genre == b.genre && a.cover_image == b.cover_image && a.cover_size == b.cover_size;
}

}  // namespace

TEST(TagDialog, GeometryAndFrameButtons)
{
    QVideoEditingSettings settings;
    QAudioID3TagDlg dlg;
    dlg.SetSettings(&settings);
    dlg.show();
    EXPECT_EQ(dlg.size(), QSize(474, 383));
    EXPECT_EQ(dlg.m_wgtTag->geometry(), QRect(8, 30, 458, 295));
    EXPECT_FALSE(dlg.m_btnMin->isEnabled());
    EXPECT_FALSE(dlg.m_btnMax->isEnabled());
    EXPECT_TRUE(dlg.m_btnMax->isVisible());
    EXPECT_FALSE(dlg.m_btnRestore->isVisible());
    // The right edges are checked instead of the left ones: OK ends at 474 - 28 = 446, and Cancel
    // ends 16 before OK starts, whatever the button widths are.
    EXPECT_EQ(dlg.m_btnOK->x() + dlg.m_btnOK->width(), 474 - 28);
    EXPECT_EQ(dlg.m_btnCancel->x() + dlg.m_btnCancel->width(), dlg.m_btnOK->x() - 16);

    // The form's own places do not follow its size.
    EXPECT_EQ(dlg.m_wgtTag->m_editTitle->geometry(), QRect(94, 30, 110, 21));
    EXPECT_EQ(dlg.m_wgtTag->m_editCopyright->y(), 190);
    EXPECT_EQ(dlg.m_wgtTag->m_labDiscOf->x(), 355);
    // The label's width depends on the font, so the expected place is worked out from it instead
    // of being a fixed number.
    EXPECT_EQ(dlg.m_wgtTag->m_editDisc2->x(),
              355 + dlg.m_wgtTag->m_labDiscOf->width() + 8);
    EXPECT_EQ(dlg.m_wgtTag->m_btnTagImg->pos(), QPoint(306, 158));
    dlg.m_wgtTag->resize(700, 600);
    EXPECT_EQ(dlg.m_wgtTag->m_editTitle->geometry(), QRect(94, 30, 110, 21));
}

TEST(TagDialog, CancelAndCloseRestoreOkKeeps)
{
    enum Way { Cancel, Close, Ok };
    // Each way out gets its own settings and dialog, so the edits of one round cannot reach the
    // next.
    for (Way way : {Cancel, Close, Ok}) {
        QVideoEditingSettings settings;
        const VEAudioTagInfo original = tagDlgRecord();
        settings.setAudioTagInfo(original);
        QAudioID3TagDlg dlg;
        dlg.SetSettings(&settings);
        dlg.show();
        EXPECT_EQ(dlg.m_wgtTag->m_editDisc1->text(), "3");
        EXPECT_EQ(dlg.m_wgtTag->m_editDisc2->text(), "12");

        // The edits go into the settings at once, as the two checks after them show, before any
        // button is pressed. Cancel and Close therefore have to undo them, while OK only has to
        // leave them.
        dlg.m_wgtTag->m_editTitle->setText("Changed");
        dlg.m_wgtTag->m_editDisc1->setText("5");
        dlg.m_wgtTag->m_btnDelete->click();
        EXPECT_EQ(tagDlgTags(settings).title, "Changed");
        EXPECT_TRUE(tagDlgTags(settings).cover_image.isEmpty());

        QZVBaseButton* press = way == Cancel ? dlg.m_btnCancel : way == Close ? dlg.m_btnClose : dlg.m_btnOK;
        press->click();
        const VEAudioTagInfo after = tagDlgTags(settings);
        if (way == Ok) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(after.title, "Changed");
            // The changed first half is joined with the untouched second half.
            EXPECT_EQ(after.disc, "5/12");
        } else {
            EXPECT_EQ(dlg.result(), QDialog::Rejected) << way;
            EXPECT_TRUE(tagDlgSame(after, original)) << way;
        }
    }
}

TEST(TagDialog, CoverBoxFitsAndHidesUndecodable)
{
    QVideoEditingSettings settings;
    VEAudioTagInfo info;
    info.cover_image = tagDlgPng(200, 100);
    info.cover_size = info.cover_image.size();
    settings.setAudioTagInfo(info);
    QAudioID3TagDlg dlg;
    dlg.SetSettings(&settings);
    dlg.show();
    QZVButtonExtend* box = dlg.m_wgtTag->m_btnTagImg;
    ASSERT_EQ(box->size(), QSize(125, 125)) << "the box keeps its size without a face image";
    // The cover is limited by its width: 125 / 200 = 0.625, so 100 rows become 62.5, cut to 62.
    // The space above is (125 - 62) / 2 = 31.5, cut to 31. Row 31 is thus the first green one and
    // row 30 still shows the box's background.
    EXPECT_EQ(QZVButtonExtend::fitRect(QSize(200, 100), box->rect()), QRect(0, 31, 125, 62));
    const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(62, 31), QColor(Qt::green).rgb());
    EXPECT_EQ(shown.pixel(62, 30), QColor(24, 24, 24).rgb());
    EXPECT_TRUE(dlg.m_wgtTag->m_btnDelete->isVisible());

    // The length passed matches the ten bytes of text. The call reports failure and the delete
    // button goes, but the undecodable bytes stay in the record.
    EXPECT_FALSE(dlg.m_wgtTag->setTagImg("no picture", 10));
    EXPECT_FALSE(dlg.m_wgtTag->m_btnDelete->isVisible());
    EXPECT_EQ(tagDlgTags(settings).cover_image, "no picture");
}
