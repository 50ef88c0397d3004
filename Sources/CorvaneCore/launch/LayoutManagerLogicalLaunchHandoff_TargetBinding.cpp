// Binding a launch to its target process: the destination proven against
// the live model first, then the target's focused window authorised as the
// launch window, further processes of the target joined, and the first
// window of an application launched cold inside the session recorded.

#include <cmath>

#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchHandoff.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchCreationObservation.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

bool targetBindingDisplaysMatch(const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal takes the second range to be as
    // long as the first. Letter case is ignored: "37D8-AB" matches "37d8-ab", but not "37d8-abc".
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

// Works in three steps: find the Desktop on the model queue, ask the system which spaces are shown
// while off that queue, then return to the queue for the arbiter's final comparison. Any step that
// fails gives none, and the caller must not be on the model queue.
std::optional<WorkAreaLaunchDestination> LayoutManagerLogicalLaunchHandoff::currentValidatedWorkAreaLaunchDestination() {
    const std::optional<WorkAreaLaunchDestination> destination = c_.arbiter->currentDestination();
    if (!destination) return std::nullopt;
    std::shared_ptr<DesktopProfile> profile;
    enterModelQueue([&] {
        for (const auto& known : c_.knownProfiles()) {
            if (known->nativeSpaceID() == destination->nativeSpaceID) profile = known;
        }
    });
    if (!profile) return std::nullopt;
    // Shown on exactly one display: on two, or on none, the WorkArea is not provably the user's.
    std::optional<NativeSpaceInfo> space;
    int shown = 0;
    for (const NativeSpaceInfo& current : c_.spaces->spaceSnapshot().currentSpaces) {
        // Space and display must both match. The right space shown on a different display leaves
        // the count at 0, and the destination is refused.
        if (current.key() != destination->nativeSpaceID || !targetBindingDisplaysMatch(current.displayIdentifier, destination->displayIdentifier)) continue;
        ++shown;
        space = current;
    }
    if (shown != 1) return std::nullopt;
    bool current = false;
    // The profile may have changed while the spaces were read, so it is compared on the queue
    // again. The space is set here because the count is exactly 1.
    enterModelQueue([&] { current = c_.arbiter->workAreaLaunchDestinationIsCurrent(*destination, *profile, *space); });
    if (!current) return std::nullopt;
    return destination;
}

bool LayoutManagerLogicalLaunchHandoff::authorizeBoundLogicalWorkAreaLaunchTarget(const std::string& bundleIdentifier,
                                                                                  const ProcessInstanceIdentity& processIdentity,
                                                                                  const NativeWindowIdentity& focusedWindowIdentity) {
    // A tracked window is not refused here; the flag is passed on and the arbiter decides what it
    // means.
    bool tracked = false;
    // The queue is entered before the arguments are checked, so even a call that is bound to be
    // refused has to come from outside the model queue.
    enterModelQueue([&] {
        for (const auto& profile : c_.knownProfiles()) {
            for (const auto& window : profile->allWindows()) tracked = tracked || window->nativeWindowIdentity() == focusedWindowIdentity;
        }
    });
    // The focused window must belong to the process being authorized, compared by instance and not
    // by pid alone.
    if (bundleIdentifier.empty() || processIdentity.pid <= 0 || focusedWindowIdentity.process != processIdentity) return false;
    return c_.arbiter->authorizeTargetActivation(bundleIdentifier, processIdentity, focusedWindowIdentity, tracked, uptime(), kMaximumSessionAge);
}

bool LayoutManagerLogicalLaunchHandoff::authorizeLogicalWorkAreaLaunchTargetActivation(const std::string& targetBundleIdentifier,
                                                                                       const std::optional<ProcessInstanceIdentity>& targetProcessIdentity) {
    if (targetBundleIdentifier.empty() || !targetProcessIdentity) return false;
    // Only whether a valid destination exists matters here; its value is dropped. It is checked
    // before the focused window is read, so a launch with nowhere to go costs no Accessibility
    // call.
    if (!currentValidatedWorkAreaLaunchDestination()) return false;
    const std::shared_ptr<ManagedWindow> focused = readFocusedWindow(targetProcessIdentity->pid);
    if (!focused || focused->bundleIdentifier() != targetBundleIdentifier) return false;
    const std::optional<NativeWindowIdentity> identity = focused->nativeWindowIdentity();
    // The same process id of an earlier instance is a relaunched application.
    if (!identity || identity->process != *targetProcessIdentity) return false;
    return authorizeBoundLogicalWorkAreaLaunchTarget(targetBundleIdentifier, identity->process, *identity);
}

bool LayoutManagerLogicalLaunchHandoff::joinProvisionalLogicalWorkAreaLaunchTarget(const std::string& bundleIdentifier,
                                                                                   const std::optional<ProcessInstanceIdentity>& processIdentity) {
    // Joining needs neither the model nor the focused window, so unlike the authorizing calls it
    // can be made on any queue as far as this adapter is concerned.
    if (!processIdentity || bundleIdentifier.empty() || processIdentity->pid <= 0) return false;
    return c_.arbiter->joinProvisionalTargetProcess(bundleIdentifier, *processIdentity, uptime(), kMaximumSessionAge);
}

// An application launched cold can create its first window before the
// session has seen the application; that window arrives with the
// application's launch or activation rather than as a creation.
void LayoutManagerLogicalLaunchHandoff::retainColdProcessLaunchCreationObservation(const RestrictedWindowCandidate& candidate,
                                                                                   const ManagedWindowEvent& event) {
    if (event.kind != ManagedWindowEventKind::applicationLaunched && event.kind != ManagedWindowEventKind::applicationActivated) return;
    if (!event.launchContext || event.launchContext->eventObservedAtUptime != event.observedAtUptime) return;
    // The window has to be new to the model and its geometry tied to its exact identity; a looser
    // match could credit the launch with some other window.
    if (candidate.commitClassification != RestrictedCandidateCommitClassification::newOwnership ||
        candidate.geometryBasis != RestrictedCandidateGeometryBasis::exactWindowIdentity) {
        return;
    }
    if (!candidate.nativeIdentity) return;
    const NativeWindowIdentity& identity = *candidate.nativeIdentity;
    // Event, candidate key and native identity must all name the same process and window, since
    // the observation below is built from a mix of them.
    if (identity.process.pid != event.pid || candidate.key.pid != event.pid || candidate.key.windowID != identity.windowID) return;
    if (!candidate.runtimeWindow || candidate.runtimeWindow->nativeWindowIdentity() != identity) return;
    const ManagedWindow& window = *candidate.runtimeWindow;
    // Dialogs, panels and modal windows are left out. This check is also what lets the observation
    // below state that the window is standard.
    if (window.role() != "AXWindow" || window.subrole() != "AXStandardWindow" || window.isModal()) return;
    // The launch date is wall-clock time but the session is kept in uptime, so the age bridges the
    // two. Launched at 998.8 with the wall clock at 1000.0, the process is 1.2 s old; at uptime
    // 500.0 it started at 498.8.
    const double processAge = c_.clock.wallClockSeconds() - identity.process.launchDate.secondsSince1970();
    // A negative age means the wall clock was set back or the launch date lies ahead, and no start
    // time can be derived from it.
    if (processAge < 0) return;
    const double processStart = uptime() - processAge;
    // The process must have started inside the session. A start at 498.8 passes for a session
    // begun at 498.0 and an event at 499.5; had the session begun at 499.0, the application was
    // already running and its window is not taken as a cold launch.
    if (processStart < event.launchContext->sessionStartedAtUptime || processStart > event.launchContext->eventObservedAtUptime) return;

    const std::optional<CGWindowBinding> binding = window.cgBinding();
    // The hint is built from the window itself, as a launch or activation is about the
    // application. A missing binding, or one with other evidence, falls back to the window number.
    const WindowCandidateRoutingHint hint{.pid = identity.process.pid,
                                          .process = identity.process,
                                          .address = WindowServerAddress{identity.process.pid, identity.windowID},
                                          .evidence = binding && binding->evidence == CGWindowBindingEvidence::axPrivateDirect
                                                          ? WindowCandidateRoutingEvidence::axPrivateDirect
                                                          : WindowCandidateRoutingEvidence::axWindowNumber};
    const WorkAreaLaunchCreationObservation observation{.context = *event.launchContext,
                                                        .nativeIdentity = identity,
                                                        .processIdentifier = window.pid(),
                                                        .routingHint = hint,
                                                        .standardWindowAtCreation = true};
    // The trace follows only when the arbiter accepted the observation.
    if (!c_.arbiter->recordCreationObservation(observation, uptime(), kMaximumSessionAge)) return;
    // The age is cut to whole milliseconds, so 1.2345 s is traced as 1234.
    c_.log.trace("workspace.logical-launch-handoff.cold-process-creation-observed", {},
                 {{"pid", std::to_string(identity.process.pid)},
                  {"windowID", std::to_string(identity.windowID)},
                  {"sessionID", event.launchContext->sessionID.uuidString()},
                  {"destinationRevision", event.launchContext->destinationRevision.uuidString()},
                  {"processAgeMs", std::to_string(static_cast<std::int64_t>(std::trunc(processAge * 1000)))}},
                 c_.log.desktop());
}

}  // namespace corvane
