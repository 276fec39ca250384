// Transport streams whose clock goes back where parts were joined: the probe counts every
// part, whether the file is read through or sampled (as a large one is), in 188-byte
// packets and in BDAV's 192-byte ones.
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
