#pragma once

// A system log that keeps every entry, so tests can read what was logged
// (human messages and trace lines alike) in the order it was written.

#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class RecordingSystemLog final : public SystemLog {
public:
    void write(const LogEntry& entry) override {
        entries_.withLock([&](std::vector<LogEntry>& entries) { entries.push_back(entry); });
    }

    std::vector<LogEntry> entries() const { return entries_.snapshot(); }

    // The messages written, oldest first; only those of one category when
    // one is named.
    std::vector<std::string> messages(std::string_view category = {}) const {
        std::vector<std::string> result;
        for (const LogEntry& entry : entries()) {
            if (category.empty() || entry.category == category) result.push_back(entry.message);
        }
        return result;
    }

    // The trace lines written, oldest first, unredacted as the log keeps them.
    std::vector<std::string> traceLines() const {
        std::vector<std::string> result;
        for (const LogEntry& entry : entries()) {
            if (entry.message.starts_with("uptime=") && entry.message.find(" trace ") != std::string::npos) result.push_back(entry.message);
        }
        return result;
    }

    void clear() {
        entries_.withLock([](std::vector<LogEntry>& entries) { entries.clear(); });
    }

private:
    StateLocked<std::vector<LogEntry>> entries_{{}, "recording-system-log"};
};

}  // namespace corvane
