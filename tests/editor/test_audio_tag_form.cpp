// The audio tag form edits the settings' tag record in place and can tell
// whether it changed since it was loaded.
#include "QAudioTagForm.h"
#include "QVideoEditingSettings.h"
#include "QZVBaseButton.h"
#include "QZVButtonExtend.h"
#include "QZVLineEdit.h"
#include "QZVSDComboBox.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// Returns a copy of the record as it is now. Later edits in the form do not reach it, so tests
// call this again after each change.
VEAudioTagInfo tagsOf(QVideoEditingSettings& s)
{
    VEAudioTagInfo info;
    s.getAudioTagInfo(info);
    return info;
}

QByteArray pngCover()
{
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

}  // namespace

TEST(AudioTagForm, SplitAndJoinNumberAndCount)
{
    struct Split { const char* value; const char* first; const char* second; };
    // The value is cut at the first slash or backslash, so "a/b/c" keeps "b/c" as its second part.
    // An empty part beside a separator becomes "0", while a value with no separator leaves the
    // second text at "-".
    const Split splits[] = {{"3/12", "3", "12"}, {"3", "3", "-"}, {"/12", "0", "12"},
                            {"3/", "3", "0"},    {"1\\2", "1", "2"}, {"a/b/c", "a", "b/c"},
                            {"", "-", "-"}};
    for (const Split& c : splits) {
        // Starting both texts at "-" tells a part that was absent from one that was empty: "3"
        // ends with "-", "3/" with "0".
        QString first = "-", second = "-";
        QAudioTagForm::analysisTrackValue(c.value, first, second);
        EXPECT_EQ(first, c.first) << c.value;
        EXPECT_EQ(second, c.second) << c.value;
    }
    struct Join { const char* n; const char* m; const char* out; };
    // Leading zeros are dropped. An empty or zero number gives an empty result even when there is
    // a count, and an empty or zero count leaves just the number.
    const Join joins[] = {{"03", "012", "3/12"}, {"", "12", ""}, {"0", "12", ""},
                          {"3", "", "3"},        {"3", "0", "3"}};
    for (const Join& c : joins)
        EXPECT_EQ(QAudioTagForm::getDiscAndTrackStr(c.n, c.m), c.out) << c.n << " " << c.m;
}

TEST(AudioTagForm, LoadNormalisesAndTracksChanges)
{
    QVideoEditingSettings settings;
    VEAudioTagInfo info;
    info.title = "Song";
    info.date = "2019-05-01";
    // The fields show 0 and 5, but a zero number joins to nothing, so the record ends with an
    // empty track. In the same way "3/" shows as 3 and 0 and is stored as "3".
    info.track = "0/5";
    info.disc = "3/";
    info.comment = "<b>bold</b>";
    settings.setAudioTagInfo(info);

    QAudioTagForm form;
    EXPECT_FALSE(form.audioTagInfoChange()) << "no settings";
    form.setEditSettings(&settings);
    form.loadingSetting();
    EXPECT_EQ(form.m_editYear->text(), "2019");
    EXPECT_EQ(form.m_editTrack1->text(), "0");
    EXPECT_EQ(form.m_editTrack2->text(), "5");
    EXPECT_EQ(form.m_editDisc1->text(), "3");
    EXPECT_EQ(form.m_editDisc2->text(), "0");
    VEAudioTagInfo now = tagsOf(settings);
    EXPECT_EQ(now.year, "2019");
    EXPECT_EQ(now.track, "");
    EXPECT_EQ(now.disc, "3");
    EXPECT_EQ(now.comment, "bold");
    // Loaded without a show: the normalisation itself counts as a change.
    EXPECT_TRUE(form.audioTagInfoChange());

    form.show();  // the first show loads once more, from the normalised record
    EXPECT_FALSE(form.audioTagInfoChange());
    // Each edit is written to the settings at once, with no save step, and the two disc fields are
    // joined as "3/12".
    form.m_editDisc1->setText("03");
    form.m_editDisc2->setText("012");
    form.m_editGenre->setEditText("Sea Shanty");
    form.m_editTitle->setText("Other");
    now = tagsOf(settings);
    EXPECT_EQ(now.disc, "3/12");
    EXPECT_EQ(now.genre, "Sea Shanty");
    EXPECT_EQ(now.title, "Other");
    EXPECT_TRUE(form.audioTagInfoChange());

    // Later shows do not reload; a reset puts the loaded record back.
    form.hide();
    form.show();
    EXPECT_EQ(form.m_editTitle->text(), "Other");
    // The reset returns to the record as last loaded. The first show loaded the normalised one, so
    // the disc comes back as "3" and not as the "3/" first given.
    form.ResetAudioTagInfo();
    EXPECT_EQ(tagsOf(settings).title, "Song");
    EXPECT_EQ(tagsOf(settings).disc, "3");
    EXPECT_FALSE(form.audioTagInfoChange());
}

TEST(AudioTagForm, CoverStoredShownAndRemoved)
{
    QVideoEditingSettings settings;
    QAudioTagForm form;
    form.setEditSettings(&settings);
    // The form is shown first because its first show loads the record, and because a child's
    // isVisible is false while its parent is hidden.
    form.show();

    const QByteArray png = pngCover();
    EXPECT_TRUE(form.setTagImg(png.toStdString(), png.size()));
    EXPECT_TRUE(form.m_btnDelete->isVisible());
    EXPECT_TRUE(form.m_btnTagImg->hasTag());
    EXPECT_EQ(tagsOf(settings).cover_image, png);

    // Bytes that do not decode are stored all the same, but not shown.
    EXPECT_FALSE(form.setTagImg("junk", 4));
    EXPECT_FALSE(form.m_btnDelete->isVisible());
    EXPECT_FALSE(form.m_btnTagImg->hasTag());
    EXPECT_EQ(tagsOf(settings).cover_image, "junk");
    EXPECT_EQ(tagsOf(settings).cover_size, 4);

    form.setTagImg(png.toStdString(), png.size());
    // Deleting has to clear the bytes, the size and the thumbnail path together, or a later reader
    // could still find part of the old cover.
    form.m_btnDelete->click();
    EXPECT_TRUE(tagsOf(settings).cover_image.isEmpty());
    EXPECT_EQ(tagsOf(settings).cover_size, 0);
    EXPECT_TRUE(form.getThumbnailPath().isEmpty());
    EXPECT_FALSE(form.m_btnDelete->isVisible());
}

TEST(AudioTagForm, GenreListAndLayout)
{
    const QStringList genres = QAudioTagForm::genreNames();
    EXPECT_EQ(genres.size(), 21);
    EXPECT_EQ(genres.first(), "Alternative");
    QAudioTagForm form;
    // The genre list is filled on construction, without settings or a show.
    EXPECT_EQ(form.m_editGenre->count(), 21);

    form.resize(702, 545);
    form.show();
    // The fields form a block of 533 x 319 centred in the form: b = 169 / 2 = 84 in whole pixels,
    // y0 = 226 / 2 = 113, and the right edge R = 702 - 10 - 84 = 608.
    const int b = (702 - 533) / 2, y0 = (545 - 319) / 2, R = 702 - 10 - b;
    EXPECT_EQ(form.m_labTitle->pos(), QPoint(b - 10, y0));
    EXPECT_EQ(form.m_editTitle->x(), b - 10 + 70 + 8);
    // The second row lies one 25-pixel row and a 20-pixel gap below the first: 113 + 45 = 158.
    EXPECT_EQ(form.m_editAlbum->y(), y0 + 25 + 20);
    EXPECT_EQ(form.m_editDisc2->x() + form.m_editDisc2->width(), R);
    EXPECT_EQ(form.m_labDiscOf->x() + form.m_labDiscOf->width(), form.m_editDisc2->x() - 6);
    EXPECT_EQ(form.m_btnDelete->x() + form.m_btnDelete->width(),
              form.m_btnTagImg->x() + form.m_btnTagImg->width());
    EXPECT_EQ(form.m_btnDelete->y(), form.m_btnTagImg->y());
}
