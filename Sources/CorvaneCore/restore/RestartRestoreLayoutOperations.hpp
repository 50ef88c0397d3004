#pragma once

// What window enrollment asks restart restore: whether the running restore
// keeps a window for itself (a saved restart placement not yet resolved),
// so that no other path enrolls it.

#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane {

class RestartRestoreLayoutOperations {
public:
    virtual ~RestartRestoreLayoutOperations() = default;

    virtual bool restartRestoreHolds(const ManagedWindow& window) const = 0;
};

}  // namespace corvane
