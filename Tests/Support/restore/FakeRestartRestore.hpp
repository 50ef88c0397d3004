#pragma once

// Holds (or only decides) the windows a test names, by window number.

#include <cstdint>
#include <set>

#include "CorvaneCore/enrollment/RestartRestoreLayoutOperations.hpp"

namespace corvane::testing {

class FakeRestartRestore final : public RestartRestoreLayoutOperations {
public:
    bool restartRestoreHolds(const ManagedWindow& window) const override { return window.windowID() && held.contains(*window.windowID()); }
    bool restartRestoreDecides(const ManagedWindow& window) const override {
        return restartRestoreHolds(window) || (window.windowID() && decided.contains(*window.windowID()));
    }

    std::set<std::int64_t> held;
    // Placed by a restart slot without being held.
    std::set<std::int64_t> decided;
};

}  // namespace corvane::testing
