// The waveform widgets: the column conversion, rows, peaks with gravity,
// null blocks, the volume wave and the background colour.
#include "QBaseAudioDataWidget.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <vector>

namespace {

// A level block as the engine lays it out: 44 header bytes, the byte size
// of the values at byte 40, 16-bit values from byte 44.
std::vector<unsigned char> levelBlock(const std::vector<unsigned short>& values)
{
    // Everything not written below stays 0; 10 values give a block of 64 bytes. With no values the
    // block is the bare header and the size at byte 40 is 0.
    std::vector<unsigned char> block(44 + 2 * values.size(), 0);
    const uint32_t header = 44;
    const uint32_t bytes = uint32_t(2 * values.size());
    std::memcpy(block.data(), &header, 4);
    std::memcpy(block.data() + 40, &bytes, 4);
    if (!values.empty())
        std::memcpy(block.data() + 44, values.data(), bytes);
    return block;
}

// Rows are counted from blockHeight plus blockSpacing, so blocks(3, 2) gives 20 rows on a widget
// 100 pixels high. The column settings keep their defaults.
ZV_MEDIA_COM::AudioDataAttribute blocks(int blockHeight, int blockSpacing, bool peaks = false, int gravity = 0)
{
    ZV_MEDIA_COM::AudioDataAttribute a;
    a.drawType = 1;
    a.blockHeight = blockHeight;
    a.blockSpacing = blockSpacing;
    a.showPeaks = peaks;
    a.peakGravity = gravity;
    return a;
}

} // namespace

TEST(AudioWaveform, ColumnConversion)
{
    // 1000 values 0..999 into 10 columns: column i averages 100i .. 100i+99.
    std::vector<unsigned short> ramp(1000);
    for (int i = 0; i < 1000; ++i)
        ramp[size_t(i)] = static_cast<unsigned short>(i);
    // Filled with 7 so that a column the conversion leaves untouched shows up as a wrong value.
    std::vector<unsigned int> out(10, 7);
    EXPECT_FALSE(TransData(ramp.data(), 1000, out.data(), 10, 0, false));
    // The exact average is 100i + 49.5 and the fraction is dropped: column 0 gets 49, column 9
    // gets 949.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[size_t(i)], unsigned(100 * i + 49)) << i;

    // 5 values into 10 columns take one value each.
    std::vector<unsigned short> five{10, 20, 30, 40, 50};
    EXPECT_FALSE(ZV_MEDIA_COM::TransData(five.data(), 5, out.data(), 10, 0, false));
    // With fewer values than columns each value is repeated, here over 10 / 5 = 2 columns.
    EXPECT_EQ(out, (std::vector<unsigned int>{10, 10, 20, 20, 30, 30, 40, 40, 50, 50}));

    // A scale turns a full-scale level into a full column.
    std::vector<unsigned short> full{65535, 32768};
    // The scaled value is level * 20 / 65536, rounded down. 65535 gives 19, so a full level stays
    // below the row count, and 32768 gives exactly 10. A scale of 0, as above, leaves the values
    // as they are.
    EXPECT_FALSE(TransData(full.data(), 2, out.data(), 2, 20, false));
    EXPECT_EQ(out[0], 19u);
    EXPECT_EQ(out[1], 10u);

    // Line mode: silence is every value within 10 of the first.
    std::vector<unsigned short> flat{500, 505, 495, 510};
    // The limit is inclusive: 510 is exactly 10 away from 500 and still silent, while 520 below is
    // 20 away.
    EXPECT_TRUE(TransData(flat.data(), 4, out.data(), 2, 0, true));
    flat[3] = 520;
    EXPECT_FALSE(TransData(flat.data(), 4, out.data(), 2, 0, true));

    // No values at all: zeros and silence, nothing read.
    std::fill(out.begin(), out.end(), 7u);
    EXPECT_TRUE(TransData(nullptr, 0, out.data(), 10, 20, false));
    EXPECT_EQ(out, std::vector<unsigned int>(10, 0u));
}

TEST(AudioWaveform, RowsBlocksAndRateCut)
{
    QBaseAudioDataWidget w;
    w.setAudioDataAttribute(blocks(3, 2));
    w.resize(10, 100);
    // A hidden widget gets no resize event from resize(), so the rows and columns are recalculated
    // by hand.
    w.resizeChange();
    // 100 pixels / (3 + 2) per block = 20 rows.
    EXPECT_EQ(w.rowCount(), 20);
    EXPECT_EQ(w.columnCount(), 10);

    auto block = levelBlock(std::vector<unsigned short>(10, 32768));
    EXPECT_FALSE(w.setAudioData(block.data(), 8000));
    EXPECT_EQ(w.columnValue(0), 10) << "half scale is half the rows";

    // At 32000 only the first half of the values counts.
    std::vector<unsigned short> halves(20, 0);
    // The first ten values are silent and the last ten are at full scale, so the result tells
    // which part of the block was read.
    std::fill(halves.begin() + 10, halves.end(), 65535);
    block = levelBlock(halves);
    EXPECT_TRUE(w.setAudioData(block.data(), 32000));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(w.columnValue(i), 0) << i;
    EXPECT_FALSE(w.setAudioData(block.data(), 8000)) << "all values at a low rate";

    // A block without values and attributes whose divisors would be 0.
    auto empty = levelBlock({});
    // A true result means silence, and a block with a size of 0 counts as silent.
    EXPECT_TRUE(w.setAudioData(empty.data(), 44100));
    EXPECT_EQ(w.columnValue(0), 0);
    // Block height, spacing and column width are all 0 here. The layout must still divide by at
    // least 1, which gives one row per pixel of the 100.
    ZV_MEDIA_COM::AudioDataAttribute zero = blocks(0, 0);
    zero.columnWidth = 0;
    w.setAudioDataAttribute(zero);
    w.resizeChange();
    EXPECT_EQ(w.rowCount(), 100);
    EXPECT_EQ(w.columnCount(), 10);
}

TEST(AudioWaveform, PeaksFallAndClear)
{
    struct Case
    {
        int gravity;
        std::vector<int> falls;
    } cases[] = {{1, {0, 0, 1, 2, 3, 4}}, {0, {1, 1, 1, 1, 1, 1}}};
    for (const Case& c : cases) {
        QBaseAudioDataWidget w;
        w.setAudioDataAttribute(blocks(1, 0, true, c.gravity));
        w.resize(1, 200);
        w.resizeChange();
        auto loud = levelBlock({65535});
        auto quiet = levelBlock({0});
        w.setAudioData(loud.data(), 8000);
        int last = w.peakValue(0);
        // One column of 200 rows: 65535 * 200 / 65536 rounds down to 199.
        EXPECT_EQ(last, 199);
        for (size_t k = 0; k < c.falls.size(); ++k) {
            w.setAudioData(quiet.data(), 8000);
            EXPECT_EQ(last - w.peakValue(0), c.falls[k]) << "gravity " << c.gravity << " update " << k;
            last = w.peakValue(0);
        }
        w.setAudioData(nullptr, 0);
        EXPECT_EQ(w.peakValue(0), 0) << "a null block clears the peaks";
        EXPECT_FALSE(w.isDirty());
    }
}

TEST(AudioWaveform, VolumeWaveAndBackground)
{
    QBaseAudioDataWidget w;
    ZV_MEDIA_COM::AudioDataAttribute a;
    a.drawType = 3;
    a.columnWidth = 4;
    a.cornerRadius = -1;
    w.setAudioDataAttribute(a);
    EXPECT_EQ(w.minBarHeight(), 8);
    w.resize(300, 120);

    auto loud = levelBlock(std::vector<unsigned short>(8, 40000));
    EXPECT_FALSE(w.setAudioData(loud.data(), 44100));
    // sqrt(40000) * 100 = 20000, and the level moves a fifth of the way there from 0, which is
    // 4000.
    EXPECT_EQ(w.level(), 4000u) << "a fifth of sqrt(40000) x 100";
    auto silent = levelBlock(std::vector<unsigned short>(8, 0));
    EXPECT_TRUE(w.setAudioData(silent.data(), 44100));
    // The target is now 0, so the level loses a fifth of 4000, which is 800.
    EXPECT_EQ(w.level(), 3200u) << "decays by a fifth";
    auto empty = levelBlock({});
    EXPECT_TRUE(w.setAudioData(empty.data(), 44100));
    const QImage wave = w.getVoluemWaveImg();
    EXPECT_EQ(wave.height(), 80);
    EXPECT_GT(wave.width(), 0);

    w.setBackgroundColor(QColor(10, 20, 30));
    w.setBackgroundColor(QColor());
    EXPECT_EQ(w.backgroundColor(), QColor(10, 20, 30)) << "an invalid colour is ignored";
}

TEST(AudioWaveform, OlderWidgetUsesTheSameConversion)
{
    // The unqualified type belongs to the older widget and is not the ZV_MEDIA_COM one used above;
    // its drawType values mean something else.
    AudioDataAttribute attr;
    attr.drawType = 1;  // a line here
    attr.columnSpacing = 3;
    attr.blockSpacing = 3;
    QAudioDataWidget w(nullptr, &attr);
    w.resize(10, 50);
    w.resizeChange();
    EXPECT_EQ(w.columnCount(), 10) << "spacings are 0 for a line";
    EXPECT_EQ(w.rowCount(), 50);
    auto flat = levelBlock(std::vector<unsigned short>(10, 300));
    // The line rule applies: all values equal the first one, so the block is silent although its
    // level is 300.
    EXPECT_TRUE(w.setAudioData(flat.data(), 8000)) << "a flat line is silent";
    // 50 rows * 300 = 15000, which is less than 65536, so the expected row is 0.
    EXPECT_EQ(w.columnValue(3), (50 * 300) >> 16);
}
