#pragma once

// One key combination: the physical key, the modifier mask (see
// CorvanePlatform/HotKeys.hpp), the text shown for it and, for a default
// that follows the keyboard layout, the character it stands for.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace corvane {

struct HotKeyBinding {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    std::string display;
    // Upper case; only on a binding made from a semantic default.
    std::optional<std::string> semanticKey;

    bool sameCombination(const HotKeyBinding& other) const { return keyCode == other.keyCode && modifiers == other.modifiers; }

    friend bool operator==(const HotKeyBinding&, const HotKeyBinding&) = default;
};

// "keyCode", "modifiers", "display" required; "semanticKey" written only when
// present. Decoding throws on a missing key or a number out of range.
void to_json(nlohmann::json& json, const HotKeyBinding& binding);
void from_json(const nlohmann::json& json, HotKeyBinding& binding);

// "Command", "Control", "Option", "Shift" for the bits present, in this
// order, then the key, joined with "+".
std::string hotKeyDisplayText(std::uint32_t modifiers, const std::string& key);

// Whether the mask holds Command, Control, Option or Shift.
bool hasHotKeyModifier(std::uint32_t modifiers);

}  // namespace corvane
