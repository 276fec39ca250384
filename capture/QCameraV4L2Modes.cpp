/*
 * Lists what a V4L2 capture device can deliver by asking its driver through ioctl calls. Read()
 * nests three enumerations: the pixel formats, the frame sizes of each format, and in
 * addIntervals() the frame rates of each size. Each one counts an index up from 0 and normally
 * ends when the driver refuses the index, so a failed call there is not treated as an error.
 * Formats without a Qt counterpart are passed over, and a device that cannot be opened gives an
 * empty list.
 */
#include "QCameraV4L2Modes.h"

#include <QVideoFrame>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// Repeats a call that a signal interrupted; otherwise EINTR would pass for the end of an
// enumeration and cut the list short.
int v4l2Ioctl(int fd, unsigned long request, void* arg)
{
    int r;
    do {
        r = ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

// Adds one entry per discrete rate or one for a whole range. A size that yields no usable interval
// is still listed, at 30 frames a second, so that it can be chosen.
void addIntervals(int fd, unsigned fourcc, int format, unsigned w, unsigned h, QList<QCameraViewfinderSettings>* out)
{
    v4l2_frmivalenum iv;
    memset(&iv, 0, sizeof(iv));
    iv.pixel_format = fourcc;
    iv.width = w;
    iv.height = h;
    QCameraViewfinderSettings s;
    s.setResolution(int(w), int(h));
    s.setPixelFormat(QVideoFrame::PixelFormat(format));
    bool any = false;
    for (iv.index = 0; v4l2Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) == 0; ++iv.index) {
        if (iv.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            if (iv.discrete.numerator == 0)
                continue;
            // V4L2 gives the time per frame, so the rate is its inverse: 1/30 s becomes 30, and
            // 1001/30000 s about 29.97.
            const double rate = double(iv.discrete.denominator) / iv.discrete.numerator;
            s.setMinimumFrameRate(rate);
            s.setMaximumFrameRate(rate);
            *out << s;
            any = true;
        } else {
            // A range: its slowest and fastest rates.
            if (iv.stepwise.min.numerator == 0 || iv.stepwise.max.numerator == 0)
                break;
            // The shortest interval is the highest rate: a range from 1/60 s to 1/5 s becomes a
            // maximum of 60 and a minimum of 5.
            s.setMaximumFrameRate(double(iv.stepwise.min.denominator) / iv.stepwise.min.numerator);
            s.setMinimumFrameRate(double(iv.stepwise.max.denominator) / iv.stepwise.max.numerator);
            *out << s;
            any = true;
            break;
        }
    }
    if (!any) {
        s.setMinimumFrameRate(30);
        s.setMaximumFrameRate(30);
        *out << s;
    }
}
}  // namespace

int QCameraV4L2Modes::PixelFormatOf(unsigned fourcc)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV: return QVideoFrame::Format_YUYV;
    case V4L2_PIX_FMT_UYVY: return QVideoFrame::Format_UYVY;
    case V4L2_PIX_FMT_YUV420: return QVideoFrame::Format_YUV420P;
    case V4L2_PIX_FMT_YVU420: return QVideoFrame::Format_YV12;
    case V4L2_PIX_FMT_NV12: return QVideoFrame::Format_NV12;
    case V4L2_PIX_FMT_NV21: return QVideoFrame::Format_NV21;
    case V4L2_PIX_FMT_RGB24: return QVideoFrame::Format_RGB24;
    case V4L2_PIX_FMT_BGR24: return QVideoFrame::Format_BGR24;
    case V4L2_PIX_FMT_RGB565: return QVideoFrame::Format_RGB565;
    // Both store blue first and carry no alpha that is kept, which is RGB32 in little-endian
    // memory; ABGR32 has alpha in the fourth byte and so becomes ARGB32.
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_BGR32: return QVideoFrame::Format_RGB32;
    case V4L2_PIX_FMT_ABGR32: return QVideoFrame::Format_ARGB32;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return QVideoFrame::Format_Jpeg;
    default: return QVideoFrame::Format_Invalid;
    }
}

QList<QCameraViewfinderSettings> QCameraV4L2Modes::Read(const QString& devicePath)
{
    QList<QCameraViewfinderSettings> out;
    if (!devicePath.startsWith(QLatin1String("/dev/")))
        return out;
    const int fd = open(devicePath.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return out;
    v4l2_fmtdesc fmt;
    memset(&fmt, 0, sizeof(fmt));
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (fmt.index = 0; v4l2Ioctl(fd, VIDIOC_ENUM_FMT, &fmt) == 0; ++fmt.index) {
        const int format = PixelFormatOf(fmt.pixelformat);
        if (format == QVideoFrame::Format_Invalid)
            continue;
        v4l2_frmsizeenum fs;
        memset(&fs, 0, sizeof(fs));
        fs.pixel_format = fmt.pixelformat;
        for (fs.index = 0; v4l2Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &fs) == 0; ++fs.index) {
            if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                addIntervals(fd, fmt.pixelformat, format, fs.discrete.width, fs.discrete.height, &out);
            } else {
                // Stepwise sizes: the largest one stands for the range.
                addIntervals(fd, fmt.pixelformat, format, fs.stepwise.max_width, fs.stepwise.max_height, &out);
                // A range is described under index 0 alone, so no further index is asked for.
                break;
            }
        }
    }
    close(fd);
    return out;
}
