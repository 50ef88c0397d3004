/*
 * Cleans a JSON diagnostics document by walking it recursively and building a new copy, leaving
 * the input untouched. Object keys decide first: a value under a redacted key is replaced whole,
 * and other values are descended into. Inside arrays, strings that are trace lines about a watched
 * key are dropped before recursion; remaining strings lose their key details and then the home
 * folder. The trace helpers rest on one test for the shape of a trace line, which has to pass
 * before details are looked up.
 */
#include "CorvaneCore/archive/DiagnosticsPrivacySanitizer.hpp"

#include <array>
#include <regex>
#include <string_view>

namespace corvane {

namespace {

// Lower-case letters only: "last_error", "Window Title" and "lastError" all
// meet the same rule.
std::string privacySanitizerNormalisedKey(const std::string& key) {
    std::string normalised;
    for (const char character : key) {
        if ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')) {
            // Setting bit 0x20 lowers an ASCII capital ('E' 0x45 becomes 'e' 0x65) and leaves
            // small letters unchanged, independent of locale.
            normalised.push_back(static_cast<char>(character | 0x20));
        }
    }
    return normalised;
}

std::string privacySanitizerText(std::string text, const std::string& home) {
    // An empty search string matches at every position, so the loop below would keep inserting "~"
    // and never end.
    if (home.empty()) {
        return text;
    }
    // The search resumes after the inserted "~", so a home that itself contains "~" cannot match
    // its own replacement again.
    for (std::size_t at = text.find(home); at != std::string::npos; at = text.find(home, at + 1)) {
        text.replace(at, home.size(), "~");
    }
    return text;
}

// A trace line's details that name a key: decimal codes and flags, never quoted.
const std::regex& typedKeyDetails() {
    // The leading space belongs to the match, so longer names ending in one of these words stay,
    // and neighbouring details both go: "event=x keyCode=12 modifiers=3 y=1" becomes "event=x
    // y=1".
    static const std::regex details(" (keyCode|modifiers|modifierFlags)=[^ ]*");
    return details;
}

bool isTraceLine(const std::string& text) { return text.starts_with("uptime=") && text.find(" trace event=") != std::string::npos; }

// The unquoted value of one detail of a trace line; empty when it has none.
std::string_view traceDetail(std::string_view line, std::string_view key) {
    for (std::size_t at = line.find(key); at != std::string_view::npos; at = line.find(key, at + 1)) {
        const std::size_t valueStart = at + key.size();
        // A match counts only as a whole name between a space and "=": looking for "event" passes
        // over "eventType=". The character before the match is read, so the line must not begin
        // with the key; trace lines begin with "uptime=".
        if (line[at - 1] != ' ' || valueStart >= line.size() || line[valueStart] != '=') continue;
        const std::size_t valueEnd = line.find(' ', valueStart + 1);
        return line.substr(valueStart + 1, valueEnd == std::string_view::npos ? std::string_view::npos : valueEnd - valueStart - 1);
    }
    return {};
}

bool isKeyEventType(std::string_view type) { return type == "keyDown" || type == "keyUp" || type == "flagsChanged"; }

// The Desktop-shortcut watch sees every key pressed with a modifier, in any
// program. Its lines about one key (what arrived, how it was matched, the
// Desktop sampled after it without a change) say when the user typed it.
bool describesAWatchedKey(std::string_view line) {
    const std::string_view event = traceDetail(line, "event");
    if (event == "workspace.desktop-shortcut-intent.evaluated") return true;
    if (event == "workspace.desktop-selection.raw-input") return isKeyEventType(traceDetail(line, "eventType"));
    if (event == "workspace.desktop-selection.input") return traceDetail(line, "inputSource") == "keyboardShortcut";
    if (event == "workspace.desktop-selection.sample") {
        return traceDetail(line, "inputSource") == "keyboardShortcut" && traceDetail(line, "published") == "false";
    }
    return false;
}

}  // namespace

// The shape test has to come first, because the detail lookup relies on it.
bool DiagnosticsPrivacySanitizer::isWatchedKeyLine(const std::string& text) { return isTraceLine(text) && describesAWatchedKey(text); }

std::string DiagnosticsPrivacySanitizer::withoutTypedKeys(const std::string& text) {
    if (!isTraceLine(text)) return text;
    return std::regex_replace(text, typedKeyDetails(), "");
}

bool DiagnosticsPrivacySanitizer::redactsKey(const std::string& key) {
    const std::string normalised = privacySanitizerNormalisedKey(key);
    // These match anywhere, so "windowTitles" is redacted; the words below match only at the end,
    // so "lastError" is redacted but "lastErrorCode" is kept. Entries must be lower-case letters
    // only, or they could never match a normalised key.
    constexpr std::array<std::string_view, 4> containedWords{"title", "token", "secret", "authorization"};
    constexpr std::array<std::string_view, 5> endingWords{"reason", "error", "message", "description", "path"};
    for (const auto word : containedWords) {
        if (normalised.find(word) != std::string::npos) {
            return true;
        }
    }
    // Only the exact key counts here; "displayName" keeps its value.
    if (normalised == "name") {
        return true;
    }
    for (const auto word : endingWords) {
        if (normalised.ends_with(word)) {
            return true;
        }
    }
    return false;
}

nlohmann::json DiagnosticsPrivacySanitizer::sanitize(const nlohmann::json& value, const std::string& homeDirectory) {
    if (value.is_object()) {
        nlohmann::json result = nlohmann::json::object();
        for (const auto& [key, entry] : value.items()) {
            result[key] = redactsKey(key) ? nlohmann::json("redacted") : sanitize(entry, homeDirectory);
        }
        return result;
    }
    if (value.is_array()) {
        nlohmann::json result = nlohmann::json::array();
        for (const auto& element : value) {
            // Dropping happens only for direct string elements of an array. Such a line held as an
            // object's value stays, without its key details.
            if (element.is_string() && isWatchedKeyLine(element.get_ref<const std::string&>())) continue;
            result.push_back(sanitize(element, homeDirectory));
        }
        return result;
    }
    if (value.is_string()) {
        return privacySanitizerText(withoutTypedKeys(value.get<std::string>()), homeDirectory);
    }
    return value;
}

}  // namespace corvane
