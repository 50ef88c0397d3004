#pragma once

// A key-down event as the shortcut recorder sees it, and the shortcut it
// stands for: the physical key, the modifier mask of the held modifiers and
// the text shown for it.

#include <cstdint>
#include <string>

namespace corvane {

struct RecordedKeyEvent {
    std::uint32_t keyCode = 0;
    // Modifier flag bits (CorvanePlatform/Input.hpp, modifier_flag).
    std::uint64_t modifierFlags = 0;
    // What the key types with no modifier held; may be empty.
    std::string charactersIgnoringModifiers;
};

// Command, Control, Option and Shift as a hot-key modifier mask; Caps Lock,
// Function and the numeric pad are ignored. 0 when none is held.
std::uint32_t hotKeyModifiers(std::uint64_t modifierFlags);

// "Control+Option+T"; a key that types nothing visible is named by its
// code, as in "Option+KeyCode 49".
std::string hotKeyDisplayString(const RecordedKeyEvent& event);

}  // namespace corvane
