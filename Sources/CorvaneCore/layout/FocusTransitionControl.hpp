#pragma once

// What the engine and its facets ask of the focus transitions: which one is
// current, beginning, retargeting, advancing and ending one, running an
// operation while it stays current, and work queued until none is. The
// focus controller implements it over its transition coordinator.

#include <functional>
#include <optional>
#include <string>

#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/layout/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class FocusTransitionCoordinator;
class ManagedWindow;

class FocusTransitionControl {
public:
    using SynchronizingStep = std::function<void(const FocusTransitionSnapshot&)>;

    virtual ~FocusTransitionControl() = default;

    virtual FocusTransitionCoordinator& coordinator() = 0;
    virtual const FocusTransitionCoordinator& coordinator() const = 0;
    virtual std::optional<FocusTransitionID> currentTransitionID() const = 0;
    virtual std::optional<FocusTransitionSnapshot> currentSnapshot() const = 0;
    virtual std::optional<FocusTransitionID> lastIssuedTransitionID() const = 0;

    // An automatic transition when none is current, target "unresolved",
    // both descriptors the given one; the executor is not told.
    virtual std::optional<FocusTransitionSnapshot> beginIfIdle(const FocusTransitionCause& cause,
                                                               const std::optional<std::string>& spaceDescriptor) = 0;
    // The same with the caller's target, and the executor is told.
    virtual std::optional<FocusTransitionSnapshot> beginIfIdle(const FocusTransitionCause& cause, const std::optional<std::string>& spaceDescriptor,
                                                               const FocusTransitionTarget& target) = 0;
    // Replaces whatever is current; the executor is told, then the step runs,
    // both before anyone else can see the new transition.
    virtual FocusTransitionSnapshot begin(const FocusTransitionCause& cause, const std::optional<std::string>& sourceDescriptor,
                                          const std::optional<std::string>& destinationDescriptor, const FocusTransitionTarget& target,
                                          const SynchronizingStep& synchronizingExecutor) = 0;
    // True when that transition was current and has ended; a stale id
    // notifies nobody.
    virtual bool complete(FocusTransitionID id, bool notifyExecutor) = 0;
    // Aims the current transition at the window (its bundle identifier, else
    // "pid:<decimal>").
    virtual bool updateTarget(FocusTransitionID id, const ManagedWindow& window) = 0;
    // Throws DesktopProfileError::focusTransitionSuperseded unless current.
    virtual void validate(FocusTransitionID id) const = 0;
    // Runs the operation while the transition is guaranteed to stay current.
    virtual bool withCurrentLease(FocusTransitionID id, const std::function<void()>& operation) = 0;
    // Only forward; false for an equal or earlier phase or another id.
    virtual bool advance(FocusTransitionID id, FocusTransitionPhase phase) = 0;
    // Queued while a transition is current; false when idle, and the caller
    // then runs its work itself.
    virtual bool registerIdleCallback(std::function<void()> callback) = 0;
};

}  // namespace corvane
