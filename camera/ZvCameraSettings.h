#pragma once

class QProjectSetting;
class CameraSetting;

// The installed settings object's camera record, or null before one is installed.
CameraSetting* zvCameraSetting();
QProjectSetting* zvCameraProjectSetting();
