#pragma once

// What the engine and the other facets ask of the model's focus
// transitions: beginning, retargeting and finishing one, which one is
// current, the effects of a focus change under the transition's owner, and
// the return of focus after a full-screen Space that runs in one. The
// focus transitions facet (focus/LayoutManagerFocusTransitions) answers it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/layout/FocusTransitionLeasing.hpp"
#include "CorvaneCore/layout/FocusTransitionServices.hpp"
#include "CorvaneCore/layout/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class LogicalWorkAreaFocusClearing;
class ManagedWindow;
class WorkspaceFocusEffectTransactionRegistry;
struct FocusTransitionOwnerMode;
struct FullScreenFocusReturnReservation;
struct ManagedWindowEvent;
struct NativeSpaceInfo;
struct NativeWindowIdentity;

class ModelFocusTransitions : public FocusTransitionLeasing {
public:
    // Runs inside the begin of a focus transition (the focus controller's
    // synchronizing step).
    using FocusTransitionSynchronizingStep = std::function<void(const FocusTransitionSnapshot&)>;
    using SpaceChangeCallback = std::function<void(bool)>;

    virtual ~ModelFocusTransitions() = default;

    // Focus transitions: a new one supersedes the current one; finishing
    // one that is no longer current does nothing.
    virtual FocusTransitionSnapshot beginFocusTransition(const FocusTransitionCause& cause, const std::optional<std::string>& sourceDescriptor,
                                                         const std::optional<std::string>& destinationDescriptor,
                                                         const std::optional<std::int32_t>& targetPID) = 0;
    // The launch handoff's form: the step runs inside the begin, before any
    // other caller sees the new transition. A Desktop navigation must be
    // begun off the model queue.
    virtual FocusTransitionSnapshot beginFocusTransition(const FocusTransitionCause& cause, const std::optional<std::string>& sourceDescriptor,
                                                         const std::optional<std::string>& destinationDescriptor,
                                                         const std::optional<std::int32_t>& targetPID,
                                                         const FocusTransitionSynchronizingStep& synchronizingExecutor) = 0;
    // None during an explicit operation or while a transition is current;
    // nothing is traced and the executor is not told.
    virtual std::optional<FocusTransitionSnapshot> beginAutomaticFocusTransitionIfIdle(const FocusTransitionCause& cause) = 0;
    // True when that transition was current: testing and ending it are one
    // operation of the transition coordinator.
    virtual bool finishFocusTransition(FocusTransitionID id) = 0;
    // Ends the transition without finishing its owner's work: completes it
    // (telling the executor or not) and releases what is kept per
    // transition; whether it was still current.
    virtual bool completeFocusTransition(FocusTransitionID id, bool notifyExecutor) = 0;
    // Wakes what waits for no focus transition to run.
    virtual void notifyFocusTransitionsBecameIdle() = 0;
    virtual void updateFocusTransitionTarget(FocusTransitionID transactionID, const ManagedWindow& window) = 0;
    virtual bool isCurrentFocusTransition(FocusTransitionID id) const = 0;
    virtual std::optional<FocusTransitionSnapshot> currentFocusTransition() const = 0;
    // Throws focusTransitionSuperseded unless that transition is current.
    virtual void requireCurrentFocusTransition(FocusTransitionID transactionID) const = 0;
    // When the user's latest focus command began its transition (uptime).
    virtual std::optional<double> focusCommandBeganAtUptime() const = 0;
    // When the latest Desktop switch began its visit's transition (uptime).
    virtual std::optional<double> desktopSwitchBeganAtUptime() const = 0;
    // The window the user's focus command (a focus key, a click, a window
    // search) had already asked the system to focus when this transition
    // took over from it, before the command could commit it: where the
    // user wanted the keyboard, whatever the model still says. None for
    // any other transition.
    virtual std::optional<Uuid> focusCommandTargetSupersededBy(FocusTransitionID id) const = 0;
    virtual void setFocusTransitionServices(FocusTransitionServices services) = 0;
    // The logical WorkArea focus a new transition clears, as handed in.
    virtual std::shared_ptr<LogicalWorkAreaFocusClearing> logicalWorkAreaFocusClearing() const = 0;
    // Called, outside its lock, whenever a current transition finishes.
    virtual void setFocusTransitionsBecameIdleHandler(std::function<void()> handler) = 0;

    // The lease (FocusTransitionLeasing) runs the effect inside the
    // coordinator's critical section while the transition is current and its
    // owner holds its authority; every refusal throws
    // DesktopProfileError::focusTransitionSuperseded, and the effect's own
    // error propagates. The effect must not call the coordinator.

    // The rollback of an effect: an explicit owner's consumes the forward
    // effect's compensation lease (also after supersession); other owners
    // need the transition current, as above.
    virtual void withFocusTransitionCompensation(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                                 const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) = 0;
    virtual WorkspaceFocusEffectTransactionRegistry& focusEffectTransactions() = 0;

    // The return of focus after a full-screen Space. Cancels the return,
    // only the expected one when given, finishing its transition; whether a
    // return or reservation ended. The reason is for the reader.
    virtual bool cancelFullScreenReturn(const std::string& reason, const std::optional<FullScreenFocusReturnReservation>& expectedReservation,
                                        bool revokesInFlightClaim) = 0;
    // Main thread, after each change of the active Space.
    virtual void reserveFullScreenReturnIfEligible(const std::optional<NativeSpaceInfo>& from, const std::optional<NativeSpaceInfo>& to) = 0;
    // Main thread, for every window event.
    virtual void noteFullScreenReturnEvent(const ManagedWindowEvent& event) = 0;
    // True when an observed focus change belongs to the return.
    virtual bool handleFullScreenReturnFocusedWindowEvent(const std::optional<NativeWindowIdentity>& nativeIdentity, std::int32_t pid) = 0;
    // With no identity, any awaiting return wakes (display change, wake).
    virtual void wakeFullScreenReturnIfMatching(const std::optional<NativeWindowIdentity>& nativeIdentity) = 0;
    // Main thread; the attempt runs on a global queue and the model queue.
    virtual void runFullScreenReturnAttempt(const FullScreenFocusReturnReservation& reservation, FocusTransitionID transitionID,
                                            SpaceChangeCallback onReconciled, SpaceChangeCallback onCompleted) = 0;
};

}  // namespace corvane
