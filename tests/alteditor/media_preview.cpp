// The preview player widget opening a full-HD clip on the real engine.
#include "KxTestMedia.h"
#include "QBaseVEMediaSetting.h"
#include "QDQVEPlayerWgt.h"
#include "kxcodec.h"
#include "kxcodec_testing.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(MediaPreview, FullHdClipOpensAsynchronouslyAtTheCappedSize)
{
    KX_REQUIRE_FFMPEG();
    const QString clip = kxtest::media("preview_fullhd.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25",
                                                              "-t", "2", "-c:v", "libx264", "-preset", "ultrafast"});
    kxcodec_testing::setNoSoundOutput(true);
    {
        QBaseVEMediaSetting setting;
        QBaseVEMediaInfo record;
        setting.getVideoMediaInfo(record, false);
        record.strFilePath = clip;
        setting.setVideoMediaInfo(record, false);
        QDQSrcVideoInfo source;
        source.nWidth = 1920;
        source.nHeight = 1080;
        setting.setSourceVideoFormat(source);

        QDQVEPlayerWgt widget;
        widget.resize(960, 300);
        QSignalSpy finished(&widget, &QDQVEPlayerWgt::emitOpenFinishSet);
        widget.setOpenMediaSetting(&setting);
        EXPECT_EQ(0, finished.size()) << "the open runs on its thread";
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QTest::qWait(50);
        EXPECT_EQ(1, finished.size());
        KXCodecPlayerHandle player = widget.getPlayObject();
        ASSERT_NE(nullptr, player);
        EXPECT_NE(0, KXCodec_PlayerHasVideo(player));
        EXPECT_EQ(QSize(1024, 576), widget.previewVideoSize(nullptr));
    }
    kxcodec_testing::setNoSoundOutput(false);
}
