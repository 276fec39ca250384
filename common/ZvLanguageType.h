#pragma once

// The interface language as the shared dialogs need it: 0 English, 1 Chinese,
// 2 German, 3 French, 4 Japanese. The application installs its own answer;
// until then the language type of the settings holder is used.
typedef int (*ZvLanguageTypeFun)();
void zvSetLanguageTypeFun(ZvLanguageTypeFun fun);
int zvLanguageType();
