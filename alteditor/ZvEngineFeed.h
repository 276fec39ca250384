#pragma once

#include "kxcodec.h"

#include <cstdint>

class QImage;
class QVESubtitleInfo;

// What the editor's player and the export configuration hand the engine
// alike; only the engine call that takes the result differs.

// A percentage opacity as the engine's 0-255 alpha.
uint32_t zvEngineOpacity(int percent);

// A one-frame raw-video track of a BGRA picture, tagged with the codec its
// reader expects; the caller hands it on and releases it.
KXCodecTrackHandle zvEngineImageTrack(const QImage& image, uint32_t codec);

// The subtitle text outline: on in the second colour at the second opacity
// when that opacity is set, else off with the plain outline colour.
bool zvSubtitleOutlined(const QVESubtitleInfo& s);
uint32_t zvSubtitleOutlineColor(const QVESubtitleInfo& s);
