#pragma once

#include <cstdint>
#include <string>

// Engine-side parameter record of a text watermark. Strings are UTF-8 bytes.
struct TextWatermarkParam
{
    std::string text;
    int alpha = 255;        // opacity 0-255
    int scaleX = 100;       // percent
    int scaleY = 100;
    int posX = 0;           // thousandths of the frame
    int posY = 0;
    int shown = 1;
    int layerTopmost = 1;
    std::string fontName;   // a leading '@' is dropped when applied
    int fontSize = 28;
    int bold = 0;
    int italic = 0;
    int underline = 0;
    int strikeout = 0;
    uint32_t color = 0xFFFFFFFFu;        // ARGB
    uint32_t shadowColor = 0x80000000u;
    uint32_t outlineColor = 0xFF000000u;
    int shadowOffset = 0;   // thousandths
    int outlineSize = 800;

    void Reset() { *this = TextWatermarkParam(); }
};

// Engine-side parameter record of an image watermark.
struct ImageWatermarkParam
{
    std::string imagePath;
    int angle = 0;          // degrees
    int alpha = 255;        // opacity 0-255
    double scaleX = 100.0;  // percent
    double scaleY = 100.0;
    int posX = 0;           // thousandths of the frame
    int posY = 0;

    void Reset() { *this = ImageWatermarkParam(); }
};
