/*
 * Turns an application activation into an observation for the launch arbiter and returns the
 * arbiter's policy for it. The activation's focused window is checked against the request,
 * compared with the tracked windows the request carries, and reported to the caller when it is
 * exactly the window the launch session authorizes. That tracked set can be gathered beforehand on
 * the model queue and handed back on the main queue. The other queries tell whether a launch is
 * pending, what its session authorizes, and whether a tracked window lies out of its reach.
 */
#include "CorvaneCore/launch/LayoutManagerLaunchActivationRouting.hpp"

#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchActivationObservation.hpp"
#include "CorvaneCore/layout/DirectionalIntentGeneration.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

// A known process identity is compared whole, and the plain pid is then ignored. Without one the
// pid alone decides, so a request for pid 500 accepts a window of whatever process has that pid.
bool launchRoutingProcessMatches(const ProcessInstanceIdentity& window, std::int32_t pid, const std::optional<ProcessInstanceIdentity>& process) {
    return process ? window == *process : window.pid == pid;
}

}  // namespace

// The activated process's focused window counts only when it is exactly
// this application's and this process instance's.
std::optional<NativeWindowIdentity> LayoutManagerLaunchActivationRouting::focusedIdentity(const ActivationPolicyRequest& request,
                                                                                         std::shared_ptr<ManagedWindow>& focused) const {
    // The window is handed out even when the checks below fail, so callers must test the returned
    // identity and not the pointer.
    focused = c_.focusedWindow ? c_.focusedWindow(request.processIdentifier) : nullptr;
    if (!focused || focused->bundleIdentifier() != request.bundleIdentifier) return std::nullopt;
    const std::optional<NativeWindowIdentity> identity = focused->nativeWindowIdentity();
    if (!identity || !launchRoutingProcessMatches(identity->process, request.processIdentifier, request.processIdentity)) return std::nullopt;
    return identity;
}

WorkAreaLaunchActivationPolicy LayoutManagerLaunchActivationRouting::activationPolicy(
    const ActivationPolicyRequest& request, const std::function<void(const ManagedWindow& window, double observedAtUptime)>& onExactLaunchWindow) {
    // The destination and the directional generation are read before the focused window is looked
    // up, so both describe the state before that lookup.
    const std::optional<WorkAreaLaunchDestination> destination = c_.arbiter->currentDestination();
    const std::optional<Uuid> expectedRevision = destination ? std::optional(destination->revision) : std::nullopt;
    const std::uint64_t directionalGeneration = c_.directionalGeneration.value();
    std::shared_ptr<ManagedWindow> focused;
    const std::optional<NativeWindowIdentity> focusedNativeIdentity = focusedIdentity(request, focused);
    const std::optional<ExternalActivationIntent> intent = request.route.intent();

    WorkAreaLaunchActivationObservation observation;
    observation.bundleIdentifier = request.bundleIdentifier;
    observation.processIdentity = request.processIdentity;
    observation.processIdentifier = request.processIdentifier;
    observation.focusedNativeIdentity = focusedNativeIdentity;
    // False also when there is no exact focused window, so the flag alone does not mean that an
    // untracked window was found.
    observation.focusedWindowIsTracked = focusedNativeIdentity && request.trackedNativeIdentities.contains(*focusedNativeIdentity);
    observation.hasRoutableIntent = !request.route.isNone();
    // The launcher counts as the source only if the intent names this very process and bundle. An
    // intent from the launcher for another application leaves this false.
    observation.explicitLauncherProvenance = intent && intent->targetProcessIdentifier == request.processIdentifier &&
                                             intent->targetBundleIdentifier == request.bundleIdentifier &&
                                             intent->provenance == ExternalActivationIntent::Provenance::launcher;
    // Taken from the intent even when the provenance test above fails.
    observation.launcherInteractionID = intent ? intent->interactionID : std::nullopt;
    observation.internalActivationOperationToken = request.internalActivationOperationToken;
    observation.internalActivationProcessIdentity = request.internalActivationProcessIdentity;
    observation.isLauncher = request.isLauncher;
    observation.observedAtUptime = c_.uptime();
    observation.directionalGeneration = directionalGeneration;
    // A destination replaced since it was read is the policy's to see, by the revision.
    const WorkAreaLaunchActivationPolicy policy = c_.arbiter->activationPolicy(observation, expectedRevision, kMaximumSessionAge, kMaximumSessionAge,
                                                                               kMaximumSessionAge, kMaximumExpectedActivationAge);

    // The authorization is read after the policy call, so it is the one in force once the arbiter
    // has judged this activation. Tracked windows are left out.
    if (focusedNativeIdentity && !observation.focusedWindowIsTracked && onExactLaunchWindow) {
        const std::optional<WorkAreaLaunchAuthorization> authorization = c_.arbiter->currentSessionAuthorization();
        const auto* direct = authorization ? std::get_if<WorkAreaLaunchAuthorization::DirectWindow>(&authorization->value) : nullptr;
        // The focused window can be dereferenced here because an identity is present only for a
        // non-null window. The callback gets a fresh time, not the observation's.
        if (direct && direct->window == *focusedNativeIdentity) onExactLaunchWindow(*focused, c_.uptime());
    }
    return policy;
}

void LayoutManagerLaunchActivationRouting::captureActivationTrackedWindows(std::function<void(std::unordered_set<NativeWindowIdentity>)> onCompleted) {
    // The block captures copies of what it needs and not this object, so the routing may be
    // destroyed before the block runs. The profiles are walked on the model queue.
    c_.modelQueue->async([knownProfiles = c_.knownProfiles, main = c_.mainQueue, onCompleted = std::move(onCompleted)] {
        std::unordered_set<NativeWindowIdentity> tracked;
        for (const auto& profile : knownProfiles()) {
            for (const auto& window : profile->allWindows()) {
                // Windows without a native identity are left out, and a window found in several
                // profiles counts once.
                if (const auto identity = window->nativeWindowIdentity()) tracked.insert(*identity);
            }
        }
        // The result is a snapshot: windows tracked between the walk and this delivery are not in
        // it.
        main->async([onCompleted, tracked = std::move(tracked)] { onCompleted(tracked); });
    });
}

// True when the window is tracked on a Desktop other than the selected one, or on a layer that is
// not the active one. The first tracked window with this identity decides, and later profiles are
// not consulted.
bool LayoutManagerLaunchActivationRouting::launchCannotTargetTrackedWindow(const NativeWindowIdentity& nativeIdentity) const {
    const std::optional<NativeSpaceInfo> selected = c_.spaces->spaceSnapshot().selectedSpace;
    for (const auto& profile : c_.knownProfiles()) {
        for (const auto& window : profile->allWindows()) {
            if (window->nativeWindowIdentity() != nativeIdentity) continue;
            // With no selected Space, a tracked window counts as out of reach.
            if (!selected || profile->nativeSpaceID() != selected->key()) return true;
            const auto layer = profile->layerContaining(window->trackingID());
            // A window its profile assigns to no layer is not held back.
            return layer && layer != profile->activeLayer();
        }
    }
    // An untracked window is no obstacle.
    return false;
}

bool LayoutManagerLaunchActivationRouting::hasPendingLogicalWorkAreaLaunchHandoff(const std::optional<std::string>& bundleIdentifier,
                                                                                   const std::optional<std::int32_t>& pid) {
    // The current uptime and the maximum session age go along, so the arbiter judges age at the
    // moment of the call.
    return c_.arbiter->hasPending(bundleIdentifier, pid, c_.uptime(), kMaximumSessionAge);
}

std::string LayoutManagerLaunchActivationRouting::logicalLaunchAuthorizationTraceValue() const {
    const std::optional<WorkAreaLaunchAuthorization> authorization = c_.arbiter->currentSessionAuthorization();
    if (!authorization) return "provisional-process";
    if (std::holds_alternative<WorkAreaLaunchAuthorization::DirectWindow>(authorization->value)) return "direct-window";
    if (std::holds_alternative<WorkAreaLaunchAuthorization::ExistingSibling>(authorization->value)) return "existing-sibling";
    // This covers whatever authorization is left after the two tests above, so a new kind would be
    // traced under this name until it gets its own test.
    return "nonactivating-source-window";
}

}  // namespace corvane
