/*
 * Builds a simulated desktop that stands just before a launch handoff, with one consistent set of
 * destination, evidence, claim and replacement for the scripted arbiter to answer with. The
 * constructor fills these in dependency order, since the evidence carries the destination's
 * revision and the claim carries both. Tests then run the full handoff or the move alone inside an
 * explicit operation, and read back what the recording publisher, the focus executor and the delay
 * lists collected. The transaction and the layout manager share one focus transaction store, and
 * simulated time comes from the world's runtime.
 */
#pragma once

// The cross-display world with a launch in flight: a terminal "Shell" has
// just opened on Desktop 1 (left display, WorkArea 1) and has focus, while
// the launch destination is Desktop 2's WorkArea 1 on the right display. The
// arbiter grants the claim and completes it as the test scripts; the focus
// executor focuses the window in the simulated world; the presentation
// publisher answers as the test says. Expiries wait in a list until a test
// runs them.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransaction.hpp"
#include "CorvaneCore/launch/LogicalLaunchFocusLeaseCurrency.hpp"
#include "CorvaneCore/launch/LogicalLaunchFocusTransactionStore.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/system/AccessibilityWindowReaders.hpp"
#include "CorvaneCore/navigation/CrossDisplayMoveTestWorld.hpp"
#include "Support/presentation/RecordingFocusPresentationPublisher.hpp"

namespace corvane::testing {

// Focuses the window in the simulated world, or throws what the test set.
class SimLaunchFocusExecutor final : public WorkspaceFocusExecutor {
public:
    // The callbacks given to the base do nothing or return 0.0, so calling them spends no
    // simulated time. The world is held by reference and has to outlive the executor.
    SimLaunchFocusExecutor(SimDesktop& world, const AccessibilityWindowReaders& windows)
        : WorkspaceFocusExecutor({0.0}, [](double) {}, [] { return 0.0; }, windows), world_(world) {}
    void executeFocus(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopProfile>&, const FocusRequest& request, FocusTransitionID,
                      const FocusTransitionOwnerMode&, LayoutModelAccess&) override {
        // Recorded before the hook and before any throw, so a failed attempt still leaves its
        // context in the list.
        contexts.push_back(request.context);
        // The hook runs before the error is looked at, so it can set or clear the error for this
        // very call.
        if (onFocus) onFocus();
        // Throwing here leaves the active application and the focused window as they were. The
        // error is not cleared, so each later call throws too until the test resets it.
        if (error) std::rethrow_exception(error);
        world_.activateApplication(window->pid());
        // A window without an identifier gets only its application activated.
        if (const auto number = window->windowID()) world_.focusWindow(static_cast<WindowNumber>(*number));
    }
    std::exception_ptr error;
    std::function<void()> onFocus;
    std::vector<std::string> contexts;

private:
    SimDesktop& world_;
};

// The member initializers run before the constructor body and use the base world's services, and
// some of them capture `this`, so an instance must stay where it was built. Declaration order
// matters as well: the store needs the lease currency, and the transaction needs the store.
struct LaunchTransactionWorld : CrossDisplayMoveWorld {
    // `seed` chooses the interleaving of the world's threads.
    explicit LaunchTransactionWorld(std::uint64_t seed = 0) : CrossDisplayMoveWorld(seed) {
        desktop.app("Terminal", "com.example.terminal");
        launched.insert("Terminal");
        shell = open("Terminal", "Shell", Rect(40, 40, 600, 400));
        stack(1, {shell});
        world().activateApplication(desktop.pid("Terminal"));
        world().focusWindow(windowNumbers.at("Shell"));
        endCurrentFocusTransition();
        // This is the same store the transaction holds, so both sides see the same launch focus
        // transactions.
        manager->modelFocusTransitions().setFocusTransitionServices({.logicalLaunchFocusTransactions = store});
        manager->setFocusModelServices({.presentation = publisher, .executor = executor});
        publisher->evidenceBySpaceID[rightSpace.key()] = rightEvidence();

        // The source is the editor, not the newly opened shell. Both generations are read from the
        // live services at this point, so a test that changes spaces or geometry afterwards leaves
        // this destination behind the current values.
        destination = WorkAreaLaunchDestination{.revision = uuids.makeUuid(),
                                                .nativeSpaceID = rightSpace.key(),
                                                .displayIdentifier = rightDisplay,
                                                .workAreaID = 1,
                                                .sourceProcessIdentity = editor->processInstanceIdentity(),
                                                .sourceWindowIdentity = editor->nativeWindowIdentity(),
                                                .spaceGeneration = desktopShortcutAuthority->generation(),
                                                .geometryGeneration = geometryGate.systemLayoutGeneration(),
                                                .managementLease = availableLease(rightSpace),
                                                .sourceBundleIdentifier = editor->bundleIdentifier()};
        launchArbiter->destination = destination;
        launchArbiter->destinationIsCurrent = true;
        // Dereferenced without a check: the shell has to be open in the simulated world by now.
        const NativeWindowIdentity identity = *shell->nativeWindowIdentity();
        // The enrollment names the left space, where the shell opened, while the revision ties the
        // evidence to the destination on the right. That mismatch is what gives the handoff a
        // window to move.
        evidence = WorkAreaLaunchCandidateEvidence{.sessionID = uuids.makeUuid(),
                                                   .destinationRevision = destination.revision,
                                                   .eventObservedAtUptime = runtime.uptime(),
                                                   .key = AutomaticWindowKey{shell->pid(), identity.windowID},
                                                   .stagedAtUptime = runtime.uptime(),
                                                   .trackingID = shell->trackingID(),
                                                   .enrollmentNativeSpaceID = space.key(),
                                                   .enrollmentWorkAreaID = 1,
                                                   .nativeIdentity = identity,
                                                   .bundleIdentifier = shell->bundleIdentifier(),
                                                   .processIdentifier = shell->pid(),
                                                   .classification = RestrictedCandidateCommitClassification::newOwnership};
        // The session deadline lies 3.0 seconds after the current uptime: built at uptime 2.0, the
        // claim would run until 5.0. A test that advances the runtime further than that works with
        // an expired session.
        claim = WorkAreaLaunchClaimLease{.id = uuids.makeUuid(),
                                         .sessionID = evidence.sessionID,
                                         .sessionDeadlineUptime = runtime.uptime() + 3.0,
                                         .destination = destination,
                                         .candidate = evidence,
                                         .sourceManagementLease = availableLease(space),
                                         .targetManagementLease = availableLease(rightSpace)};
        launchArbiter->claimAnswer = WorkAreaLaunchClaimAttempt::claimed(claim);
        // The replacement differs from the destination in two fields only, a fresh revision and
        // the shell as its source window. The post-commit lease links it to the claim by the
        // claim's identifier.
        replacement = destination;
        replacement.revision = uuids.makeUuid();
        replacement.sourceWindowIdentity = identity;
        launchArbiter->successLease = LogicalLaunchPostCommitLease{.id = uuids.makeUuid(), .claimID = claim.id, .replacementDestination = replacement};
    }

    // A space whose management is not available yields a default lease instead of a failure, so a
    // test that expects a real lease has to make the space available first.
    DesktopManagementLease availableLease(const NativeSpaceInfo& info) const {
        const auto availability = manager->effectiveManagementAvailability(info);
        const auto* available = availability.as<EffectiveManagementAvailability::Available>();
        return available ? available->lease : DesktopManagementLease{};
    }
    VisibleDesktopTargetEvidence rightEvidence() const {
        // One snapshot supplies both lists of spaces, so they cannot disagree with each other.
        const auto snapshot = spaces->spaceSnapshot();
        return {.space = rightSpace,
                .allSpaces = snapshot.allSpaces,
                .currentSpaces = snapshot.currentSpaces,
                .displayGeometry = *geometry->geometry(rightDisplay),
                .spaceGeneration = destination.spaceGeneration,
                .geometryGeneration = destination.geometryGeneration,
                .managementLease = availableLease(rightSpace)};
    }

    // The whole transaction inside an explicit operation.
    LogicalLaunchAttemptResult handOff() {
        // Filled in by the callback through a reference. If the operation never runs the callback,
        // the caller gets this default result.
        LogicalLaunchAttemptResult result;
        explicitController->perform(
            [&](const ExplicitWorkspaceOperationCapability& capability) { result = transaction->performLogicalLaunchHandoffWithCompletion(evidence, capability); });
        return result;
    }
    template <class Step>
    auto onModel(Step step) {
        // Runs the step on the model queue and waits for its value, which lets a test thread read
        // model state without racing it.
        return modelRuntime->queue()->syncResult(step);
    }
    // The session identifier fills the first two fields. The values are read at call time, so the
    // key follows a test's edits to the evidence.
    LaunchAuthorityKey key() const { return {evidence.sessionID, evidence.sessionID, evidence.destinationRevision}; }
    // Runs `action` once, right after the next frame write has ended and
    // before anything reads the frame back: with the terminal's enhanced
    // interface on, the frame mover switches it on again as its last step.
    void afterNextFrameWrite(std::function<void()> action) {
        world().configureApplication(desktop.pid("Terminal"), [](SimApplication& app) { app.enhancedUserInterface = true; });
        // Shared, so that copies of the observer still empty one common slot and the action cannot
        // run once per copy.
        auto pending = std::make_shared<std::function<void()>>(std::move(action));
        world().observeEffects([pending](const SimEffect& effect) {
            // Only a write of true counts. Switching the interface off, before the frame is
            // written, passes by unnoticed.
            const bool switchedBackOn = effect.kind == SimEffectKind::attributeWrite && effect.name == "AXEnhancedUserInterface" && effect.value &&
                                        effect.value->boolValue() == std::optional<bool>(true);
            if (!switchedBackOn || !*pending) return;
            // The slot is emptied before the action runs, so an action that causes another frame
            // write does not start itself again. The observer stays registered but does nothing
            // from then on.
            const auto run = std::exchange(*pending, nullptr);
            run();
        });
    }
    // The move alone, inside an explicit operation with the claim granted:
    // its commit, or the failure it threw after its memento.
    struct MoveOutcome {
        // At most one of the two is set.
        std::optional<LogicalLaunchHandoffCommit> commit;
        std::optional<LogicalLaunchApplyFailure> failure;
    };
    MoveOutcome moveAlone() {
        MoveOutcome outcome;
        explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            // Revalidation comes before the claim is made current, and its result is dereferenced
            // unchecked, so the evidence has to be still valid when this is called.
            const auto candidate = *onModel([&] { return transaction->revalidatedLogicalLaunchCandidate(evidence); });
            launchArbiter->currentClaim = claim;
            modelRuntime->queue()->sync([&] {
                try {
                    // Caught inside the queue's block, so the expected failure never has to cross
                    // the queue. Exceptions of other types are not handled here.
                    outcome.commit = transaction->applyLogicalLaunchHandoff(claim, candidate, capability);
                } catch (const LogicalLaunchApplyFailure& failure) {
                    outcome.failure = failure;
                }
            });
        });
        return outcome;
    }
    void runExpiries() {
        // The list is taken out before anything runs, so an expiry may schedule another without
        // disturbing the loop. With two waiting, of which the first schedules a third, this call
        // runs two and leaves the third for the next call.
        auto due = std::move(expiries);
        expiries.clear();
        for (auto& expiry : due) expiry();
    }

    // Seeded, so identifiers repeat from run to run. They are handed out in call order, and a new
    // draw in the constructor shifts the later ones.
    SeededUuidGenerator uuids{86};
    std::shared_ptr<ManagedWindow> shell;
    WorkAreaLaunchDestination destination;
    WorkAreaLaunchDestination replacement;
    WorkAreaLaunchCandidateEvidence evidence;
    WorkAreaLaunchClaimLease claim;
    std::shared_ptr<RecordingFocusPresentationPublisher> publisher = std::make_shared<RecordingFocusPresentationPublisher>();
    std::shared_ptr<SimLaunchFocusExecutor> executor = std::make_shared<SimLaunchFocusExecutor>(world(), windows);
    std::shared_ptr<LogicalLaunchFocusLeaseCurrency> leaseCurrency =
        std::make_shared<LogicalLaunchFocusLeaseCurrency>(LogicalLaunchFocusLeaseCurrency::Collaborators{.arbiter = launchArbiter,
                                                                                                           .arbiterNow = [this] { return runtime.uptime(); },
                                                                                                           .spaces = spaces,
                                                                                                           .displays = geometry,
                                                                                                           .managementStore = managementStore,
                                                                                                           .desktopShortcutAuthority = desktopShortcutAuthority,
                                                                                                           .geometryGate = geometryGate});
    std::shared_ptr<LogicalLaunchFocusTransactionStore> store = std::make_shared<LogicalLaunchFocusTransactionStore>(runtime, leaseCurrency);
    std::vector<std::function<void()>> expiries;
    // Not emptied by runExpiries, so it keeps the delay of each expiry scheduled during the test,
    // in order.
    std::vector<double> expiryDelays;
    std::shared_ptr<LayoutManagerLogicalLaunchTransaction> transaction = LayoutManagerLogicalLaunchTransaction::make({
        .layoutManager = [weak = std::weak_ptr<LayoutManager>(manager)] { return weak.lock(); },
        .arbiter = launchArbiter,
        .arbiterNow = [this] { return runtime.uptime(); },
        .focusTransactions = store,
        .logicalFocus = logicalFocus,
        .anchor = anchor,
        .membership = membership,
        .sleep = [this](double seconds) {
            // The requested time is noted first, then spent on the runtime, so uptime moves on as
            // it would in a real wait.
            sleeps.push_back(seconds);
            runtime.sleep(seconds);
        },
        .expiryScheduler = CandidateRetryScheduler{[this](double delay, std::function<void()> action) {
            // The returned handle has no link to the list, so the action stays in it until
            // runExpiries takes it.
            expiryDelays.push_back(delay);
            expiries.push_back(std::move(action));
            return CandidateRetryHandle{};
        }},
        .uptime = [this] { return runtime.uptime(); },
    });
};

}  // namespace corvane::testing
