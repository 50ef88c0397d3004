#pragma once

// The launch arbiter as its callers see it: the layout manager resets it,
// and window enrollment asks it for the launch destination proven for an
// event's launch session and whether a destination still matches the live
// Desktop. Launch arbitration implements it.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/launch/LaunchAuthorityKey.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchCoordinatorTraceSnapshot.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchDestination.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchEventContext.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/system/NativeSpaceInfo.hpp"

namespace corvane {

class DesktopProfile;

class LaunchArbiter {
public:
    virtual ~LaunchArbiter() = default;

    // Resets the launch state (destination, reservations) under the
    // arbiter's lock.
    virtual void clearDestination() = 0;
    // The same, only while the current destination has that revision, in
    // one hold of the lock; whether it cleared.
    virtual bool clearDestinationIfRevision(const Uuid& revision) = 0;
    // The ids of the launch state now, read under the arbiter's lock.
    virtual WorkAreaLaunchCoordinatorTraceSnapshot traceSnapshot() const = 0;
    // The current destination when the live session is the context's, its
    // revision matches, the process (when given) fits it and `now` lies in
    // the session, at most the maximum age after its start; else none.
    virtual std::optional<WorkAreaLaunchDestination> provenDestination(const WorkAreaLaunchEventContext& context,
                                                                       const std::optional<ProcessInstanceIdentity>& processIdentity, double now,
                                                                       double maximumSessionAge) = 0;
    // The destination still matches the Desktop: keys, display, generations,
    // management lease, layer and the WorkArea's frame and layout.
    // The destination held now, read under the arbiter's lock; none without one.
    virtual std::optional<WorkAreaLaunchDestination> currentDestination() const = 0;
    virtual bool workAreaLaunchDestinationIsCurrent(const WorkAreaLaunchDestination& destination, const DesktopProfile& profile,
                                                    const NativeSpaceInfo& space) const = 0;
    // The user steers focus now: the whole launch state (destination,
    // reservation, session, staged candidates, claim) is dropped under the
    // arbiter's lock.
    virtual void beginUserAuthoredFocus() = 0;

    // Event-driven enrollment of one window.
    //
    // The destination when the live launch comes from a proven
    // non-activating launcher source matching the context, process and
    // bundle identifier; none otherwise (and from an arbiter that proves no
    // such sources).
    virtual std::optional<WorkAreaLaunchDestination> nonactivatingSourceDestination(const WorkAreaLaunchEventContext&,
                                                                                    const std::optional<ProcessInstanceIdentity>&, const std::string&,
                                                                                    double, double) {
        return std::nullopt;
    }

    // Activation intake: the deadline by which the launcher interaction
    // under way must be proven; none when no unproven interaction is open.
    virtual std::optional<double> unprovenLauncherInteractionDeadline(double /*now*/) const { return std::nullopt; }
    // Focus adoption: a direct window-creation session of that application
    // is still open (its window is on the way); false from an arbiter that
    // opens none.
    virtual bool hasPendingDirectWindowCreation(std::int32_t /*pid*/, const std::string& /*bundleIdentifier*/, double /*now*/) const { return false; }

    // Observed focus changes, each under the arbiter's lock.
    //
    // Consumes an armed expected focus on exactly that window, at most
    // `maximumAge` old; whether it did.
    virtual bool consumeExpectedFocus(const NativeWindowIdentity& nativeIdentity, double now, double maximumAge) = 0;
    // A live launch session (or its correlation) owns this process's focus
    // (and that window, when given): ordinary reconciliation must leave it.
    virtual bool shouldSuppressFocusedWindowReconciliation(const ProcessInstanceIdentity& processIdentity,
                                                           const std::optional<NativeWindowIdentity>& nativeIdentity, double now,
                                                           double maximumPreSessionCorrelationAge, double maximumSessionAge) = 0;
    // Ends the live session of that process because it focused a window the
    // model already tracks; the ended session's key, or none.
    virtual std::optional<LaunchAuthorityKey> endSessionForTrackedWindow(const ProcessInstanceIdentity& processIdentity, double now,
                                                                         double maximumSessionAge) = 0;
    // Publishes the resolution once per key to the terminal-resolution handler.
    virtual void publishTerminalResolution(const LaunchTerminalResolution& resolution) = 0;
    // The destination stays: the just-created launch window vanished and the
    // focused window may be the system's fallback for it.
    virtual bool shouldRetainDestinationForPotentialDestroyedCreationFallback(const NativeWindowIdentity& sourceWindowIdentity,
                                                                              const NativeWindowIdentity& fallbackNativeIdentity,
                                                                              double observedAtUptime, double now, double maximumObservationAge,
                                                                              double maximumSessionAge) = 0;
    // The window a launch created and whose focus may still need recovering
    // after it vanished; none when no such creation is pending.
    virtual std::optional<NativeWindowIdentity> pendingCreationFocusRecoveryIdentity(double now) = 0;
};

}  // namespace corvane
