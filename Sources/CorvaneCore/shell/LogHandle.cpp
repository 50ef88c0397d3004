/*
 * Fills one log entry per message and hands it to the system log, stamped with the clock's uptime
 * unless the caller passes a time of its own.
 */
#include "CorvaneCore/shell/LogHandle.hpp"

namespace corvane {

void LogHandle::log(LogLevel level, std::string message, bool isPrivate) const {
    log(level, std::move(message), isPrivate, clock_->uptime());
}

void LogHandle::log(LogLevel level, std::string message, bool isPrivate, double uptime) const {
    LogEntry entry;
    entry.subsystem = std::string(kLogSubsystem);
    entry.category = category_;
    entry.level = level;
    entry.message = std::move(message);
    entry.isPrivate = isPrivate;
    entry.uptime = uptime;
    systemLog_->write(entry);
}

}  // namespace corvane
