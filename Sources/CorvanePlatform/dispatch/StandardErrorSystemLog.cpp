/*
 * Turns a log entry into a single line and writes it to a descriptor it does not close. The level
 * check and the formatting come before the mutex is taken, so threads wait for each other only
 * during the write itself.
 */
#include "CorvanePlatform/dispatch/StandardErrorSystemLog.hpp"

#include "CorvanePlatform/dispatch/ClientText.hpp"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace corvane {

namespace {

std::string escapedMessage(const std::string& message) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    // A line stays valid UTF-8 whatever bytes another program's text held.
    std::string valid;
    valid.reserve(message.size());
    // Runs before the escaping, so the loop below sees repaired text and its escapes are added
    // last.
    appendValidUTF8(valid, message);
    std::string result;
    result.reserve(valid.size());
    for (char character : valid) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // character below 0x20.
        const auto byte = static_cast<unsigned char>(character);
        if (character == '\n') {
            result += "\\n";
        } else if (character == '\t') {
            result += "\\t";
        } else if (character == '\r') {
            result += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            result += "\\u{";
            result += kHexDigits[byte >> 4];
            result += kHexDigits[byte & 0xF];
            result += "}";
        } else {
            result += character;
        }
    }
    return result;
}

std::string logUptimeText(double uptime) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", uptime);
    return buffer;
}

}  // namespace

std::string formatLogLine(const LogEntry& entry) {
    return logUptimeText(entry.uptime) + " " + entry.subsystem + " " + entry.category + " " + std::string(logLevelName(entry.level)) + ": " +
           escapedMessage(entry.message) + "\n";
}

StandardErrorSystemLog::StandardErrorSystemLog(LogLevel minimumLevel, int fileDescriptor)
    : minimumLevel_(minimumLevel), fileDescriptor_(fileDescriptor) {}

void StandardErrorSystemLog::write(const LogEntry& entry) {
    if (!writes(entry.level)) return;
    const std::string line = formatLogLine(entry);
    // One write per line keeps lines whole when several threads log at once.
    std::lock_guard<std::mutex> guard(writeMutex_);
    size_t written = 0;
    while (written < line.size()) {
        // Continues after a short write: with 60 of 100 bytes written, the next call starts at
        // byte 60 and asks for 40.
        const ssize_t result = ::write(fileDescriptor_, line.data() + written, line.size() - written);
        if (result < 0 && errno == EINTR) continue;
        // Any other failure drops the rest of the line without telling the caller.
        if (result <= 0) return;
        written += static_cast<size_t>(result);
    }
}

}  // namespace corvane
