/*
 * Checks what becomes of a launch message that is held back while the launched window may still be
 * handed to another WorkArea. Retaining stores the message under its session; a committed handoff
 * replaces it with the handoff line, and otherwise it is published shortly after the deadline. The
 * destination revision in the model must still fit, or nothing is said. Runs go well past the
 * deadline, so a message published twice would be caught.
 */
#include <gtest/gtest.h>

#include "AutoTileWorld.hpp"

namespace corvane::testing {
namespace {

const Uuid kSession = *Uuid::fromString("5E55E55E-0000-4000-8000-000000000001");
const Uuid kRevision = *Uuid::fromString("BEB15E00-0000-4000-8000-000000000001");
const Uuid kReplacement = *Uuid::fromString("BEB15E00-0000-4000-8000-000000000002");
// Belongs to no handoff here, so it stands for a destination that changed for some unrelated
// reason.
const Uuid kOtherRevision = *Uuid::fromString("BEB15E00-0000-4000-8000-000000000003");
const std::string kHandoffLine = "[autotile] Launcher window moved to the selected WorkArea.";

struct LaunchWorld : AutoTileWorld {
    // The destination matches the retained revision from the start; tests that need a mismatch
    // change it afterwards.
    LaunchWorld() {
        configuration.initialTickDelayOverride = 100;
        model->launchDestinationRevision = kRevision;
        started();
        run(0.05);
    }
    // Holds a presentation back for a session whose deadline is that far off.
    void retain(double deadlineIn, const std::string& message) {
        // Times are relative to the current uptime, since the world has already run for a while
        // when this is called.
        const WorkAreaLaunchEventContext context{kSession, kRevision, runtime.uptime() - 1, runtime.uptime() + deadlineIn, runtime.uptime()};
        const WorkAreaLaunchCandidateEvidence evidence{kSession, kRevision, runtime.uptime(), {40, 8}};
        // The work goes through the controller's queue, so nothing is held until the next run. The
        // closure takes copies because retain() has returned by then.
        controller->queue()->async([controller = controller, evidence, context, message] {
            controller->retainPendingLaunchPresentation(evidence, context, message);
        });
    }
    // Presentations are keyed by session, which is why a second retain for the same one replaces
    // the first.
    bool holdsPresentation() const { return controller->state().pendingLaunchPresentations.contains(kSession); }
};

TEST(AutoTileLaunchPresentation, aCommittedHandoffPublishesOnlyItsMessageOnceWithoutTheOverlay) {
    LaunchWorld world;
    world.retain(1.0, "Enrolled window 8.");
    world.run(0.1);
    // The model switches to the replacement before the commit is noted, so the controller finds
    // both in agreement.
    world.model->launchDestinationRevision = kReplacement;
    world.controller->noteLogicalLaunchHandoffCommitted({kSession, kRevision, kReplacement});
    world.run(3);
    EXPECT_EQ(world.autoTileLines(), (std::vector<std::string>{kHandoffLine}));
    EXPECT_TRUE(world.feedback->shown().empty());
    EXPECT_EQ(world.controller->state().lastMessage, "Launcher window moved to the selected WorkArea.");
    EXPECT_FALSE(world.holdsPresentation());
}

TEST(AutoTileLaunchPresentation, withNothingPendingTheNormalMessageComesOnce20msAfterTheDeadline) {
    LaunchWorld world;
    world.retain(1.0, "Enrolled window 8.");
    // The check is due at 1.0 + 0.02 = 1.02 s: this run stops just before it, and the next one,
    // ending at 1.025 s, just after.
    world.run(1.015);
    EXPECT_TRUE(world.autoTileLines().empty());
    world.run(0.01);
    EXPECT_EQ(world.autoTileLines(), (std::vector<std::string>{"[autotile] Enrolled window 8."}));
    world.run(3);
    EXPECT_EQ(world.autoTileLines().size(), 1u);
    EXPECT_EQ(world.feedback->shown(), (std::vector<std::string>{"layout"}));
}

// With a deadline of 0.5 s the first query comes at 0.52 s. Steps of 50 ms put 40 queries up to
// 2.47 s, and one more at the 2 s limit makes 41, after which the presentation is dropped.
TEST(AutoTileLaunchPresentation, aHandoffStillPendingIsPolledEvery50msAndDroppedSilently2sAfterTheDeadline) {
    LaunchWorld world;
    world.model->launchHandoffPending = true;
    world.retain(0.5, "Enrolled window 8.");
    world.run(2.45);
    EXPECT_TRUE(world.holdsPresentation());
    world.run(0.2);
    EXPECT_FALSE(world.holdsPresentation());
    EXPECT_EQ(world.model->launchHandoffQueries, 41) << "at the deadline + 20 ms, then every 50 ms up to 2 s after it";
    // Clearing the flag now would release a message that was still held, so the silence shows it
    // is really gone.
    world.model->launchHandoffPending = false;
    world.run(1);
    EXPECT_TRUE(world.autoTileLines().empty());
}

TEST(AutoTileLaunchPresentation, aSecondRetainReplacesTheFirstAndAChangedDestinationPublishesNothing) {
    {
        LaunchWorld world;
        world.retain(0.5, "First.");
        world.retain(0.5, "Second.");
        world.run(1);
        EXPECT_EQ(world.autoTileLines(), (std::vector<std::string>{"[autotile] Second."}));
    }
    {
        LaunchWorld world;
        world.retain(0.5, "First.");
        world.model->launchDestinationRevision = kOtherRevision;
        world.run(1);
        EXPECT_TRUE(world.autoTileLines().empty());
        EXPECT_FALSE(world.holdsPresentation());
    }
}

TEST(AutoTileLaunchPresentation, theDeferredCheckHandsTheWindowOffOrPresentsItNormally) {
    struct Case {
        bool handedOff;
        std::string line;
    };
    // The same check runs in both cases. A completion from the model yields the handoff line at
    // once in place of the message; without one, the held message waits for its deadline. Exactly
    // one line may appear either way.
    for (const Case& c : {Case{true, kHandoffLine}, Case{false, "[autotile] Enrolled window 8."}}) {
        LaunchWorld world;
        world.retain(1.0, "Enrolled window 8.");
        const WorkAreaLaunchCandidateEvidence evidence{kSession, kRevision, 0, {40, 8}};
        world.model->uniqueLaunchCandidate = evidence;
        if (c.handedOff) {
            world.model->launchHandoffCompletion = LogicalLaunchHandoffCompletion{kSession, kRevision, kReplacement};
            world.model->launchDestinationRevision = kReplacement;
        }
        world.controller->queue()->async([controller = world.controller, evidence] { controller->runDeferredLaunchHandoffCheck(evidence); });
        world.run(3);
        EXPECT_EQ(world.autoTileLines(), (std::vector<std::string>{c.line}));
    }
}

}  // namespace
}  // namespace corvane::testing
