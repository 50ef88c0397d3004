/*
 * Turns a recorded key press into hot-key terms: the modifier flags are translated bit by bit into
 * a mask, which is then joined to a trimmed key name for display.
 */
#include "CorvaneCore/commands/RecordedKeyEvent.hpp"

#include <cctype>

#include "CorvaneCore/commands/DefaultHotKeyBindings.hpp"
#include "CorvanePlatform/HotKeys.hpp"
#include "CorvanePlatform/Input.hpp"

namespace corvane {

std::uint32_t hotKeyModifiers(std::uint64_t modifierFlags) {
    std::uint32_t mask = 0;
    if ((modifierFlags & modifier_flag::kCommand) != 0) mask |= hot_key_modifier::kCommand;
    if ((modifierFlags & modifier_flag::kControl) != 0) mask |= hot_key_modifier::kControl;
    if ((modifierFlags & modifier_flag::kOption) != 0) mask |= hot_key_modifier::kOption;
    if ((modifierFlags & modifier_flag::kShift) != 0) mask |= hot_key_modifier::kShift;
    return mask;
}

std::string hotKeyDisplayString(const RecordedKeyEvent& event) {
    std::string key = upperCasedHotKeyText(event.charactersIgnoringModifiers);
    // std::isspace is undefined for negative values, so each char is made unsigned first.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!key.empty() && isSpace(key.front())) key.erase(key.begin());
    while (!key.empty() && isSpace(key.back())) key.pop_back();
    // A key with code 49 that types a single space trims to nothing and becomes "KeyCode 49".
    if (key.empty()) key = "KeyCode " + std::to_string(event.keyCode);
    return hotKeyDisplayText(hotKeyModifiers(event.modifierFlags), key);
}

}  // namespace corvane
