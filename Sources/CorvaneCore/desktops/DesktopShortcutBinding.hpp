#pragma once

// The user's own system shortcuts for switching to Desktop N, as a table
// from Desktop number to key chord, and how a chord is shown.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// The modifier mask the key-down tap already applies.
#include "CorvaneCore/events/DesktopShortcutEventTap.hpp"

namespace corvane {

struct DesktopShortcutBinding {
    std::uint16_t keyCode = 0;
    // Never zero, never a bit outside kDesktopShortcutModifierMask.
    std::uint64_t modifiers = 0;
    // As the user reads it, e.g. "Control+1".
    std::string display{};

    friend bool operator==(const DesktopShortcutBinding&, const DesktopShortcutBinding&) = default;
    friend auto operator<=>(const DesktopShortcutBinding&, const DesktopShortcutBinding&) = default;

    // {"keyCode", "modifiers", "display"}.
    nlohmann::json toJSON() const;
    // Throws on a missing key or a value of the wrong kind or range.
    static DesktopShortcutBinding fromJSON(const nlohmann::json& json);
};

struct NativeDesktopShortcutConfiguration {
    // Desktop number (1 to 16) to its chord: only usable, enabled,
    // unambiguous shortcuts.
    std::map<int, DesktopShortcutBinding> bindings{};
    // Equal preferences give equal revisions.
    std::string revision{};
    // What was wrong with the preferences, in words.
    std::optional<std::string> warning{};

    friend bool operator==(const NativeDesktopShortcutConfiguration&, const NativeDesktopShortcutConfiguration&) = default;
};

// The chord as shown: the modifier words in the order Command, Control,
// Option, Shift, Fn, then the key: the character upper-cased and trimmed,
// or "KeyCode N" when there is none (`characterCode` absent or not a
// Unicode scalar value, or nothing left after trimming).
std::string desktopShortcutDisplayText(std::optional<std::uint64_t> characterCode, std::uint16_t keyCode, std::uint64_t modifiers);

}  // namespace corvane
