#pragma once

#include "QProjectSetting.h"

// The central settings object the panels read and write: the installed one,
// or (before the program installed one) a private object with the defaults,
// so a panel never dereferences null.
inline QProjectSetting& zvRecorderSettings()
{
    if (QProjectSetting* installed = QProjectSetting::installed())
        return *installed;
    static QProjectSetting* defaults = [] {
        auto* s = new QProjectSetting();
        s->InitValues();
        return s;
    }();
    return *defaults;
}
