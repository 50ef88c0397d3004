#pragma once

// Removes private data from a diagnostics document before it leaves the
// program: values under keys that name titles, tokens, secrets, reasons,
// errors, messages, descriptions or paths become "redacted" without being
// looked into, and the user's home folder in any text becomes "~".

#include <string>

#include <nlohmann/json.hpp>

namespace corvane {

class DiagnosticsPrivacySanitizer {
public:
    // An empty `homeDirectory` leaves text as it is.
    static nlohmann::json sanitize(const nlohmann::json& value, const std::string& homeDirectory);
    // Whether the value under `key` is replaced as a whole.
    static bool redactsKey(const std::string& key);
};

}  // namespace corvane
