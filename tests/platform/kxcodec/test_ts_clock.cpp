// Transport streams whose clock goes back or jumps far forward where parts were joined: the
// probe counts every part, whether the file is read through or sampled (as a large one is),
// in 188-byte packets and in BDAV's 192-byte ones.
#include "KxTestMedia.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"
#include "kxcodec_testing.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Three parts of 1 s whose clocks start at 40 s, 20 s and 0 s, joined byte for byte.
QString joinedParts(const QString& dir, bool bdav) {
    QByteArray all;
    for (int offset : {40, 20, 0}) {
        const QString name = QString("tsclock-%1-%2.%3").arg(offset).arg(bdav ? "bdav" : "ts", bdav ? "m2ts" : "ts");
        QStringList args = {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-f", "lavfi", "-i", "sine=frequency=440",
                            "-t", "1", "-c:v", "libx264", "-preset", "veryfast", "-g", "25", "-c:a", "aac",
                            "-output_ts_offset", QString::number(offset)};
        if (bdav) args << "-mpegts_m2ts_mode" << "1";
        all += zvtest::readBytes(kxtest::media(name, args));
    }
    const QString path = dir + (bdav ? "/joined.m2ts" : "/joined.ts");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(all) == all.size());
    return path;
}

struct WholeScanLimit {
    explicit WholeScanLimit(int64_t bytes) { kxcodec_testing::setWholeTsScanBytes(bytes); }
    ~WholeScanLimit() { kxcodec_testing::setWholeTsScanBytes(0); }
};

}  // namespace

TEST(KxTsClock, JoinedPartsCountWhetherReadThroughOrSampled) {
    KX_REQUIRE_FFMPEG();
    QTemporaryDir dir;
    for (bool bdav : {false, true}) {
        const QString path = joinedParts(dir.path(), bdav);
        for (int64_t limit : {int64_t(0), int64_t(1)}) {
            WholeScanLimit scan(limit);
            KXCodecInfoHandle h = KXCodec_InfoCreate(-1);
            ASSERT_EQ(KXCodec_InfoOpen(h, path.toUtf8().constData()), 1);
            const double seconds = double(KXCodec_InfoGetDuration(h)) / 1e6;
            EXPECT_NEAR(seconds, 3.0, 0.1) << (bdav ? "192-byte packets" : "188-byte packets")
                                           << (limit ? ", sampled" : ", read through");
            KXCodec_InfoRelease(h);
        }
    }
}

// Parts of 150 s at a constant rate (as broadcasts are), the second's clock starting 1.5 s
// before the first's ends, which is less than the clock moves between two of the samples a
// large file is read at (its clock still rises from sample to sample), or 100 s after it.
// Sampled or read through, the probe counts both parts whole, one after the other.
TEST(KxTsClock, SmallStepsBackAndJumpsForwardCountSampledAsReadThrough) {
    KX_REQUIRE_FFMPEG();
    QTemporaryDir dir;
    auto part = [](double offset) {
        return zvtest::readBytes(kxtest::media(
            QString("tsclock-paced-%1.ts").arg(offset),
            {"-f", "lavfi", "-i", "testsrc2=size=32x18:rate=2", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000",
             "-t", "150", "-c:v", "libx264", "-preset", "ultrafast", "-g", "4", "-c:a", "aac", "-b:a", "12k",
             "-muxrate", "64k", "-output_ts_offset", QString::number(offset)}));
    };
    // The first part's clock runs from 11.4 s to 161.4 s (the muxer's delay added).
    for (const auto& [what, second] : {std::pair{"back 1.5 s", 158.5}, std::pair{"forward 100 s", 260.0}}) {
        const QString path = dir.path() + "/paced.ts";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.write(part(10) + part(second)) > 0);
        f.close();
        for (int64_t limit : {int64_t(0), int64_t(1)}) {
            WholeScanLimit scan(limit);
            KXCodecInfoHandle h = KXCodec_InfoCreate(-1);
            ASSERT_EQ(KXCodec_InfoOpen(h, path.toUtf8().constData()), 1);
            EXPECT_NEAR(double(KXCodec_InfoGetDuration(h)) / 1e6, 300.0, 0.5) << what << (limit ? ", sampled" : ", read through");
            KXCodec_InfoRelease(h);
        }
    }
}
