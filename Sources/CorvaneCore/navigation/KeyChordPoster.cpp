/*
 * Turns a shortcut binding into a balanced run of key events and posts them in order. The modifier
 * table fixes the pressing order, and releases walk the same held keys backwards, so a modifier
 * that went down also has its release in the list.
 */
#include "CorvaneCore/navigation/KeyChordPoster.hpp"

#include <ranges>

namespace corvane {

const std::vector<KeyChordPoster::ModifierKey>& KeyChordPoster::modifierKeys() {
    static const std::vector<ModifierKey> keys{{modifier_flag::kControl, 59},
                                               {modifier_flag::kOption, 58},
                                               {modifier_flag::kShift, 56},
                                               {modifier_flag::kCommand, 55},
                                               {modifier_flag::kFunction, 63}};
    return keys;
}

// Control with Shift gives six events: Control down, Shift down, key down, key up, Shift up,
// Control up. Without modifiers only the two key events remain. Modifier bits outside the table
// are dropped.
std::vector<SyntheticKeyboardEvent> KeyChordPoster::events(const DesktopShortcutBinding& binding, std::uint64_t timestampNanoseconds) {
    std::vector<ModifierKey> held;
    for (const auto& key : modifierKeys()) {
        if ((binding.modifiers & key.flag) != 0) held.push_back(key);
    }
    std::vector<SyntheticKeyboardEvent> events;
    std::uint64_t flags = 0;
    for (const auto& key : held) {
        flags |= key.flag;
        events.push_back({key.keyCode, true, flags, timestampNanoseconds});
    }
    events.push_back({binding.keyCode, true, flags, timestampNanoseconds});
    events.push_back({binding.keyCode, false, flags, timestampNanoseconds});
    for (const auto& key : std::views::reverse(held)) {
        // The flag is removed before the release is added, so a modifier's own release no longer
        // carries it and the last one ends at 0.
        flags &= ~key.flag;
        events.push_back({key.keyCode, false, flags, timestampNanoseconds});
    }
    return events;
}

void KeyChordPoster::post(InputServices& input, const DesktopShortcutBinding& binding, std::uint64_t timestampNanoseconds) {
    for (const auto& event : events(binding, timestampNanoseconds)) static_cast<void>(input.postKeyboardEvent(event));
}

}  // namespace corvane
