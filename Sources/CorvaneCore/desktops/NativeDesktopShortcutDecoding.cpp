#include "CorvaneCore/desktops/NativeDesktopShortcutResolver.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CorvanePlatform/SystemPreferences.hpp"

namespace corvane {

namespace {

constexpr std::int64_t kFirstDesktopHotKeyID = system_preferences::kFirstDesktopHotKeyID;
constexpr std::int64_t kLastDesktopHotKeyID = kFirstDesktopHotKeyID + system_preferences::kDesktopHotKeyCount - 1;
using system_preferences::kNoCharacterCode;

bool isDesktopHotKeyID(std::int64_t id) { return id >= kFirstDesktopHotKeyID && id <= kLastDesktopHotKeyID; }

// Decimal digits with one optional leading sign; nothing else, no overflow.
std::optional<std::int64_t> symbolicHotKeyID(std::string_view key) {
    const bool plus = !key.empty() && key.front() == '+';
    const std::string_view signedDigits = plus ? key.substr(1) : key;
    const bool minus = !plus && !signedDigits.empty() && signedDigits.front() == '-';
    const std::string_view digits = minus ? signedDigits.substr(1) : signedDigits;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::int64_t id = 0;
    const char* end = signedDigits.data() + signedDigits.size();
    const auto [stop, error] = std::from_chars(signedDigits.data(), end, id);
    if (error != std::errc() || stop != end) return std::nullopt;
    return id;
}

bool symbolicHotKeyIsEnabled(const PlistValue& entry) {
    const PlistValue* enabled = entry.find("enabled");
    if (!enabled) return false;
    if (const auto* flag = enabled->get<bool>()) return *flag;
    if (const auto* number = enabled->get<std::int64_t>()) return *number != 0;
    if (const auto* number = enabled->get<std::uint64_t>()) return *number != 0;
    if (const auto* number = enabled->get<double>()) return *number != 0;
    return false;
}

// An unsigned integer, or a number whose signed value is not negative.
std::optional<std::uint64_t> symbolicHotKeyUnsigned(const PlistValue& value) {
    if (const auto* number = value.get<std::uint64_t>()) return *number;
    if (const auto* number = value.get<std::int64_t>()) return *number >= 0 ? std::optional<std::uint64_t>(*number) : std::nullopt;
    if (const auto* number = value.get<double>()) {
        if (!std::isfinite(*number) || *number < 0 || *number >= 18446744073709551616.0) return std::nullopt;
        return static_cast<std::uint64_t>(*number);
    }
    return std::nullopt;
}

// The parts of a chord; the display text is built only for Desktop entries.
struct SymbolicHotKeyChord {
    std::optional<std::uint64_t> character;
    std::uint16_t keyCode = 0;
    std::uint64_t modifiers = 0;

    // Two entries conflict when they share this.
    std::pair<std::uint16_t, std::uint64_t> key() const { return {keyCode, modifiers}; }
    DesktopShortcutBinding binding() const { return {keyCode, modifiers, desktopShortcutDisplayText(character, keyCode, modifiers)}; }
};

std::optional<SymbolicHotKeyChord> symbolicHotKeyChord(const PlistValue& entry) {
    const PlistValue* value = entry.find("value");
    if (!value || !value->mapValue()) return std::nullopt;
    const PlistValue* type = value->find("type");
    const std::string* typeText = type ? type->get<std::string>() : nullptr;
    if (!typeText || *typeText != "standard") return std::nullopt;
    const PlistValue* parameters = value->find("parameters");
    const PlistList* list = parameters ? parameters->listValue() : nullptr;
    if (!list || list->size() < 3) return std::nullopt;
    const auto character = symbolicHotKeyUnsigned((*list)[0]);
    const auto keyCode = symbolicHotKeyUnsigned((*list)[1]);
    const auto modifiers = symbolicHotKeyUnsigned((*list)[2]);
    if (!character || !keyCode || !modifiers) return std::nullopt;
    if (*keyCode > 0xFFFF || (*modifiers & ~kDesktopShortcutModifierMask) != 0 || *modifiers == 0) return std::nullopt;
    const std::optional<std::uint64_t> shownCharacter = *character == kNoCharacterCode ? std::nullopt : character;
    return SymbolicHotKeyChord{shownCharacter, static_cast<std::uint16_t>(*keyCode), *modifiers};
}

std::string symbolicHotKeyChordKey(std::pair<std::uint16_t, std::uint64_t> chord) {
    return std::to_string(chord.first) + ":" + std::to_string(chord.second);
}

std::string symbolicHotKeyRevision(const std::map<int, DesktopShortcutBinding>& bindings, const std::set<std::int64_t>& malformed,
                                   const std::set<std::string>& conflicts) {
    std::vector<std::string> parts;
    for (const auto& [desktop, binding] : bindings) {
        parts.push_back(std::to_string(desktop) + ":" + std::to_string(binding.keyCode) + ":" + std::to_string(binding.modifiers));
    }
    for (const std::int64_t id : malformed) parts.push_back("malformed:" + std::to_string(id));
    for (const std::string& chord : conflicts) parts.push_back("conflict:" + chord);
    std::string revision;
    for (const std::string& part : parts) revision += (revision.empty() ? "" : "|") + part;
    return revision;
}

}  // namespace

NativeDesktopShortcutConfiguration decodeSymbolicHotKeys(const PlistMap& dictionary) {
    std::map<int, SymbolicHotKeyChord> desktopChords;
    std::set<std::int64_t> malformed;
    std::map<std::pair<std::uint16_t, std::uint64_t>, int> chordUsers;
    for (const auto& [key, entry] : dictionary) {
        const auto id = symbolicHotKeyID(key);
        if (!id || !entry.mapValue() || !symbolicHotKeyIsEnabled(entry)) continue;
        const auto chord = symbolicHotKeyChord(entry);
        if (!chord) {
            if (isDesktopHotKeyID(*id)) malformed.insert(*id);
            continue;
        }
        ++chordUsers[chord->key()];
        if (isDesktopHotKeyID(*id)) desktopChords[static_cast<int>(*id - kFirstDesktopHotKeyID + 1)] = *chord;
    }
    // Named by their text, so ordered as text.
    std::set<std::string> conflicts;
    std::map<int, DesktopShortcutBinding> bindings;
    for (const auto& [chord, users] : chordUsers) {
        if (users > 1) conflicts.insert(symbolicHotKeyChordKey(chord));
    }
    for (const auto& [desktop, chord] : desktopChords) {
        if (chordUsers.at(chord.key()) == 1) bindings.emplace(desktop, chord.binding());
    }

    NativeDesktopShortcutConfiguration configuration;
    configuration.revision = symbolicHotKeyRevision(bindings, malformed, conflicts);
    std::string warning;
    if (!malformed.empty()) warning = "Ignored malformed Desktop shortcut entries.";
    if (!conflicts.empty()) warning += (warning.empty() ? "" : " ") + std::string("Ignored conflicting Desktop shortcut entries.");
    if (!warning.empty()) configuration.warning = warning;
    configuration.bindings = std::move(bindings);
    return configuration;
}

}  // namespace corvane
