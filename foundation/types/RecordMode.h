#pragma once

// The recording mode. Screenshot is a one-shot entry of the mode list and is
// never stored as the current mode.
enum Record_Mode : int {
    RecordMode_Screen = 0,
    RecordMode_AudioOnly = 1,
    RecordMode_Camera = 2,
    RecordMode_Game = 3,
    RecordMode_Window = 4,
    RecordMode_Screenshot = 5,
};

// The edition the recorder's main widget is built as; the application uses 0.
enum RecorderProjectMode : int {
    ProjectMode_Full = 0,
    ProjectMode_Screen = 1,
    ProjectMode_Audio = 2,
    ProjectMode_Webcam = 3,
    ProjectMode_Window = 4,
    ProjectMode_Game = 5,
    ProjectMode_Screenshot = 6,
};
