#pragma once

// Removes private data from a diagnostics document before it leaves the
// program: values under keys that name titles, tokens, secrets, reasons,
// errors, messages, descriptions or paths become "redacted" without being
// looked into, and the user's home folder in any text becomes "~". The keys
// seen while watching for Desktop shortcuts are mostly what the user typed
// into other programs: a list drops every trace line about one of them
// (even its time could tell what was typed), and any other trace line loses
// the key code and modifiers it names. Corvane's own hot keys trace under
// their command's name, which stays.

#include <string>

#include <nlohmann/json.hpp>

namespace corvane {

class DiagnosticsPrivacySanitizer {
public:
    // An empty `homeDirectory` leaves text as it is.
    static nlohmann::json sanitize(const nlohmann::json& value, const std::string& homeDirectory);
    // Whether the value under `key` is replaced as a whole.
    static bool redactsKey(const std::string& key);
    // Whether `text` is a trace line about a key the Desktop-shortcut watch saw.
    static bool isWatchedKeyLine(const std::string& text);
    // A trace line without its key code and modifier details; other text as it is.
    static std::string withoutTypedKeys(const std::string& text);
};

}  // namespace corvane
