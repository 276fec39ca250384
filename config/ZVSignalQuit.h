#pragma once

// Ends the Qt event loop normally on SIGTERM, SIGINT and SIGHUP, so that
// everything that runs when the application quits (saving the settings)
// still runs. Call once after the QCoreApplication exists.
namespace ZVSignalQuit {
bool install();
// Whether the quit came from one of those signals (nobody may be at the screen to answer).
bool quitBySignal();
}
