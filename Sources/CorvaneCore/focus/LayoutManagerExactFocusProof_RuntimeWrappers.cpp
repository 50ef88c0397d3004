/*
 * Keeps the model's window wrappers in step with the Accessibility elements applications hand out,
 * and decides whether an observed wrapper stands for a tracked window. The bulk refresh reads live
 * windows, pairs them with tracked ones by native identity and commits each replacement under the
 * existing tracking id, undoing the model changes if a step throws. Adoption does the same for a
 * single focused window. A refresh runs within a focus transition, which must stay current and
 * keep its Space lease from before the read until after the last replacement.
 */
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"

#include <algorithm>
#include <unordered_map>

#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

// Runtime wrappers of tracked windows. An application may hand out a new
// Accessibility element for a window the model already tracks; with
// canonical identity on, the native window identity proves it is the same
// window, and the new element replaces the model's one under the same
// tracking id.

namespace corvane {

bool LayoutManagerExactFocusProof::isSameRuntimeElement(const ManagedWindow& a, const ManagedWindow& b) {
    // Equal elements alone don't suffice: the process epochs must be compatible as well.
    return a.hasCompatibleProcessEpoch(b) && a.element() == b.element();
}

void LayoutManagerExactFocusProof::requireCurrentWrapperRefresh(const DesktopProfile& profile, FocusTransitionID transactionID) {
    model_.modelFocusTransitions().requireCurrentFocusTransition(transactionID);
    collaborators_.desktopTracking.validateActiveSpaceLease(profile, transactionID);
}

void LayoutManagerExactFocusProof::refreshCanonicalRuntimeWrappers(const std::shared_ptr<DesktopProfile>& profile, const Snapshots& snapshots,
                                                                   FocusTransitionID transactionID) {
    if (!collaborators_.configuration.canonicalIdentityEnabled) return;
    const auto& store = *collaborators_.runtime->components().workspaceStateStore;
    // Replacements are committed one by one, so the state and the revision are captured before the
    // first. If the third failed, the first two would otherwise stay in the model.
    const auto memento = store.capture(*profile, {});
    const WorkspaceProfileRevision revision = profile->revision();
    try {
        requireCurrentWrapperRefresh(*profile, transactionID);
        replaceRuntimeWrappersFromLiveWindows(profile, snapshots, transactionID);
        // Checked again after the last replacement. When the transition has lost its claim by now,
        // this throws inside the try block and even completed replacements are rolled back.
        requireCurrentWrapperRefresh(*profile, transactionID);
    } catch (...) {
        store.restore(memento, *profile);
        profile->restoreUnpublishedRevision(revision);
        throw;
    }
}

void LayoutManagerExactFocusProof::replaceRuntimeWrappersFromLiveWindows(const std::shared_ptr<DesktopProfile>& profile, const Snapshots& snapshots,
                                                                         FocusTransitionID transactionID) {
    const auto registry = profile->runtimeWindowRegistry();
    const auto& windowsByID = registry->windowsByID();
    // The later loop commits replacements into this same profile, so it walks a separate list of
    // shared pointers instead of the registry's own map.
    std::vector<std::shared_ptr<ManagedWindow>> tracked;
    tracked.reserve(windowsByID.size());
    std::set<std::int32_t> pids;
    for (const auto& [trackingID, window] : windowsByID) {
        tracked.push_back(window);
        pids.insert(window->pid());
    }
    if (pids.empty()) return;
    Snapshots rows;
    rows.reserve(snapshots.size());
    // Only rows of processes that own a tracked window are read, which spares Accessibility calls
    // to unrelated applications.
    std::copy_if(snapshots.begin(), snapshots.end(), std::back_inserter(rows), [&](const DebugWindowSnapshot& row) { return pids.contains(row.ownerPID); });
    if (rows.empty()) return;
    const auto live = collaborators_.accessibility.visibleWindows(rows, false);
    // A transition begun during the read owns the windows now.
    requireCurrentWrapperRefresh(*profile, transactionID);

    std::unordered_map<NativeWindowIdentity, std::vector<std::shared_ptr<ManagedWindow>>> liveByIdentity;
    for (const auto& wrapper : live) {
        // A wrapper whose window-server identity is in doubt could put the wrong element under a
        // tracked id, so it takes no part in the pairing.
        if (wrapper->cgIdentityMismatch()) continue;
        if (const auto identity = wrapper->nativeWindowIdentity()) liveByIdentity[*identity].push_back(wrapper);
    }
    // Uuid order is the order of the upper-case text form, so the ids are
    // compared directly instead of building their text per comparison.
    std::sort(tracked.begin(), tracked.end(), [](const auto& a, const auto& b) { return a->trackingID() < b->trackingID(); });
    const auto& store = *collaborators_.runtime->components().workspaceStateStore;
    for (const auto& window : tracked) {
        const auto identity = window->nativeWindowIdentity();
        if (!identity) continue;
        const auto group = liveByIdentity.find(*identity);
        // Exactly one live wrapper must carry the identity. With none there is nothing to take,
        // and with two neither is provably the right one, so the tracked window keeps its wrapper.
        if (group == liveByIdentity.end() || group->second.size() != 1) continue;
        const auto& wrapper = group->second.front();
        // The element is still the one the model holds, so only its metadata is brought up to date
        // and no replacement is committed.
        if (isSameRuntimeElement(*window, *wrapper)) {
            window->refreshMetadata(*wrapper);
            continue;
        }
        const auto binding = wrapper->cgBinding();
        if (!binding) continue;
        // The new wrapper goes in under the old tracking id, so whatever refers to the window by
        // that id still finds it. The false argument keeps this refresh from publishing a
        // revision.
        store.commitRuntimeWrapperReplacement(wrapper, window->trackingID(), wrapper->nativeWindowIdentity(), binding->evidence, 0, false, profile);
    }
}

std::shared_ptr<ManagedWindow> LayoutManagerExactFocusProof::adoptFocusedCanonicalRuntimeWrapperIfNeeded(const std::shared_ptr<ManagedWindow>& observed,
                                                                                                         const std::shared_ptr<ManagedWindow>& resolved,
                                                                                                         bool publishesRevision,
                                                                                                         const std::shared_ptr<DesktopProfile>& profile) {
    if (isSameRuntimeElement(*resolved, *observed)) return resolved;
    const auto observedIdentity = observed->nativeWindowIdentity();
    const auto binding = observed->cgBinding();
    // The observed identity is tested for presence first, so two missing identities never pass as
    // equal. The binding is needed too, because its evidence goes into the commit.
    if (!observedIdentity || observedIdentity != resolved->nativeWindowIdentity() || !binding) {
        throw WindowError::ambiguousFocusedWindow(collaborators_.accessibility.shownDisplayName(*observed));
    }
    const auto& store = *collaborators_.runtime->components().workspaceStateStore;
    store.commitRuntimeWrapperReplacement(observed, resolved->trackingID(), observedIdentity, binding->evidence, 0, publishesRevision, profile);
    // The wrapper is read back from the registry, so the caller gets the one the model now holds
    // rather than the one it passed in.
    const auto runtime = profile->runtimeWindowRegistry()->runtimeWindow(resolved->trackingID());
    if (!runtime) throw WorkspaceStateStore::CommitError::canonicalIdentityFailure("focused-runtime-wrapper-missing");
    return runtime;
}

bool LayoutManagerExactFocusProof::isObservedFocusedWindow(const std::shared_ptr<ManagedWindow>& observed, const std::shared_ptr<ManagedWindow>& tracked,
                                                           const DesktopProfile& profile, const Snapshots& snapshots) {
    std::shared_ptr<ManagedWindow> resolved;
    if (collaborators_.configuration.canonicalIdentityEnabled) {
        // Even the very same wrapper object is refused while its window-server identity is marked
        // as mismatched.
        if (observed == tracked) return !observed->cgIdentityMismatch();
        const auto identity = observed->nativeWindowIdentity();
        // Comparing identities first avoids a lookup that could not succeed, and a missing
        // identity counts as no match.
        if (!identity || identity != tracked->nativeWindowIdentity()) return false;
        // With canonical identity on, no looser match is accepted: the lookup may resolve by exact
        // identity only.
        resolved = model_.focusLocation().resolvedTrackedWindow(observed, profile, snapshots, true, LayoutManagerFocusLocation::TrackedWindowResolutionPolicy::exactIdentityOnly);
    } else {
        if (isSameRuntimeElement(*observed, *tracked)) return true;
        // Without canonical identity a differing element doesn't rule the window out, since the
        // lookup may fall back to the cohort.
        resolved = model_.focusLocation().resolvedTrackedWindow(observed, profile, snapshots, true, LayoutManagerFocusLocation::TrackedWindowResolutionPolicy::cohortFallback);
    }
    // Tracking ids are compared instead of pointers, because the lookup may return another wrapper
    // of the same tracked window.
    return resolved && resolved->trackingID() == tracked->trackingID();
}

}  // namespace corvane
