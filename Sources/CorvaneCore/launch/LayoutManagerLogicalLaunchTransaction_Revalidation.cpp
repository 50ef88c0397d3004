// The launch handoff's read-only questions: is the staged window still the
// same live, manageable window alone on one shown Space (rebuilt as a fresh
// candidate); may the system act on its Desktop and on the destination's;
// does exactly one Desktop model own it; and does the window server still
// put it on the expected Space. None changes anything; a negative answer
// is the caller's to decline, roll back or trace.

#include <algorithm>
#include <cctype>
#include <set>

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransaction.hpp"
#include "CorvaneCore/layout/AppKitRectangleText.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

namespace {

// One shown Space per display: no key twice, no display twice ignoring case.
bool revalidationSpacesAreDistinct(const std::vector<NativeSpaceInfo>& spaces) {
    // The two sets catch different faults in a snapshot: the same Space listed twice, and two
    // different Spaces both given as shown on one display.
    std::set<std::string> keys;
    std::set<std::string> displays;
    for (const auto& space : spaces) {
        std::string display = space.displayIdentifier;
        // The lambda takes an unsigned char because std::tolower is undefined for negative char
        // values. "AB-1" and "ab-1" both become "ab-1" and collide in the set.
        std::transform(display.begin(), display.end(), display.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!keys.insert(space.key()).second || !displays.insert(display).second) return false;
    }
    return true;
}

// The share of the bounds that lies on the display.
bool revalidationCoversDisplay(const Rect& bounds, const Rect& display, double minimumShare) {
    // Written as a negated comparison so that a NaN size is refused along with zero and negative
    // ones. It also keeps the division at the end away from a zero area.
    if (!(bounds.width() > 0) || !(bounds.height() > 0)) return false;
    const double width = std::min(bounds.maxX(), display.maxX()) - std::max(bounds.minX(), display.minX());
    const double height = std::min(bounds.maxY(), display.maxY()) - std::max(bounds.minY(), display.minY());
    // Rectangles that lie apart give a negative width or height here. Without this test two
    // negatives would multiply into a positive overlap.
    if (!(width > 0) || !(height > 0)) return false;
    // The share is taken of the window, not of the display, so a small window wholly on a large
    // display scores 1. Bounds of 1000 by 800 with 900 by 800 on the display score 720000 / 800000
    // = 0.9.
    return (width * height) / (bounds.width() * bounds.height()) >= minimumShare;
}

// Used for the trace text: keys "a" and "b" give "[a, b]", and no Spaces give "[]".
std::string revalidationVisibleKeys(const std::vector<NativeSpaceInfo>& spaces) {
    std::string text = "[";
    for (std::size_t index = 0; index < spaces.size(); ++index) text += (index ? ", " : "") + spaces[index].key();
    return text + "]";
}

std::optional<DesktopManagementLease> revalidationAvailableLease(const LayoutModelAccess& layout, const NativeSpaceInfo& space) {
    const EffectiveManagementAvailability availability = layout.effectiveManagementAvailability(space);
    const auto* available = availability.as<EffectiveManagementAvailability::Available>();
    // The answer has to describe exactly the Space that was asked about. An available answer with
    // different Space details counts as no lease.
    if (!available || available->info != space) return std::nullopt;
    return available->lease;
}

}  // namespace

// Works from cheap tests to costly ones: the evidence itself, the Desktop models, accessibility,
// the window server's rows, then Space membership. The first doubt ends it with no candidate, and
// the candidate is filled in only after every test has passed.
std::optional<RestrictedWindowCandidate> LayoutManagerLogicalLaunchTransaction::revalidatedLogicalLaunchCandidate(
    const WorkAreaLaunchCandidateEvidence& evidence) {
    const auto layout = manager();
    if (!layout || !evidence.key.windowID || !c_.membership) return std::nullopt;
    // The evidence names the window twice. Both names must agree, because the models are searched
    // by native identity while rows and membership are looked up by the key's window ID.
    if (evidence.key.pid != evidence.nativeIdentity.process.pid || *evidence.key.windowID != evidence.nativeIdentity.windowID) return std::nullopt;
    const auto& components = layout->collaborators().runtime->components();
    // One copy of the shown Spaces serves the whole call, so the distinctness test and the later
    // match against membership judge the same list.
    const std::vector<NativeSpaceInfo> shown = components.profileStore->spaceProvider().spaceSnapshot().currentSpaces;
    if (shown.empty() || !revalidationSpacesAreDistinct(shown)) return std::nullopt;

    std::shared_ptr<DesktopProfile> owner;
    std::shared_ptr<ManagedWindow> window;
    // The break ends the search of one profile, not the scan, so a match in a later profile still
    // meets the owner test and refuses the window.
    for (const auto& [key, profile] : components.profileStore->profilesBySpaceID()) {
        for (const auto& candidate : profile->allWindows()) {
            // Both identities must match. The same native window under another tracking ID is not
            // the window that was staged.
            if (candidate->nativeWindowIdentity() != evidence.nativeIdentity || candidate->trackingID() != evidence.trackingID) continue;
            if (owner) return std::nullopt;  // two Desktop models track the window
            owner = profile;
            window = candidate;
            break;
        }
    }
    if (!owner) return std::nullopt;
    if (window->pid() != evidence.processIdentifier || window->bundleIdentifier() != evidence.bundleIdentifier) return std::nullopt;
    AccessibilityWindowController& accessibility = layout->collaborators().accessibility;
    // Only a definite invalid refuses here. Any other liveness answer goes on to the frame read,
    // which refuses a window whose frame can't be read or has no size.
    if (accessibility.liveness(*window) == WindowLiveness::invalid) return std::nullopt;
    const std::optional<Rect> frame = accessibility.frameAccessor().frame(window->element());
    if (!frame || !(frame->width() > 0) || !(frame->height() > 0)) return std::nullopt;

    const std::vector<DebugWindowSnapshot> snapshots = layout->currentSnapshots();
    std::vector<DebugWindowSnapshot> rows;
    for (const auto& row : snapshots) {
        // Layer 0 is the window server's normal window level, so panels and overlays on other
        // levels do not count as rows for this window.
        if (row.ownerPID == window->pid() && row.windowID == *evidence.key.windowID && row.layer == 0 && row.bounds.width > 0 && row.bounds.height > 0) {
            rows.push_back(row);
        }
    }
    // Eligibility is judged on the full snapshot list rather than the filtered rows, together with
    // the frame just read through accessibility.
    if (!layout->managementEligibility(*window, *owner, snapshots, frame, accessibility.manageability(*window)).isManageable) return std::nullopt;
    // No row means the window server does not list the window as expected, and several leave its
    // bounds ambiguous. The test also guards the front() call below.
    if (rows.size() != 1) return std::nullopt;
    const Rect bounds = rows.front().bounds.rect();
    // Accessibility and the window server must agree on the frame within the tolerance, so a
    // window whose two frames differ by more gives no candidate.
    if (!LayoutModelAccess::approximatelySameFrame(*frame, bounds, kRevalidationFrameTolerance)) return std::nullopt;

    const auto membership = c_.membership->spaceIDs(*evidence.key.windowID);
    // A window on several Spaces, or on none, has no single home to rebuild on. The size test also
    // makes it valid to read the first element.
    if (!membership || membership->size() != 1) return std::nullopt;
    const std::uint64_t spaceID = *membership->begin();
    const auto displays = layout->displayGeometryProvider();
    std::vector<NativeSpaceInfo> holding;
    for (const auto& space : shown) {
        // The membership ID may be either of the two numeric IDs a Space carries, so a match on
        // one is enough.
        if (space.id64 != spaceID && space.managedSpaceID != spaceID) continue;
        // With no geometry provider, or no geometry for this display, the Space is not counted as
        // holding the window.
        const auto display = displays ? displays->geometry(space.displayIdentifier) : std::nullopt;
        if (display && revalidationCoversDisplay(bounds, display->accessibilityFrame, kMinimumDisplayCoverage)) holding.push_back(space);
    }
    // Three views must meet here: one shown Space holds the window, the owning model is the model
    // of that same Space, and that model has been initialised.
    if (holding.size() != 1 || owner->nativeSpaceID() != holding.front().key() || !owner->isInitialized()) return std::nullopt;
    const NativeSpaceInfo& space = holding.front();

    bool focused = false;
    try {
        const auto system = accessibility.focusedWindow();
        // Focus is accepted on the exact native identity, or failing that on the same
        // accessibility element within a compatible process epoch.
        focused = system && (system->nativeWindowIdentity() == evidence.nativeIdentity ||
                             (system->hasCompatibleProcessEpoch(*window) && system->element() == window->element()));
    } catch (const std::exception&) {
        focused = false;  // an unreadable focus is no focus
    }

    RestrictedWindowCandidate candidate;
    candidate.key = AutomaticWindowKey{window->pid(), evidence.key.windowID};
    candidate.trackingID = window->trackingID();
    candidate.activeSpaceDescriptor = space.key();
    candidate.activeSpaceID = space.id64;
    candidate.displayIdentifier = space.displayIdentifier;
    // Both generations are read during this call, so the candidate carries the state it was
    // checked in.
    candidate.spaceGeneration = layout->enrollment().currentSpaceGeneration();
    candidate.operationGeneration = layout->collaborators().operations.currentGeneration();
    candidate.observedAXFrame = *frame;
    candidate.observedWindowServerFrame = bounds;
    candidate.membershipSpaceIDs = *membership;
    candidate.destinationWorkAreaID = owner->activeLayer()->selectedWorkAreaID();
    // The target is the frame the window already has, so the rebuilt candidate by itself describes
    // no move.
    candidate.targetFrame = *frame;
    candidate.nativeIdentity = evidence.nativeIdentity;
    // The exact native identity was matched in the model scan above, so nothing is left to bind.
    candidate.requiresIdentityBinding = false;
    candidate.geometryBasis = RestrictedCandidateGeometryBasis::exactWindowIdentity;
    candidate.isFocused = focused;
    candidate.wasFocusedWhenIntentCaptured = false;
    candidate.ownershipOnly = false;
    candidate.commitClassification = evidence.classification;
    candidate.runtimeWindow = window;
    return candidate;
}

// Returns both leases or neither. A refusal for a destination that is still current is traced with
// the values needed to explain it; a missing manager or a changed destination returns without a
// trace.
std::optional<LayoutManagerLogicalLaunchTransaction::ManagementLeases> LayoutManagerLogicalLaunchTransaction::logicalLaunchManagementLeases(
    const RestrictedWindowCandidate& candidate, const Uuid& destinationRevision) {
    const auto layout = manager();
    if (!layout) return std::nullopt;
    const std::optional<WorkAreaLaunchDestination> destination = c_.arbiter->currentDestination();
    // A different revision means the destination has been replaced since the caller noted it, and
    // leases for the new one would not belong to this launch.
    if (!destination || destination->revision != destinationRevision) return std::nullopt;
    const auto& components = layout->collaborators().runtime->components();
    const std::vector<NativeSpaceInfo> shown = components.profileStore->spaceProvider().spaceSnapshot().currentSpaces;
    const DesktopManagementStore& management = *layout->collaborators().managementStore;

    // Wrapping the tests in a lambda lets every failed one fall through to the single trace below.
    const auto leases = [&]() -> std::optional<ManagementLeases> {
        std::vector<NativeSpaceInfo> sources;
        std::vector<NativeSpaceInfo> targets;
        // The two tests are independent, so when source and destination are the same Desktop one
        // Space lands in both lists and each still has size 1.
        for (const auto& space : shown) {
            if (space.key() == candidate.activeSpaceDescriptor) sources.push_back(space);
            if (space.key() == destination->nativeSpaceID && sameDisplayIdentifier(space.displayIdentifier, destination->displayIdentifier)) {
                targets.push_back(space);
            }
        }
        if (sources.size() != 1 || targets.size() != 1) return std::nullopt;
        const auto& profiles = components.profileStore->profilesBySpaceID();
        const auto sourceProfile = profiles.find(sources.front().key());
        const auto targetProfile = profiles.find(targets.front().key());
        if (sourceProfile == profiles.end() || targetProfile == profiles.end()) return std::nullopt;
        if (!c_.arbiter->workAreaLaunchDestinationIsCurrent(*destination, *targetProfile->second, targets.front())) return std::nullopt;
        const auto source = revalidationAvailableLease(*layout, sources.front());
        // The target is asked only once the source has a lease, so the test for an empty target
        // below covers both failures.
        const auto target = source ? revalidationAvailableLease(*layout, targets.front()) : std::nullopt;
        if (!target || *target != destination->managementLease) return std::nullopt;
        // Keyed by each Space's management key, as every lease test is; a Space without one is never current.
        if (!management.isCurrent(*source, sources.front().desktopManagementKey(), false)) return std::nullopt;
        if (!management.isCurrent(*target, targets.front().desktopManagementKey(), false)) return std::nullopt;
        return ManagementLeases{*source, *target};
    }();
    if (leases) return leases;

    // From here on nothing affects the answer; the frame is looked up for the trace and shows as
    // "nil" when the profile or work area is gone.
    std::optional<Rect> frame;
    const auto& profiles = components.profileStore->profilesBySpaceID();
    if (const auto profile = profiles.find(destination->nativeSpaceID); profile != profiles.end()) {
        const auto& workAreas = profile->second->activeLayer()->workAreas();
        if (const auto workArea = workAreas.find(destination->workAreaID); workArea != workAreas.end()) {
            frame = layout->layoutApplier().accessibilityFrameForWorkArea(*workArea->second, destination->displayIdentifier);
        }
    }
    const auto& shortcuts = layout->collaborators().desktopShortcutAuthority;
    // Destination and current values are logged in pairs, so a destinationGeneration of 7 beside a
    // currentGeneration of 8 shows at once which one moved. A missing shortcut authority is logged
    // as generation 0.
    layout->collaborators().log.trace(
        "workspace.logical-launch-handoff.destination-validation", {},
        {{"source", candidate.activeSpaceDescriptor},
         {"visible", revalidationVisibleKeys(shown)},
         {"destinationGeneration", std::to_string(destination->spaceGeneration)},
         {"currentGeneration", std::to_string(shortcuts ? shortcuts->generation() : 0)},
         {"destinationGeometry", std::to_string(destination->geometryGeneration)},
         {"currentGeometry", std::to_string(layout->collaborators().geometryGate.systemLayoutGeneration())},
         {"leaseCurrent", management.isCurrent(destination->managementLease, destination->nativeSpaceID, false) ? "true" : "false"},
         {"frame", frame ? appKitRectangleText(*frame) : "nil"},
         {"signature", destination->layoutSignature.toJSON().dump()}},
        layout->collaborators().log.desktop());
    return std::nullopt;
}

bool LayoutManagerLogicalLaunchTransaction::uniqueLogicalLaunchOwnership(const RestrictedWindowCandidate& candidate, const DesktopProfile& profile) const {
    const auto layout = manager();
    if (!layout) return false;
    std::vector<std::string> owners;
    // The break below gives each model at most one entry, so the list's size is the number of
    // models that track the window, not the number of matches.
    for (const auto& [key, model] : layout->collaborators().runtime->components().profileStore->profilesBySpaceID()) {
        for (const auto& window : model->allWindows()) {
            if (window->nativeWindowIdentity() == candidate.nativeIdentity && window->trackingID() == candidate.trackingID) {
                owners.push_back(model->nativeSpaceID());
                break;
            }
        }
    }
    // The size test comes first because front() on an empty list is undefined. With two owners the
    // answer is false even if one of them is the given profile.
    return owners.size() == 1 && owners.front() == profile.nativeSpaceID();
}

// Asks up to three times, at once, after 0.04 and after a further 0.1, so the waits add up to
// 0.14. Without a sleep function the three reads follow each other directly.
bool LayoutManagerLogicalLaunchTransaction::confirmWindowMembership(const AutomaticWindowKey& key, const NativeSpaceInfo& space) const {
    if (!key.windowID || !c_.membership) return false;
    for (const double delay : {0.0, 0.04, 0.1}) {
        if (delay > 0 && c_.sleep) c_.sleep(delay);
        const auto spaces = c_.membership->spaceIDs(*key.windowID);
        // An unreadable answer, no Space or several Spaces leads to another try, and so does a
        // single wrong Space below. Only running out of tries makes the answer false.
        if (!spaces || spaces->size() != 1) continue;
        const std::uint64_t id = *spaces->begin();
        if (id == space.id64 || id == space.managedSpaceID) return true;
    }
    return false;
}

}  // namespace corvane
