#pragma once

// Fills the project identity, opens the log and loads the settings; shared by
// the program and its tests.
namespace zvapp {
void setupIdentity();
bool openLog();
// Installs the central settings object in the holder, which loads ProjectDatas.xml.
void loadSettings();
} // namespace zvapp
