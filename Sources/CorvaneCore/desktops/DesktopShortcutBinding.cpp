/*
 * Builds the text a user reads for a key chord and converts a stored binding to and from JSON. The
 * text grows from left to right: modifier words from a table, then the key, which is tried as
 * printable ASCII, then as a Unicode character, then as a bare key code. The JSON keeps the
 * finished text next to the numbers, and reading it back takes that text as it stands.
 */
#include "CorvaneCore/desktops/DesktopShortcutBinding.hpp"

#include <array>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/UserText.hpp"

namespace corvane {

namespace {

// The array order is the display order, not the order of the bits: 0x40000 and 0x20000 together
// give "Control+Shift+".
constexpr std::array<std::pair<std::uint64_t, std::string_view>, 5> kDesktopShortcutModifierWords{{
    {0x100000, "Command"},
    {0x40000, "Control"},
    {0x80000, "Option"},
    {0x20000, "Shift"},
    {0x800000, "Fn"},
}};

// Must hold before desktopShortcutUTF8 is called, which checks nothing itself; 0xD800 to 0xDFFF
// are surrogates and have no UTF-8 form.
bool desktopShortcutIsScalarValue(std::uint64_t code) { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

std::string desktopShortcutUTF8(std::uint64_t code) {
    std::string text;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        // For 0xE9 the lead byte is 0xC0 | 3 = 0xC3 and the next is 0x80 | 0x29 = 0xA9.
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return text;
}

std::string desktopShortcutKeyText(std::optional<std::uint64_t> characterCode, std::uint16_t keyCode) {
    // Most chords type a printable ASCII character, which needs no Unicode tables.
    if (characterCode && *characterCode > ' ' && *characterCode < 0x7F) {
        const auto character = static_cast<char>(*characterCode);
        return std::string(1, character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character);
    }
    if (characterCode && desktopShortcutIsScalarValue(*characterCode)) {
        // A space (0x20) trims to nothing, so with key code 49 it shows as "KeyCode 49".
        std::string key = trimmingWhitespaceAndNewlines(uppercased(desktopShortcutUTF8(*characterCode)));
        if (!key.empty()) return key;
    }
    return "KeyCode " + std::to_string(keyCode);
}

}  // namespace

std::string desktopShortcutDisplayText(std::optional<std::uint64_t> characterCode, std::uint16_t keyCode, std::uint64_t modifiers) {
    std::string text;
    for (const auto& [bit, word] : kDesktopShortcutModifierWords) {
        if ((modifiers & bit) == 0) continue;
        text += word;
        text += '+';
    }
    return text + desktopShortcutKeyText(characterCode, keyCode);
}

nlohmann::json DesktopShortcutBinding::toJSON() const { return {{"keyCode", keyCode}, {"modifiers", modifiers}, {"display", display}}; }

DesktopShortcutBinding DesktopShortcutBinding::fromJSON(const nlohmann::json& json) {
    const auto& keyCode = json.at("keyCode");
    const auto& modifiers = json.at("modifiers");
    const auto& display = json.at("display");
    // The range is tested on the 64-bit value before the cast, which would turn 70000 into 4464.
    // Negative and fractional numbers are not unsigned and fail too.
    if (!keyCode.is_number_unsigned() || keyCode.get<std::uint64_t>() > 0xFFFF || !modifiers.is_number_unsigned() || !display.is_string()) {
        throw std::invalid_argument("A Desktop shortcut binding needs a key code, modifiers and a display text.");
    }
    return {static_cast<std::uint16_t>(keyCode.get<std::uint64_t>()), modifiers.get<std::uint64_t>(), display.get<std::string>()};
}

}  // namespace corvane
