// Publishing the launch destination after a focus change: choosing the
// source window (or the evidence of it), checking it, building the proof
// and handing it to the arbiter, or clearing the launch state and saying
// why. Nothing here throws: an unreadable focused window counts as none,
// a vanished process as a stale one.

#include "CorvaneCore/launch/LayoutManagerWorkAreaLaunchDestination.hpp"

#include <cmath>

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/DirectionalIntentGeneration.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"

namespace corvane {

namespace {

// Evidence of a window focused before focus moved stands for this long.
constexpr double kMaximumEvidenceAge = 1.5;

// Both bounds are inclusive, and a capture time in the future fails because its age is negative.
// At now = 100.0 with a limit of 1.5, a capture at 98.5 (age 1.5) passes, one at 98.4 (age 1.6)
// fails, and so does one at 100.2 (age -0.2). A NaN fails both comparisons and counts as expired.
bool ageIsWithin(double now, double capturedAtUptime, double maximumAge) {
    const double age = now - capturedAtUptime;
    return age >= 0 && age <= maximumAge;
}

std::string pidText(const std::optional<std::int32_t>& pid) { return pid ? std::to_string(*pid) : "unknown"; }

}  // namespace

// The collaborators are moved in, but geometryGate, directionalGeneration and log are references
// inside the struct, so the objects behind them must outlive this one.
LayoutManagerWorkAreaLaunchDestination::LayoutManagerWorkAreaLaunchDestination(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

// Chooses the source only; the overloads it calls do the checking. The pre-focus window and its
// evidence count only when an empty WorkArea was selected, and the verified window only when a
// window was focused, so an argument of the other case is ignored.
void LayoutManagerWorkAreaLaunchDestination::publishActiveWorkAreaLaunchDestination(
    const DesktopProfile& profile, std::int64_t workAreaID, WorkAreaFocusOutcome outcome, const std::shared_ptr<ManagedWindow>& preFocusWindow,
    const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow, const std::optional<WorkAreaLaunchSourceEvidence>& preFocusSourceEvidence) {
    // The Space is settled before any source is looked at, which is why this rejection has no
    // process id to give and traces it as "unknown".
    const std::optional<NativeSpaceInfo> space = visibleSpace(profile);
    if (!space) return reject(profile, workAreaID, "visible-space-ambiguous", std::nullopt);
    std::shared_ptr<ManagedWindow> source;
    if (outcome == WorkAreaFocusOutcome::emptyWorkAreaSelected) {
        source = preFocusWindow;
        // A window object wins over captured evidence. Evidence takes the overload that tests age
        // and process, since it describes a past moment, and it travels without foreground
        // evidence.
        if (!source && preFocusSourceEvidence) {
            return publishWorkAreaLaunchDestination(*space, profile, workAreaID, *preFocusSourceEvidence, std::nullopt, "pre-empty-focus-window");
        }
    } else {
        source = verifiedFocusedWindow;
        // The callback may be unset, so it is tested before the call. A source that is still null
        // is not handled here: the call below rejects it as "source-window-unavailable".
        if (!source && collaborators_.systemFocusedWindow) source = collaborators_.systemFocusedWindow();
    }
    publishWorkAreaLaunchDestination(*space, profile, workAreaID, source);
}

// Derives the outcome the main overload needs and forwards. A null profile returns before the
// arbiter is touched, so nothing is published, cleared or traced.
void LayoutManagerWorkAreaLaunchDestination::publishActiveWorkAreaLaunchDestination(const std::shared_ptr<DesktopProfile>& profile,
                                                                                    std::int64_t workAreaID,
                                                                                    const std::shared_ptr<ManagedWindow>& preFocusWindow,
                                                                                    const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow) {
    if (!profile) return;
    // A command that verified the window it focused names it; otherwise an
    // empty WorkArea was selected empty, and any other was focused.
    WorkAreaFocusOutcome outcome = WorkAreaFocusOutcome::windowFocused;
    if (!verifiedFocusedWindow) {
        const auto& areas = profile->activeLayer()->workAreas();
        // An id missing from the active layer keeps the outcome windowFocused. It is not rejected
        // here; publishVerifiedSource looks the id up again and reports "work-area-unavailable" if
        // a source got that far.
        const auto area = areas.find(workAreaID);
        if (area != areas.end() && area->second->windows().empty()) outcome = WorkAreaFocusOutcome::emptyWorkAreaSelected;
    }
    // No evidence is passed, so in this form an empty WorkArea with a null preFocusWindow ends as
    // "source-window-unavailable".
    publishActiveWorkAreaLaunchDestination(*profile, workAreaID, outcome, preFocusWindow, verifiedFocusedWindow, std::nullopt);
}

// The outcome is fixed to windowFocused, so a null window here falls back to the system's focused
// window instead of being rejected at once.
void LayoutManagerWorkAreaLaunchDestination::publishAfterVerifiedFocus(const DesktopProfile& profile, std::int64_t workAreaID,
                                                                       const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow) {
    publishActiveWorkAreaLaunchDestination(profile, workAreaID, WorkAreaFocusOutcome::windowFocused, nullptr, verifiedFocusedWindow, std::nullopt);
}

void LayoutManagerWorkAreaLaunchDestination::publishWorkAreaLaunchDestination(const NativeSpaceInfo& space,
                                                                              const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID,
                                                                              const std::shared_ptr<ManagedWindow>& sourceWindow) {
    if (profile) publishWorkAreaLaunchDestination(space, *profile, workAreaID, sourceWindow);
}

// The window path: identity and bundle are read from the window now, and the first one missing
// decides the reason. The process id is traced from the window itself, because the native identity
// that would also carry it may be the missing part.
void LayoutManagerWorkAreaLaunchDestination::publishWorkAreaLaunchDestination(const NativeSpaceInfo& space, const DesktopProfile& profile,
                                                                              std::int64_t workAreaID, const std::shared_ptr<ManagedWindow>& sourceWindow) {
    if (!sourceWindow) return reject(profile, workAreaID, "source-window-unavailable", std::nullopt);
    const std::optional<NativeWindowIdentity> identity = sourceWindow->nativeWindowIdentity();
    if (!identity) return reject(profile, workAreaID, "source-native-identity-unavailable", sourceWindow->pid());
    std::string bundleIdentifier = sourceWindow->bundleIdentifier();
    if (bundleIdentifier.empty()) return reject(profile, workAreaID, "source-bundle-unavailable", sourceWindow->pid());
    // A live window needs no age test.
    publishVerifiedSource(space, profile, workAreaID, Source{*identity, std::move(bundleIdentifier), "post-focus-window", std::nullopt});
}

void LayoutManagerWorkAreaLaunchDestination::publishWorkAreaLaunchDestination(const NativeSpaceInfo& space,
                                                                              const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID,
                                                                              const WorkAreaLaunchSourceEvidence& sourceEvidence,
                                                                              const std::optional<WorkAreaLaunchForegroundEvidence>& foregroundEvidence,
                                                                              const std::string& sourceProof) {
    if (profile) publishWorkAreaLaunchDestination(space, *profile, workAreaID, sourceEvidence, foregroundEvidence, sourceProof);
}

// The evidence path, for a source captured earlier. Every test must pass before
// publishVerifiedSource is reached, and the first failure clears the launch state under its own
// reason.
void LayoutManagerWorkAreaLaunchDestination::publishWorkAreaLaunchDestination(const NativeSpaceInfo& space, const DesktopProfile& profile,
                                                                              std::int64_t workAreaID, const WorkAreaLaunchSourceEvidence& sourceEvidence,
                                                                              const std::optional<WorkAreaLaunchForegroundEvidence>& foregroundEvidence,
                                                                              const std::string& sourceProof) {
    // Read once, so that the source and foreground ages are measured against the same instant.
    const double now = collaborators_.uptime();
    const std::int32_t sourcePID = sourceEvidence.nativeIdentity.process.pid;
    // The source is checked first: a stale source reports itself, whatever
    // the foreground evidence says.
    if (!ageIsWithin(now, sourceEvidence.capturedAtUptime, kMaximumEvidenceAge)) return reject(profile, workAreaID, "source-evidence-expired", sourcePID);
    // The whole process identity is compared, not just the pid, because the system can give the
    // pid of a process that exited to a new one.
    if (!evidenceProcessIsCurrent(sourceEvidence.nativeIdentity.process)) return reject(profile, workAreaID, "source-process-epoch-stale", sourcePID);
    if (sourceEvidence.bundleIdentifier.empty()) return reject(profile, workAreaID, "source-bundle-unavailable", sourcePID);
    // Foreground evidence is optional: absent is fine, but present and invalid rejects the whole
    // publication rather than being dropped. Its three tests share one reason, and the trace names
    // the foreground process, not the source. The process lookup comes last, so it is skipped when
    // the age or bundle test already failed.
    if (foregroundEvidence) {
        const bool valid = ageIsWithin(now, foregroundEvidence->capturedAtUptime, kMaximumEvidenceAge) && !foregroundEvidence->bundleIdentifier.empty() &&
                           evidenceProcessIsCurrent(foregroundEvidence->processIdentity);
        if (!valid) return reject(profile, workAreaID, "foreground-process-evidence-invalid", foregroundEvidence->processIdentity.pid);
    }
    publishVerifiedSource(space, profile, workAreaID, Source{sourceEvidence.nativeIdentity, sourceEvidence.bundleIdentifier, sourceProof, foregroundEvidence});
}

// Where the window and evidence paths meet. It checks the destination side (Space, display,
// WorkArea, lease, frame) in that order, builds the record and publishes it. A failure before the
// record is built goes through reject, which drops the previous destination too.
void LayoutManagerWorkAreaLaunchDestination::publishVerifiedSource(const NativeSpaceInfo& space, const DesktopProfile& profile, std::int64_t workAreaID,
                                                                   const Source& source) {
    const std::int32_t sourcePID = source.identity.process.pid;
    // The caller supplies Space and profile separately, so they must be shown to describe the same
    // Desktop on the same display; the record takes its key and display from the Space but its
    // layer and layout from the profile.
    if (space.key() != profile.nativeSpaceID() || !sameDisplayIdentifier(profile.displayIdentifier(), space.displayIdentifier)) {
        return reject(profile, workAreaID, "space-profile-mismatch", sourcePID);
    }
    const auto layer = profile.activeLayer();
    const auto area = layer->workAreas().find(workAreaID);
    if (area == layer->workAreas().end()) return reject(profile, workAreaID, "work-area-unavailable", sourcePID);
    // A key by the numeric Space id names no Desktop across reboots, so no
    // lease can be held for it.
    std::optional<DesktopManagementLease> lease;
    // An invalid id never reaches the store. It leaves the lease empty, as a refusal by the store
    // does, so both end in the one rejection below.
    if (DesktopManagementNativeSpaceID::isValid(profile.nativeSpaceID())) lease = collaborators_.managementStore->acquireManagedLease(profile.nativeSpaceID());
    if (!lease) return reject(profile, workAreaID, "management-lease-unavailable", sourcePID);
    const Rect frame = collaborators_.workAreaFrame(*area->second, space.displayIdentifier);
    // Written as a negated "greater than" so that NaN is rejected along with zero and negative
    // sizes: a width of 0, -5 or NaN fails, 0.5 passes.
    if (!(frame.width() > 0) || !(frame.height() > 0)) return reject(profile, workAreaID, "destination-frame-invalid", sourcePID);

    // Process and window identity come from the same source identity, so they cannot disagree. The
    // frame checked above also goes into the layout signature, and a fresh revision makes two
    // publications for the same WorkArea distinct records.
    const WorkAreaLaunchDestination destination{.revision = collaborators_.uuids->makeUuid(),
                                                .nativeSpaceID = space.key(),
                                                .displayIdentifier = space.displayIdentifier,
                                                .workAreaID = workAreaID,
                                                .sourceProcessIdentity = source.identity.process,
                                                .sourceWindowIdentity = source.identity,
                                                .createdAtUptime = collaborators_.uptime(),
                                                .spaceGeneration = collaborators_.desktopShortcutAuthority->generation(),
                                                .geometryGeneration = collaborators_.geometryGate.systemLayoutGeneration(),
                                                .managementLease = *lease,
                                                .layoutSignature = workAreaLayoutSignature(profile, frame),
                                                .sourceBundleIdentifier = source.bundleIdentifier,
                                                .foregroundEvidence = source.foregroundEvidence,
                                                .layerID = profile.activeLayerID()};
    // The empty action changes nothing itself; the call is made to advance the generation. It runs
    // before the arbiter is asked, so a refused record advances it as well, while the rejections
    // above do not.
    collaborators_.directionalGeneration.mutate([] {});
    if (!collaborators_.arbiter->publishDestination(destination)) {
        // The arbiter refused the record (its foreground evidence aged past
        // the limit since it was checked) and has reset the launch state.
        return traceRejection(profile, workAreaID, "foreground-process-evidence-invalid",
                              source.foregroundEvidence ? source.foregroundEvidence->processIdentity.pid : sourcePID);
    }
    tracePublished(destination, source.proof);
}

// A process that is gone and an unset callback both count as not current. Without the callback the
// evidence path therefore always rejects, while the window path can still publish.
bool LayoutManagerWorkAreaLaunchDestination::evidenceProcessIsCurrent(const ProcessInstanceIdentity& process) const {
    const auto current = collaborators_.currentProcessIdentity ? collaborators_.currentProcessIdentity(process.pid) : std::nullopt;
    return current && *current == process;
}

// The one way out for a failed check: it clears whatever destination stood before, even one for
// another WorkArea, and then traces.
void LayoutManagerWorkAreaLaunchDestination::reject(const DesktopProfile& profile, std::int64_t workAreaID, const std::string& reason,
                                                    const std::optional<std::int32_t>& sourcePID) {
    collaborators_.arbiter->clearDestination();
    traceRejection(profile, workAreaID, reason, sourcePID);
}

// Only writes the log. It is called directly, rather than through reject, when the arbiter has
// already reset its own state.
void LayoutManagerWorkAreaLaunchDestination::traceRejection(const DesktopProfile& profile, std::int64_t workAreaID, const std::string& reason,
                                                            const std::optional<std::int32_t>& sourcePID) {
    const AppLog& log = collaborators_.log;
    log.trace("workspace.launch-destination.publish-rejected", {},
              withSecureInput({{"destinationSpace", profile.nativeSpaceID()},
                               {"destinationWorkArea", std::to_string(workAreaID)},
                               {"reason", reason},
                               {"sourcePID", pidText(sourcePID)}}),
              log.desktop());
}

void LayoutManagerWorkAreaLaunchDestination::tracePublished(const WorkAreaLaunchDestination& destination, const std::string& proof) const {
    // Dereferenced without a test, so the destination must carry a source window identity;
    // publishVerifiedSource always sets it.
    const NativeWindowIdentity& source = *destination.sourceWindowIdentity;
    // Looked up again for the trace only. The process may have exited since the checks, and a
    // "false" here is recorded without withdrawing the destination.
    const bool epochCurrent = evidenceProcessIsCurrent(source.process);
    const auto& foreground = destination.foregroundEvidence;
    const AppLog& log = collaborators_.log;
    log.trace("workspace.launch-destination.published", {},
              withSecureInput({{"destinationRevision", destination.revision.uuidString()},
                               {"destinationSpace", destination.nativeSpaceID},
                               {"destinationWorkArea", std::to_string(destination.workAreaID)},
                               {"foregroundBundleIdentifier", foreground ? foreground->bundleIdentifier : "none"},
                               {"foregroundPID", foreground ? std::to_string(foreground->processIdentity.pid) : "none"},
                               {"sourceBundleIdentifier", destination.sourceBundleIdentifier},
                               {"sourceEpochCurrent", epochCurrent ? "true" : "false"},
                               {"sourcePID", std::to_string(source.process.pid)},
                               {"sourceProof", proof},
                               {"sourceWindowID", std::to_string(source.windowID)}}),
              log.desktop());
}

// Takes the details by value and returns the extended copy. With no callback set, the trace
// carries just the event's own keys.
std::map<std::string, std::string> LayoutManagerWorkAreaLaunchDestination::withSecureInput(std::map<std::string, std::string> details) const {
    if (!collaborators_.secureInputDetails) return details;
    // The event's own value wins on a clash.
    details.merge(collaborators_.secureInputDetails());
    return details;
}

}  // namespace corvane
