#pragma once

#include <QList>
#include <QMetaType>
#include <QSize>

// The camera records that hold no device (Qt Core only, so the settings keep
// them); CameraInfo.h adds the device itself.

// One capture mode of a camera.
class CameraSettings
{
public:
    QSize GetResolution() const { return m_szResolution; }
    void SetResolution(const QSize& size) { m_szResolution = size; }
    int GetFrameRate() const { return m_nFrameRate; }
    void SetFrameRate(int rate) { m_nFrameRate = rate; }
    int GetFormat() const { return m_nFormat; }
    void SetFormat(int format) { m_nFormat = format; }

    bool operator==(const CameraSettings& o) const
    {
        return m_szResolution.width() == o.m_szResolution.width() && m_szResolution.height() == o.m_szResolution.height()
               && m_nFormat == o.m_nFormat && m_nFrameRate == o.m_nFrameRate;
    }
    bool operator!=(const CameraSettings& o) const { return !(*this == o); }

    QSize m_szResolution = QSize(-1, -1);
    int m_nFrameRate = 0; // frames per second
    int m_nFormat = 0;    // QVideoFrame::PixelFormat value
};

// What one camera offers, in the order the camera reported it.
class CameraSupportedParams
{
public:
    QList<int> GetSupportedPixelFormat() const { return m_lstSupportedFormat; }
    QList<QSize> GetSupportedResolution() const { return m_lstSupportedRes; }
    QList<int> GetSupportedFrameRate() const { return m_lstSupportedFrameRate; }
    bool operator==(const CameraSupportedParams& o) const
    {
        return m_lstSupportedFrameRate == o.m_lstSupportedFrameRate && m_lstSupportedFormat == o.m_lstSupportedFormat
               && m_lstSupportedRes == o.m_lstSupportedRes;
    }

    QList<int> m_lstSupportedFormat;
    QList<QSize> m_lstSupportedRes;
    QList<int> m_lstSupportedFrameRate;
};

// Range and state of one camera property; id -1 means there is none.
struct ZVCameraPropertyInfo
{
    int m_nProperty = -1;
    int m_nMin = 0;
    int m_nMax = 0;
    int m_nDefault = 0;
    int m_nStep = 0;
    int m_nCapsFlags = 0; // 1 automatic, 2 manual, 3 both
    int m_nValue = 0;
    int m_nFlags = 0;     // 1 automatic, 2 manual, 0 never set
    bool m_bChanged = false;
};

Q_DECLARE_METATYPE(CameraSettings)
