#pragma once

#include "CameraInfo.h"

#include <QObject>

// The camera source of the recorder. Only what the encoder parameters read of it
// exists yet: the capture settings now in force.
class QRecordCameraObject : public QObject
{
    Q_OBJECT
public:
    explicit QRecordCameraObject(QObject* parent = nullptr);

    // The camera thread's current settings; without a camera thread the
    // resolution is -1 x -1 and the frame rate 0.
    CameraSettings GetCurrentSettings() const;

private:
    friend class QRecordCameraObjectAccess;  // tests
    CameraSettings m_curSettings;
};
