// The merger, the track writer and the media probe on the real engine,
// checked from outside with ffprobe.
#include "CAVConverter.h"
#include "CAVEncodeParam.h"
#include "CMediaProbe.h"
#include "KxTestMedia.h"
#include "ZvTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using Events = std::vector<std::pair<unsigned, int>>;

// Collects what the engine reports as pairs of value and state, in order of arrival. The lock lets
// the engine report from a thread of its own while the test polls.
struct JobLog
{
    std::mutex m;
    Events seen;

    // Static, because the engine takes a plain function and an untyped pointer; the log passed to
    // AddMergerTask comes back here as `user`. The log must therefore outlive the converter's last
    // callback.
    static void record(unsigned value, void* user, convertState state)
    {
        auto* self = static_cast<JobLog*>(user);
        std::lock_guard<std::mutex> lock(self->m);
        self->seen.emplace_back(value, int(state));
    }
    // Returns a copy, so callers can walk the events without holding up the engine's next report.
    Events snapshot()
    {
        std::lock_guard<std::mutex> lock(m);
        return seen;
    }
    // Looks at a fresh copy every 20 ms until the condition holds or the time is up, and returns
    // false in the latter case. The steady clock keeps a change of the system time from shortening
    // or stretching the wait.
    bool waitFor(const std::function<bool(const Events&)>& done, int seconds = 60)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(snapshot()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

int countOf(const Events& events, int state)
{
    return int(std::count_if(events.begin(), events.end(), [state](const auto& e) { return e.second == state; }));
}

// Makes a clip with a picture and a tone. Both generated sources are endless, so "-t" is what ends
// the file. "-bf 0" turns B-frames off, which makes decoding order and display order the same.
QString clip(const QString& name, const QString& pattern, int seconds, int hz)
{
    return kxtest::media(name, {"-f", "lavfi", "-i", pattern + "=size=640x360:rate=25", "-f", "lavfi", "-i",
                                "sine=frequency=" + QString::number(hz), "-t", QString::number(seconds), "-c:v",
                                "libx264", "-preset", "veryfast", "-bf", "0", "-c:a", "aac"});
}

// ffprobe writes the duration as a JSON string, hence the detour through text. A missing field
// gives 0 and fails the comparison.
double durationOf(const QJsonObject& probe)
{
    return probe.value("format").toObject().value("duration").toString().toDouble();
}

// Returns the first stream of the type, or an empty object. Its fields then read as empty text or
// 0, so a missing stream shows up as a failed comparison.
QJsonObject streamOf(const QJsonObject& probe, const QString& type)
{
    for (const QJsonValue& s : probe.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == type)
            return s.toObject();
    return {};
}

// Start and length are in microseconds, as the merger test shows: two ranges of 2000000 make a
// file of four seconds.
CAVEncodeParam encodeParams(uint64_t start, uint64_t length)
{
    CAVEncodeParam p;
    p.bTagsOnly = false;
    p.setFormatName("mp4");
    p.VideoParam.nFormatID = 28;
    p.AudioParam.nFormatID = 86018;
    p.nTimeRangeStart = start;
    p.nTimeRangeLength = length;
    return p;
}

class RealJobs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KX_REQUIRE_FFMPEG();
        ASSERT_TRUE(m_dir.isValid());
    }
    // The result owns the bytes, and a pointer from constData() lives no longer than it does.
    // Tests that need the path later keep the array in a variable.
    QByteArray out(const char* name) const { return (m_dir.path() + "/" + name).toUtf8(); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(RealJobs, MergerJoinsTwoRangesIntoOneFile)
{
    const QByteArray a = clip("merge_a.mp4", "testsrc2", 3, 440).toUtf8();
    const QByteArray b = clip("merge_b.mp4", "smptebars", 3, 880).toUtf8();
    const QByteArray dst = out("merged.mp4");
    // The first job takes seconds 0 to 2 of its clip, the second seconds 1 to 3, so a start offset
    // that was ignored for the second input is exercised as well.
    CAVEncodeParam first = encodeParams(0, 2000000), second = encodeParams(1000000, 2000000);
    JobLog log;
    IAVConverter* conv = CreateAVConverter();
    ASSERT_TRUE(conv->StartMerger(dst.constData(), &first));
    ASSERT_TRUE(conv->AddMergerTask(a.constData(), &first, &log, JobLog::record));
    ASSERT_TRUE(conv->AddMergerTask(b.constData(), &second, &log, JobLog::record));
    // State 5 ends the wait too, although only state 2 is accepted below. A job that ends that way
    // fails at once instead of after the full minute.
    ASSERT_TRUE(log.waitFor([](const Events& e) { return countOf(e, 2) + countOf(e, 5) > 0; }));
    conv->StopMerger(false);
    DestroyAVConverter(conv);

    const Events events = log.snapshot();
    EXPECT_EQ(1, countOf(events, 2));
    // The finish has to be the very last event, with value 0; a progress report arriving after it
    // would fail here.
    EXPECT_EQ(std::make_pair(0u, 2), events.back());
    unsigned last = 0;
    for (const auto& e : events) {
        // Only state 6 carries a percentage. The values of other states, such as the 0 of the
        // finish, would look like falling progress.
        if (e.second != 6)
            continue;
        EXPECT_GE(e.first, last) << "progress never falls";
        EXPECT_LE(e.first, 100u);
        last = e.first;
    }
    const QJsonObject probe = kxtest::ffprobe(QString::fromUtf8(dst));
    EXPECT_EQ("h264", streamOf(probe, "video").value("codec_name").toString());
    EXPECT_EQ("aac", streamOf(probe, "audio").value("codec_name").toString());
    // The second input must continue the streams of the first. Two more streams here would mean
    // the inputs were put side by side.
    EXPECT_EQ(2, probe.value("streams").toArray().size());
    EXPECT_NEAR(4.0, durationOf(probe), 0.1);
}

TEST_F(RealJobs, MergerStoppedMidwaySendsOneCancelAndNothingMore)
{
    const QByteArray a = clip("merge_long.mp4", "testsrc2", 10, 440).toUtf8();
    const QByteArray dst = out("stopped.mp4");
    CAVEncodeParam p = encodeParams(0, 0);
    JobLog log;
    IAVConverter* conv = CreateAVConverter();
    ASSERT_TRUE(conv->StartMerger(dst.constData(), &p));
    ASSERT_TRUE(conv->AddMergerTask(a.constData(), &p, &log, JobLog::record));
    ASSERT_TRUE(conv->AddMergerTask(a.constData(), &p, &log, JobLog::record));
    // Waits for the first report, so the stop hits a job that is under way. The same ten-second
    // clip is queued twice to leave it enough work.
    ASSERT_TRUE(log.waitFor([](const Events& e) { return !e.empty(); }));
    conv->StopMerger(true);
    // Taken right after StopMerger returns: the cancel has to be reported by then, because a
    // caller may free its log next.
    const Events atReturn = log.snapshot();
    ASSERT_FALSE(atReturn.empty());
    EXPECT_EQ(std::make_pair(0u, 1), atReturn.back());
    EXPECT_EQ(1, countOf(atReturn, 1));
    EXPECT_EQ(0, countOf(atReturn, 2));
    // Gives a late callback time to show itself. The converter is destroyed before the last
    // comparison, so a report sent while tearing down would be seen too.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    DestroyAVConverter(conv);
    EXPECT_EQ(atReturn, log.snapshot()) << "no callback after the stop";
}

namespace {

struct WriterProgress
{
    std::atomic<int> times {0};
    static void time(unsigned, void* user) { ++static_cast<WriterProgress*>(user)->times; }
};

// Ticks of the stream's own time base when it counts whole ticks per second,
// else of 90 kHz; `shiftUs` keeps every time at or above zero.
struct PacketClock
{
    AVRational tb;
    uint32_t scale;
    int64_t shiftTicks;
    // A time base of 1/12800 is kept and gives a scale of 12800; one with another numerator is
    // replaced by 1/90000. The shift is rounded up, since a fraction lost would leave the earliest
    // packet below zero: 21333 µs are 1919.97 ticks at 90 kHz and become 1920.
    PacketClock(AVRational streamTb, int64_t shiftUs)
    {
        tb = streamTb.num == 1 ? streamTb : AVRational {1, 90000};
        scale = uint32_t(tb.den);
        shiftTicks = av_rescale_q_rnd(shiftUs, AV_TIME_BASE_Q, tb, AV_ROUND_UP);
    }
    uint64_t ticks(int64_t t, AVRational from) const
    {
        // The result is unsigned, so a time still negative after rounding would turn into a huge
        // number without the lower bound of 0.
        return uint64_t(std::max<int64_t>(0, av_rescale_q(t, from, tb) + shiftTicks));
    }
};

} // namespace

TEST_F(RealJobs, TrackWriterMuxesThePacketsOfAFile)
{
    const QByteArray src = clip("tracks_src.mp4", "testsrc2", 3, 440).toUtf8();
    AVFormatContext* in = nullptr;
    ASSERT_EQ(0, avformat_open_input(&in, src.constData(), nullptr, nullptr));
    ASSERT_GE(avformat_find_stream_info(in, nullptr), 0);
    // The earliest time of the file, so that no packet time is negative.
    int64_t earliestUs = 0;
    {
        AVPacket* pkt = av_packet_alloc();
        while (av_read_frame(in, pkt) >= 0) {
            const AVRational tb = in->streams[pkt->stream_index]->time_base;
            // Both times count, because a packet may be decoded before it is shown. The search
            // starts from 0, so a file without negative times gets no shift.
            for (int64_t t : {pkt->pts, pkt->dts})
                if (t != AV_NOPTS_VALUE)
                    earliestUs = std::min(earliestUs, av_rescale_q(t, tb, AV_TIME_BASE_Q));
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        // The search has read the file to its end; without going back, the copying loop below
        // would get no packets.
        ASSERT_GE(av_seek_frame(in, -1, 0, AVSEEK_FLAG_BACKWARD), 0);
    }

    CAVEncodeParam p = encodeParams(0, 0);
    IAVConverter* conv = CreateAVConverter();
    // A synchronous open that fails leaves the engine converter the writer needs.
    ASSERT_FALSE(conv->StartConvert(out("missing.mp4").constData(), out("unused.mp4").constData(), &p, nullptr,
                                    nullptr, false));
    int videoIndex = -1, audioIndex = -1;
    std::vector<PacketClock> clocks;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream* st = in->streams[i];
        const AVCodecParameters* par = st->codecpar;
        // Every stream gets a clock, used or not, so that the packet's stream index can be used
        // directly as the index here. All clocks share one shift, which keeps sound and picture
        // together.
        clocks.emplace_back(st->time_base, -earliestUs);
        CTrackDesc desc;
        desc.nESDataLength = uint32_t(par->extradata_size);
        // The description only points at the codec data, which belongs to the open input.
        desc.pESData = par->extradata;
        // Only the first stream of each kind gets a track, and the packets of other streams are
        // passed over below.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
            videoIndex = int(i);
            desc.nWidth = uint32_t(par->width);
            desc.nHeight = uint32_t(par->height);
            // The rate is handed over as a fraction: 25 pictures a second are 25 and 1.
            desc.nFrameRate = uint32_t(st->avg_frame_rate.num);
            desc.nFrameRateScale = uint32_t(st->avg_frame_rate.den);
            // The first argument, 1 for video and 2 for audio, is the number AddPacketToTrack uses
            // again for the packets.
            ASSERT_TRUE(conv->AddTrack(1, 28, &desc));
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex < 0) {
            audioIndex = int(i);
            desc.nSampleRate = uint32_t(par->sample_rate);
            desc.nChannels = uint32_t(par->ch_layout.nb_channels);
            ASSERT_TRUE(conv->AddTrack(2, 86018, &desc));
        }
    }
    ASSERT_GE(videoIndex, 0);
    ASSERT_GE(audioIndex, 0);
    AVPacket* pkt = av_packet_alloc();
    int pushed = 0;
    while (av_read_frame(in, pkt) >= 0) {
        const int s = pkt->stream_index;
        if (s == videoIndex || s == audioIndex) {
            const PacketClock& clock = clocks[size_t(s)];
            const AVRational tb = in->streams[s]->time_base;
            CTrackPacket packet;
            packet.nPts = clock.ticks(pkt->pts, tb);
            // A packet without a decoding time takes its display time, which is the same thing in
            // a clip without B-frames.
            packet.nDts = clock.ticks(pkt->dts == AV_NOPTS_VALUE ? pkt->pts : pkt->dts, tb);
            // A duration is a length, not a point in time, so it is converted without the shift.
            packet.nDuration = uint32_t(av_rescale_q(pkt->duration, tb, clock.tb));
            packet.nTimeScale = clock.scale;
            packet.nFlags = (pkt->flags & AV_PKT_FLAG_KEY) ? 1 : 0;
            packet.nSize = uint32_t(pkt->size);
            // These bytes belong to the packet and are valid only until the av_packet_unref at the
            // end of this round.
            packet.pData = pkt->data;
            EXPECT_TRUE(conv->AddPacketToTrack(s == videoIndex ? 1 : 2, &packet));
            ++pushed;
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&in);
    // Three seconds at 25 pictures a second are 75 video packets, so more than 100 means that
    // sound was pushed as well.
    ASSERT_GT(pushed, 100);

    // The packets added so far have to outlast this call, since the file written next is made from
    // them.
    conv->StopWithTrack();
    const QByteArray dst = out("tracks.mp4");
    WriterProgress progress;
    // No wait follows, so the file has to be complete by the time the converter is destroyed.
    EXPECT_TRUE(conv->StartWithTrack(dst.constData(), &p, &progress, WriterProgress::time, nullptr));
    DestroyAVConverter(conv);

    const QJsonObject probe = kxtest::ffprobe(QString::fromUtf8(dst));
    const QJsonObject video = streamOf(probe, "video");
    EXPECT_EQ("h264", video.value("codec_name").toString());
    EXPECT_EQ(640, video.value("width").toInt());
    EXPECT_EQ(360, video.value("height").toInt());
    EXPECT_EQ("25/1", video.value("avg_frame_rate").toString());
    EXPECT_EQ("aac", streamOf(probe, "audio").value("codec_name").toString());
    EXPECT_NEAR(durationOf(kxtest::ffprobe(QString::fromUtf8(src))), durationOf(probe), 0.1);
    // Decodes the whole file and throws the result away. ffmpeg can report damaged packets and
    // still exit with 0, so its error output must be empty too.
    const auto decoded = zvtest::run("ffmpeg", {"-v", "error", "-i", QString::fromUtf8(dst), "-f", "null", "-"});
    EXPECT_EQ(0, decoded.exitCode);
    EXPECT_TRUE(decoded.err.isEmpty()) << decoded.err.constData();
}

TEST_F(RealJobs, ProbeReadsAFileAndItsThumbnailNeverCrashes)
{
    const QByteArray four = clip("probe4.mp4", "testsrc2", 4, 440).toUtf8();
    {
        CMediaProbe probe(four.constData());
        ASSERT_TRUE(probe.isOpen());
        CProbeVideoInfo video;
        CProbeAudioInfo audio;
        CProbeMediaInfo media;
        probe.GetVideoInfo(&video);
        probe.GetAudioInfo(&audio);
        probe.GetMediaInfo(&media);
        EXPECT_EQ(640u, video.nWidth);
        EXPECT_EQ(360u, video.nHeight);
        // The rate is given in hundredths: 25 pictures a second read as 2500.
        EXPECT_EQ(2500u, video.nFrameRate);
        EXPECT_EQ(28u, video.nCodecID);
        EXPECT_EQ(44100u, audio.nSampleRate);
        // The duration is in microseconds. Sound is coded in whole frames and rarely ends exactly
        // with the picture, hence the margin of 50 ms.
        EXPECT_NEAR(4000000.0, double(media.nDuration), 50000.0);
        // Asked for a picture past the end: a BMP or nothing.
        if (media.pThumbnail) {
            // A BMP starts with the letters BM, followed by the file length in four bytes, lowest
            // first. They are copied out because that position is not aligned for a 32-bit read.
            EXPECT_EQ(0, std::memcmp(media.pThumbnail, "BM", 2));
            uint32_t length = 0;
            std::memcpy(&length, media.pThumbnail + 2, 4);
            // 54 bytes of headers and four bytes for each pixel: 54 + 4 * 640 * 360 = 921654.
            EXPECT_EQ(54u + 4u * 640u * 360u, length);
        }
    }
    CMediaProbe missing(out("missing.mp4").constData());
    EXPECT_FALSE(missing.isOpen());
}
