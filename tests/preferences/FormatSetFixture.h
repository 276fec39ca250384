/*
 * Builds a small set of encoder records in memory and offers helpers that work combo boxes the way
 * a user does. The records are linked by address: codec infos lead to sample rates, channels and
 * frame sizes, and channels and sizes lead on to their bit rates. The constructor therefore fills
 * the parts first and the two encoder chunks last. For the keyboard helper, the window should
 * first be shown and made active through focusIn().
 */
#pragma once

// Encoders built in code: a video encoder (one H.264 codec with three sizes
// and five frame rates, AAC and PCM audio) and an audio-only encoder.
#include "MediaFormatRecords.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QWidget>

#include <memory>
#include <ostream>

// Lets GoogleTest print a QString as readable text in failure messages. It has to stay in the
// global namespace, where QString lives, because the lookup goes by the argument's namespace.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace formatset {

using namespace MEDIA_FORMAT;

// Members point at their siblings, so an object must outlive whatever uses its records and must
// not be copied: the copy's pointers would still lead into the first object.
struct Encoders
{
    CodecParam h264{ "H264", "H.264" };
    CodecParam aac{ "AAC", "AAC" };
    CodecParam pcm{ "PCM", "PCM" };
    QMediaFormatsParam vb640, vb1280, vb1920;
    QResolutionsParam r640, r1280, r1920;
    FrameRateParam rates;
    QMediaFormatsParam samples;
    QMediaFormatsParam ab1, ab2;
    ChannelsParam ch1, ch2;
    AudioCodecInfo aacInfo, pcmInfo;
    VideoCodecInfo h264Info;
    MediaEncoderChunk video;
    MediaEncoderChunk audio;

    Encoders()
    {
        // The bounds are given apart from the listed values and may be wider: 640x480 lists 500 to
        // 1500 within 400 to 1600.
        auto bits = [](QMediaFormatsParam& p, std::vector<int> v, int low, int high) {
            p.values = std::move(v);
            p.lowData = low;
            p.highData = high;
        };
        bits(vb640, { 1000, 500, 1500 }, 400, 1600);
        bits(vb1280, { 2000, 3000, 4000 }, 1800, 4500);
        bits(vb1920, { 6000, 8000 }, 5000, 9000);
        auto size = [](QResolutionsParam& r, unsigned w, unsigned h, QMediaFormatsParam* b) {
            r.width = w;
            r.height = h;
            r.bitRate = b;
        };
        size(r640, 640, 480, &vb640);
        size(r1280, 1280, 720, &vb1280);
        size(r1920, 1920, 1080, &vb1920);
        // Each rate is followed by its exact fraction, as 30000 / 1001 = 29.97.
        rates.frameRates = { { 29.97f, 30000, 1001 }, { 23.976f, 24000, 1001 }, { 59.94f, 60000, 1001 },
                             { 30, 30, 1 }, { 24, 24, 1 } };
        samples.values = { 48000, 44100 };
        bits(ab1, { 64, 96 }, 64, 96);
        bits(ab2, { 192, 64, 128 }, 64, 192);
        ab2.midData = 128;
        ch1.value = 1;
        ch1.bitRate = &ab1;
        ch2.value = 2;
        ch2.bitRate = &ab2;
        aacInfo.codec = &aac;
        aacInfo.SampleRate = &samples;
        aacInfo.Channels = { &ch2, &ch1 };
        pcmInfo.codec = &pcm;
        pcmInfo.SampleRate = &samples;
        // PCM comes with two channels only, while AAC also offers one.
        pcmInfo.Channels = { &ch2 };
        pcmInfo.useBitDepth = true;
        pcmInfo.BitDepth = { 24, 16 };
        h264Info.codec = &h264;
        h264Info.FrameRate = &rates;
        // Out of order on purpose: the panel sorts them.
        h264Info.Resolution = { &r1920, &r640, &r1280 };
        h264Info.ACode = { aacInfo, pcmInfo };

        video.setName("H264 HD");
        video.VCode = { h264Info };
        video.editModel = EditVideo;
        video.Default = defaults(1280, 720, 3000);
        audio.setName("AAC Audio");
        audio.ACode = { aacInfo, pcmInfo };
        audio.editModel = EditAudio;
        audio.Default = defaults(0, 0, 0);
    }

    // A width of 0 leaves the video part untouched, as for the audio-only encoder. The 25 frames
    // per second set otherwise are not among the five listed rates.
    static MediaDefInfo defaults(int w, int h, int vbit)
    {
        MediaDefInfo d;
        if (w) {
            d.VCode.setName("H264");
            d.VCode.title = "H.264";
            d.width = w;
            d.height = h;
            d.FrameRate = 25;
            d.fps = 25;
            d.scale = 1;
            d.VBitRate = vbit;
        }
        d.ACode.setName("AAC");
        d.ACode.title = "AAC";
        d.Channels = 2;
        d.ABitRate = 128;
        d.SampleRate = 44100;
        d.SetModel = 1;
        return d;
    }
};

// Shows the widget's window, makes it active and gives `box` the keyboard
// focus, as a user's click would.
inline bool focusIn(QWidget* window, QWidget* box)
{
    // Order matters: a widget gets the keyboard focus only in an active window. False means the
    // window did not become active in 20 seconds or the box did not take the focus.
    window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window, 20000))
        return false;
    box->setFocus(Qt::MouseFocusReason);
    return box->hasFocus();
}

// Chooses row `index` of a fixed list with the keyboard, which is how a user
// activation reaches the handlers.
inline void chooseRow(QComboBox* box, int index)
{
    // setCurrentIndex() does not send activated(), so the box is put one row beside the target and
    // a key press makes the last step. Row 0 is reached from row 1, so the list needs at least two
    // rows. Handlers of currentIndexChanged() may see the neighbouring row on the way.
    if (index > 0) {
        box->setCurrentIndex(index - 1);
        QTest::keyClick(box, Qt::Key_Down);
    } else {
        box->setCurrentIndex(1);
        QTest::keyClick(box, Qt::Key_Up);
    }
}

inline QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace formatset
