/*
 * Finds the camera record in the installed settings and changes its flip and angle there;
 * redrawing is left to the caller.
 */
#include "ZvCameraSettings.h"

#include "QProjectSetting.h"

QProjectSetting* zvCameraProjectSetting() { return QProjectSetting::installed(); }

CameraSetting* zvCameraSetting()
{
    QProjectSetting* s = QProjectSetting::installed();
    return s ? &s->q_camera : nullptr;
}

bool zvCameraFlipAsSeen(bool horizontal)
{
    CameraSetting* c = zvCameraSetting();
    if (!c)
        return false;
    // A quarter-turned picture shows its vertical axis across.
    const bool across = c->nAngle == 90 || c->nAngle == 270;
    // At 90 degrees a horizontal flip toggles bFlipV; at 0 or 180 it toggles bFlipH.
    bool& flip = horizontal != across ? c->bFlipH : c->bFlipV;
    flip = !flip;
    return true;
}

bool zvCameraRotateQuarter()
{
    CameraSetting* c = zvCameraSetting();
    if (!c)
        return false;
    c->nAngle = (c->nAngle + 90) % 360;
    return true;
}
