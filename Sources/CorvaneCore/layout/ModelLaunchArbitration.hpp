#pragma once

// What the window model asks of the launch arbiter: the launch destination
// and whether it still matches its Desktop, the resets a user's own focus or
// a changed layout makes, the launch a window event belongs to, the windows
// a launch created whose focus may need recovering, and the focus changes a
// launch owns. The engine, its facets, the commands and the navigation hold
// this; the launch's intake and handoff hold the whole arbiter. Like the
// arbiter, every operation is one short step under the arbiter's lock, and
// callers pass `now` and the age limits.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/events/WorkAreaLaunchEventContext.hpp"
#include "CorvaneCore/layout/LaunchAuthorityKey.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchCoordinatorTraceSnapshot.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchDestination.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"

namespace corvane {

class DesktopProfile;
struct WorkAreaLaunchDestroyedCreationRecovery;

class ModelLaunchArbitration {
public:
    virtual ~ModelLaunchArbitration() = default;

    // Housekeeping.
    //
    // The full reset: the destination, reservation, session, evidence,
    // claim, completion and expectations are dropped and authority
    // advances, so any claim made before is stale. Called when the layout or
    // management context changes.
    virtual void clearDestination() = 0;
    // The full reset, only while the current destination has that revision,
    // in one hold of the lock; whether it ran.
    virtual bool clearDestinationIfRevision(const Uuid& revision) = 0;
    // The ids of the launch state now, read under the arbiter's lock.
    virtual WorkAreaLaunchCoordinatorTraceSnapshot traceSnapshot() const = 0;
    // The user steers focus now: the full reset.
    virtual void beginUserAuthoredFocus() = 0;
    // Publishes the resolution once per key to the terminal-resolution
    // handler, on the calling thread after the lock is released. A
    // resolution published before a handler is installed is lost, and its
    // key still blocks later ones.
    virtual void publishTerminalResolution(const LaunchTerminalResolution& resolution) = 0;

    // Destinations.
    //
    // The destination held now; none without one.
    virtual std::optional<WorkAreaLaunchDestination> currentDestination() const = 0;
    // The current destination when the live session is the context's, its
    // revision matches, the process (when given) was joined to it and `now`
    // lies in the session, at most the maximum age after its start; else none.
    virtual std::optional<WorkAreaLaunchDestination> provenDestination(const WorkAreaLaunchEventContext& context,
                                                                       const std::optional<ProcessInstanceIdentity>& processIdentity, double now,
                                                                       double maximumSessionAge) = 0;
    // The destination when the context's live session comes from a proven
    // Return or click in a launcher panel not yet tied to any application,
    // and the window is the source application's own; none otherwise.
    virtual std::optional<WorkAreaLaunchDestination> nonactivatingSourceDestination(const WorkAreaLaunchEventContext& context,
                                                                                    const std::optional<ProcessInstanceIdentity>& processIdentity,
                                                                                    const std::string& bundleIdentifier, double now,
                                                                                    double maximumSessionAge) = 0;
    // The destination still matches the Desktop: keys, display, generations,
    // management lease, layer and the WorkArea's frame and layout. It reads
    // the model: on the model queue.
    virtual bool workAreaLaunchDestinationIsCurrent(const WorkAreaLaunchDestination& destination, const DesktopProfile& profile,
                                                    const NativeSpaceInfo& space) const = 0;

    // Window creations.
    //
    // The launch a window event observed then belongs to: the live session,
    // else the reservation still awaiting its proof; none otherwise.
    virtual std::optional<WorkAreaLaunchEventContext> eventContext(double observedAtUptime, double processedAtUptime, double maximumSessionAge) = 0;
    // The window a launch created and whose focus may still need recovering
    // after it vanished; none when no such creation is pending.
    virtual std::optional<NativeWindowIdentity> pendingCreationFocusRecoveryIdentity(double now) = 0;
    // That window was destroyed: ends its session and hands back the
    // destination and the observation focus may return to.
    virtual std::optional<WorkAreaLaunchDestroyedCreationRecovery> consumeDestroyedCreationForFocusRecovery(const NativeWindowIdentity& nativeIdentity,
                                                                                                            double destructionObservedAtUptime,
                                                                                                            double now, double maximumObservationAge,
                                                                                                            double maximumSessionAge) = 0;
    // Focus adoption: a direct window-creation session of that application
    // is still open (its window is on the way).
    virtual bool hasPendingDirectWindowCreation(std::int32_t pid, const std::string& bundleIdentifier, double now) = 0;

    // Staging.
    //
    // A claim of that session on that destination is under way.
    virtual bool hasInFlightClaim(const Uuid& sessionID, const Uuid& destinationRevision) const = 0;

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
    // The destination stays: the just-created launch window vanished and the
    // focused window may be the system's fallback for it.
    virtual bool shouldRetainDestinationForPotentialDestroyedCreationFallback(const NativeWindowIdentity& sourceWindowIdentity,
                                                                              const NativeWindowIdentity& fallbackNativeIdentity,
                                                                              double observedAtUptime, double now, double maximumObservationAge,
                                                                              double maximumSessionAge) = 0;
};

}  // namespace corvane
