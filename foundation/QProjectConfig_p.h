#pragma once

#include "QProjectConfig.h"

#include <memory>

// The record behind QProjectConfig. The font is held through a pointer so that
// the project folders and identity need Qt Core only; QProjectConfigFont.cpp,
// in the library that links Qt Gui, fills it.
struct QProjectConfig::Private
{
    QString company;
    QString project;
    QString shortName;
    QString version;
    int dlgTop = 22;
    int dlgBottom = 50;
    QMargins margins{0, 0, 0, 0};
    std::shared_ptr<QFont> font; // null: the default font
};
