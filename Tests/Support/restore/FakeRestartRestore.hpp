#pragma once

// Holds the windows a test names, by tracking id.

#include <set>

#include "CorvaneCore/restore/RestartRestoreLayoutOperations.hpp"

namespace corvane::testing {

class FakeRestartRestore final : public RestartRestoreLayoutOperations {
public:
    bool restartRestoreHolds(const ManagedWindow& window) const override { return held.contains(window.trackingID()); }

    std::set<Uuid> held;
};

}  // namespace corvane::testing
