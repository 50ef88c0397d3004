#pragma once

// The one table between virtual key codes (positions of an ANSI keyboard,
// as stored shortcuts name them) and X key codes (the kernel's evdev key
// numbers plus 8, as every X server with the evdev or libinput driver
// numbers its keys, Xvfb included).

#include <cstdint>
#include <optional>

namespace corvane {

// The X key code of the key at this position; absent for a position this
// keyboard has no key for.
std::optional<std::uint8_t> x11KeyCode(std::uint32_t virtualKeyCode);
// The position of this X key; absent for keys that have none.
std::optional<std::uint32_t> x11VirtualKeyCode(std::uint8_t keyCode);

// The X modifier mask of hot-key modifiers (hot_key_modifier): Shift,
// Control, Option as Mod1 (Alt) and Command as Mod4 (Super).
std::uint16_t x11ModifierMask(std::uint32_t hotKeyModifiers);
// The modifier flags (modifier_flag) of an X modifier state.
std::uint64_t x11ModifierFlags(std::uint16_t state);
// Whether presses and releases of the key at this position are modifier
// changes: Command, Shift, Caps Lock, Option, Control and their right-hand keys.
bool x11IsModifierKey(std::uint32_t virtualKeyCode);
// The modifier flag (modifier_flag) that holding the key at this position
// sets: Shift, Control, Option or Command, left or right; 0 for any other key.
std::uint64_t x11ModifierFlagOfKey(std::uint32_t virtualKeyCode);

}  // namespace corvane
