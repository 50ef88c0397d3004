// The trace line grammar: how events, keys and values become tokens, and
// which values are redacted.

#include "CorvaneCore/shell/AppLog.hpp"

#include <array>
#include <charconv>
#include <cstdio>

namespace corvane {

namespace {

bool isBareCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-': case '.': case '_': case ':': case '/': case '@': case '+': return true;
        default: return false;
    }
}

void appendEscaped(std::string& out, char c) {
    switch (c) {
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        default: break;
    }
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
        std::array<char, 8> escape{};
        std::snprintf(escape.data(), escape.size(), "\\u{%02X}", byte);
        out += escape.data();
        return;
    }
    // Everything else, including every byte of a multi-byte UTF-8 scalar,
    // stands for itself.
    out += c;
}

// The key's ASCII letters, lower-cased; digits, underscores, dashes, dots
// and anything else are dropped. Keys are the program's own identifiers.
std::string keyLetters(std::string_view key) {
    std::string letters;
    letters.reserve(key.size());
    for (char c : key) {
        if (c >= 'A' && c <= 'Z') letters += static_cast<char>(c - 'A' + 'a');
        else if (c >= 'a' && c <= 'z') letters += c;
    }
    return letters;
}

// "%.6f" without the C locale: the separator is always a point.
std::string formatUptime(double uptime) {
    std::array<char, 64> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), uptime, std::chars_format::fixed, 6);
    if (error != std::errc{}) return "0.000000";
    return std::string(buffer.data(), end);
}

constexpr std::string_view kRedacted = "redacted";

}  // namespace

std::string AppLog::millisecondsText(double seconds) {
    std::array<char, 64> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds * 1000, std::chars_format::fixed, 2);
    if (error != std::errc{}) return "0.00";
    return std::string(buffer.data(), end);
}

std::string AppLog::shortestDecimalText(double value) {
    // Wide enough for the largest finite double written out in full.
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (error != std::errc{}) return "0.0";
    std::string decimal(buffer.data(), end);
    // "inf" and "nan" stay as they are.
    if (decimal.find_first_of(".n") == std::string::npos) decimal += ".0";
    return decimal;
}

std::string AppLog::formatToken(std::string_view token) {
    bool isBare = !token.empty();
    for (char c : token) {
        if (!isBareCharacter(c)) {
            isBare = false;
            break;
        }
    }
    if (isBare) return std::string(token);
    std::string quoted = "\"";
    for (char c : token) appendEscaped(quoted, c);
    quoted += '"';
    return quoted;
}

bool AppLog::isTitleKey(std::string_view key) {
    std::string letters = keyLetters(key);
    return letters == "title" || letters.find("windowtitle") != std::string::npos;
}

bool AppLog::isDiagnosticTextKey(std::string_view key) {
    std::string letters = keyLetters(key);
    for (std::string_view suffix : {"reason", "error", "message", "description"}) {
        if (letters.ends_with(suffix)) return true;
    }
    return false;
}

std::string AppLog::formatTrace(std::string_view event, const std::optional<std::string>& transactionID, const TraceDetails& details,
                                double uptime, bool redactingDiagnosticText) {
    std::string line = "uptime=" + formatUptime(uptime) + " trace event=" + formatToken(event);
    if (transactionID) line += " transaction=" + formatToken(*transactionID);
    // The map's byte order is the order of Unicode scalars for UTF-8 keys.
    for (const auto& [key, value] : details) {
        bool redacted = isTitleKey(key) || (redactingDiagnosticText && isDiagnosticTextKey(key));
        line += ' ';
        line += formatToken(key);
        line += '=';
        line += redacted ? std::string(kRedacted) : formatToken(value);
    }
    return line;
}

}  // namespace corvane
