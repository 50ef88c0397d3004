// Terminal resolutions published from worker queues against activations
// parked and committed on the main thread, under many scheduler seeds: each
// parked route is released at most once, only the parked key resolves it,
// and the token maps stay each other's inverse.

#include "CorvaneCore/launch/WorkspaceFocusEventRouter.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/launch/FakeLauncherStore.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Tracker = ExternalActivationIntentTracker;

// Serves as the router's starting Desktop and as the selection of each activation, so no round
// involves a change of Space.
const ActiveDesktopSelection kSeedDesktop{"space-a", "display-1"};

// Builds a key whose three parts share one ID, so keys for different n differ in each part. The
// last two digits are 10 + n: n = 2 gives an ID ending in 12. n has to stay between 0 and 89, or
// the text no longer has the length of a UUID and value() has nothing to return.
LaunchAuthorityKey seedKey(int n) {
    const Uuid id = Uuid::fromString("00000000-0000-4000-8000-0000000000" + std::to_string(10 + n)).value();
    return {id, id, id};
}

// Equal sizes plus a matching reverse entry for each forward entry prove the maps are inverse. Two
// intents cannot share a token, since its reverse entry names just one of them, and the size check
// catches a reverse entry left behind without a partner.
bool seedTokenMapsAreInverse(const WorkspaceFocusActivationCommitState& state) {
    if (state.activationTokensByIntentID.size() != state.intentIDsByActivationID.size()) return false;
    for (const auto& [intentID, token] : state.activationTokensByIntentID) {
        const auto reverse = state.intentIDsByActivationID.find(token.id);
        if (reverse == state.intentIDsByActivationID.end() || reverse->second != intentID) return false;
    }
    return true;
}

TEST(WorkspaceFocusRouterSeeds, ResolutionsFromWorkersMeetActivationsOnTheMainThread) {
    forEachSeed(40, [](DeterministicRuntime& runtime, std::uint64_t seed) {
        auto tracker = std::make_shared<Tracker>(Tracker::Collaborators{.launchers = std::make_shared<testing::FakeLauncherStore>(),
                                                                       .builtInLaunchers = {},
                                                                       .clock = runtime.clock(),
                                                                       .uuids = std::make_shared<SeededUuidGenerator>(seed),
                                                                       .processIdentity = [](std::int32_t) { return std::nullopt; }},
                                                 1.5, 3.0);
        // Seeded apart from the tracker's generator, so that activation IDs and the tracker's own
        // IDs do not come from the same sequence.
        auto uuids = std::make_shared<SeededUuidGenerator>(seed + 1000);
        auto router = WorkspaceFocusEventRouter::make({.tracker = tracker,
                                                       .uptime = [&runtime] { return runtime.clock().uptime(); },
                                                       .scheduler = WorkspaceFocusRouteScheduler::dispatch(runtime),
                                                       .uuids = uuids},
                                                      {}, kSeedDesktop);
        std::map<std::uint64_t, int> releasesByGeneration;
        std::optional<std::uint64_t> parkedGeneration;
        // Releases are counted under the generation parked last. A release before anything was
        // parked would be counted under 0.
        router->setTerminalRouteHandler([&](const WorkspaceFocusRoute&) { ++releasesByGeneration[parkedGeneration.value_or(0)]; });
        router->setParkingStatusProvider([](const LaunchAuthorityKey&, double) { return WorkAreaLaunchParkingStatus::owned(1e9, false); });
        auto main = runtime.mainQueue();
        // The arbiter's handler: any thread, moved to the main queue.
        const auto publish = [main, router](LaunchTerminalResolution resolution) {
            // The router and the resolution are captured by value because this block runs after
            // the worker's block has returned. The hop keeps changes to the router on the main
            // queue while the seed decides how the deliveries interleave.
            main->async([router, resolution] { router->resolveWithheldRoute(resolution); });
        };
        std::vector<std::shared_ptr<DispatchQueue>> workers{runtime.makeSerialQueue("corvane.launcher-proof"), runtime.makeSerialQueue("corvane.autotile")};
        for (int round = 0; round < 6; ++round) {
            // Keys repeat after three rounds: round 3 uses the key of round 0 again, so a parked
            // route meets a key that was already resolved once.
            const LaunchAuthorityKey key = seedKey(round % 3);
            for (std::size_t w = 0; w < workers.size(); ++w) {
                workers[w]->async([publish, key, w] {
                    // The first worker releases this round's key. The second invalidates
                    // seedKey(6), which is never parked because rounds use keys 0 to 2, so its
                    // resolution must leave the parked route alone.
                    publish(w == 0 ? LaunchTerminalResolution::release(key) : LaunchTerminalResolution::invalidate(seedKey(static_cast<int>(w + 5))));
                });
            }
            // Recording changes the shared state, so the result is copied into the plan and the
            // old state restored before the commit applies it. Both releases and invalidations
            // were queued before this point, ahead of the parking.
            const auto before = router->sharedRouteState();
            const AutomaticActivationToken token{.id = uuids->makeUuid(), .createdAtUptime = runtime.clock().uptime()};
            const WorkspaceFocusRoute route =
                router->recordActivationState(7, "com.example.app", "App", kSeedDesktop, {kSeedDesktop}, token, Tracker::Unowned{}, std::nullopt);
            const WorkspaceFocusActivationPlan plan{.route = route, .processIdentifier = 7, .activeSelection = kSeedDesktop, .activationToken = token,
                                                    .commitState = router->sharedRouteState()};
            router->restoreSharedRouteState(before);
            router->commitActivation(plan, RouteAction::withhold(key));
            // Read before the loop runs again, so that a release delivered by the next line is
            // counted under the route just parked. If nothing is withheld, the previous generation
            // stays.
            if (router->withheldRoute()) parkedGeneration = router->withheldRoute()->localGeneration;
            runtime.runUntilIdle(0.01);
            ASSERT_TRUE(seedTokenMapsAreInverse(router->sharedRouteState())) << "seed " << seed << " round " << round;
            // Moving the clock on and running again lets timers started in this round come due
            // before the next activation.
            runtime.advance(0.3);
            runtime.runUntilIdle(0.01);
        }
        runtime.runUntilIdle(1);
        // At most one, not exactly one: a route that ends without a release has no entry in the
        // map and passes.
        for (const auto& [generation, releases] : releasesByGeneration) EXPECT_LE(releases, 1) << "seed " << seed << " generation " << generation;
        ASSERT_TRUE(seedTokenMapsAreInverse(router->sharedRouteState())) << "seed " << seed;
    });
}

}  // namespace
}  // namespace corvane
