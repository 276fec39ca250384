#pragma once

#include <QColor>

namespace ZV_MEDIA_COM {

// How a waveform widget draws its level columns, line or volume wave.
// A plain value record; every widget keeps its own copy.
struct AudioDataAttribute
{
    int columnWidth = 1;    // one column; the line width in line mode
    int blockHeight = 1;    // one block; the vertical unit of the line
    int columnSpacing = 0;  // forced to 0 in line mode
    int blockSpacing = 0;   // forced to 0 in line mode
    bool showPeaks = false; // keep a falling peak mark per column
    int peakGravity = 0;    // nonzero: peaks fall faster and faster
    double cornerRadius = 0.0; // -1 in the volume wave: twice the column width
    QColor barColor = QColor(255, 255, 255);
    QColor peakColor = QColor(255, 255, 255);
    int drawType = 0;       // 0 nothing, 1 blocks, 2 line, 3 volume wave
    int waveHeight = 80;
    int waveBase = 3;       // base of the exponential fall of the wave bars
    QColor waveEdgeColor = QColor(0, 0, 255);
    QColor waveCenterColor = QColor(255, 255, 255);
};

} // namespace ZV_MEDIA_COM
