#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "AutoTileWorld.hpp"

namespace corvane::testing {
namespace {

using Kind = ManagedWindowEventKind;
using Result = RestrictedCandidateExecutionResult;

TEST(AutoTileIdle, aMinuteWithoutInputWakesOnlyForTheTimerAndItsTicks) {
    AutoTileWorld world;
    world.started();
    world.run(0);
    const std::size_t before = world.runtime.trace().size();
    world.run(60);
    const std::vector<InterleavingEvent> trace = world.runtime.trace();
    std::set<double> wakeups;
    for (std::size_t index = before; index < trace.size(); ++index) {
        // The run itself ends by moving the clock to its horizon and handing
        // the main thread its turn.
        if (trace[index].uptime == world.runtime.uptime()) continue;
        wakeups.insert(trace[index].uptime);
    }
    for (const double uptime : wakeups) {
        const double sinceFirstTick = uptime - 0.1;
        EXPECT_NEAR(sinceFirstTick / 3.0, std::round(sinceFirstTick / 3.0), 1e-9) << "something ran at " << uptime << " s";
    }
    EXPECT_EQ(wakeups.size(), 20u) << "ticks at 0.1, 3.1, ... 57.1 s";

    world.controller->stop(false);
    world.run(0);
    const std::size_t stopped = world.runtime.trace().size();
    world.run(60);
    EXPECT_EQ(world.runtime.trace().size(), stopped) << "stopped, nothing runs";
}

// Windows open, move, focus and close while user operations move the
// generation and the controller stops and starts: whatever the interleaving,
// nothing deadlocks or breaks a rank, and every chain is reported once.
TEST(AutoTileInterleavings, everyCandidateChainIsReportedExactlyOnce) {
    forEachSeed(24, [](std::uint64_t seed) {
        AutoTileWorld world(seed);
        world.coordinator->setScript([](const WindowCandidateHint& hint, const ClaimExactWindow& claim) -> Result {
            const std::int32_t pid = hint.event.pid;
            const RestrictedWindowCandidate candidate{{pid, 8 + pid % 2}};
            if (!claim(candidate.key, std::nullopt)) return {Result::Superseded{}};
            switch (pid % 4) {
                case 0: return {Result::Committed{candidate, "Enrolled."}};
                case 1: return {Result::Rejected{RestrictedCandidateRejection::observerNotReady}};
                case 2: return {Result::CandidateEligible{candidate}};
                default: return {Result::Rejected{RestrictedCandidateRejection::noCandidate}};
            }
        });
        // Closed windows are released to their generic work at once; focus
        // is busy now and then, with a transition that ends later.
        world.model->releasesGenericWorkAtOnce = true;
        world.model->backgroundRetirementDone = false;
        world.started();
        const std::vector<Kind> kinds{Kind::windowCreated, Kind::focusedWindowChanged, Kind::windowMoved, Kind::applicationActivated,
                                      Kind::windowCreated, Kind::windowDestroyed};
        for (int step = 0; step < 40; ++step) {
            const std::int32_t pid = 40 + step % 7;
            world.submit(autoTileEvent(kinds[static_cast<std::size_t>(step) % kinds.size()], pid, world.runtime.uptime(), step % 3 ? std::optional<std::int64_t>(8) : std::nullopt));
            if (step % 11 == 5) ++world.model->operationGeneration;
            world.model->focusBusy = step % 5 < 2;
            world.model->focusTransitionCurrent = step % 10 < 6;
            if (step % 10 == 6) world.model->endFocusTransitions();
            if (step == 25) {
                world.controller->stop(true);
                world.controller->start();
            }
            world.run(0.03 * (step % 4));
        }
        world.run(5);
        world.controller->stop(false);
        world.run(1);

        std::map<std::string, int> finished;
        for (const std::string& line : world.traces("autotile.candidate.finished")) {
            const std::size_t at = line.find("attemptID=");
            ++finished[line.substr(at + 10, 36)];
        }
        const auto state = world.controller->state();
        ASSERT_FALSE(state.candidateDiagnosticOrder.empty());
        for (const Uuid& id : state.candidateDiagnosticOrder) EXPECT_EQ(finished[id.uuidString()], 1) << id.uuidString();
        for (const auto& [id, count] : finished) EXPECT_EQ(count, 1) << id;
        EXPECT_EQ(world.controller->candidateScheduler().inspect().liveAttempts, 0u);
    });
}

}  // namespace
}  // namespace corvane::testing
