/*
 * Wraps a QCameraInfo in a value type that can be copied, compared and carried by Qt's meta type
 * system. An object holds a heap copy of the description or none at all, and a separate flag can
 * mark a held device as null.
 */
#pragma once

#include "CameraSettings.h"

#include <QCameraInfo>
#include <QList>
#include <QMetaType>
#include <QString>

// One camera device. Every copy owns its own device description.
class CameraInfo
{
public:
    CameraInfo() = default;
    explicit CameraInfo(const QCameraInfo& info) : m_pCameraInfo(new QCameraInfo(info)) {}
    CameraInfo(const CameraInfo& other) { copyFrom(other); }
    CameraInfo& operator=(const CameraInfo& other)
    {
        // Without this check, self-assignment would delete the description it is about to copy.
        if (this != &other) {
            delete m_pCameraInfo;
            // copyFrom() leaves the pointer alone when the source has no device, so it must not
            // still point at the deleted one.
            m_pCameraInfo = nullptr;
            copyFrom(other);
        }
        return *this;
    }
    ~CameraInfo() { delete m_pCameraInfo; }

    void SetIsNull(bool null) { m_bValid = !null; }
    bool IsNull() const { return !m_pCameraInfo || m_pCameraInfo->isNull() || !m_bValid; }
    QString GetName() const { return m_pCameraInfo ? m_pCameraInfo->description() : QString(""); }
    QString GetID() const { return m_pCameraInfo ? m_pCameraInfo->deviceName() : QString(""); }
    const QCameraInfo* cameraInfo() const { return m_pCameraInfo; }

    // Compares devices only; the flag set by SetIsNull() plays no part. Two objects without a
    // device are equal.
    bool operator==(const CameraInfo& other) const
    {
        if (m_pCameraInfo && other.m_pCameraInfo)
            return *m_pCameraInfo == *other.m_pCameraInfo;
        return !m_pCameraInfo && !other.m_pCameraInfo;
    }
    bool operator!=(const CameraInfo& other) const { return !(*this == other); }

private:
    void copyFrom(const CameraInfo& other)
    {
        if (other.m_pCameraInfo) {
            m_pCameraInfo = new QCameraInfo(*other.m_pCameraInfo);
            m_bValid = other.m_bValid;
        }
    }

    QCameraInfo* m_pCameraInfo = nullptr;
    bool m_bValid = true;
};

Q_DECLARE_METATYPE(CameraInfo)

// Queued signals carry these records; registering twice is harmless.
inline void zvRegisterCameraMetaTypes()
{
    qRegisterMetaType<CameraInfo>("CameraInfo");
    qRegisterMetaType<QList<CameraInfo>>("QList<CameraInfo>");
    qRegisterMetaType<CameraSettings>("CameraSettings");
    qRegisterMetaType<QList<CameraSettings>>("QList<CameraSettings>");
}
