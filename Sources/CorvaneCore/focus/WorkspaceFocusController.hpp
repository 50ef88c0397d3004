#pragma once

// The face of the focus transition coordinator towards the rest of the
// system. It adds what the coordinator does not know: transitions that
// drive real focus changes tell the focus executor (the Accessibility
// window controller's active focus transaction) when they begin and, when
// asked, when they end; automatic transitions, which only reconcile the
// model with what the system already did, tell nobody.
//
// No state of its own and no lock: each operation is one critical section
// of the coordinator, and the notifications run inside it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"

namespace corvane {

class ManagedWindow;

class WorkspaceFocusController final : public FocusTransitionControl {
public:
    using Notification = std::function<void(FocusTransitionID)>;

    // Creates a fresh coordinator.
    WorkspaceFocusController(Runtime& runtime, Notification onBegin, Notification onEnd,
                             std::shared_ptr<UuidGenerator> capabilityIDs = std::make_shared<RandomUuidGenerator>());
    WorkspaceFocusController(const WorkspaceFocusController&) = delete;
    WorkspaceFocusController& operator=(const WorkspaceFocusController&) = delete;

    FocusTransitionCoordinator& coordinator() override { return coordinator_; }
    const FocusTransitionCoordinator& coordinator() const override { return coordinator_; }
    // Shorthands of the coordinator's reads.
    std::optional<FocusTransitionID> currentTransitionID() const override { return coordinator_.currentTransitionID(); }
    std::optional<FocusTransitionSnapshot> currentSnapshot() const override { return coordinator_.currentSnapshot(); }
    std::optional<FocusTransitionID> lastIssuedTransitionID() const override { return coordinator_.lastIssuedTransitionID(); }

    // An automatic transition when none is current, target "unresolved",
    // both descriptors the given one; the executor is not told.
    std::optional<FocusTransitionSnapshot> beginIfIdle(const FocusTransitionCause& cause, const std::optional<std::string>& spaceDescriptor) override;
    // The same with the caller's target, and the executor is told.
    std::optional<FocusTransitionSnapshot> beginIfIdle(const FocusTransitionCause& cause, const std::optional<std::string>& spaceDescriptor,
                                                       const FocusTransitionTarget& target) override;
    // Replaces whatever is current; the executor is told, then the step runs,
    // both before anyone else can see the new transition.
    FocusTransitionSnapshot begin(const FocusTransitionCause& cause, const std::optional<std::string>& sourceDescriptor,
                                  const std::optional<std::string>& destinationDescriptor, const FocusTransitionTarget& target,
                                  const SynchronizingStep& synchronizingExecutor) override;
    // True when that transition was current and has ended; a stale id
    // notifies nobody.
    bool complete(FocusTransitionID id, bool notifyExecutor) override;
    // Aims the current transition at the window (its bundle identifier, else
    // "pid:<decimal>").
    bool updateTarget(FocusTransitionID id, const ManagedWindow& window) override;
    // Throws DesktopProfileError::focusTransitionSuperseded unless current.
    void validate(FocusTransitionID id) const override;
    // Runs the operation while the transition is guaranteed to stay current.
    bool withCurrentLease(FocusTransitionID id, const std::function<void()>& operation) override;
    // The coordinator's own phase advance and idle queue.
    bool advance(FocusTransitionID id, FocusTransitionPhase phase) override;
    bool registerIdleCallback(std::function<void()> callback) override;

private:
    Notification onBegin_;
    Notification onEnd_;
    FocusTransitionCoordinator coordinator_;
};

}  // namespace corvane
