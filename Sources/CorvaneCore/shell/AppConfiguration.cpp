/*
 * Builds the start-up configuration from environment variables and the platform's list of built-in
 * launchers. load reads the on/off switches through isOn and the two ignore lists through
 * stringSet, which falls back to the launchers' identifiers or names when a variable holds no
 * text. Lists are split at commas and trimmed by Unicode white space, for which the helpers decode
 * UTF-8 one scalar at a time from either end. Nothing is kept between calls, so a later change to
 * the environment needs another load.
 */
#include "CorvaneCore/shell/AppConfiguration.hpp"

#include <string_view>

namespace corvane {

namespace {

bool isWhiteSpaceOrNewline(char32_t scalar) {
    if (scalar >= 0x09 && scalar <= 0x0D) return true;
    if (scalar >= 0x2000 && scalar <= 0x200A) return true;
    switch (scalar) {
        case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: return true;
        default: return false;
    }
}

// The scalar that a well-formed UTF-8 sequence of `length` bytes at the
// start of `text` encodes, or nothing when the bytes are not one.
std::optional<char32_t> decodeScalar(std::string_view text, std::size_t length) {
    if (length == 0 || text.size() < length) return std::nullopt;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (length == 1) return byte(0) < 0x80 ? std::optional<char32_t>(byte(0)) : std::nullopt;
    static constexpr unsigned char kLeadMasks[] = {0, 0, 0x1F, 0x0F, 0x07};
    static constexpr unsigned char kLeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // The lead byte's high bits must match the requested length, so a given lead byte fits one
    // length at most. For U+3000, bytes E3 80 80 with length 3: E3 without its low four bits is
    // E0, which matches, and leaves 3; the two continuation bytes add six zero bits each, giving
    // 0x3000.
    if ((byte(0) & ~kLeadMasks[length]) != kLeadMarks[length]) return std::nullopt;
    char32_t scalar = byte(0) & kLeadMasks[length];
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        scalar = (scalar << 6) | (byte(i) & 0x3F);
    }
    return scalar;
}

// Byte length of the white space at the front (or back) of the text, if the
// first (or last) scalar is white space.
std::size_t whiteSpaceAtFront(std::string_view text) {
    for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        // The first length that decodes settles the answer. Zero means that the scalar is not
        // white space, that the bytes do not decode or that the text is empty; each of these stops
        // the trimming.
        if (auto scalar = decodeScalar(text, length)) return isWhiteSpaceOrNewline(*scalar) ? length : 0;
    }
    return 0;
}

std::size_t whiteSpaceAtBack(std::string_view text) {
    for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        // A suffix decodes only if it starts at a lead byte. For a trailing no-break space, C2 A0,
        // length 1 fails on A0 and length 2 gives U+00A0, so both bytes go together.
        if (auto scalar = decodeScalar(text.substr(text.size() - length), length)) return isWhiteSpaceOrNewline(*scalar) ? length : 0;
    }
    return 0;
}

// The result is a view into the caller's characters and must not outlive them.
std::string_view trimmedConfigurationText(std::string_view text) {
    while (std::size_t length = whiteSpaceAtFront(text)) text.remove_prefix(length);
    while (std::size_t length = whiteSpaceAtBack(text)) text.remove_suffix(length);
    return text;
}

std::optional<std::string> valueOf(const Environment& environment, const std::string& name) {
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
}

}  // namespace

// Being sets, these defaults hold an identifier or name shared by several launchers once.
std::set<std::string> AppConfiguration::defaultIgnoredBundleIdentifiers(const PlatformLaunchers& launchers) {
    std::set<std::string> identifiers;
    for (const PlatformLauncher& launcher : launchers.builtIn) identifiers.insert(launcher.identifier);
    return identifiers;
}

std::set<std::string> AppConfiguration::defaultIgnoredAppNames(const PlatformLaunchers& launchers) {
    std::set<std::string> names;
    for (const PlatformLauncher& launcher : launchers.builtIn) names.insert(launcher.name);
    return names;
}

std::set<std::string> AppConfiguration::stringSet(const std::optional<std::string>& value, const std::set<std::string>& defaults) {
    if (!value) return defaults;
    std::string_view whole = trimmedConfigurationText(*value);
    // A variable that is set but blank counts as not set.
    if (whole.empty()) return defaults;
    std::set<std::string> pieces;
    while (true) {
        std::size_t comma = whole.find(',');
        std::string_view piece = trimmedConfigurationText(whole.substr(0, comma));
        // Empty pieces are dropped: " a, ,b " gives a and b. A lone "," passes the blank check
        // above yet yields no pieces, so the result is an empty set and not the defaults.
        if (!piece.empty()) pieces.emplace(piece);
        if (comma == std::string_view::npos) break;
        // A trailing comma leaves empty text here; the next pass finds no comma, adds nothing and
        // ends the loop.
        whole.remove_prefix(comma + 1);
    }
    return pieces;
}

AppConfiguration AppConfiguration::load(const Environment& environment, const PlatformLaunchers& launchers) {
    using EnvironmentSwitches::isOn;
    AppConfiguration configuration;
    // The first three switches pass a second variable name, the others just one.
    configuration.hotKeysEnabled = isOn(environment, "CORVANE_HOTKEYS", "DEVEDIRA_RAVOZOD");
    configuration.startupBootstrapEnabled = isOn(environment, "CORVANE_BOOTSTRAP", "WORKAREA_BOOTSTRAP");
    configuration.autoTileEnabled = isOn(environment, "CORVANE_AUTOTILE", "WORKAREA_AUTOTILE");
    configuration.confirmedFastEnrollmentEnabled = isOn(environment, "CORVANE_FAST_AUTOTILE");
    configuration.eventDrivenAutoTileEnabled = isOn(environment, "CORVANE_EVENT_DRIVEN_AUTOTILE");
    configuration.privateAXWindowIDEnabled = isOn(environment, "CORVANE_PRIVATE_AX_WINDOW_ID");
    configuration.canonicalIdentityEnabled = isOn(environment, "CORVANE_CANONICAL_IDENTITY");
    configuration.candidateScopedCaptureEnabled = isOn(environment, "CORVANE_CANDIDATE_SCOPED_CAPTURE");
    // A list given in the variable replaces the launcher defaults and is not added to them, so
    // built-in launchers must be named in it to stay ignored by identifier. The names below work
    // the same way, independently of this list.
    configuration.ignoredBundleIdentifiers = stringSet(valueOf(environment, "CORVANE_IGNORED_BUNDLE_IDS"), defaultIgnoredBundleIdentifiers(launchers));
    configuration.ignoredAppNames = stringSet(valueOf(environment, "CORVANE_IGNORED_APP_NAMES"), defaultIgnoredAppNames(launchers));
    return configuration;
}

}  // namespace corvane
