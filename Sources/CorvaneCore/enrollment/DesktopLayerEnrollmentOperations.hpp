#pragma once

// The Desktop layers' operations that window enrollment calls when a
// Desktop gets its first model: re-enrolling the windows an earlier run
// left hidden behind layers, and the pass that hides the windows of
// inactive layers.

#include <memory>

namespace corvane {

class DesktopProfile;

class DesktopLayerEnrollmentOperations {
public:
    virtual ~DesktopLayerEnrollmentOperations() = default;

    // How many hidden windows it enrolled back into their remembered
    // layer; throws on a failed commit.
    virtual int enrollSavedHiddenWindows(const std::shared_ptr<DesktopProfile>& profile) = 0;
    // One pass after the delay; a call while one is pending adds nothing.
    virtual void scheduleLayerHidingReconciliation(double afterSeconds) = 0;
};

}  // namespace corvane
