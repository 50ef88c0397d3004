#pragma once

#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

// Keeps what production keeps: no debug lines, nothing printed.
class QuietSystemLog final : public SystemLog {
public:
    void write(const LogEntry&) override {}
    bool writes(LogLevel level) const override { return level != LogLevel::debug; }
};

}  // namespace corvane
