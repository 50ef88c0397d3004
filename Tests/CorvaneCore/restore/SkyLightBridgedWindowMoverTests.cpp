/*
 * Checks that a bridged move succeeds when polling finds the window on the target Space and
 * nowhere else, and that it otherwise gives up at the timeout. The first test plays the server by
 * hand: a fake framework records what is sent, and a function of the time since the send answers
 * where the window is. The second puts the mover and a real probe on a simulated desktop that
 * delays, drops or doubles the arrival. Both measure elapsed time on the deterministic runtime's
 * uptime, which is what lets them set such tight bounds.
 */
#include "CorvaneCore/restore/SkyLightBridgedWindowMover.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/system/FakeSpaceFramework.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

constexpr SpaceID kTarget = 7;
// A second id for the target Space, handed to move() as an alias: a window reported on 70 alone
// counts as having arrived on 7.
constexpr SpaceID kTargetManagedID = 70;
constexpr SpaceID kOther = 3;
constexpr double kTimeout = 1.5;

TEST(SkyLightBridgedWindowMoverTest, AMoveCountsOnlyOnceTheServerReportsTheWindowOnTheTargetAlone) {
    struct Case {
        const char* name;
        std::int64_t window;
        bool hasOperation;
        // What the server reports, by seconds since the move was sent.
        std::function<std::optional<std::set<SpaceID>>(double)> membership;
        bool expected;
        // Refused input sends nothing. A window already on the target is still sent once, and the
        // first look at the server then ends the move.
        int expectedSends;
        double expectedSeconds;
    };
    const auto always = [](std::optional<std::set<SpaceID>> ids) { return [ids](double) { return ids; }; };
    const Case cases[] = {
        {"window number 0", 0, true, always(std::set{kTarget}), false, 0, 0},
        {"a negative window number", -4, true, always(std::set{kTarget}), false, 0, 0},
        {"no bridged operation", 12, false, always(std::set{kTarget}), false, 0, 0},
        {"already on the target", 12, true, always(std::set{kTarget}), true, 1, 0},
        {"arrives under the target's managed id after 0.1 s", 12, true,
         [](double seconds) { return seconds < 0.1 ? std::set{kOther} : std::set{kTargetManagedID}; }, true, 1, 0.1},
        {"on two Spaces at once", 12, true, always(std::set{kTarget, kOther}), false, 1, kTimeout},
        {"the server cannot tell", 12, true, always(std::nullopt), false, 1, kTimeout},
        {"still on another Space", 12, true, always(std::set{kOther}), false, 1, kTimeout},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        DeterministicRuntime runtime{deterministicTestOptions()};
        FakeSpaceFramework framework;
        std::vector<std::pair<std::vector<WindowNumber>, SpaceID>> sent;
        // With no operation installed, canMove() is false and move() returns at once without
        // polling.
        if (row.hasOperation) framework.framework->bridgedMove = [&](const std::vector<WindowNumber>& windows, SpaceID space) { sent.emplace_back(windows, space); };
        double sentAt = 0;
        SkyLightBridgedWindowMover mover(runtime, framework, [&](std::int64_t) { return row.membership(runtime.uptime() - sentAt); }, kTimeout);
        EXPECT_EQ(mover.canMove(), row.hasOperation);
        // The membership callback holds sentAt by reference, so setting it here makes the rows'
        // seconds count from the move.
        sentAt = runtime.uptime();
        EXPECT_EQ(mover.move(row.window, kTarget, {kTargetManagedID}), row.expected);
        EXPECT_EQ(static_cast<int>(sent.size()), row.expectedSends);
        if (!sent.empty()) {
            // Each row that sends uses window 12, and the request names the target by its own id,
            // 7, not by the alias 70.
            EXPECT_EQ(sent[0], (std::pair{std::vector<WindowNumber>{12}, kTarget}));
        }
        EXPECT_GE(runtime.uptime() - sentAt, row.expectedSeconds - 1e-9);
        // Arrival is noticed at a poll, so the 0.1 s row may end up to one poll interval late. The
        // 1e-9 absorbs floating-point rounding.
        EXPECT_LT(runtime.uptime() - sentAt, row.expectedSeconds + SkyLightBridgedWindowMover::kPollInterval + 1e-9);
    }
}

TEST(SkyLightBridgedWindowMoverTest, OnTheSimulatedDesktopAWindowArrivesAfterTheServersDelayOrNeverCounts) {
    struct Case {
        const char* name;
        SimSpaceMoveArrival arrival;
        bool expected;
        double expectedSeconds;
    };
    for (const auto& row : {Case{"arrives after the delay", SimSpaceMoveArrival::onTarget, true, 0.3},
                            Case{"never carried out", SimSpaceMoveArrival::never, false, kTimeout},
                            Case{"lands on two Spaces", SimSpaceMoveArrival::onTargetAndPrevious, false, kTimeout}}) {
        SCOPED_TRACE(row.name);
        DeterministicRuntime runtime{deterministicTestOptions()};
        SimDesktopBuilder desktop{runtime};
        desktop.display(Rect(0, 0, 1440, 900), 2).app("TextEdit", "com.apple.TextEdit").window("Notes", Rect(40, 60, 600, 500), 1);
        auto services = desktop.services();
        // Both settings must be in place before the move is sent. The 0.3 s here is the time the
        // first row expects.
        desktop.world()->configure([&](SimDesktopState& state) {
            state.spaceMoveDelay = 0.3;
            state.spaceMoveArrival = row.arrival;
        });
        SkyLightProbe probe(*services.spaceFramework);
        // The probe reads the same framework the mover sends through, so the answers come from the
        // simulated server's own state.
        SkyLightBridgedWindowMover mover(runtime, *services.spaceFramework, [&](std::int64_t window) { return probe.spaceIDs(window); }, kTimeout);
        const SpaceID target = desktop.desktop(2);
        const double start = runtime.uptime();
        // No alias is passed, so the window has to show up under the target's own id.
        EXPECT_EQ(mover.move(desktop.windowNumber("Notes"), target, {}), row.expected);
        EXPECT_GE(runtime.uptime() - start, row.expectedSeconds - 1e-9);
        EXPECT_LT(runtime.uptime() - start, row.expectedSeconds + SkyLightBridgedWindowMover::kPollInterval + 1e-9);
    }
}

}  // namespace
}  // namespace corvane::testing
