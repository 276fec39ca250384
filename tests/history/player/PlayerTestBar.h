/*
 * Stands in for a real control bar in the player tests: the setters only store what the player
 * last asked the bar to show, and tests read the public fields back.
 */
#pragma once

#include "QBasePlayControl.h"

// A control bar that remembers what the player told it.
class PlayerTestBar : public QBasePlayControl
{
public:
    void showPlayOrPause(bool bPlay) override { playing = bPlay; }
    void setPlayProSlider(double value) override { progress = value; }
    void setPlayLabelTime(qulonglong playTime, qulonglong duration) override
    {
        time = playTime;
        this->duration = duration;
    }
    void setPlayVolumeSlider(uint value) override { volume = value; }
    void showFullScreen(bool) override {}

    bool playing = false;
    double progress = -1;
    // Starts at a value no test expects, so a time of 0 proves that setPlayLabelTime was called.
    qulonglong time = 99;
    qulonglong duration = 0;
    uint volume = 0;
};
