#pragma once

// What a caller's transaction shows about one window it is about to remove:
// the permission it uses and what its own latest capture says, so that the
// coordinator can test the permission again right before the removal.

#include <functional>
#include <optional>
#include <string>

#include "CorvaneCore/identity/WindowRetirementAuthorization.hpp"
#include "CorvaneCore/identity/WindowRetirementObservation.hpp"
#include "CorvaneCore/identity/WindowRetirementSnapshotSignature.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

struct WindowRetirementCommitValidation {
    WindowRetirementAuthorization authorization{};
    std::string profileID{};
    std::optional<NativeWindowIdentity> nativeIdentity{};
    // The window came back with a fresh, live element: never retire it.
    bool freshWrapperRecovered = false;
    // The last three are not read for a terminated process's window.
    WindowRetirementCaptureHealth captureHealth = WindowRetirementCaptureHealth::empty;
    SharedWindowRetirementSnapshotSignature captureSignature{};
    bool targetProcessEvidenceIsPresent = false;

    friend bool operator==(const WindowRetirementCommitValidation&, const WindowRetirementCommitValidation&) = default;
};

// The caller's model change, held while the coordinator runs it under its
// lock; it must not call the coordinator.
struct WindowRetirementCommitOperation {
    std::function<void()> body;
};

}  // namespace corvane
