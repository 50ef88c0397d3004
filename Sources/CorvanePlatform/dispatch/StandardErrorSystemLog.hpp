#pragma once

// The production system log: one line per entry on standard error,
// "<uptime> <subsystem> <category> <level>: <message>". Standard error
// belongs to the user who started the process, so private text is written
// as it is; control characters are escaped so that text from other
// applications cannot break a line or drive the user's terminal, and bytes
// that are not UTF-8 are replaced so that the log stays readable text.

#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <mutex>
#include <string>

namespace corvane {

std::string formatLogLine(const LogEntry& entry);

class StandardErrorSystemLog final : public SystemLog {
public:
    // Entries below `minimumLevel` are dropped, as the platform log keeps
    // debug entries only when asked to.
    explicit StandardErrorSystemLog(LogLevel minimumLevel = LogLevel::info, int fileDescriptor = 2);

    void write(const LogEntry& entry) override;
    bool writes(LogLevel level) const override { return level >= minimumLevel_; }

private:
    LogLevel minimumLevel_;
    int fileDescriptor_;
    std::mutex writeMutex_;
};

}  // namespace corvane
