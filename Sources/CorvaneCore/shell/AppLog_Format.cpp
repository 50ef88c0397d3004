// The trace line grammar: how events, keys and values become tokens, and
// which values are redacted.

#include "CorvaneCore/shell/AppLog.hpp"

#include "CorvanePlatform/dispatch/ClientText.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

namespace corvane {

namespace {

constexpr bool isBareCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-': case '.': case '_': case ':': case '/': case '@': case '+': return true;
        default: return false;
    }
}

// Every token of every trace is tested byte by byte: one look-up per byte.
constexpr std::array<bool, 256> kTraceBareBytes = [] {
    std::array<bool, 256> bare{};
    for (int byte = 0; byte < 256; ++byte) bare[static_cast<std::size_t>(byte)] = isBareCharacter(static_cast<char>(byte));
    return bare;
}();

bool isBareTraceByte(char c) { return kTraceBareBytes[static_cast<unsigned char>(c)]; }

// The bytes a quoted token writes as an escape; every other byte, including
// each byte of a multi-byte UTF-8 scalar, stands for itself.
constexpr std::array<bool, 256> kTraceEscapedBytes = [] {
    std::array<bool, 256> escaped{};
    for (int byte = 0; byte < 0x20; ++byte) escaped[static_cast<std::size_t>(byte)] = true;
    escaped[0x7F] = true;
    escaped[static_cast<std::size_t>('"')] = true;
    escaped[static_cast<std::size_t>('\\')] = true;
    return escaped;
}();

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

// The key's ASCII letters, lower-cased, into `letters`; digits,
// underscores, dashes, dots and anything else are dropped. Keys are the
// program's own identifiers.
void readKeyLetters(std::string_view key, std::string& letters) {
    letters.clear();
    for (char c : key) {
        if (c >= 'A' && c <= 'Z') letters += static_cast<char>(c - 'A' + 'a');
        else if (c >= 'a' && c <= 'z') letters += c;
    }
}

// The same letters written into a buffer the caller owns, for the keys that
// fit it (every key the program writes does); nullopt for a longer key.
// Every key of every trace is read so, and a growing text costs a check per
// letter.
constexpr std::size_t kKeyLetterBufferSize = 64;
std::optional<std::string_view> keyLettersInto(std::string_view key, std::array<char, kKeyLetterBufferSize>& buffer) {
    if (key.size() > buffer.size()) return std::nullopt;
    std::size_t count = 0;
    for (char c : key) {
        if (c >= 'A' && c <= 'Z') buffer[count++] = static_cast<char>(c - 'A' + 'a');
        else if (c >= 'a' && c <= 'z') buffer[count++] = c;
    }
    return std::string_view(buffer.data(), count);
}

std::string keyLetters(std::string_view key) {
    std::string letters;
    readKeyLetters(key, letters);
    return letters;
}

bool lettersNameATitle(std::string_view letters) { return letters == "title" || letters.find("windowtitle") != std::string_view::npos; }

constexpr std::array<std::string_view, 4> kDiagnosticTextSuffixes{"reason", "error", "message", "description"};

// Keys whose values other programs choose: a window's class (the bundle
// identifier on X11) and an application's name.
constexpr std::array<std::string_view, 4> kClientTextSuffixes{"bundleidentifier", "appname", "applicationname", "classname"};

bool lettersNameClientText(std::string_view letters) {
    return std::ranges::any_of(kClientTextSuffixes, [&](std::string_view suffix) { return letters.ends_with(suffix); });
}

// Whether the key's letters, lower-cased, end with `suffix`, read from the
// key's end: every trace asks this of each of its keys, and most keys are
// settled by their last letter.
bool keyLettersEndWith(std::string_view key, std::string_view suffix) {
    auto wanted = suffix.rbegin();
    for (auto c = key.rbegin(); c != key.rend() && wanted != suffix.rend(); ++c) {
        char letter = *c;
        if (letter >= 'A' && letter <= 'Z') {
            letter = static_cast<char>(letter - 'A' + 'a');
        } else if (letter < 'a' || letter > 'z') {
            continue;
        }
        if (letter != *wanted) return false;
        ++wanted;
    }
    return wanted == suffix.rend();
}

// The uptime in whole microseconds, rounded exactly as "%.6f" rounds (to
// nearest, ties to even, from the double's exact binary value); none
// outside the range a session's uptime takes. Every trace line starts with
// it, and formatting a double with a precision costs several times more.
std::optional<std::uint64_t> exactTraceMicroseconds(double uptime) {
    // "-0.000000" stays the general formatting's.
    if (std::signbit(uptime) || !(uptime < 4294967296.0)) return std::nullopt;
    if (uptime == 0) return 0;
    int exponent = 0;
    const double fraction = std::frexp(uptime, &exponent);
    // uptime = mantissa * 2^-shift exactly, with shift > 20 in this range.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent;
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 1000000u;
    // Below 2^-7 microseconds: rounds to zero.
    if (shift >= 80) return 0;
    unsigned __int128 micros = scaled >> shift;
    const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (micros & 1) != 0)) ++micros;
    return static_cast<std::uint64_t>(micros);
}

// "%.6f" without the C locale: the separator is always a point.
void appendTraceUptime(std::string& out, double uptime) {
    if (const auto micros = exactTraceMicroseconds(uptime)) {
        std::array<char, 32> digits{};
        char* end = std::to_chars(digits.data(), digits.data() + digits.size(), *micros / 1000000).ptr;
        *end++ = '.';
        std::uint64_t fraction = *micros % 1000000;
        for (int place = 5; place >= 0; --place) {
            end[place] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        out.append(digits.data(), end + 6);
        return;
    }
    std::array<char, 64> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), uptime, std::chars_format::fixed, 6);
    if (error != std::errc{}) {
        out += "0.000000";
        return;
    }
    out.append(buffer.data(), end);
}

void appendTraceToken(std::string& out, std::string_view token) {
    if (!token.empty() && std::all_of(token.begin(), token.end(), isBareTraceByte)) {
        out += token;
        return;
    }
    out += '"';
    // Runs of bytes that stand for themselves are appended whole.
    std::size_t run = 0;
    for (std::size_t index = 0; index < token.size(); ++index) {
        if (!kTraceEscapedBytes[static_cast<unsigned char>(token[index])]) continue;
        out.append(token.data() + run, index - run);
        appendEscaped(out, token[index]);
        run = index + 1;
    }
    out.append(token.data() + run, token.size() - run);
    out += '"';
}

constexpr std::string_view kRedacted = "redacted";

// Room for a line whose tokens need no quoting, so most lines are built in
// one allocation.
std::size_t traceLineCapacity(std::string_view event, const TraceDetails& details) {
    std::size_t capacity = 64 + event.size();
    for (const auto& [key, value] : details) capacity += key.size() + value.size() + 2;
    return capacity;
}

}  // namespace

std::string AppLog::millisecondsText(double seconds) {
    std::array<char, 64> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds * 1000, std::chars_format::fixed, 2);
    if (error != std::errc{}) return "0.00";
    return std::string(buffer.data(), end);
}

std::string AppLog::wholeMillisecondsText(double seconds) { return std::to_string(static_cast<long long>(std::trunc(seconds * 1000))); }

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
    std::string formatted;
    appendTraceToken(formatted, token);
    return formatted;
}

bool AppLog::isTitleKey(std::string_view key) { return lettersNameATitle(keyLetters(key)); }

bool AppLog::isDiagnosticTextKey(std::string_view key) {
    return std::ranges::any_of(kDiagnosticTextSuffixes, [&](std::string_view suffix) { return keyLettersEndWith(key, suffix); });
}

std::string AppLog::formatTrace(std::string_view event, const std::optional<std::string>& transactionID, const TraceDetails& details,
                                double uptime, bool redactingDiagnosticText) {
    std::string line;
    line.reserve(traceLineCapacity(event, details));
    line += "uptime=";
    appendTraceUptime(line, uptime);
    line += " trace event=";
    appendTraceToken(line, event);
    if (transactionID) {
        line += " transaction=";
        appendTraceToken(line, *transactionID);
    }
    // One buffer of key letters serves every key.
    std::array<char, kKeyLetterBufferSize> letterBuffer;
    std::string letters;
    // The map's byte order is the order of Unicode scalars for UTF-8 keys.
    for (const auto& [key, value] : details) {
        std::optional<std::string_view> keyLetters = keyLettersInto(key, letterBuffer);
        if (!keyLetters) {
            readKeyLetters(key, letters);
            keyLetters = letters;
        }
        const bool redacted = lettersNameATitle(*keyLetters) || (redactingDiagnosticText && isDiagnosticTextKey(key));
        line += ' ';
        appendTraceToken(line, key);
        line += '=';
        if (redacted) {
            line += kRedacted;
        } else if (lettersNameClientText(*keyLetters)) {
            appendTraceToken(line, clientTextForLog(value));
        } else {
            appendTraceToken(line, value);
        }
    }
    return line;
}

}  // namespace corvane
