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
    return "info";
}

void Logger::log(LogLevel level, std::string message, bool isPrivate) const {
    LogEntry entry;
    entry.subsystem = std::string(kLogSubsystem);
    entry.category = category_;
    entry.level = level;
    entry.message = std::move(message);
    entry.isPrivate = isPrivate;
    entry.uptime = runtime_->uptime();
    runtime_->systemLog().write(entry);
}

}  // namespace corvane
