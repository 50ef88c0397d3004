/*
 * Translates Qt's key codes and modifier bits with two stateless functions: one tells whether a
 * key is itself a modifier, the other gathers the held modifiers into the platform's flag bits.
 */
#include "CorvaneCore/commands/ui/QtKeyModifiers.hpp"

#include "CorvanePlatform/Input.hpp"

namespace corvane {

bool isQtModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

// Qt names the Super key Meta on X11; it is this system's Command key.
std::uint64_t qtPlatformModifierFlags(Qt::KeyboardModifiers modifiers) {
    // Each bit is tested by itself, so combinations add up: Control with Shift gives kControl |
    // kShift, and a modifier not tested here leaves no bit.
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= modifier_flag::kShift;
    if (modifiers & Qt::ControlModifier) flags |= modifier_flag::kControl;
    if (modifiers & Qt::AltModifier) flags |= modifier_flag::kOption;
    if (modifiers & Qt::MetaModifier) flags |= modifier_flag::kCommand;
    if (modifiers & Qt::KeypadModifier) flags |= modifier_flag::kNumericPad;
    return flags;
}

}  // namespace corvane
