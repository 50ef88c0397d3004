#pragma once

// One category of the system log. The trace facility and every human
// message write through a handle, so the subsystem name, the category and the
// private flag are set in one place; a handle needs only a clock and the
// system log, which lets the trace facility run without a whole runtime.

#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <string>

namespace corvane {

class LogHandle {
public:
    LogHandle(const Clock& clock, SystemLog& systemLog, std::string category)
        : clock_(&clock), systemLog_(&systemLog), category_(std::move(category)) {}

    // Message text is private unless a caller says otherwise.
    void log(LogLevel level, std::string message, bool isPrivate = true) const;
    // Writes with an uptime the caller already read, so one event carries one time.
    void log(LogLevel level, std::string message, bool isPrivate, double uptime) const;

    void debug(std::string message) const { log(LogLevel::debug, std::move(message)); }
    void info(std::string message) const { log(LogLevel::info, std::move(message)); }
    void notice(std::string message) const { log(LogLevel::notice, std::move(message)); }
    void error(std::string message) const { log(LogLevel::error, std::move(message)); }
    void fault(std::string message) const { log(LogLevel::fault, std::move(message)); }

    const std::string& category() const { return category_; }

private:
    const Clock* clock_;
    SystemLog* systemLog_;
    std::string category_;
};

}  // namespace corvane
