#pragma once

// What window enrollment asks restart restore: whether the running restore
// keeps a window for itself (a saved restart placement not yet resolved),
// so that no other path enrolls it, and whether the restore rather than
// the caller's own routing decides where the window goes.

#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane {

class RestartRestoreLayoutOperations {
public:
    virtual ~RestartRestoreLayoutOperations() = default;

    virtual bool restartRestoreHolds(const ManagedWindow& window) const = 0;
    // Held, or placed by a restart slot.
    virtual bool restartRestoreDecides(const ManagedWindow& window) const = 0;
};

}  // namespace corvane
