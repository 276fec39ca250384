/*
 * Asks the installed function for the language, or the project settings while none is set.
 */
#include "ZvLanguageType.h"

#include "QZVProjectSetting.h"

namespace {
ZvLanguageTypeFun g_fun = nullptr;
}

void zvSetLanguageTypeFun(ZvLanguageTypeFun fun)
{
    g_fun = fun;
}

int zvLanguageType()
{
    return g_fun ? g_fun() : int(QZVProjectSetting::getLanguageType());
}
