#include <gtest/gtest.h>

#include "ExplicitModelWorld.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"

namespace corvane {
namespace {

using testing::ExplicitModelWorld;

// The slot holds the undo of "full" on Desktop 1; "Inbox" is recorded as a
// window that the undo moves back from Desktop 2, so it must be seen on
// Desktop 2 afterwards.
struct RollbackWorld : ExplicitModelWorld {
    explicit RollbackWorld(bool withMembershipProvider) {
        if (withMembershipProvider) {
            manager->setEnrollmentServices({.windowSpaceMembershipProvider = membership,
                                            .placementMemory = nullptr,
                                            .layers = nullptr,
                                            .restartRestore = nullptr,
                                            .focusLocation = nullptr,
                                            .requestLifecycleRefresh = {},
                                            .uuids = nullptr});
        }
        EXPECT_EQ(setLayout("full"), "Set Desktop 1 layout to Full.");
        explicitController->storedUndo->membershipExpectations.emplace(inbox->trackingID(), hidden);
        afterLayout = {frameOf("Inbox"), frameOf("Draft")};
        updateRequests.clear();
        world().clearEffects();
        systemLog.clear();
    }
    std::vector<std::string> withheldReasons() const {
        std::vector<std::string> reasons;
        for (const auto& line : traces("workspace.undo.rollback-withheld")) reasons.push_back(line.substr(line.find("reason=")));
        return reasons;
    }

    std::shared_ptr<testing::ScriptedWindowSpaceMembership> membership = std::make_shared<testing::ScriptedWindowSpaceMembership>();
    std::pair<Rect, Rect> afterLayout;
};

TEST(ExplicitUndoRollback, AWindowNotConfirmedOnItsDesktopRollsTheFramesBackOrWithholds) {
    const struct Case {
        const char* name;
        bool provider;
        // The Spaces the window server reports for "Inbox".
        std::optional<std::set<std::uint64_t>> inboxSpaces;
        std::vector<std::string> withheld;
    } cases[] = {
        {"no membership provider", false, std::nullopt, {"reason=rollback-membership-not-confirmed"}},
        {"still on Desktop 1: the rollback confirms it there", true, std::set<std::uint64_t>{1}, {}},
        {"on two Spaces: never confirmed", true, std::set<std::uint64_t>{1, 2}, {"reason=rollback-membership-not-confirmed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RollbackWorld world(c.provider);
        if (c.inboxSpaces) world.membership->spacesByWindow[*world.inbox->windowID()] = *c.inboxSpaces;
        const double started = world.now();

        EXPECT_EQ(world.undo(), "The active native Space changed while windows were being observed; the observation was discarded.");

        if (c.provider) {
            EXPECT_GE(world.now() - started, 0.14);
        }
        EXPECT_EQ(world.withheldReasons(), c.withheld);
        EXPECT_EQ(world.updateRequests.size(), c.withheld.size());
        // The frames the undo wrote were written back before the check.
        EXPECT_EQ(world.frameOf("Inbox"), world.afterLayout.first);
        EXPECT_EQ(world.frameOf("Draft"), world.afterLayout.second);
        EXPECT_TRUE(world.explicitController->storedUndo) << "a failed undo keeps its record";
    }
}

// The undo fails at its membership check (no provider); the Spaces change
// just before its rollback builds a fresh transaction, so the rollback has
// no authority left and only asks for an update.
TEST(ExplicitUndoRollback, ASpaceChangeBeforeTheRollbackWithholdsIt) {
    int snapshotsOfAFailedUndo = 0;
    {
        RollbackWorld rehearsal(false);
        rehearsal.undo();
        snapshotsOfAFailedUndo = rehearsal.spaces->snapshotCount();
    }
    RollbackWorld world(false);
    // The rollback's own snapshots: its transaction, its validation, one
    // before each of the two writes back, and one after them.
    constexpr int kRollbackSnapshots = 5;
    world.spaces->switchAfter(snapshotsOfAFailedUndo - kRollbackSnapshots,
                              NativeSpaceSnapshot{.allSpaces = {world.space, world.hidden}, .currentSpaces = {world.hidden}, .selectedSpace = world.hidden});

    EXPECT_EQ(world.undo(), "The active native Space changed while windows were being observed; the observation was discarded.");
    EXPECT_EQ(world.withheldReasons(), std::vector<std::string>{"reason=rollback-authority-unavailable"});
    EXPECT_EQ(world.updateRequests, std::vector<WorkspaceEventKind>{WorkspaceEventKind::windowServer});
}

TEST(ExplicitUndoRollback, AFailedWriteStopsTheUndoAndPutsTheWrittenFramesBack) {
    RollbackWorld world(true);
    world.explicitController->storedUndo->membershipExpectations.clear();
    // The window written second refuses every write.
    const bool inboxFirst = world.inbox->trackingID().uuidString() < world.draft->trackingID().uuidString();
    const std::string second = inboxFirst ? "Draft" : "Inbox";
    world.world().injectWindowFault(world.windowNumbers.at(second), SimAXFault{.call = AXCall::write, .name = std::nullopt, .timesOut = false,
                                                                                .error = AXError::cannotComplete, .stillPerforms = false, .remainingUses = -1});

    EXPECT_NE(world.undo(), "Undid Change Layout.");

    EXPECT_EQ(world.frameOf("Inbox"), world.afterLayout.first);
    EXPECT_EQ(world.frameOf("Draft"), world.afterLayout.second);
    // The refusing window never moved, so writing it back asks nothing of it:
    // the rollback completes without a trace.
    EXPECT_TRUE(world.withheldReasons().empty());
    EXPECT_TRUE(world.updateRequests.empty());
    EXPECT_EQ(world.activeConfiguration().workAreas.size(), 1u) << "the model was never committed";
    EXPECT_TRUE(world.explicitController->storedUndo);
}

}  // namespace
}  // namespace corvane
