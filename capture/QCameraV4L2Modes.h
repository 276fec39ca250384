#pragma once

#include <QCameraViewfinderSettings>
#include <QList>
#include <QString>

// The capture modes of a V4L2 device read from the device itself, for when the
// multimedia plugin reports none: every pixel format, frame size and interval.
class QCameraV4L2Modes
{
public:
    static QList<QCameraViewfinderSettings> Read(const QString& devicePath);
    // The V4L2 pixel format as a QVideoFrame::PixelFormat; Format_Invalid when there is none.
    static int PixelFormatOf(unsigned fourcc);
};
