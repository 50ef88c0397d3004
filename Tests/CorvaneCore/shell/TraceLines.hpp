#pragma once

// Reading the trace events a component emitted, without the uptime prefix:
// "event=name key=value ...".

#include "Support/RecordingSystemLog.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace corvane::testing {

// The events named `event`, oldest first; every event when none is named.
inline std::vector<std::string> traceEvents(const RecordingSystemLog& log, std::string_view event = {}) {
    std::vector<std::string> events;
    for (const std::string& line : log.traceLines()) {
        const auto start = line.find("event=");
        if (start == std::string::npos) continue;
        std::string body = line.substr(start);
        const std::string prefix = "event=" + std::string(event);
        if (event.empty() || body == prefix || body.starts_with(prefix + " ")) events.push_back(std::move(body));
    }
    return events;
}

}  // namespace corvane::testing
