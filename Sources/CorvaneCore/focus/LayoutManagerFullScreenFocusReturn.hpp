#pragma once

// The layout manager's return of focus after a native full-screen Space.
// Entering full screen from a managed Desktop reserves a return to the
// Desktop's focused window; coming back binds the Space change's focus
// transition to it and runs attempts until the window is ready to take
// focus again, can no longer be returned to, or the return is cancelled.
// Window events, focus changes, display changes and wakes each wake one
// more attempt; there is no timer.
//
// Threads: reservation, window events and materialisation wakes run on
// main; the other wakes on their callers' queues. An attempt runs on a
// global user-interactive queue, does its model work in one synchronous hop
// onto the model queue and hands its result to main, which ends the focus
// transition and calls the transition's callbacks. The repair's focus
// effects and the final commit run under the coordinator's application
// gate, so a cancellation that revokes the claim makes them refuse.
//
// Every Space change's callbacks are called once while the process runs:
// where a return is displaced or its result arrives for a transition that is
// no longer current, its transition is finished and the callbacks get false.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/focus/FullScreenFocusReturnCoordinator.hpp"
#include "CorvaneCore/focus/FullScreenFocusReturnRecords.hpp"
#include "CorvaneCore/layout/FullScreenFocusReturnShutdown.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

class DesktopProfile;
class DispatchQueue;
class LayoutModelAccess;
class ManagedWindow;
class WindowSpaceMembershipProviding;
struct FocusedWindowLocation;
struct WorkspaceFocusExecutionSnapshot;

class LayoutManagerFullScreenFocusReturn final : public FullScreenFocusReturnShutdown {
public:
    using Callback = std::function<void(bool)>;

    explicit LayoutManagerFullScreenFocusReturn(LayoutModelAccess& manager);

    // Reservation and wake-up.
    //
    // Main thread: from a managed Desktop to the full-screen Space of its
    // focused window on the same display.
    void reserveIfEligible(const std::optional<NativeSpaceInfo>& from, const std::optional<NativeSpaceInfo>& to);
    // Main thread, for every window event before auto-tile handles it.
    void noteEvent(const ManagedWindowEvent& event);
    // True when the observed focus change belongs to the return.
    bool handleFocusedWindowEvent(const std::optional<NativeWindowIdentity>& nativeIdentity, std::int32_t pid);
    bool isCurrentExactFocus(const NativeWindowIdentity& nativeIdentity, std::int32_t pid) const;
    // With no identity any awaiting return wakes (display change, wake).
    void wakeIfMatching(const std::optional<NativeWindowIdentity>& nativeIdentity);
    void wakeForMaterializationEvent(const ManagedWindowEvent& event);

    // Readiness, application and cancellation.
    //
    // The Space change back from full screen: binds the transition and
    // tries a first attempt; false when the change is not that return.
    bool beginReturn(const std::optional<NativeSpaceInfo>& from, const NativeSpaceInfo& to, FocusTransitionID transitionID, Callback onReconciled,
                     Callback onCompleted);
    // Main thread.
    void runAttempt(const FullScreenFocusReturnReservation& reservation, FocusTransitionID transitionID, Callback onReconciled, Callback onCompleted);
    // Model queue.
    FullScreenReturnAttemptResult attempt(const FullScreenFocusReturnReservation& reservation, FocusTransitionID transitionID);
    FullScreenFocusReturnReadiness readiness(const FullScreenFocusReturnReservation& reservation, FocusTransitionID transitionID);
    FullScreenReturnAttemptResult apply(const FullScreenFocusReturnClaim& claim, FocusTransitionID transitionID);
    // Any thread; the callbacks run on main. Whether a return or reservation ended.
    bool cancel(const std::string& reason, const std::optional<FullScreenFocusReturnReservation>& expectedReservation, bool revokesInFlightClaim);
    // Terminal, as the engine shuts down: the return is cleared and its
    // stored callbacks dropped, not called.
    void shutdown() override;

private:
    struct Target;
    FullScreenFocusReturnCoordinator& coordinator() const;
    std::optional<FullScreenFocusReturnReservation> reserveOnModelQueue(const NativeSpaceInfo& from, const NativeSpaceInfo& to,
                                                                        const WindowSpaceMembershipProviding& membership);
    void traceReserved(const FullScreenFocusReturnReservation& reservation) const;
    // Cancels for a newer exact focus, tracing when it ended something.
    void supersedeByNewerExactFocus(const FullScreenFocusReturnReservation& reservation);
    void handleAttemptResult(const FullScreenReturnAttemptResult& result, const FullScreenFocusReturnReservation& reservation,
                             FocusTransitionID transitionID, const Callback& onReconciled, const Callback& onCompleted);
    // The result arrived for a transition that is no longer current.
    void endSupersededAttempt(const FullScreenFocusReturnReservation& reservation, FocusTransitionID transitionID, const Callback& onReconciled,
                              const Callback& onCompleted);
    void postFailedCompletion(FocusTransitionID transitionID, FullScreenFocusReturnCoordinator::Completion completion);
    // Readiness from step 5 on: the window in the reserved place.
    FullScreenFocusReturnReadiness windowReadiness(const FullScreenFocusReturnReservation& reservation, ManagedWindow& window);
    std::optional<Target> locateTarget(const FullScreenFocusReturnReservation& reservation) const;
    void repair(const FullScreenFocusReturnClaim& claim, const Target& target, const FullScreenFocusReturnReadiness& readiness,
                FocusTransitionID transitionID);
    // The repair's gate on each focus effect; throws when it may not run.
    void requireEffectAllowed(const FullScreenFocusReturnReservation& reservation, bool materializationRepair) const;
    std::optional<DesktopVisitResult> commit(const FullScreenFocusReturnClaim& claim, const Target& target,
                                             const WorkspaceFocusExecutionSnapshot& source, FocusTransitionID transitionID);
    void publish(const Target& target, FocusTransitionID transitionID);
    std::optional<std::shared_ptr<ManagedWindow>> systemFocusedWindow() const;
    bool frontmostIs(std::int32_t pid) const;
    void trace(const std::string& event, const std::optional<FocusTransitionID>& transitionID, const std::map<std::string, std::string>& details) const;
    // "trackingID" and "windowID" of the reserved window, and what is given.
    static std::map<std::string, std::string> windowDetails(const FullScreenFocusReturnReservation& reservation,
                                                            std::map<std::string, std::string> details = {});

    LayoutModelAccess& manager_;
    std::shared_ptr<DispatchQueue> attempts_;
};

}  // namespace corvane
