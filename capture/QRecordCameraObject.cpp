#include "QRecordCameraObject.h"

QRecordCameraObject::QRecordCameraObject(QObject* parent) : QObject(parent) {}

CameraSettings QRecordCameraObject::GetCurrentSettings() const { return m_curSettings; }
