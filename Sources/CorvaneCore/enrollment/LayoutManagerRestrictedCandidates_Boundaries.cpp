// Between an event-driven enrollment's decision and its frame write, and
// again after it, the window may have closed while another took its number,
// its process may have relaunched, it may have moved to another Space or
// lost focus. These boundaries re-read the window from the system and pass
// only while the window is provably still the candidate's window. With
// canonical identity and candidate-scoped capture both on they take a fresh
// capture of the candidate's process; otherwise they read the window list
// and the Accessibility interface directly. None changes anything, none
// says why it failed, and none takes the Space ownership coordinator's
// lock, so they may run inside its section.

#include "CorvaneCore/enrollment/LayoutManagerRestrictedCandidates.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/enrollment/AutomaticWorkspaceCapture.hpp"
#include "CorvaneCore/enrollment/ModelAutomaticTransactions.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateDecisionState.hpp"
#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/enrollment/AutomaticCandidateCaptureRequest.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/WindowMoveDiagnostics.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// Passes only when one layer-0 row carries both the key's process and its window number. The loop
// runs to the end instead of stopping at the first hit, because a second row must turn the answer
// to false: two matching rows give a count of 2. The row in found is written before that is known,
// so callers may read it only after a true result.
bool boundaryUniqueRow(const RestrictedWindowCandidate& candidate, const std::vector<DebugWindowSnapshot>& rows, DebugWindowSnapshot* found = nullptr) {
    // A key without a window number can prove nothing. The dereference in the loop depends on this
    // check, as do callers that dereference the number after a true result.
    if (!candidate.key.windowID) return false;
    int count = 0;
    for (const auto& row : rows) {
        if (row.ownerPID != candidate.key.pid || row.layer != 0 || row.windowID != *candidate.key.windowID) continue;
        if (found) *found = row;
        ++count;
    }
    return count == 1;
}

// A candidate that recorded no native identity passes, since there is nothing to compare.
// Otherwise the process instance and the window number must both equal the recorded pair, and a
// process identity that cannot be read now counts as a mismatch.
bool boundaryNativeIdentityMatches(const RestrictedWindowCandidate& candidate, const ManagedWindow& window, std::optional<std::int64_t> windowID) {
    if (!candidate.nativeIdentity) return true;
    const auto process = window.processInstanceIdentity();
    return process && windowID && NativeWindowIdentity{*process, *windowID} == *candidate.nativeIdentity;
}

// This constrains only candidates whose geometry basis is exact window identity; the rest pass
// here, and the pre-write boundary compares frames for them instead. A binding with uniqueFrame
// evidence is refused even when its number agrees with the key.
bool boundaryExactBinding(const RestrictedWindowCandidate& candidate, const ManagedWindow& window) {
    if (candidate.geometryBasis != RestrictedCandidateGeometryBasis::exactWindowIdentity) return true;
    const auto binding = window.cgBinding();
    return binding && candidate.key.windowID == binding->windowID && binding->evidence != CGWindowBindingEvidence::uniqueFrame;
}

// Compares the Accessibility element and the process epoch, not the wrapper's address, so two
// ManagedWindow objects made by different reads can still be the same window.
bool boundarySameLiveWindow(const ManagedWindow& a, const ManagedWindow& b) { return a.hasCompatibleProcessEpoch(b) && a.element() == b.element(); }

}  // namespace

// Finds the candidate's Space again among the current ones. An empty result means it is no longer
// current on the candidate's display, or that its descriptor or ids have changed, and each
// boundary here treats that as failure.
std::optional<NativeSpaceInfo> LayoutManagerRestrictedCandidates::restrictedCurrentSpaceInfo(const RestrictedWindowCandidate& candidate) const {
    for (const auto& space : model_.spaceSnapshot().currentSpaces) {
        if (space.key() == candidate.activeSpaceDescriptor && space.displayIdentifier == candidate.displayIdentifier &&
            (space.id64 == candidate.activeSpaceID || space.managedSpaceID == candidate.activeSpaceID)) {
            return space;
        }
    }
    return std::nullopt;
}

bool LayoutManagerRestrictedCandidates::restrictedScopedCaptureApplies(const AutomaticCandidateCaptureRequest& request) const {
    const auto& configuration = collaborators_.configuration;
    return configuration.canonicalIdentityEnabled && configuration.candidateScopedCaptureEnabled && request.isValid();
}

// A factory set in the restricted services takes precedence over the automatic controller's. Null
// means that neither exists, which makes the scoped capture fail; the boundary does not fall back
// to the broad reads.
AutomaticObservationCapturing* LayoutManagerRestrictedCandidates::restrictedObservationFactory() const {
    if (auto factory = restrictedCandidateServices_.withLock([](const RestrictedCandidateServices& services) { return services.observationFactory; })) {
        return factory.get();
    }
    const auto& automatic = collaborators_.operationControllers.automatic;
    return automatic ? automatic->observationFactory().get() : nullptr;
}

// No factory, a capture of another scope and a failed capture all give the same empty result, so
// callers cannot tell them apart and must refuse the boundary.
std::optional<AutomaticWorkspaceCapture> LayoutManagerRestrictedCandidates::restrictedScopedCapture(const RestrictedWindowCandidate& candidate, const WorkspaceEvent& event,
                                                                                const AutomaticCandidateCaptureRequest& request) {
    auto* factory = restrictedObservationFactory();
    if (!factory) return std::nullopt;
    Windows tracked;
    if (candidate.runtimeWindow) tracked.push_back(candidate.runtimeWindow);
    try {
        auto capture = factory->captureCandidate(event, request, tracked);
        // A capture made for a different scope may lack this window or describe another process,
        // so it is not accepted as evidence for this request.
        if (!(capture.scope == AutomaticCaptureScope::candidate(request))) return std::nullopt;
        return capture;
    } catch (...) {
        // A runtime interruption has to leave this method as an exception. If it were swallowed
        // here, a stop request would look like an ordinary failed boundary.
        rethrowIfRuntimeInterruption(std::current_exception());
        return std::nullopt;
    }
}

// The sole Space membership of the key's window is the current Space.
static bool boundarySoleMembership(const WindowSpaceMembershipProviding* membership, const RestrictedWindowCandidate& candidate,
                                   const NativeSpaceInfo& space) {
    if (!membership || !candidate.key.windowID) return false;
    // An unknown membership, an empty one and one of several Spaces all fail. If the current Space
    // has id64 7, the set {7} passes but {7, 9} does not, although 7 is in it.
    const auto ids = membership->spaceIDs(*candidate.key.windowID);
    return ids && ids->size() == 1 && (*ids->begin() == space.id64 || *ids->begin() == space.managedSpaceID);
}

// Looks up no new wrapper: the candidate's own runtime window is tested against freshly read rows,
// Space and membership. It is used when the scoped capture does not apply.
std::optional<LayoutManagerRestrictedCandidates::RestrictedNativeBoundaryValidation> LayoutManagerRestrictedCandidates::restrictedNativeIdentityBoundaryBroad(
    const RestrictedWindowCandidate& candidate) {
    const auto rows = model_.currentSnapshots();
    const auto& window = candidate.runtimeWindow;
    if (!window || window->cgIdentityMismatch()) return std::nullopt;
    const auto space = restrictedCurrentSpaceInfo(candidate);
    if (!space || !boundaryUniqueRow(candidate, rows)) return std::nullopt;
    if (!boundarySoleMembership(enrollmentServices_.windowSpaceMembershipProvider.get(), candidate, *space)) return std::nullopt;
    if (!boundaryNativeIdentityMatches(candidate, *window, candidate.key.windowID) || !boundaryExactBinding(candidate, *window)) return std::nullopt;
    // The focused window is left null because nothing here reads it. A caller on this path must
    // ask the Accessibility interface for the focus itself.
    return RestrictedNativeBoundaryValidation{window, nullptr};
}

// On the scoped path the returned window comes from the new capture, not from the candidate. The
// candidate's wrapper must exist but is not compared with the live one here; the pre-write
// boundary does that.
std::optional<LayoutManagerRestrictedCandidates::RestrictedNativeBoundaryValidation> LayoutManagerRestrictedCandidates::restrictedNativeIdentityBoundaryIsCurrentUnlocked(
    const RestrictedWindowCandidate& candidate, const WorkspaceEvent& event, const AutomaticCandidateCaptureRequest& request) {
    if (!restrictedScopedCaptureApplies(request)) return restrictedNativeIdentityBoundaryBroad(candidate);
    const auto capture = restrictedScopedCapture(candidate, event, request);
    if (!capture || !candidate.runtimeWindow) return std::nullopt;
    const auto space = restrictedCurrentSpaceInfo(candidate);
    if (!space) return std::nullopt;
    std::shared_ptr<ManagedWindow> live;
    for (const auto& window : capture->visibleWindows) {
        const auto binding = window->cgBinding();
        // Only a window bound to the key's number counts. An unbound window is skipped even if its
        // frame would fit, whereas the pre-write boundary accepts a frame match at this step.
        if (window->pid() != candidate.key.pid || window->cgIdentityMismatch() || !binding || candidate.key.windowID != binding->windowID) continue;
        // Two wrappers bound to the same number leave the identity undecided, so neither is
        // chosen.
        if (live) return std::nullopt;
        live = window;
    }
    if (!live || !boundaryUniqueRow(candidate, capture->snapshots)) return std::nullopt;
    if (!boundarySoleMembership(enrollmentServices_.windowSpaceMembershipProvider.get(), candidate, *space)) return std::nullopt;
    if (!boundaryNativeIdentityMatches(candidate, *live, candidate.key.windowID) || !boundaryExactBinding(candidate, *live)) return std::nullopt;
    return RestrictedNativeBoundaryValidation{live, capture->focusedWindow};
}

// Adds the focus requirement to the identity check. A candidate that was not focused passes on
// identity alone, and the focus is then never read.
bool LayoutManagerRestrictedCandidates::restrictedWindowIdentityBoundaryIsCurrentUnlocked(const RestrictedWindowCandidate& candidate, const WorkspaceEvent& event,
                                                                      const AutomaticCandidateCaptureRequest& request) {
    const auto validation = restrictedNativeIdentityBoundaryIsCurrentUnlocked(candidate, event, request);
    if (!validation) return false;
    if (!candidate.isFocused) return true;
    const auto& frontmost = collaborators_.accessibility.frontmostApplicationProvider();
    // The provider itself may be unset. That is handled like an unknown frontmost application, and
    // a focused candidate then fails.
    const auto frontmostPID = frontmost ? frontmost() : std::nullopt;
    if (!frontmostPID || *frontmostPID != candidate.key.pid) return false;
    std::shared_ptr<ManagedWindow> focused;
    // This must choose the same branch as the identity check above. On the broad path the
    // validation carries a null focused window, so using it here would refuse every focused
    // candidate.
    if (restrictedScopedCaptureApplies(request)) {
        focused = validation->focusedWindow;
    } else {
        try {
            focused = collaborators_.accessibility.focusedWindow();
        } catch (...) {
            rethrowIfRuntimeInterruption(std::current_exception());
            return false;
        }
    }
    if (!focused || focused->pid() != candidate.key.pid) return false;
    const auto focusedProcess = focused->processInstanceIdentity();
    const auto windowProcess = validation->window->processInstanceIdentity();
    // Stricter than the same-window test alone: both process identities must be readable and
    // equal, so a missing identity on either side fails.
    return focusedProcess && windowProcess && *focusedProcess == *windowProcess && boundarySameLiveWindow(*focused, *validation->window);
}

// What the pre-write boundary reads of the system, from a fresh scoped
// capture or straight from the window list and the Accessibility interface.
struct RestrictedPreWriteView {
    std::vector<DebugWindowSnapshot> rows;
    LayoutManagerRestrictedCandidates::Windows visible;
    // Empty when the frame cannot be read, which the comparisons below treat as no agreement.
    std::function<std::optional<Rect>(const ManagedWindow&)> frameOf;
    // The focused window is this live window.
    std::function<bool(const ManagedWindow&)> holdsFocus;
};

// Holds the pre-write rules once for both sources; the view decides whether reads come from a
// capture or from the system. It returns the wrapper found now, not the candidate's, and null as
// soon as one step fails.
static std::shared_ptr<ManagedWindow> boundaryLiveWindowAtPreWrite(const RestrictedWindowCandidate& candidate, const RestrictedPreWriteView& view,
                                                                   const WindowSpaceMembershipProviding* membership,
                                                                   const std::function<std::optional<NativeSpaceInfo>()>& currentSpace) {
    const auto matches = [&](const ManagedWindow& window) {
        if (window.cgIdentityMismatch() || window.pid() != candidate.key.pid) return false;
        if (candidate.nativeIdentity) {
            const auto process = window.processInstanceIdentity();
            if (!process || *process != candidate.nativeIdentity->process) return false;
        }
        // A bound window is judged by its number alone, and a different number ends the test.
        // Without that, a window lying exactly over the candidate's would match by frame although
        // it is known to be another one.
        if (const auto binding = window.cgBinding()) return candidate.key.windowID == binding->windowID;
        const auto frame = view.frameOf(window);
        return frame && LayoutModelAccess::approximatelySameFrame(*frame, candidate.observedWindowServerFrame, kRestrictedFrameAgreement);
    };
    std::shared_ptr<ManagedWindow> live;
    for (const auto& window : view.visible) {
        if (!matches(*window)) continue;
        // Two unbound windows of the process with the same frame would both match. Picking the
        // first could write a frame to the wrong window, so the boundary fails.
        if (live) return nullptr;
        live = window;
    }
    DebugWindowSnapshot row;
    if (!live || !boundaryUniqueRow(candidate, view.rows, &row) || !membership) return nullptr;
    const auto ids = membership->spaceIDs(*candidate.key.windowID);
    // Looked up after the membership answer, so a Space change in between fails.
    const auto space = currentSpace();
    if (!ids || ids->size() != 1 || !space || (*ids->begin() != space->id64 && *ids->begin() != space->managedSpaceID)) return nullptr;
    // A matching number or frame is not enough: the live window must also be the same
    // Accessibility element, in a compatible process epoch, as the one the decision was made for.
    if (!candidate.runtimeWindow || !boundarySameLiveWindow(*candidate.runtimeWindow, *live)) return nullptr;
    if (!boundaryNativeIdentityMatches(candidate, *live, row.windowID)) return nullptr;
    if (candidate.geometryBasis == RestrictedCandidateGeometryBasis::exactWindowIdentity) {
        // With an exact basis no frame is compared, so a window that has moved since the decision
        // still passes as long as its strong binding holds.
        if (!boundaryExactBinding(candidate, *live)) return nullptr;
    } else {
        const auto frame = view.frameOf(*live);
        // Without an exact binding the geometry stands in for identity, so the Accessibility frame
        // must agree with the frame seen at decision time and with the row just read. A window
        // moved in between fails the first comparison.
        if (!frame || !LayoutModelAccess::approximatelySameFrame(*frame, candidate.observedWindowServerFrame, kRestrictedFrameAgreement) ||
            !LayoutModelAccess::approximatelySameFrame(*frame, row.bounds.rect(), kRestrictedFrameAgreement)) {
            return nullptr;
        }
    }
    if (candidate.isFocused && !view.holdsFocus(*live)) return nullptr;
    return live;
}

std::shared_ptr<ManagedWindow> LayoutManagerRestrictedCandidates::restrictedWindowAtPreWriteBoundaryBroad(const RestrictedWindowCandidate& candidate) {
    RestrictedPreWriteView view;
    view.rows = model_.currentSnapshots();
    try {
        // The windows are resolved against the rows just read, so the later row and window checks
        // rest on the same listing.
        view.visible = collaborators_.accessibility.visibleWindows(view.rows, false);
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        return nullptr;
    }
    auto& frames = collaborators_.accessibility.frameAccessor();
    // Reads the frame anew on each call, so the matching step and the geometry step may see two
    // different moments.
    view.frameOf = [&frames](const ManagedWindow& window) { return frames.frame(window.element()); };
    view.holdsFocus = [this](const ManagedWindow& live) {
        try {
            const auto focused = collaborators_.accessibility.focusedWindow();
            return focused && boundarySameLiveWindow(*focused, live);
        } catch (...) {
            rethrowIfRuntimeInterruption(std::current_exception());
            return false;
        }
    };
    return boundaryLiveWindowAtPreWrite(candidate, view, enrollmentServices_.windowSpaceMembershipProvider.get(),
                                        [&] { return restrictedCurrentSpaceInfo(candidate); });
}

std::shared_ptr<ManagedWindow> LayoutManagerRestrictedCandidates::restrictedWindowAtPreWriteBoundary(const RestrictedWindowCandidate& candidate, const WorkspaceEvent& event,
                                                                                 const AutomaticCandidateCaptureRequest& request) {
    if (!restrictedScopedCaptureApplies(request)) return restrictedWindowAtPreWriteBoundaryBroad(candidate);
    const auto capture = restrictedScopedCapture(candidate, event, request);
    // Stops early when the Space is already gone. The shared check looks it up once more after the
    // membership answer, so this test does not replace that one.
    if (!capture || !restrictedCurrentSpaceInfo(candidate)) return nullptr;
    // Both functions refer to the local capture, so the view must not outlive this call. Frames
    // and focus come from that one capture and are not read again.
    RestrictedPreWriteView view{capture->snapshots, capture->visibleWindows, [&](const ManagedWindow& window) { return capture->frame(window); },
                                [&](const ManagedWindow& live) { return capture->focusedWindow && boundarySameLiveWindow(*capture->focusedWindow, live); }};
    return boundaryLiveWindowAtPreWrite(candidate, view, enrollmentServices_.windowSpaceMembershipProvider.get(),
                                        [&] { return restrictedCurrentSpaceInfo(candidate); });
}

// True only when the refused move reported a frame observed after rollback and that frame agrees
// with the given one within a tolerance of 2.0. An error without such diagnostics proves nothing
// and gives false.
bool LayoutManagerRestrictedCandidates::restrictedFrameMoverProvedRollback(const std::exception_ptr& error, const Rect& frame) {
    const auto diagnostics = LayoutModelAccess::refusedMoveDiagnostics(error);
    return diagnostics && diagnostics->rollbackObservedFrame &&
           LayoutModelAccess::approximatelySameFrame(*diagnostics->rollbackObservedFrame, frame, 2.0);
}

}  // namespace corvane
