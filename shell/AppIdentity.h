#pragma once

// Start-up steps of the program that come before the main window; shared by
// the program and its tests.
namespace zvapp {
// The organisation and application names the data folders are made from.
void setupIdentity();
// Installs the functions lower libraries left settable.
void installSettableFunctions();
} // namespace zvapp
