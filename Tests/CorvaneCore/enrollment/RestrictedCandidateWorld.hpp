/*
 * Tests drive the manager's restricted-candidate path from here: open a window, capture the
 * simulated desktop, then ask for a decision or run an attempt. Pictures come from the real
 * factory and pass through the adjustable wrapper, which the manager receives too, so one
 * adjustment reaches the test's captures and the manager's own. Decisions and attempts run
 * synchronously on the model queue. An attempt that should enroll has to be made twice with the
 * clock moved on between, which the settled variants do. Results are read from the returned value,
 * the recording fakes, the list of pass requests and the profile's placements.
 */
#pragma once

// The layout manager over a simulated desktop whose shown Desktop (1) has an
// initialised model of two halves, with a real capture of the window list
// and recording fakes for the focus publication, the Space-transfer focus
// and the requests for another automatic pass. Windows opened through
// `openOnDesktop` belong to the shown Desktop's Space.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/LayoutManagerRestrictedCandidates.hpp"
#include "CorvaneCore/automatic/AutomaticObservationFactory.hpp"
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/enrollment/WindowCandidateHint.hpp"
#include "EnrollmentLayoutWorld.hpp"
#include "Support/desktops/RecordingSpaceTransferFocus.hpp"
#include "Support/focus/RecordingFocusedEnrollmentPublisher.hpp"
#include <gtest/gtest.h>
#include "CorvaneCore/enrollment/RestrictedCandidateExecutionResult.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateRejection.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"

namespace corvane::testing {

// Another Accessibility element of the same window, bound to its number,
// under its own tracking id.
inline std::shared_ptr<ManagedWindow> otherWrapperOf(const ManagedWindow& window, std::uint32_t number) {
    // The element and the tracking id both come from number, while pid, window number and launch
    // date are copied. With number 7 the wrapper has element 9007 and its own tracking id but
    // still names the same window, so a different number gives a further distinct wrapper.
    return ManagedWindow::make({.element = AXElement::uiObject(window.pid(), 9000 + number), .appElement = window.appElement(), .pid = window.pid(),
                                .appName = window.appName(), .bundleIdentifier = window.bundleIdentifier(), .title = window.title(),
                                .role = "AXWindow", .subrole = "AXStandardWindow", .windowID = window.windowID(),
                                .windowIDEvidence = CGWindowBindingEvidence::axWindowNumber, .processLaunchDate = window.processLaunchDate(),
                                .trackingID = trackingIDNumber(number)});
}

// The real capture, then what a test changes in every picture (the
// transaction's own captures included).
class AdjustableCapture final : public AutomaticObservationCapturing {
public:
    explicit AdjustableCapture(std::shared_ptr<AutomaticObservationCapturing> inner) : inner_(std::move(inner)) {}
    AutomaticWorkspaceCapture captureBroad(const WorkspaceEvent& event, const std::vector<std::shared_ptr<ManagedWindow>>& tracked) override {
        return adjusted(inner_->captureBroad(event, tracked));
    }
    AutomaticWorkspaceCapture captureCandidate(const WorkspaceEvent& event, const AutomaticCandidateCaptureRequest& request,
                                               const std::vector<std::shared_ptr<ManagedWindow>>& tracked) override {
        return adjusted(inner_->captureCandidate(event, request, tracked));
    }
    // May stay empty, and captures then pass through unchanged. Once set it runs on every broad
    // and every candidate capture, so it must bear being applied repeatedly.
    std::function<void(AutomaticWorkspaceCapture&)> adjust;

private:
    AutomaticWorkspaceCapture adjusted(AutomaticWorkspaceCapture capture) {
        if (adjust) adjust(capture);
        return capture;
    }
    std::shared_ptr<AutomaticObservationCapturing> inner_;
};

// Every captured record of the window bound only by its frame: the
// candidate is then matched by frame agreement.
inline void bindByFrameOnly(AutomaticWorkspaceCapture& capture, std::int64_t windowNumber) {
    for (auto& record : capture.visibleWindows) {
        if (record->windowID() != windowNumber) continue;
        const auto binding = record->cgBinding();
        // A record that is already bound by its frame keeps its evidence untouched; a record with
        // stronger or no binding has it replaced.
        if (binding && binding->evidence == CGWindowBindingEvidence::uniqueFrame) continue;
        record->restoreIdentityEvidence(CGWindowBinding{windowNumber, CGWindowBindingEvidence::uniqueFrame}, std::nullopt);
    }
}

struct RestrictedCandidateWorld : EnrollmentLayoutWorld {
    using Result = RestrictedCandidateExecutionResult;

    // The members below are initialised after the base world and before this body, so the services
    // handed to the manager already exist here.
    explicit RestrictedCandidateWorld(AppConfiguration configuration = {}, std::uint64_t seed = 0)
        : EnrollmentLayoutWorld(std::move(configuration), true, seed) {
        layout(halves());
        profile->setInitialized(true);
        // The manager gets the adjustable wrapper and not the factory itself; with the factory, an
        // adjustment would miss the captures the transaction makes.
        manager->setRestrictedCandidateServices({capturing, publisher, transfer});
        // Only the kind is recorded and no pass is run, so a test sees the request without a
        // further pass changing the state it checks.
        manager->setAutomaticUpdateRequestHandler([this](WorkspaceEventKind kind) { passRequests.push_back(kind); });
    }

    std::shared_ptr<ManagedWindow> openOnDesktop(const std::string& title, Rect frame = Rect(100, 100, 400, 300), const std::string& app = "Mail") {
        auto window = open(app, title, frame);
        // The number is looked up by title, and at() throws if the title was not registered, so
        // windows of one test need distinct titles. The assignment replaces the window's whole
        // Space set instead of adding to it.
        membership->spacesByWindow[windowNumbers.at(title)] = {space.id64};
        return window;
    }
    ProcessID mail() const { return desktop.pid("Mail"); }
    // The event names the Mail process but no window. A test that opens a window of another app
    // has to build its own event.
    ManagedWindowEvent windowEvent(ManagedWindowEventKind kind = ManagedWindowEventKind::windowCreated) const {
        return ManagedWindowEvent{.kind = kind, .pid = desktop.pid("Mail")};
    }
    WindowCandidateHint hintFor(const ManagedWindowEvent& event) const { return WindowCandidateHint{.event = event}; }
    WorkspaceEvent workspaceEvent() const { return {41, WorkspaceEventKind::windowServer, Date{700'000'000}}; }

    // What the automatic coordinator would capture now for the hint: scoped
    // to its request when both switches are on and the request is valid.
    AutomaticWorkspaceCapture capture(const std::optional<WindowCandidateHint>& hint = std::nullopt) {
        // Without a hint the request is built for a windowCreated event of Mail, so the scoped
        // path can be taken in that case too.
        const AutomaticCandidateCaptureRequest request(hint.value_or(hintFor(windowEvent())));
        if (configuration.canonicalIdentityEnabled && configuration.candidateScopedCaptureEnabled && request.isValid()) {
            return capturing->captureCandidate(workspaceEvent(), request, profile->allWindows());
        }
        // Any one of the three conditions failing leads here: either switch off, or a request that
        // is not valid.
        return capturing->captureBroad(workspaceEvent(), profile->allWindows());
    }
    RestrictedWindowCandidateResult decide(const ManagedWindowEvent& event, const AutomaticWorkspaceCapture& capture,
                                           std::optional<WindowCandidateHint> hint = std::nullopt) {
        // The lambda holds its arguments by reference, which works because syncResult returns only
        // after the decision has been made on the queue.
        return modelRuntime->queue()->syncResult([&] { return manager->restrictedCandidates().restrictedWindowCandidateUnlocked(event, hint, capture); });
    }
    RestrictedWindowCandidateResult decide(ManagedWindowEventKind kind = ManagedWindowEventKind::windowCreated) {
        // Only the event carries the given kind; the capture is made without a hint and so for the
        // default windowCreated event.
        return decide(windowEvent(kind), capture());
    }
    Result attempt(const WindowCandidateHint& hint, const AutomaticWorkspaceCapture& capture) {
        const auto lease = operations.automaticOperationLease();
        EXPECT_TRUE(lease.has_value());
        return modelRuntime->queue()->syncResult([&] {
            // The intent revision is read on the queue as the call is made, so intent known before
            // the attempt does not count as newer. The callback answers true for every window and
            // identity, so that condition does not hold back an attempt.
            return manager->restrictedCandidates().executeRestrictedWindowCandidate(workspaceEvent(), hint, capture, *lease, arbitration.knownIntentRevision(),
                                                             [](const AutomaticWindowKey&, const std::optional<NativeWindowIdentity>&) { return true; });
        });
    }
    // A first attempt observes the candidate; the same one a little later
    // runs the transaction. `beforeSecond` acts after the second attempt's
    // capture, before the transaction.
    Result settledAttempt(const WindowCandidateHint& hint, const std::function<void()>& beforeSecond = {}) {
        const auto first = attempt(hint, capture(hint));
        EXPECT_TRUE(first.as<Result::CandidateEligible>()) << "the first attempt only observes";
        // The factory takes its time from this same runtime, so the capture below is made at a
        // later moment than the first one.
        runtime.advance(0.05);
        const auto second = capture(hint);
        // What a test changes in the desktop here is absent from the second picture, so the
        // attempt starts from a picture that is already out of date.
        if (beforeSecond) beforeSecond();
        return attempt(hint, second);
    }
    Result settledAttempt(ManagedWindowEventKind kind = ManagedWindowEventKind::windowCreated, const std::function<void()>& beforeSecond = {}) {
        return settledAttempt(hintFor(windowEvent(kind)), beforeSecond);
    }
    // One entry left in any of the three collections is enough for true, so a false result shows
    // that all the restricted bookkeeping is gone.
    bool holdsRestrictedEntries() const {
        const auto state = spaceOwnership->state();
        return !state.restrictedObservations.empty() || !state.restrictedCandidates.empty() || !state.restrictedOperationGenerations.empty();
    }
    // The id must belong to the current layout, because the looked-up WorkArea is dereferenced
    // directly.
    Rect target(std::int64_t workAreaID) const { return applier().accessibilityFrameForWorkArea(*workArea(workAreaID), profile->displayIdentifier()); }
    // Compares the runtime window and not the tracking id, so a placement is found even when it
    // was recorded under another wrapper of the window. Placements without a tracked window or
    // without an assignment are passed over, and no match gives an empty result.
    std::optional<std::int64_t> assignedWorkArea(const ManagedWindow& window) const {
        const auto windows = profile->allWindows();
        for (const auto& [id, placement] : profile->placementByTrackingID()) {
            const auto tracked = std::ranges::find_if(windows, [&](const auto& w) { return w->trackingID() == id; });
            if (tracked == windows.end() || !(*tracked)->isSameRuntimeAXWindow(window)) continue;
            if (const auto* assigned = placement.asAssigned()) return assigned->workAreaID;
        }
        return std::nullopt;
    }

    // Has to stay declared before the wrapper, whose initialiser takes this pointer, as members
    // are initialised in declaration order. The providers hold this, so the world must stay at its
    // address while the factory is in use.
    std::shared_ptr<AutomaticObservationFactory> factory = std::make_shared<AutomaticObservationFactory>(AutomaticObservationFactory::Collaborators{
        .controller = windows,
        .accessibility = *accessibility,
        .snapshotsProvider = [this] { return DebugWindows::snapshots(*platform.windowServer); },
        .frontmostApplication = [this] { return world().frontmostPID(); },
        .clock = runtime.clock(),
        .currentPID = platform.processServices->currentProcessID(),
        .sharedSnapshotsProvider = [this] { return DebugWindows::sharedSnapshots(*platform.windowServer); },
    });
    std::shared_ptr<AdjustableCapture> capturing = std::make_shared<AdjustableCapture>(factory);
    std::shared_ptr<RecordingFocusedEnrollmentPublisher> publisher = std::make_shared<RecordingFocusedEnrollmentPublisher>();
    std::shared_ptr<RecordingSpaceTransferFocus> transfer = std::make_shared<RecordingSpaceTransferFocus>();
    // Kinds in the order they were requested, repeats included; nothing here clears the list
    // between attempts.
    std::vector<WorkspaceEventKind> passRequests;
};

}  // namespace corvane::testing
