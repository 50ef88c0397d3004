/*
 * Runs a window closure restoration against a real coordinator, focus controller and operation
 * counter, while the Desktop model's answers come from fields and functions a test can replace.
 * The scripted model notes the calls it gets and then answers from those fields, so a test changes
 * them beforehand and reads the counters and lists afterwards. The world ties the model's removal
 * and verified commit back to the coordinator, which keeps the lease state real rather than
 * scripted. A test claims a lease first, passes it to begin, and then plays the parts that stay
 * open, such as the stored presentation callbacks.
 */
#pragma once

// A closure transaction run by the restoration over the closure flow world:
// the real coordinator, focus transitions and workspace operations, a model
// queue, and a scripted Desktop model. Window 8 of Desktop A (number 1)
// closed in WorkArea 1; window 9 is its successor there; window 10 sits in
// WorkArea 2. By default every step of the model succeeds and the successor
// takes focus when it is focused.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClosureFlowWorld.hpp"
#include "CorvaneCore/closure/WindowClosureRestoration.hpp"
#include "CorvaneCore/closure/WindowClosureRestorationModel.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane::testing {

// The launch date follows from the pid: the default 501 gives 1501 seconds. Windows made with the
// same pid therefore look like windows of one process run, and another pid changes the launch date
// along with it.
inline std::shared_ptr<ManagedWindow> restorationWindow(std::int64_t windowID, std::int32_t pid = 501) {
    ManagedWindow::Init init;
    init.pid = pid;
    init.windowID = windowID;
    init.processLaunchDate = Date::fromSecondsSinceReferenceDate(1000 + pid);
    init.trackingID = tracking(windowID);
    init.bundleIdentifier = "com.example.editor";
    return ManagedWindow::make(init);
}

class ScriptedRestorationModel final : public WindowClosureRestorationModel {
public:
    using Lease = WindowClosureLease;
    using Code = WindowClosureFailureCode;

    // The call is counted before the script answers, so a refused removal shows up in the counter
    // as well.
    std::optional<Code> commitClosedWindowRemoval(const Lease& lease, const std::optional<WindowClosurePreflightReservation>& reservation,
                                                  FocusTransitionID) override {
        ++removals;
        return removal(lease, reservation);
    }
    std::optional<WindowClosureDesktop> closureDesktop(const Lease&) override { return desktop; }
    bool managementIsAvailable() override { return management; }
    // The current successor is the one window this model can find. The null test comes first, so a
    // test may clear the successor and get null here instead of a crash.
    std::shared_ptr<ManagedWindow> trackedWindow(const Lease&, const Uuid& trackingID) override {
        return successor && successor->trackingID() == trackingID ? successor : nullptr;
    }
    // The flag is recorded and the hook runs before the answer is worked out, so a hook that
    // changes the successor or replaces `resolve` already affects this same call.
    SuccessorResolution resolveSuccessor(const Lease& lease, bool allowingVerifiedLocalFallback) override {
        fallbackAllowed.push_back(allowingVerifiedLocalFallback);
        if (onResolve) onResolve();
        return resolve(lease);
    }
    Readiness successorReadiness(ManagedWindow& successor, const Lease&) override { return readiness(successor); }
    WindowLiveness liveness(ManagedWindow& window) override { return livenessOf(window); }
    std::shared_ptr<ManagedWindow> focusedWindow() override { return focused; }
    std::optional<std::int32_t> frontmostPID() override { return frontmost; }
    // Not part of the interface. The model has no clock, so the world calls this from the resolve
    // hook with its own time.
    void noteResolution(double at) { resolutionTimes.push_back(at); }
    std::vector<std::shared_ptr<ManagedWindow>> collateralFrontWindows(const std::optional<NativeWindowIdentity>&, const Lease&) override {
        return collateral;
    }
    bool authorizeCollateralFrontEffect(const std::optional<NativeWindowIdentity>&, const Lease&,
                                        const std::vector<std::shared_ptr<ManagedWindow>>&) override {
        return collateralAuthorized;
    }
    bool successorAndCollateralAreInPlace(ManagedWindow&, const Lease&, const std::vector<std::shared_ptr<ManagedWindow>>&) override {
        return inPlace;
    }
    std::optional<Code> focusSuccessor(const std::shared_ptr<ManagedWindow>& successor, const Lease&, const std::vector<std::shared_ptr<ManagedWindow>>&,
                                       FocusTransitionID) override {
        ++focusExecutions;
        return focus(successor);
    }
    // The successor is listed before the outcome is known, so the list holds attempts, refused
    // ones included. A code in `verifiedCommit` wins and `onVerifiedCommit` is then skipped, which
    // means the coordinator hears nothing of the commit.
    std::optional<Code> commitVerifiedSuccessor(const Lease& lease, FocusTransitionID, const std::shared_ptr<ManagedWindow>& successor,
                                                const std::vector<std::shared_ptr<ManagedWindow>>&, ClosureSuccessorReadinessProof) override {
        committedSuccessors.push_back(successor->trackingID());
        return verifiedCommit ? verifiedCommit : onVerifiedCommit(lease);
    }
    std::optional<Code> restoreSelectedEmptyCollateralFront(const Lease&, FocusTransitionID) override { return emptyCollateral; }
    bool recordSelectedEmptyState(const Lease&) override {
        ++selectedEmptyRecords;
        return selectedEmptyRecorded;
    }
    // The two callbacks are kept, not run: the test calls them later to play the presentation.
    // They are stored even when the answer is false, and a second publication replaces those of
    // the first.
    bool publishEmptyWorkAreaClear(const Lease&, PresentationAcknowledged onAcknowledged, PresentationCompletion onCompletion) override {
        ++clearPublications;
        acknowledgeClear = std::move(onAcknowledged);
        completeClear = std::move(onCompletion);
        return clearPublished;
    }
    void settleEmptyWorkAreaFocus(const Lease&) override { ++emptyFocusSettlements; }
    void requestLogicalWorkAreaStructuralPresentation(FocusTransitionID transitionID) override { structuralRequests.push_back(transitionID); }
    // An empty successor is recorded too, so "called without a successor" differs from "never
    // called". The answer has three values: true, false and none.
    std::optional<bool> commitFailedClosureFocusState(const Lease&, const std::optional<Uuid>& successorTrackingID) override {
        failedStateSuccessors.push_back(successorTrackingID);
        return failedFocusState;
    }
    // The identifier is ignored: whichever Desktop is asked for, the revision is the one in
    // `revisionNow`.
    std::optional<WorkspaceProfileRevision> desktopRevision(const std::string&) override { return revisionNow; }
    std::optional<DesktopPresentationAuthorization> activeDesktopPresentationAuthorization() override { return activeAuthorization; }
    // The clear stays pending until the test calls the stored function with an outcome. The
    // authorization is applied at that moment, not at publication, so a change in between can
    // still affect what the completion receives.
    void publishClear(const FocusPresentationApplicationAuthorization& application, const DesktopPresentationAuthorization&,
                      std::function<void(FocusPresentationOutcome)> completion) override {
        terminalClears.push_back([application, completion = std::move(completion)](FocusPresentationOutcome outcome) {
            completion(application.applyIfCurrent([outcome] { return outcome; }));
        });
    }
    void requestAutomaticUpdate(WorkspaceEventKind kind) override { automaticUpdates.push_back(kind); }

    // Defaults: the removal commits, Desktop 1 is current, window 9 is ready
    // and becomes focused and frontmost when focused.
    std::function<std::optional<Code>(const Lease&, const std::optional<WindowClosurePreflightReservation>&)> removal =
        [](const Lease&, const std::optional<WindowClosurePreflightReservation>&) { return std::optional<Code>(); };
    std::optional<WindowClosureDesktop> desktop = WindowClosureDesktop{1};
    bool management = true;
    std::shared_ptr<ManagedWindow> successor = restorationWindow(kSuccessor);
    // Reads the successor when called, so replacing that field is enough to change the answer.
    // With the field cleared this would still report a ready successor holding a null pointer, so
    // a test without a successor must replace this function too. The captured `this` also means
    // that a copy of the model would go on reading the original.
    std::function<SuccessorResolution(const Lease&)> resolve = [this](const Lease&) -> SuccessorResolution {
        return WindowClosureSuccessorResolution{WindowClosureSuccessorResolution::Ready{successor}};
    };
    std::function<Readiness(ManagedWindow&)> readiness = [](ManagedWindow&) -> Readiness { return kReady; };
    WindowLiveness successorLiveness = WindowLiveness::valid;
    // One answer serves whichever window is asked about. A test that needs the windows to differ
    // replaces the function.
    std::function<WindowLiveness(ManagedWindow&)> livenessOf = [this](ManagedWindow&) { return successorLiveness; };
    // Focus starts on the fallback window, so the successor is not yet focused when the
    // restoration begins. The frontmost pid 501 already equals the successor's default pid, so by
    // default only the focused window tells whether focusing took place.
    std::shared_ptr<ManagedWindow> focused = restorationWindow(kFallback);
    std::optional<std::int32_t> frontmost = 501;
    std::vector<std::shared_ptr<ManagedWindow>> collateral;
    bool collateralAuthorized = true;
    bool inPlace = true;
    // Focus and frontmost process change at once, before the call returns. A replacement that
    // returns no code but leaves both fields alone models a focus request that was accepted
    // without effect.
    std::function<std::optional<Code>(const std::shared_ptr<ManagedWindow>&)> focus = [this](const std::shared_ptr<ManagedWindow>& window) {
        focused = window;
        frontmost = window->pid();
        return std::optional<Code>();
    };
    std::optional<Code> verifiedCommit;
    // Runs when `verifiedCommit` gives no code.
    std::function<std::optional<Code>(const Lease&)> onVerifiedCommit = [](const Lease&) { return std::optional<Code>(); };
    std::function<void()> onResolve;
    std::optional<Code> emptyCollateral;
    bool selectedEmptyRecorded = true;
    bool clearPublished = true;
    std::optional<bool> failedFocusState = true;
    std::optional<WorkspaceProfileRevision> revisionNow = revision(2);
    std::optional<DesktopPresentationAuthorization> activeAuthorization;

    int removals = 0;
    std::vector<double> resolutionTimes;
    std::vector<bool> fallbackAllowed;
    int focusExecutions = 0;
    std::vector<Uuid> committedSuccessors;
    int selectedEmptyRecords = 0;
    int clearPublications = 0;
    // Both callbacks are unset until a clear is published.
    PresentationAcknowledged acknowledgeClear;
    PresentationCompletion completeClear;
    int emptyFocusSettlements = 0;
    std::vector<FocusTransitionID> structuralRequests;
    std::vector<std::optional<Uuid>> failedStateSuccessors;
    std::vector<std::function<void(FocusPresentationOutcome)>> terminalClears;
    std::vector<WorkspaceEventKind> automaticUpdates;
};

struct ClosureRestorationWorld : ClosureFlowWorld {
    // The four begin and end pairs match the literal 4 passed to both coordinator commits below.
    // Each operation is ended before the next begins, so none is left open. The model's functions
    // can be set here, after the restoration was built, because they are looked up when called.
    explicit ClosureRestorationWorld(std::uint64_t seed = testSeed()) : ClosureFlowWorld(seed) {
        // The leases of the flow world are of operation generation 4.
        for (int i = 0; i < 4; ++i) operations.endExplicitOperation(*operations.beginExplicitOperation());
        // The removal is committed with the coordinator, which consumes the
        // reservation.
        model->removal = [this](const WindowClosureLease& lease,
                                const std::optional<WindowClosurePreflightReservation>& reservation) -> std::optional<WindowClosureFailureCode> {
            // The operation itself succeeds whenever it runs, so a refusal comes from the
            // coordinator. An empty answer and a false one both become `superseded`.
            const auto removed = coordinator.commitRemovalIfCurrent(lease, reservation, 4, std::nullopt, WindowClosureRemovalCommitOperation<bool>([] { return true; }));
            if (removed && *removed) return std::nullopt;
            return WindowClosureFailureCode::superseded;
        };
        // A verified successor is committed with the coordinator, which then
        // drains the transaction.
        model->onVerifiedCommit = [this](const WindowClosureLease& lease) -> std::optional<WindowClosureFailureCode> {
            const auto result = coordinator.commitVerifiedIfCurrent(lease, 4, kReady, std::nullopt, plainCommit());
            if (result.kind == WindowClosureVerifiedCommitResult::Kind::committed) return std::nullopt;
            // The coordinator's own failure code is passed on; `superseded` stands in when it
            // gives none.
            return result.failure.value_or(WindowClosureFailureCode::superseded);
        };
        // A test that sets its own resolve hook replaces this one, and `resolutionTimes` then
        // stays empty unless the new hook notes the time itself.
        model->onResolve = [this] { model->noteResolution(now()); };
    }

    // A fresh lease over WorkArea 1, claimed now (with the reservation when given).
    WindowClosureLease claim(const std::optional<WindowClosurePreflightReservation>& reservation = std::nullopt) {
        auto lease = coordinator.claimLeaseInternal(leaseRequest(reservation, std::nullopt));
        EXPECT_TRUE(lease);
        return *lease;
    }
    // Begins the restoration from the auto-tile queue, as the closure entry does.
    std::optional<std::string> begin(const WindowClosureLease& lease, const std::optional<WindowClosurePreflightReservation>& reservation = std::nullopt,
                                     const std::optional<WindowClosurePromotedFocusState>& adopting = std::nullopt) {
        // The call waits for the queue, so the arguments captured by reference outlive the block.
        return autotileQueue->syncResult([&] { return restoration->beginWindowClosureRestoration(lease, reservation, adopting); });
    }
    // Occupies the focus controller with a transition the restoration did not start. The result is
    // empty when one is already running.
    std::optional<FocusTransitionSnapshot> otherTransition() {
        return focus.beginIfIdle(FocusTransitionCause::windowClosure, std::string("other"), FocusTransitionTarget::unresolved());
    }
    std::vector<std::string> closureTraces(std::string_view event) const { return traces(event); }

    WorkspaceOperationCoordinator operations;
    std::vector<FocusTransitionID> finishedTransitions;
    // Runs inside the begin of every focus transition.
    std::function<void()> onTransitionBegin;
    // The hook is looked up at each begin, so a test may set it after the world is built.
    WorkspaceFocusController focus{runtime, [this](FocusTransitionID) {
                                       if (onTransitionBegin) onTransitionBegin();
                                   },
                                   [](FocusTransitionID) {}};
    // The restoration is given the model and idle queues only; the auto-tile queue belongs to the
    // caller's side and is used by `begin`.
    std::shared_ptr<DispatchQueue> modelQueue = runtime.makeSerialQueue("corvane.layout");
    std::shared_ptr<DispatchQueue> autotileQueue = runtime.makeSerialQueue("corvane.autotile");
    std::shared_ptr<DispatchQueue> idleQueue = runtime.makeSerialQueue("corvane.window-closure.idle");
    // Points at the world's coordinator without owning it. The world must outlive its users, and a
    // weak pointer made from this one counts as expired from the start.
    std::shared_ptr<Coordinator> sharedCoordinator{std::shared_ptr<Coordinator>{}, &coordinator};
    std::shared_ptr<ScriptedRestorationModel> model = std::make_shared<ScriptedRestorationModel>();
    std::vector<std::pair<WindowClosureTerminalReconciliationToken, bool>> reconciliations;
    // Members are initialized in the order they are declared, so this one has to stay below the
    // queues, the focus controller, the operations, the coordinator pointer and the model it is
    // given.
    std::shared_ptr<WindowClosureRestoration> restoration = std::make_shared<WindowClosureRestoration>(WindowClosureRestoration::Collaborators{
        .modelQueue = modelQueue,
        .idleQueue = idleQueue,
        .closureFocus = sharedCoordinator,
        .focusTransitions = focus,
        .operations = operations,
        .model = model,
        .finishFocusTransition =
            [this](FocusTransitionID id) {
                // The id is noted before the controller completes the transition, so whatever the
                // completion sets off already finds it in the list.
                finishedTransitions.push_back(id);
                focus.complete(id, true);
            },
        .beginTerminalReconciliation = [this](const WindowClosureTerminalReconciliationToken& token,
                                              bool broad) { reconciliations.push_back({token, broad}); },
        .log = log,
    });
};

}  // namespace corvane::testing
