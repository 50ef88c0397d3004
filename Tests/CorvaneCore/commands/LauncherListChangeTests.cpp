/*
 * Runs launcher edits through changeLaunchers against a fake store and checks what they leave
 * behind: the launcher safety pause, the calls made on the workspace model and the update kinds
 * requested. The fixture owns the gate, lock, model and store, and its helper bundles them, so a
 * test only prepares the store and supplies the edit. State carries over between calls within a
 * test, which lets a second edit be judged against the pause and updates left by the first.
 */
#include "CorvaneCore/commands/LauncherListChange.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/commands/ExplicitOperationGate.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"
#include "Support/commands/RecordingExplicitWorkspaceModel.hpp"
#include "Support/launch/FakeLauncherStore.hpp"

namespace corvane {
namespace {

class LauncherListChangeTest : public ::testing::Test {
protected:
    // Members are built in declaration order and later ones use earlier ones: log takes clock,
    // systemLog and sessionHealth, and gate takes runtime and operations. Keep that order when
    // adding fields.
    DeterministicRuntime runtime{deterministicTestOptions()};
    TestClock clock;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{clock, systemLog, sessionHealth};
    ManagementStateController managementState{nullptr, log};
    std::shared_ptr<WorkspaceOperationCoordinator> operations = std::make_shared<WorkspaceOperationCoordinator>();
    testing::RecordingExplicitWorkspaceModel model;
    ExplicitOperationGate gate{runtime, operations, nullptr};
    std::shared_ptr<Mutex> automaticTransactions = runtime.makeMutex("corvane.automatic-transaction");
    std::vector<WorkspaceEventKind> requestedUpdates;
    testing::FakeLauncherStore store;

    LauncherListChangeTest() {
        gate.setCaptureClosureIntentRevision([] { return 0; });
        gate.setOnExplicitOperation([](const ExplicitWorkspaceOperationAuthority& authority, std::uint64_t) {
            return std::optional<WindowClosureExplicitIntentAuthority>{{Uuid{}, authority, 1}};
        });
    }

    int change(const std::function<void(LauncherStore&)>& edit) {
        // The outer lambda is a provider that returns the update callback; only the inner one
        // records a kind.
        return changeLaunchers({gate, *automaticTransactions, model, managementState, runtime.makeSerialQueue("corvane.layout"),
                                [this] { return std::function<void(WorkspaceEventKind)>([this](WorkspaceEventKind kind) { requestedUpdates.push_back(kind); }); }},
                               store, edit);
    }
    std::optional<std::string> launcherPause() const {
        for (const auto& pause : managementState.safetyPauses()) {
            if (pause.source == safety_pause_source::kLaunchers) return pause.reason;
        }
        return std::nullopt;
    }
};

TEST_F(LauncherListChangeTest, PausesExactlyWhileTheFileIsUnreadableAndFinishesItsWorkBeforeAFailureIsThrown) {
    store.warning = "Launchers could not be read.";
    store.userLaunchers = {"com.example.one", "com.example.two"};
    // The edit throws, yet the pause, the model call and one update are expected afterwards, so
    // the error may surface only once that work is done.
    EXPECT_THROW(change([](LauncherStore&) { throw std::runtime_error("Could not save launchers."); }), std::runtime_error);
    EXPECT_EQ(launcherPause(), "Launchers could not be read.");
    EXPECT_EQ(model.operations(), std::vector<std::string>{"exclusions"});
    EXPECT_EQ(requestedUpdates, std::vector<WorkspaceEventKind>{WorkspaceEventKind::windowServer});

    // The change that makes the file readable again lifts the pause, and
    // only the launchers the store still holds are detached.
    const int detached = change([this](LauncherStore&) {
        store.warning.reset();
        store.userLaunchers = {"com.example.two"};
    });
    EXPECT_EQ(detached, 1);
    EXPECT_FALSE(launcherPause());
    // One update comes from the failed call and one from this call, since the list is not cleared
    // between them.
    EXPECT_EQ(requestedUpdates.size(), 2u);
}

TEST_F(LauncherListChangeTest, ARefusedAdmissionChangesNothing) {
    // Shutdown begins first, so the call throws before the edit runs.
    operations->beginShutdown();
    bool changed = false;
    EXPECT_THROW(change([&](LauncherStore&) { changed = true; }), std::runtime_error);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(model.calls.empty());
}

}  // namespace
}  // namespace corvane
