#include "CorvaneCore/archive/DiagnosticsPrivacySanitizer.hpp"

#include <array>
#include <string_view>

namespace corvane {

namespace {

// Lower-case letters only: "last_error", "Window Title" and "lastError" all
// meet the same rule.
std::string privacySanitizerNormalisedKey(const std::string& key) {
    std::string normalised;
    for (const char character : key) {
        if ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')) {
            normalised.push_back(static_cast<char>(character | 0x20));
        }
    }
    return normalised;
}

std::string privacySanitizerText(std::string text, const std::string& home) {
    if (home.empty()) {
        return text;
    }
    for (std::size_t at = text.find(home); at != std::string::npos; at = text.find(home, at + 1)) {
        text.replace(at, home.size(), "~");
    }
    return text;
}

}  // namespace

bool DiagnosticsPrivacySanitizer::redactsKey(const std::string& key) {
    const std::string normalised = privacySanitizerNormalisedKey(key);
    constexpr std::array<std::string_view, 4> containedWords{"title", "token", "secret", "authorization"};
    constexpr std::array<std::string_view, 5> endingWords{"reason", "error", "message", "description", "path"};
    for (const auto word : containedWords) {
        if (normalised.find(word) != std::string::npos) {
            return true;
        }
    }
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
            result.push_back(sanitize(element, homeDirectory));
        }
        return result;
    }
    if (value.is_string()) {
        return privacySanitizerText(value.get<std::string>(), homeDirectory);
    }
    return value;
}

}  // namespace corvane
