// The preview player widget opening a full-HD clip on the real engine.
#include "KxTestMedia.h"
#include "QBaseVEMediaSetting.h"
#include "QDQVEPlayerWgt.h"
#include "kxcodec.h"
#include "kxcodec_testing.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// Opens a generated three-second 1920x1080 clip in the player widget twice, each time with a fresh
// setting object, and checks the signal count, the open size and the play position. The setting
// carries the file path and a source description; the widget gets nothing else, opens in the
// background and reports through emitOpenFinishSet. The player handle is read after that signal.
TEST(MediaPreview, FullHdClipOpensAsynchronouslyAtTheCappedSize)
{
    KX_REQUIRE_FFMPEG();
    const QString clip = kxtest::media("preview_fullhd.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25",
                                                              "-t", "3", "-c:v", "libx264", "-preset", "ultrafast"});
    struct Case {
        QSize source;    // what the source description says: it decides the open size
        bool section;    // a play section from 1 s on
        QSize openSize;
    };
    // The first size keeps 16:9: 1920 / 1024 = 1.875 and 1080 / 1.875 = 576. The second does not
    // match the clip's real size, so getting 1000x800 back shows that the description decides.
    const Case cases[] = {
        {QSize(1920, 1080), false, QSize(1024, 576)},
        {QSize(1000, 800), true, QSize(1000, 800)},
    };
    kxcodec_testing::setNoSoundOutput(true);
    for (const Case& c : cases) {
        QBaseVEMediaSetting setting;
        QBaseVEMediaInfo record;
        setting.getVideoMediaInfo(record, false);
        record.strFilePath = clip;
        setting.setVideoMediaInfo(record, false);
        QDQSrcVideoInfo source;
        source.nWidth = c.source.width();
        source.nHeight = c.source.height();
        source.bPlaySection = c.section;
        source.nStartTime = c.section ? 1000000 : 0;
        source.nDuration = 1000000;
        setting.setSourceVideoFormat(source);

        QDQVEPlayerWgt widget;
        widget.resize(960, 300);
        QSignalSpy finished(&widget, &QDQVEPlayerWgt::emitOpenFinishSet);
        widget.setOpenMediaSetting(&setting);
        EXPECT_EQ(0, finished.size()) << "the open runs on its thread";
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        // The wait above ends at the first signal; another 50 ms of event handling would expose a
        // second one.
        QTest::qWait(50);
        EXPECT_EQ(1, finished.size());
        KXCodecPlayerHandle player = widget.getPlayObject();
        ASSERT_NE(nullptr, player);
        EXPECT_NE(0, KXCodec_PlayerHasVideo(player));
        EXPECT_EQ(c.openSize, widget.previewVideoSize(nullptr));
        if (c.section) {
            // Sought to the section's start once the open finished.
            QTRY_VERIFY_WITH_TIMEOUT(KXCodec_PlayerGetPlayTime(player) >= 900000, 10000);
            EXPECT_LT(KXCodec_PlayerGetPlayTime(player), 1500000u);
        } else {
            QTest::qWait(200);
            EXPECT_LT(KXCodec_PlayerGetPlayTime(player), 500000u) << "no section: no seek";
        }
    }
    kxcodec_testing::setNoSoundOutput(false);
}
