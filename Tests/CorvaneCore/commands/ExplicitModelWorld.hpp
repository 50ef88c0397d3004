/*
 * Gives tests a LayoutManagerExplicitModel wired to the world's layout manager and to recording or
 * fake neighbours, which stay members so that a test can steer and inspect them. The constructor
 * arranges spaces, layout, windows and stacks and then clears the recorded effects, so what a test
 * counts later comes from its own commands. A command goes through run, which borrows a capability
 * from the recording gate and hands it to the model; command and outcome are layers over run that
 * differ in how an error comes back. The small readers at the end compare the model's state with
 * what the simulated windows show.
 */
#pragma once

// The layout world with the layout manager's explicit model over it: the
// simulated display shows Desktop 1 (halves, "Inbox" on the left, "Draft"
// on the right) with Desktop 2 behind it. Commands run inside the world's
// recording gate, which keeps the undo slot.

#include <functional>
#include <memory>
#include <string>

#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "Support/desktops/FakePendingVisibleSpaceTransfers.hpp"
#include "Support/focus/RecordingPendingFocusedEnrollmentAdoption.hpp"
#include "Support/focus/RecordingPreferredWorkAreaVisitFocusing.hpp"
#include "Support/launch/RecordingLaunchDestinationPublishing.hpp"
#include "Support/focus/RecordingWorkspaceFocusExecutor.hpp"
#include "Support/navigation/RecordingDirectionalWorkAreaCommands.hpp"
#include "Support/overlays/RecordingStackReorder.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/menubar/FakeAppearanceSettingsStore.hpp"

namespace corvane::testing {

// An undo step of that name that fits no Desktop.
inline ExplicitUndoOperation namedUndo(std::string name) {
    // Only the name is set, so a test can tell by it whether a command kept or replaced the stored
    // step.
    ExplicitUndoOperation operation;
    operation.name = std::move(name);
    return operation;
}

struct ExplicitModelWorld : LayoutWorld {
    // The default member initialisers have run before this body, so focusLeases and model already
    // exist here. The steps build on each other: stack needs the windows that open returned.
    explicit ExplicitModelWorld(std::uint64_t seed = 0) : LayoutWorld({}, seed) {
        showTopology({space});
        layout(halves());
        inbox = open("Mail", "Inbox", Rect(10, 40, 300, 200));
        draft = open("Notes", "Draft", Rect(800, 40, 300, 200));
        stack(1, {inbox});
        stack(2, {draft});
        profile->setInitialized(true);
        // The handler captures this, so the world has to stay where it was built while the manager
        // can still call it.
        manager->setAutomaticUpdateRequestHandler([this](WorkspaceEventKind kind) { updateRequests.push_back(kind); });
        // As at start-up: a finished transition drops its command's lease.
        manager->modelFocusTransitions().setFocusTransitionServices({.logicalWorkAreaFocus = nullptr,
                                                                     .configuredDesktopShortcutTransactions = nullptr,
                                                                     .explicitVisibleProfileFocusTransactions = focusLeases,
                                                                     .visibleWorkAreaMoveTransactions = nullptr,
                                                                     .logicalLaunchFocusTransactions = nullptr});
        // Must stay last: effects of the set-up left in the record would be counted by
        // frameWrites.
        world().clearEffects();
    }

    // Both spaces are always listed as existing; the arguments decide only which are shown and
    // which is selected, by default the first one shown.
    void showTopology(std::vector<NativeSpaceInfo> current, std::optional<NativeSpaceInfo> selected = std::nullopt) {
        // Read before current is moved from. The argument of value_or is evaluated even when
        // selected holds a value, so current must not be empty.
        const NativeSpaceInfo shown = selected.value_or(current.front());
        spaces->setSnapshot(NativeSpaceSnapshot{.allSpaces = {space, hidden}, .currentSpaces = std::move(current), .selectedSpace = shown});
    }

    // Runs the model operation inside one explicit operation.
    template <class Result>
    Result run(const std::function<Result(LayoutManagerExplicitModel&, const ExplicitWorkspaceOperationCapability&)>& operation) {
        // The callback hands nothing back through perform, so the result is carried out in an
        // optional, which also spares Result a default constructor.
        std::optional<Result> result;
        explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) { result.emplace(operation(*model, capability)); });
        // Relies on perform having run the callback or thrown; a throw leaves before this
        // dereference.
        return std::move(*result);
    }
    // Fixes Result as std::string, so a test can pass a generic lambda, from which run could not
    // deduce it. Errors travel on to the test, as EXPECT_THROW needs.
    std::string command(const std::function<std::string(LayoutManagerExplicitModel&, const ExplicitWorkspaceOperationCapability&)>& operation) {
        return run<std::string>(operation);
    }
    // The message, or the error's text.
    std::string outcome(const std::function<std::string(LayoutManagerExplicitModel&, const ExplicitWorkspaceOperationCapability&)>& operation) {
        // Success and failure both end as text, so a test can compare one string. Only errors
        // derived from std::exception are turned into text.
        try {
            return command(operation);
        } catch (const std::exception& error) {
            return error.what();
        }
    }
    std::string setLayout(const std::string& id, std::optional<std::string> key = std::nullopt) {
        return outcome([&](auto& m, const auto& c) { return m.explicitSetLayout(id, key, c); });
    }
    std::string undo() {
        return outcome([](auto& m, const auto& c) { return m.explicitUndoLastWindowOperation(c); });
    }
    std::string applyLayout() {
        return outcome([](auto& m, const auto& c) { return m.explicitApplyLayout(c); });
    }
    // Reads the profile on the model's queue and returns by value, so a test can keep the result
    // as its picture from before a command.
    DesktopWorkAreaConfiguration activeConfiguration() const {
        return modelRuntime->queue()->syncResult([&] { return profile->activeLayer()->desktopConfiguration(); });
    }
    // Counts every attribute write still in the record, whichever attribute it set. Zero therefore
    // rules out a moved window, but a positive number is not a number of windows.
    int frameWrites() const {
        int count = 0;
        for (const auto& effect : world().effects()) count += effect.kind == SimEffectKind::attributeWrite ? 1 : 0;
        return count;
    }
    // The frame the applier computes for the WorkArea, to set against frameOf for the window in
    // it. The id must exist, because the lookup is dereferenced unchecked.
    Rect workAreaFrame(std::int64_t id) const { return applier().accessibilityFrameForWorkArea(*workArea(id), displayIdentifier); }

    // Shares the display with the shown space, so it can stand behind it.
    NativeSpaceInfo hidden = nativeSpace(2, "SPACE-2", displayIdentifier);
    std::shared_ptr<ManagedWindow> inbox, draft;
    std::vector<WorkspaceEventKind> updateRequests;
    std::shared_ptr<RecordingStackReorder> stackReorder = std::make_shared<RecordingStackReorder>();
    std::shared_ptr<RecordingPreferredWorkAreaVisitFocusing> visitFocus = std::make_shared<RecordingPreferredWorkAreaVisitFocusing>();
    std::shared_ptr<FakePendingVisibleSpaceTransfers> spaceTransfers = std::make_shared<FakePendingVisibleSpaceTransfers>();
    std::shared_ptr<RecordingWorkspaceFocusExecutor> focusExecutor = std::make_shared<RecordingWorkspaceFocusExecutor>();
    std::shared_ptr<RecordingDirectionalWorkAreaCommands> navigation = std::make_shared<RecordingDirectionalWorkAreaCommands>();
    // One store for two users: the constructor gives it to the manager's focus transitions and the
    // model gets it below, so a lease taken by one is visible to the other.
    std::shared_ptr<ExplicitVisibleProfileFocusTransactionStore> focusLeases = std::make_shared<ExplicitVisibleProfileFocusTransactionStore>();
    std::shared_ptr<RecordingPendingFocusedEnrollmentAdoption> pendingEnrollment = std::make_shared<RecordingPendingFocusedEnrollmentAdoption>();
    std::shared_ptr<RecordingLaunchDestinationPublishing> launchDestinations = std::make_shared<RecordingLaunchDestinationPublishing>();
    // Members are initialised in the order they are declared, so the model has to come after every
    // pointer it copies here; moved above them it would read pointers not yet built.
    std::shared_ptr<LayoutManagerExplicitModel> model = std::make_shared<LayoutManagerExplicitModel>(LayoutManagerExplicitModel::Services{
        .layoutManager = manager,
        .appearance = appearance,
        .stackReorder = stackReorder,
        .visitFocus = visitFocus,
        .spaceTransfers = spaceTransfers,
        .focusExecutor = focusExecutor,
        .navigation = navigation,
        .visibleProfileFocusTransactions = focusLeases,
        .pendingEnrollment = pendingEnrollment,
        .launchDestinations = launchDestinations,
    });
};

}  // namespace corvane::testing
