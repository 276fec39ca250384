#include "ZvCameraSettings.h"

#include "QProjectSetting.h"

QProjectSetting* zvCameraProjectSetting() { return QProjectSetting::installed(); }

CameraSetting* zvCameraSetting()
{
    QProjectSetting* s = QProjectSetting::installed();
    return s ? &s->q_camera : nullptr;
}
