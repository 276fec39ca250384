#pragma once

// Fills the project identity and opens the log; shared by the program and its tests.
namespace zvapp {
void setupIdentity();
bool openLog();
} // namespace zvapp
