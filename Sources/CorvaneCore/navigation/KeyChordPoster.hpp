#pragma once

// Types a Desktop shortcut as the user would: each modifier key goes down
// in a fixed order with the flags held so far, then the key goes down and
// up, then the modifiers come up in reverse order. Posted where hardware
// events enter the session, so the system's own shortcut handling sees it.

#include <cstdint>
#include <vector>

#include "CorvaneCore/desktops/DesktopShortcutBinding.hpp"
#include "CorvanePlatform/Input.hpp"

namespace corvane {

class KeyChordPoster {
public:
    struct ModifierKey {
        std::uint64_t flag = 0;
        // The virtual key code of its left-hand key.
        std::uint16_t keyCode = 0;
    };
    // Control, Option, Shift, Command, Fn.
    static const std::vector<ModifierKey>& modifierKeys();

    // The chord's events in order, each stamped with the time stamp.
    static std::vector<SyntheticKeyboardEvent> events(const DesktopShortcutBinding& binding, std::uint64_t timestampNanoseconds);
    // Posts them one after another without pauses; one that cannot be made
    // is skipped and the others are still posted.
    static void post(InputServices& input, const DesktopShortcutBinding& binding, std::uint64_t timestampNanoseconds);
};

}  // namespace corvane
