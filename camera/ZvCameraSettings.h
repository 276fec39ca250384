#pragma once

class QProjectSetting;
class CameraSetting;

// The installed settings object's camera record, or null before one is installed.
CameraSetting* zvCameraSetting();
QProjectSetting* zvCameraProjectSetting();

// Flips the camera picture left to right (horizontal) or top to bottom as
// seen, whatever its rotation; false when no settings are installed.
bool zvCameraFlipAsSeen(bool horizontal);
// Turns the camera picture a quarter turn on; false without settings.
bool zvCameraRotateQuarter();
