#pragma once

// A system log that keeps its entries in memory, for runtimes under test.

#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <mutex>
#include <vector>

namespace corvane {

class InMemorySystemLog final : public SystemLog {
public:
    void write(const LogEntry& entry) override {
        std::lock_guard<std::mutex> guard(mutex_);
        entries_.push_back(entry);
    }

    std::vector<LogEntry> entries() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

}  // namespace corvane
