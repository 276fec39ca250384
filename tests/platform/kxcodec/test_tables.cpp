// The engine's own numbers must reach FFmpeg only through named enumerators.
#include "kx_tables.h"
#include "kxcodec.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <set>

TEST(KxTables, EveryCodecRowNamesTheFfmpegCodecItClaims) {
    int n = 0;
    const kx::CodecRow* rows = kx::codecRows(&n);
    // Guards the loop below: with an empty or badly cut table it would check next to nothing and
    // still pass.
    ASSERT_GT(n, 40);
    std::set<int32_t> ids;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(rows[i].engineId);
        EXPECT_STREQ(avcodec_get_name(rows[i].avId), rows[i].avName);
        // insert().second is false for an id already in the set; a repeated id would leave a
        // lookup by engine id with two candidate rows.
        EXPECT_TRUE(ids.insert(rows[i].engineId).second) << "engine id listed twice";
        // A null encoder is allowed and skips this check. A named one must exist in the linked
        // FFmpeg build, and the assert stops before enc is dereferenced.
        if (rows[i].encoder) {
            const AVCodec* enc = avcodec_find_encoder_by_name(rows[i].encoder);
            ASSERT_NE(enc, nullptr) << rows[i].encoder;
            EXPECT_EQ(enc->id, rows[i].avId) << rows[i].encoder;
        }
    }
}

TEST(KxTables, NumbersThatDifferFromFfmpegAreTranslated) {
    struct Case { int32_t engine; const char* name; } cases[] = {
        {28, "h264"}, {8, "mjpeg"}, {141, "vp8"}, {169, "vp9"}, {0x48323635, "hevc"},
        {86017, "mp3"}, {86018, "aac"}, {86057, "eac3"}, {94213, "mov_text"}};
    // Each pair is checked both ways: 28 finds a row whose codec FFmpeg calls h264, and that codec
    // without a tag must give 28 again.
    for (const auto& c : cases) {
        const kx::CodecRow* r = kx::codecByEngineId(c.engine);
        ASSERT_NE(r, nullptr) << c.engine;
        EXPECT_STREQ(avcodec_get_name(r->avId), c.name);
        EXPECT_EQ(kx::engineCodecId(r->avId), c.engine);
    }
    // One FFmpeg codec maps to two engine ids, and the tag decides which.
    EXPECT_EQ(kx::engineCodecId(AV_CODEC_ID_MPEG4, MKTAG('X', 'V', 'I', 'D')), KX_CODEC_XVID);
    EXPECT_EQ(kx::engineCodecId(AV_CODEC_ID_MPEG4), KX_CODEC_MPEG4);
    EXPECT_EQ(kx::engineCodecId(AV_CODEC_ID_CINEPAK), 0) << "codecs outside the table answer 0";
    EXPECT_EQ(kx::codecByEngineId(KX_CODEC_WMV3)->encoder, nullptr);
}

TEST(KxTables, PixelAndSampleFormatsResolveByName) {
    int n = 0;
    const kx::PixRow* pix = kx::pixRows(&n);
    for (int i = 0; i < n; ++i) EXPECT_STREQ(av_get_pix_fmt_name(pix[i].av), pix[i].avName);
    EXPECT_EQ(kx::avPixelFormat(KX_PIX_BGRA), AV_PIX_FMT_BGRA);
    EXPECT_NE(int(AV_PIX_FMT_BGRA), KX_PIX_BGRA) << "30 is not FFmpeg's BGRA";
    EXPECT_EQ(kx::enginePixelFormat(AV_PIX_FMT_YUVA420P), KX_PIX_YUVA420P);
    // An engine number without a mapping gives NONE instead of being cast to whatever format
    // FFmpeg numbers 7.
    EXPECT_EQ(kx::avPixelFormat(7), AV_PIX_FMT_NONE);
    const kx::SampleRow* s = kx::sampleRows(&n);
    for (int i = 0; i < n; ++i) EXPECT_STREQ(av_get_sample_fmt_name(s[i].av), s[i].avName);
}
