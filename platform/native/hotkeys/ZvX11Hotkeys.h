#pragma once

#include <cstdint>
#include <functional>

// System-wide hotkeys on X11: a key grab on the root window for a keysym and
// modifier mask (and its NumLock/CapsLock variants), and one native event
// filter per process that turns a grabbed key press into the registered id.
namespace zvnative {

// The X11 keysym for a Qt key, 0 when the key has no mapping.
uint32_t hotkeyKeysym(int qtKey);
// The X11 modifier mask (Shift, Control, Mod1 = Alt, Mod4 = Super) for Qt modifier flags.
uint32_t hotkeyModifiers(uint32_t qtModifiers);

// Grabs the combination for `id`. Fails when there is no X display, the keysym
// has no key code, the combination is already ours, or another client holds it.
bool grabHotkey(int id, uint32_t keysym, uint32_t modifiers);
// Releases a combination grabbed by this process.
bool ungrabHotkey(uint32_t keysym, uint32_t modifiers);
// The id registered for a combination, -1 when none.
int hotkeyIdFor(uint32_t keysym, uint32_t modifiers);

// Receives the id of every grabbed key press, on the GUI thread.
void setHotkeyHandler(std::function<void(int)> handler);

} // namespace zvnative
