// The system's own Desktop switching on the simulated desktop: the user's
// "Switch to Desktop N" shortcuts live in the symbolic hot keys (ids 118 to
// 133), and a matching key-down switches as the user's chord would.

#include "CorvanePlatform/sim/SimDesktop.hpp"
#include "CorvanePlatform/SystemPreferences.hpp"

#include <string>

namespace corvane {
namespace {

using system_preferences::kDesktopHotKeyCount;
using system_preferences::kFirstDesktopHotKeyID;
// Shift, Control, Option, Command and Fn: the bits a Desktop shortcut may hold.
constexpr std::uint64_t kShortcutModifierMask = modifier_flag::kShift | modifier_flag::kControl | modifier_flag::kOption | modifier_flag::kCommand |
                                                modifier_flag::kFunction;

std::optional<std::uint64_t> unsignedNumber(const PlistValue* value) {
    if (!value) return std::nullopt;
    if (const auto* number = value->get<std::uint64_t>()) return *number;
    if (const auto* number = value->get<std::int64_t>()) return *number >= 0 ? std::optional<std::uint64_t>(*number) : std::nullopt;
    return std::nullopt;
}

bool isEnabled(const PlistValue& entry) {
    const PlistValue* enabled = entry.find("enabled");
    if (!enabled) return false;
    if (const auto* flag = enabled->get<bool>()) return *flag;
    return unsignedNumber(enabled).value_or(0) != 0;
}

// Whether the entry is an enabled standard chord of this key and modifiers.
bool entryMatches(const PlistValue& entry, std::uint16_t keyCode, std::uint64_t modifiers) {
    if (!isEnabled(entry)) return false;
    const PlistValue* value = entry.find("value");
    const PlistValue* parameters = value ? value->find("parameters") : nullptr;
    const PlistList* list = parameters ? parameters->listValue() : nullptr;
    if (!list || list->size() < 3) return false;
    return unsignedNumber(&(*list)[1]) == keyCode && unsignedNumber(&(*list)[2]) == modifiers;
}

// The Desktop number whose shortcut the chord is; none when it is none's.
std::optional<int> desktopOfChord(const SystemPreferences& preferences, std::uint16_t keyCode, std::uint64_t modifiers) {
    const auto hotKeys = preferences.value(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey);
    const PlistMap* map = hotKeys ? hotKeys->mapValue() : nullptr;
    if (!map || modifiers == 0) return std::nullopt;
    for (int number = 1; number <= kDesktopHotKeyCount; ++number) {
        const auto entry = map->find(std::to_string(kFirstDesktopHotKeyID + number - 1));
        if (entry != map->end() && entryMatches(entry->second, keyCode, modifiers)) return number;
    }
    return std::nullopt;
}

}  // namespace

bool SimDesktop::typeDesktopShortcut(const SyntheticKeyboardEvent& event, const SystemPreferences& preferences) {
    if (!event.keyDown) return false;
    const auto number = desktopOfChord(preferences, event.keyCode, event.modifierFlags & kShortcutModifierMask);
    if (!number) return false;
    const auto space = state_.withLock([&](const SimDesktopState& state) -> std::optional<SpaceID> {
        int counted = 0;
        for (const auto& display : state.displays) {
            for (const SpaceID id : display.spaces) {
                const auto found = state.spaces.find(id);
                if (found == state.spaces.end() || found->second.type != kSpaceTypeDesktop) continue;
                if (++counted == *number) return id;
            }
        }
        return std::nullopt;
    });
    if (!space) return false;
    showSpace(*space);
    return true;
}

}  // namespace corvane
