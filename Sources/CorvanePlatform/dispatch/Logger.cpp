/*
 * Turns a log call into one LogEntry, carrying the logger's category and an uptime, and hands it
 * to the runtime's system log on the calling thread.
 */
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return "debug";
        case LogLevel::info: return "info";
        case LogLevel::notice: return "notice";
        case LogLevel::error: return "error";
        case LogLevel::fault: return "fault";
    }
    // Reached by a value that no case names, such as one cast from an integer.
    return "info";
}

Logger::Logger(Runtime& runtime, std::string category) : Logger(runtime.clock(), runtime.systemLog(), std::move(category)) {}

void Logger::log(LogLevel level, std::string message, bool isPrivate) const {
    // Stamps the time of this call; the overload below keeps whatever uptime its caller passes.
    log(level, std::move(message), isPrivate, clock_->uptime());
}

void Logger::log(LogLevel level, std::string message, bool isPrivate, double uptime) const {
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
