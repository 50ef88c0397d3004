/*
 * Checks the search for windows that moved to another desktop, from arming a session to its last
 * capture. A test scripts what a capture returns, calls reconcileAutomaticSpaceTransition and runs
 * the clock, then reads trace lines and the hints recorded by the coordinator. With true the call
 * arms a session in event-driven mode; with false it rebases a pending session whose generations
 * have moved. A session carries a space generation and an operation generation, both 1 in a fresh
 * world, and a capture's result counts only while its session is still the current one.
 */
#include <gtest/gtest.h>

#include "AutoTileWorld.hpp"

namespace corvane::testing {
namespace {

using DiscoveryResult = SpaceTransferDiscoveryCaptureResult;

// The launch date and the routing strings are fixed, so candidates differ by process and window
// number alone.
SpaceTransferDiscoveryCandidate discoveredWindow(std::int32_t pid, std::int64_t window) {
    return {NativeWindowIdentity{ProcessInstanceIdentity{pid, Date{1000}}, window}, "display:1|space-uuid:B", "display-1"};
}

// A started event-driven controller whose timer never ticks in the test's span.
AutoTileWorld& discoveryWorld(AutoTileWorld& world) {
    world.configuration.initialTickDelayOverride = 100;
    world.started();
    world.run(0.01);
    return world;
}

// Returns the processes of the discovered windows in recording order and checks the routing
// evidence on the way. A wrong evidence fails the test, but the process is still collected,
// because EXPECT_EQ does not leave the function.
std::vector<std::int32_t> discoveredPIDs(const AutoTileWorld& world) {
    std::vector<std::int32_t> pids;
    for (const auto& record : world.coordinator->recorded()) {
        if (record.hint.event.kind != ManagedWindowEventKind::spaceTransferDiscovered) continue;
        EXPECT_EQ(record.hint.event.routingHint->evidence, WindowCandidateRoutingEvidence::spaceTransferDiscovery);
        pids.push_back(record.hint.event.pid);
    }
    return pids;
}

TEST(AutoTileSpaceTransferDiscovery, anArmedSessionCapturesAtItsDelaysUntilItsAttemptsAreUsed) {
    AutoTileWorld world;
    discoveryWorld(world);
    world.controller->reconcileAutomaticSpaceTransition(true);
    const auto armedTraces = world.traces("autotile.space-transfer-discovery.armed");
    ASSERT_EQ(armedTraces.size(), 1u);
    EXPECT_EQ(traceDetail(armedTraces[0], "spaceGeneration"), "1");
    EXPECT_EQ(traceDetail(armedTraces[0], "operationGeneration"), "1");
    const std::string session = traceDetail(armedTraces[0], "sessionID");
    // The trace names the live session, so the later lines can be matched to it by this ID.
    EXPECT_EQ(session, world.controller->spaceTransferDiscovery()->currentSession()->id.uuidString());

    world.run(0.49);
    EXPECT_TRUE(world.coordinator->discoveryGenerations().empty()) << "the first attempt waits 0.5 s";
    // Captures without candidates do not end the session early. It goes on through all five
    // attempts, and after the fifth there is no current session.
    world.run(3);
    const auto captured = world.traces("autotile.space-transfer-discovery.captured");
    ASSERT_EQ(captured.size(), 5u) << "one attempt and four follow-ups";
    for (std::size_t index = 0; index < captured.size(); ++index) {
        EXPECT_EQ(traceDetail(captured[index], "attempt"), std::to_string(index + 1));
        EXPECT_EQ(traceDetail(captured[index], "candidateCount"), "0");
        EXPECT_EQ(traceDetail(captured[index], "sessionID"), session);
    }
    // The pair holds the space generation first and the operation generation second.
    EXPECT_EQ(world.coordinator->discoveryGenerations().front(), (std::pair<std::uint64_t, std::uint64_t>{1, 1}));
    EXPECT_FALSE(world.controller->spaceTransferDiscovery()->currentSession());
}

TEST(AutoTileSpaceTransferDiscovery, twoCandidatesBecomeTwoEventsInOrderThenOneCapturedTrace) {
    AutoTileWorld world;
    discoveryWorld(world);
    // The script gives the same two windows at any capture, so the checks below look at the first
    // entries and a lower bound instead of exact totals.
    world.coordinator->setDiscoveryScript([] { return DiscoveryResult{DiscoveryResult::Candidates{{discoveredWindow(412, 88), discoveredWindow(413, 90)}}}; });
    world.controller->reconcileAutomaticSpaceTransition(true);
    world.run(0.52);
    const auto captured = world.traces("autotile.space-transfer-discovery.captured");
    ASSERT_FALSE(captured.empty());
    EXPECT_EQ(traceDetail(captured[0], "candidateCount"), "2");
    const auto pids = discoveredPIDs(world);
    ASSERT_GE(pids.size(), 2u);
    EXPECT_EQ(pids[0], 412);
    EXPECT_EQ(pids[1], 413);
    // recorded() returns a copy: keep the hint, not a reference into it.
    const auto hint = world.coordinator->recorded().front().hint.event.routingHint;
    ASSERT_TRUE(hint && hint->address);
    // The routing hint carries the window number of the first candidate, so the event points at
    // one window and not merely at its process.
    EXPECT_EQ(hint->address->windowID, 88);
}

TEST(AutoTileSpaceTransferDiscovery, howAnAttemptEndsIsTracedWithItsReason) {
    struct Case {
        const char* name;
        std::function<void(AutoTileWorld&)> arrange;
        const char* event;
        // Just the keys listed here are compared; a trace line may carry others.
        std::map<std::string, std::string> details;
    };
    // The first two cases stop the attempt through the state of the model, the last two through
    // the answer of the capture. In the second case the session expects operation generation 1
    // while the model has reached 2, and both numbers appear in the trace.
    const std::vector<Case> cases{
        {"a focus transition defers the attempt", [](AutoTileWorld& w) { w.model->focusTransition = FocusTransitionSnapshot{}; },
         "autotile.space-transfer-discovery.deferred", {{"attempt", "1"}, {"reason", "focusTransition"}}},
        {"an operation generation one behind supersedes it", [](AutoTileWorld& w) { w.model->operationGeneration = 2; },
         "autotile.space-transfer-discovery.superseded",
         {{"actualOperationGeneration", "2"}, {"expectedOperationGeneration", "1"}, {"actualSpaceGeneration", "1"},
          {"expectedSpaceGeneration", "1"}, {"reason", "generationMismatch"}}},
        {"a paused management retries", [](AutoTileWorld& w) {
             w.coordinator->setDiscoveryScript([] { return DiscoveryResult{DiscoveryResult::Unavailable{"managementPaused"}}; });
         }, "autotile.space-transfer-discovery.retry", {{"attempt", "1"}, {"reason", "managementPaused"}}},
        {"a capture error retries with its text", [](AutoTileWorld& w) {
             // The return type is spelled out because a lambda that only throws is deduced to
             // return void, which does not fit a script that yields a result. The text of the
             // exception becomes the reason of the retry.
             w.coordinator->setDiscoveryScript([]() -> DiscoveryResult { throw std::runtime_error("the window list cannot be read"); });
         }, "autotile.space-transfer-discovery.retry", {{"attempt", "1"}, {"reason", "the window list cannot be read"}}},
    };
    for (const auto& c : cases) {
        AutoTileWorld world;
        discoveryWorld(world);
        world.controller->reconcileAutomaticSpaceTransition(true);
        // Arranged after arming, so that the change meets a session that already exists. Set
        // earlier, operation generation 2 would be the one the session is armed with, and nothing
        // would mismatch.
        c.arrange(world);
        // Just past the 0.5 s delay of the first attempt, whose trace is the one compared.
        world.run(0.51);
        const auto lines = world.traces(c.event);
        ASSERT_FALSE(lines.empty()) << c.name;
        for (const auto& [key, value] : c.details) EXPECT_EQ(traceDetail(lines[0], key), value) << c.name << " " << key;
        EXPECT_TRUE(world.traces("autotile.space-transfer-discovery.captured").empty()) << c.name;
    }
}

TEST(AutoTileSpaceTransferDiscovery, aSelectedDesktopChangeRebasesASessionWhoseGenerationsMoved) {
    AutoTileWorld world;
    discoveryWorld(world);
    world.controller->reconcileAutomaticSpaceTransition(true);
    // The generations are still 1 and 1, so this call leaves the session as it is and traces
    // nothing.
    world.controller->reconcileAutomaticSpaceTransition(false);
    EXPECT_TRUE(world.traces("autotile.space-transfer-discovery.rebased").empty()) << "nothing moved";
    world.model->spaceGeneration = 2;
    world.controller->reconcileAutomaticSpaceTransition(false);
    const auto rebased = world.traces("autotile.space-transfer-discovery.rebased");
    ASSERT_EQ(rebased.size(), 1u);
    EXPECT_EQ(traceDetail(rebased[0], "reason"), "selectedDesktopConvergence");
    EXPECT_EQ(traceDetail(rebased[0], "spaceGeneration"), "2");
    // Rebasing moves the existing session on; it does not arm a second one.
    EXPECT_EQ(world.traces("autotile.space-transfer-discovery.armed").size(), 1u);
    world.run(0.51);
    // The first capture already uses the new pair. With the old pair {1, 1} it would no longer
    // match the model, whose space generation is 2.
    EXPECT_EQ(world.coordinator->discoveryGenerations().front(), (std::pair<std::uint64_t, std::uint64_t>{2, 1}));
}

TEST(AutoTileSpaceTransferDiscovery, aResultArrivingAfterARearmSubmitsNothingAndLeavesTheNewSession) {
    AutoTileWorld world;
    discoveryWorld(world);
    std::optional<SpaceTransferDiscoveryCoordinator::Session> rearmed;
    world.coordinator->setDiscoveryScript([&world, &rearmed] {
        // Arming inside the script changes the session between the start of the attempt and its
        // result. The generations are the same as before, so the session ID alone tells the old
        // session from the new one.
        rearmed = world.controller->spaceTransferDiscovery()->arm(1, 1);
        return DiscoveryResult{DiscoveryResult::Candidates{{discoveredWindow(412, 88)}}};
    });
    world.controller->reconcileAutomaticSpaceTransition(true);
    world.run(0.51);
    ASSERT_TRUE(rearmed);
    EXPECT_TRUE(world.traces("autotile.space-transfer-discovery.captured").empty());
    // The candidate belongs to the replaced session, so it is dropped without an event and without
    // a captured trace.
    EXPECT_TRUE(discoveredPIDs(world).empty());
    ASSERT_TRUE(world.controller->spaceTransferDiscovery()->currentSession());
    // The late result must not end or replace the session that was armed meanwhile.
    EXPECT_EQ(world.controller->spaceTransferDiscovery()->currentSession()->id, rearmed->id);
}

// A window sent to the shown Desktop is found even when an observed focus
// change begins while the first capture runs: the session moves on to the
// new operation generation instead of ending before the idle rebase. Without
// a generation move, a superseded capture still ends the session.
TEST(AutoTileSpaceTransferDiscovery, aCaptureSupersededWhileItRanLeavesItsSessionToTheGenerationThatSupersededIt) {
    struct Case {
        const char* name;
        // The value the model gets while the first capture runs: 2 is a move away from the
        // session's generation, 1 leaves it where it was.
        std::uint64_t operationGenerationDuringCapture;
        bool sessionGoesOn;
    };
    for (const Case& c : {Case{"an operation began during the capture", 2, true}, Case{"no generation moved", 1, false}}) {
        AutoTileWorld world;
        discoveryWorld(world);
        int captures = 0;
        world.coordinator->setDiscoveryScript([&world, &captures, &c] {
            // The count goes up before the test, so the first capture falls through to the
            // superseded answer and later ones return the window.
            if (++captures > 1) return DiscoveryResult{DiscoveryResult::Candidates{{discoveredWindow(412, 88)}}};
            world.model->operationGeneration = c.operationGenerationDuringCapture;
            return DiscoveryResult{DiscoveryResult::Superseded{}};
        });
        world.controller->reconcileAutomaticSpaceTransition(true);
        // Enough time for the first attempt at 0.5 s and, where the session goes on, for another
        // capture after the rebase.
        world.run(0.6);
        // With no newer generation to move to, the session ends and no second capture is made.
        if (!c.sessionGoesOn) {
            EXPECT_TRUE(world.traces("autotile.space-transfer-discovery.rebased").empty()) << c.name;
            EXPECT_FALSE(world.controller->spaceTransferDiscovery()->currentSession()) << c.name;
            EXPECT_EQ(captures, 1) << c.name;
            continue;
        }
        const auto rebased = world.traces("autotile.space-transfer-discovery.rebased");
        ASSERT_EQ(rebased.size(), 1u) << c.name;
        // The reason tells this rebase from the one that a selected desktop change causes.
        EXPECT_EQ(traceDetail(rebased[0], "reason"), "attemptSuperseded");
        EXPECT_EQ(traceDetail(rebased[0], "operationGeneration"), "2");
        const auto generations = world.coordinator->discoveryGenerations();
        ASSERT_GE(generations.size(), 2u);
        // The space generation stays 1 and the operation generation is now 2, the one that
        // superseded the first capture.
        EXPECT_EQ(generations[1], (std::pair<std::uint64_t, std::uint64_t>{1, 2}));
        const auto captured = world.traces("autotile.space-transfer-discovery.captured");
        ASSERT_FALSE(captured.empty());
        EXPECT_EQ(traceDetail(captured[0], "candidateCount"), "1");
        const auto pids = discoveredPIDs(world);
        ASSERT_FALSE(pids.empty());
        EXPECT_EQ(pids.front(), 412);
    }
}

TEST(AutoTileSpaceTransferDiscovery, whenNothingIsArmed) {
    {
        // Polling: nothing armed or submitted, a full scan forced.
        AutoTileWorld world;
        world.configuration.eventDrivenAutoTileEnabled = false;
        world.configuration.initialTickDelayOverride = 100;
        world.started();
        world.run(0.01);
        world.controller->reconcileAutomaticSpaceTransition(true);
        EXPECT_TRUE(world.traces("autotile.space-transfer-discovery.armed").empty());
        EXPECT_TRUE(world.controller->state().forceFullScan);
        // Four seconds cover the whole span in which an armed session made its five attempts, so
        // an empty list does not come from looking too early.
        world.run(4);
        EXPECT_TRUE(world.coordinator->discoveryGenerations().empty());
    }
    {
        // Scoped capture off: the pending session is invalidated, none armed.
        AutoTileWorld world;
        // Event-driven mode stays on here, so scoped capture being off is enough by itself to
        // prevent arming. It is set before the controller is started.
        world.configuration.candidateScopedCaptureEnabled = false;
        discoveryWorld(world);
        world.controller->reconcileAutomaticSpaceTransition(true);
        EXPECT_TRUE(world.traces("autotile.space-transfer-discovery.armed").empty());
        world.run(4);
        EXPECT_TRUE(world.coordinator->discoveryGenerations().empty());
    }
    {
        // A stopped controller's coordinator arms no session.
        AutoTileWorld world;
        // Builds the controller without starting it.
        world.build();
        world.controller->reconcileAutomaticSpaceTransition(true);
        const auto armed = world.traces("autotile.space-transfer-discovery.armed");
        ASSERT_EQ(armed.size(), 1u);
        // The armed trace is written even so, with "none" in place of an ID. Counting these traces
        // therefore does not prove that a session exists; the ID has to be read.
        EXPECT_EQ(traceDetail(armed[0], "sessionID"), "none");
    }
}

}  // namespace
}  // namespace corvane::testing
