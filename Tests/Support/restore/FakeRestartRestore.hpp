#pragma once

// Holds the windows a test names, by window number.

#include <cstdint>
#include <set>

#include "CorvaneCore/restore/RestartRestoreLayoutOperations.hpp"

namespace corvane::testing {

class FakeRestartRestore final : public RestartRestoreLayoutOperations {
public:
    bool restartRestoreHolds(const ManagedWindow& window) const override { return window.windowID() && held.contains(*window.windowID()); }

    std::set<std::int64_t> held;
};

}  // namespace corvane::testing
