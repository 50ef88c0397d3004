#pragma once

// Qt's modifier keys and modifier state in the platform's terms, shared by
// every view that turns Qt key events into the system's own.

#include <Qt>
#include <cstdint>

namespace corvane {

// Shift, Control, Option (Alt), Command (Qt's Meta, the Super key on X11),
// Caps Lock, Num Lock and the like.
bool isQtModifierKey(int key);
// The platform's modifier flag bits (modifier_flag) of Qt's modifiers.
std::uint64_t qtPlatformModifierFlags(Qt::KeyboardModifiers modifiers);

}  // namespace corvane
