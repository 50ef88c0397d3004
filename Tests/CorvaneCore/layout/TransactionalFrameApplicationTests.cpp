/*
 * Exercises how the layout manager writes target frames to the windows of a Desktop's WorkAreas,
 * and what it keeps, undoes, logs or reports when a window refuses or the active Space changes.
 * The tests share a simulated Desktop whose left window can be made to refuse its frame, and they
 * read the results back as write order, window frames, log entries and the returned report.
 * Refusals are remembered between passes, so several tests depend on running one pass before
 * another. The last tests cover the warning text and the separate restoring of captured frames.
 */
#include <gtest/gtest.h>

#include "FrameRejectionTestSupport.hpp"
#include "LayoutTestWorld.hpp"
#include "CorvaneCore/layout/LayoutApplicationReport.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/AutomaticFrameRejection.hpp"

namespace corvane {
namespace {

using Intent = LayoutManager::LayoutApplicationIntent;
using testing::LayoutWorld;

// Left half: "Left"; right half: "Right One" in front of "Right Two".
struct DesktopWorld : LayoutWorld {
    // The layout must exist before windows are stacked in its WorkAreas. Effects are cleared last,
    // so that writeOrder() shows writes made by the test and not by this setup.
    DesktopWorld() {
        layout(testing::halves());
        left = open("Notes", "Left", Rect(600, 300, 300, 200));
        rightOne = open("Mail", "Right One", Rect(100, 100, 300, 200));
        rightTwo = open("Mail", "Right Two", Rect(150, 150, 300, 200));
        stack(1, {left});
        stack(2, {rightOne, rightTwo});
        world().clearEffects();
    }

    // Passes runEffect along, so the effects counter shows how many writes went through the runner
    // the caller supplied.
    LayoutApplicationReport apply(Intent intent, std::optional<FocusTransitionID> transactionID = std::nullopt) {
        return manager->applyAllWorkAreas(profile, transactionID, intent, runEffect);
    }
    // Asks the applier for the target, so expectations follow the layout's own arithmetic instead
    // of repeating numbers.
    Rect frameOfWorkArea(std::int64_t id) const { return applier().accessibilityFrameForWorkArea(*workArea(id), displayIdentifier); }
    // The application keeps "Left" right of x 300, at the size it is given.
    void clampLeft() {
        // The allowed area runs from x 300 to 1440. A write for the left half therefore lands at x
        // 300 with the target's y, width and height, which does not match the request and counts
        // as a refusal.
        world().configureWindow(windowNumbers.at("Left"), [](SimWindow& window) { window.clampArea = Rect{300, 0, 1140, 900}; });
    }

    int effects = 0;
    // The write has to be called inside the runner; counting alone would leave the window where it
    // was.
    LayoutApplier::EffectRunner runEffect = [this](const std::function<void()>& write) {
        ++effects;
        write();
    };
    std::shared_ptr<ManagedWindow> left, rightOne, rightTwo;
};

TEST(TransactionalFrameApplication, EveryWorkAreaOfTheActiveLayerIsWrittenInAscendingIdOrder) {
    DesktopWorld world;
    const auto report = world.apply(Intent::explicitIntent);

    // Within WorkArea 2 the writes follow the stack from front to back, so "Right One" comes
    // before "Right Two".
    EXPECT_EQ(world.writeOrder(), (std::vector<std::string>{"Left", "Right One", "Right Two"}));
    EXPECT_EQ(report.attemptedCount, 3);
    EXPECT_EQ(report.succeededCount, 3);
    EXPECT_EQ(world.effects, 3) << "every write ran through the caller's effect runner";
    EXPECT_EQ(world.frameOf("Right Two"), world.frameOfWorkArea(2));
    EXPECT_TRUE(world.layoutErrors().empty());
}

TEST(TransactionalFrameApplication, AnActiveLayerWithoutWorkAreasReportsNothingAndLogsNothing) {
    DesktopWorld world;
    // Without WorkAreas there is nothing to attempt, and even an automatic pass must leave the log
    // empty.
    world.profile->setWorkAreas({});
    const auto report = world.apply(Intent::automatic);
    EXPECT_EQ(report.attemptedCount, 0);
    EXPECT_EQ(report.succeededCount, 0);
    EXPECT_TRUE(report.failures.empty());
    EXPECT_TRUE(world.systemLog.entries().empty());
}

TEST(TransactionalFrameApplication, AutomaticPassesSkipWindowsInBackOffAndExplicitOnesRetryThem) {
    DesktopWorld world;
    // The refusal is recorded directly, without any write, for the very frame WorkArea 1 would
    // request. That alone makes the next automatic pass leave the window out.
    world.manager->recordAutomaticFrameRejection(world.left, testing::plainRefusal(world.frameOfWorkArea(1)), false);

    const auto automatic = world.apply(Intent::automatic);
    EXPECT_EQ(world.writeOrder(), (std::vector<std::string>{"Right One", "Right Two"}));
    // A window in back-off is neither attempted nor failed, so the count drops from 3 to 2 and the
    // failure list stays empty.
    EXPECT_EQ(automatic.attemptedCount, 2);
    EXPECT_TRUE(automatic.failures.empty());

    world.world().clearEffects();
    const auto explicitPass = world.apply(Intent::explicitIntent);
    EXPECT_EQ(explicitPass.attemptedCount, 3);
    EXPECT_EQ(world.frameOf("Left"), world.frameOfWorkArea(1));
    EXPECT_TRUE(world.manager->automaticFrameRejections().empty()) << "the accepted frame clears the refusal";
}

TEST(TransactionalFrameApplication, ASecondVerifiedRefusalKeepsTheWindowAtItsOwnFrameAndStaysInTheReport) {
    DesktopWorld world;
    world.clampLeft();

    // The first refusal is only remembered. "Left" goes back to its starting frame, and nothing is
    // treated as a lasting constraint yet.
    const auto first = world.apply(Intent::explicitIntent);
    ASSERT_EQ(first.failures.size(), 1u);
    EXPECT_EQ(world.frameOf("Left"), Rect(600, 300, 300, 200)) << "the refused write was rolled back";
    EXPECT_TRUE(world.traces("confirmed-frame-constraint.preserved").empty());

    // The same target is refused again with the same result, which confirms the constraint. This
    // time the window stays where the application put it instead of being rolled back.
    const auto second = world.apply(Intent::explicitIntent);
    ASSERT_EQ(second.failures.size(), 1u);
    EXPECT_EQ(second.attemptedCount, 3);
    // A preserved window still counts as a failure: 3 attempted, 2 succeeded, 1 in the failure
    // list.
    EXPECT_EQ(second.succeededCount, 2);
    const Rect target = world.frameOfWorkArea(1);
    EXPECT_EQ(world.frameOf("Left"), Rect(300, target.minY(), target.width(), target.height())) << "kept where the application put it";
    EXPECT_EQ(world.traces("confirmed-frame-constraint.preserved").size(), 1u);
    EXPECT_TRUE(world.manager->hasConfirmedAutomaticFrameConstraint(*world.left, target));

    const auto messages = world.layoutErrors();
    // Each pass logs its own refusal, so the second pass's message is at index 1. Comparing
    // rfind(prefix, 0) with 0 tests that the text starts with the prefix, which leaves the reason
    // at its end open.
    ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
    EXPECT_EQ(messages[1].rfind("[layout] Window " + world.left->trackingID().uuidString() + " (Notes - Left) did not accept its requested frame: ", 0),
              0u)
        << messages[1];
}

TEST(TransactionalFrameApplication, UnderAFocusTransitionTheConstrainedFrameIsNotPreservedAndTheRefusalIsLogged) {
    DesktopWorld world;
    world.clampLeft();
    world.windows.beginFocusTransition(FocusTransitionID{8});
    // This pass supplies the first refusal, so the next one is the second and would otherwise
    // preserve the frame. The log is cleared in between so that only the second pass is counted.
    world.apply(Intent::automatic, FocusTransitionID{8});
    world.systemLog.clear();

    const auto report = world.apply(Intent::explicitIntent, FocusTransitionID{8});

    EXPECT_EQ(report.failures.size(), 1u);
    EXPECT_TRUE(world.traces("confirmed-frame-constraint.preserved").empty());
    const auto messages = world.layoutErrors();
    ASSERT_EQ(messages.size(), 2u);
    // The failed attempt to preserve the frame is logged first and the refusal itself second.
    // Swapping the two would break both index checks.
    EXPECT_EQ(messages[0], "[layout] Could not preserve confirmed constrained frame for " + world.left->trackingID().uuidString() +
                               ": A newer focus transition superseded this operation.");
    EXPECT_EQ(messages[1].rfind("[layout] Window ", 0), 0u);
}

TEST(TransactionalFrameApplication, ALostLeaseStopsBeforeTheNextWriteWithoutLoggingTheFailuresSoFar) {
    DesktopWorld world;
    world.clampLeft();
    // Checks 1 to 3 belong to WorkArea 1 and its single write. Changing the Space at check 4
    // therefore lets "Left" be written and stops the pass before "Right One".
    world.desktopTracking->beforeLeaseCheck = [&](int checks) {
        // Before the WorkArea, around its one write, then before WorkArea 2.
        if (checks == 4) world.desktopTracking->activeNativeSpaceID = "display:any|space-uuid:OTHER";
    };

    EXPECT_THROW(world.apply(Intent::explicitIntent), DesktopProfileError);
    // Only the last entry is compared, because rolling back a refused frame can add a further
    // write for the same window.
    EXPECT_EQ(world.writeOrder().back(), "Left");
    EXPECT_EQ(world.frameOf("Right One"), Rect(100, 100, 300, 200));
    EXPECT_TRUE(world.layoutErrors().empty());
    // The exception discards the report, but the refusal is stored as it happens and so outlives
    // the abandoned pass.
    EXPECT_EQ(world.manager->automaticFrameRejections().size(), 1u) << "the refusal was remembered already";
}

TEST(TransactionalFrameApplication, ASpaceChangeDuringTheExplicitApplicationRestoresTheStacksAndLeavesMovedFrames) {
    DesktopWorld world;
    // By check 3 the frame of "Left" is already in place, so the test can tell the two outcomes
    // apart: stacks are put back, moved frames are not.
    world.desktopTracking->beforeLeaseCheck = [&](int checks) {
        if (checks != 3) return;
        // Something rearranged the stacks, and the Desktop was left.
        world.stack(2, {world.rightTwo, world.rightOne}, 0);
        world.desktopTracking->activeNativeSpaceID = "display:any|space-uuid:OTHER";
    };

    try {
        world.manager->applyAllWorkAreasTransactionally(world.profile, std::nullopt, Intent::explicitIntent, world.runEffect);
        // Reached only if nothing was thrown. EXPECT_THROW would check the type but not the error
        // code, hence the explicit try block.
        ADD_FAILURE() << "the Space change was not reported";
    } catch (const DesktopProfileError& error) {
        EXPECT_EQ(error.code(), DesktopProfileError::Code::activeSpaceChangedDuringObservation);
    }
    EXPECT_EQ(world.workArea(2)->windows(), (std::vector<std::shared_ptr<ManagedWindow>>{world.rightOne, world.rightTwo}));
    EXPECT_EQ(world.frameOf("Left"), world.frameOfWorkArea(1)) << "frames are the caller's to restore";

    // A Desktop that is not the active Space is refused before any write.
    world.world().clearEffects();
    // The active Space is still the other one from the callback above, so this call has to fail at
    // its start, with no write recorded.
    EXPECT_THROW(world.manager->applyAllWorkAreasTransactionally(world.profile, std::nullopt, Intent::explicitIntent, world.runEffect),
                 DesktopProfileError);
    EXPECT_TRUE(world.writeOrder().empty());
}

TEST(TransactionalFrameApplication, TheExplicitApplicationReturnsTheReportWhileTheDesktopStaysActive) {
    DesktopWorld world;
    // With no Space change the transactional call hands back the ordinary report, here with all
    // three windows placed.
    const auto report = world.manager->applyAllWorkAreasTransactionally(world.profile, std::nullopt, Intent::explicitIntent, world.runEffect);
    EXPECT_EQ(report.succeededCount, 3);
}

TEST(TransactionalFrameApplication, TheWarningCountsTheWindowsThatRefusedTheirFrame) {
    // Builds a report with the given number of failures, each for a window of its own, numbered
    // from 1.
    const auto reportWith = [](int failures) {
        LayoutApplicationReport report;
        for (int index = 0; index < failures; ++index) {
            const auto window = testing::makeWindow(static_cast<std::uint32_t>(index + 1));
            report.recordFailure(window, std::make_exception_ptr(std::runtime_error("no")), window->displayName());
        }
        return report;
    };
    const std::string sentence = " did not accept the requested frame; successful windows were kept and constrained windows were left unchanged.";
    // No failures give no warning at all, not an empty text. One failure uses the singular
    // "window", three use the plural, and both texts begin with a space.
    EXPECT_EQ(LayoutManager::layoutWarning(reportWith(0)), std::nullopt);
    EXPECT_EQ(LayoutManager::layoutWarning(reportWith(1)), " 1 window" + sentence);
    EXPECT_EQ(LayoutManager::layoutWarning(reportWith(3)), " 3 windows" + sentence);
}

TEST(TransactionalFrameApplication, RestoringFramesLogsEachFailureAndNeverThrows) {
    DesktopWorld world;
    CapturedWindowFrames frames;
    frames.insert({world.left, Rect(10, 40, 300, 200)});
    frames.insert({world.rightOne, Rect(20, 50, 300, 200)});
    // Closing the window after its frame was captured makes restoring it fail, while "Left" can
    // still be moved. One failure must not stop the other restoration.
    world.world().closeWindow(world.windowNumbers.at("Right One"));
    // Cleared after the window is closed, so that the single message counted below comes from
    // restoreFrames().
    world.systemLog.clear();

    world.manager->restoreFrames(frames, "explicit layout rollback", {});

    EXPECT_EQ(world.frameOf("Left"), Rect(10, 40, 300, 200));
    const auto messages = world.layoutErrors();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("[rollback] Could not restore Mail - Right One during explicit layout rollback: ", 0), 0u) << messages[0];
    EXPECT_TRUE(world.traces("").empty()) << "titles stay out of traces";

    world.systemLog.clear();
    // An empty set of frames is a valid request and leaves no log entry.
    world.manager->restoreFrames({}, "explicit layout rollback", {});
    EXPECT_TRUE(world.systemLog.entries().empty());
}

}  // namespace
}  // namespace corvane
