#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>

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

constexpr std::int32_t kActivatedPID = 412;

// The closure, activation and resume roads at once: windows close on a
// window-event queue while main notes activations, Space transitions and
// resumes, and the controller works on its own queue and the workspace
// event loop. Closed windows' focus cannot be carried on (each reservation
// is given up) and their background retirement never succeeds, so every
// chain runs to its end; every completion handed out is counted.
struct RoadRaceWorld : AutoTileWorld {
    RoadRaceWorld(std::uint64_t seed, bool eventDriven) : AutoTileWorld(seed) {
        configuration.eventDrivenAutoTileEnabled = eventDriven;
        configuration.confirmedFastEnrollmentEnabled = true;
        configuration.initialTickDelayOverride = 0.2;
        feedback->runsCompletions = true;
        model->restoresReservedFocus = false;
        model->backgroundRetirementDone = false;
        model->releasesGenericWorkAtOnce = true;
        anchorFastPath(kActivatedPID, 501);
        started();
        controller->setFastEnrollmentCompletion([this](const AutomaticActivationToken& activation, bool succeeded) {
            ++fastCompletions[activation.id.uuidString()];
            if (succeeded) succeededActivations.insert(activation.id.uuidString());
        });
    }

    void onMain(std::function<void()> work) { runtime.mainQueue()->async(std::move(work)); }
    void closeWindow(std::int64_t window) {
        windowEvents->async([this, window] { submit(autoTileEvent(ManagedWindowEventKind::windowDestroyed, 40, runtime.uptime(), window)); });
    }
    // An activation, confirmed on this Desktop as soon as its token is known.
    void activate() {
        onMain([this] {
            controller->noteApplicationActivation([this](std::optional<AutomaticActivationToken> token) {
                if (!token) return;
                confirmedActivations.push_back(token->id.uuidString());
                controller->noteConfirmedSameDesktopActivation(*token, kActivatedPID);
            });
        });
    }
    void resume() {
        const std::size_t index = resumeRuns.size();
        resumeRuns.push_back(0);
        onMain([this, index] { controller->noteManagementResumed(std::make_shared<ManagementResumeCompletion>([this, index] { ++resumeRuns[index]; })); });
    }
    void restart() {
        onMain([this] {
            controller->stop(true);
            controller->start();
        });
    }
    // Stops the controller and runs out what it left behind: false on a
    // deadlock, a rank fault or work that keeps running once stopped.
    bool finish() {
        run(5);
        controller->stop(false);
        return runtime.runUntilIdle(60) && runtime.faults().empty();
    }

    // What every run must show, whatever the interleaving.
    void expectRoadsEndedOnce() {
        for (std::size_t index = 0; index < resumeRuns.size(); ++index) EXPECT_EQ(resumeRuns[index], 1) << "resume completion " << index;
        const auto& reservations = model->reservations;
        ASSERT_FALSE(reservations.empty());
        EXPECT_EQ(model->destructionNotes.size(), reservations.size()) << "each owned reservation noted for retirement";
        EXPECT_EQ(model->count("declineReservation"), reservations.size()) << "each reservation given up exactly once";
        EXPECT_EQ(traces("workspace.window-closure.declined").size(), model->count("restoreReservedFocus"))
            << "declined traced exactly when the enabled controller asked";
        std::map<std::int64_t, int> tries;
        for (const std::int64_t window : model->backgroundRetirementWindows) ++tries[window];
        for (const auto& [window, count] : tries) EXPECT_LE(count, AutoTileController::kBackgroundRetirementTries) << "window " << window;
        const std::size_t settled = runtime.trace().size();
        run(60);
        EXPECT_EQ(runtime.trace().size(), settled) << "idle: nothing re-arms without input";
    }

    std::shared_ptr<DispatchQueue> windowEvents = runtime.makeSerialQueue("corvane.window-events");
    std::map<std::string, int> fastCompletions;
    std::set<std::string> succeededActivations;
    std::vector<std::string> confirmedActivations;
    std::deque<int> resumeRuns;
};

// Polling: the fast path arms, retries and enrolls while windows close,
// Space transitions and newer activations end its attempts from main, the
// controller restarts, and resumes bring the overlay back.
TEST(AutoTileInterleavings, pollingRoadsEndEveryActivationAndResumeExactlyOnce) {
    forEachSeed(24, [](std::uint64_t seed) {
        RoadRaceWorld world(seed, false);
        std::atomic<int> enrollments{0};
        world.coordinator->setFastScript([&enrollments]() -> std::optional<std::string> {
            switch (enrollments++ % 3) {
                case 0: return "Fast-enrolled one focused window on Desktop 1.";
                case 1: return std::nullopt;
                default: throw std::runtime_error("the commit failed");
            }
        });
        for (int step = 0; step < 48; ++step) {
            if (step % 4 == 0) {
                world.activate();
                // A Space transition from main just as the attempt retries.
                if (step % 12 == 0) {
                    world.runtime.mainQueue()->asyncAfter(0.12, [&world] { world.controller->reconcileAutomaticSpaceTransition(true); });
                }
            }
            world.closeWindow(100 + step);
            if (step % 8 == 6) world.onMain([&world, step] { world.controller->reconcileAutomaticSpaceTransition(step % 16 == 6); });
            if (step % 5 == 2) world.resume();
            if (step == 25) world.restart();
            world.model->fastRejection = step % 7 == 3 ? std::optional(FastEnrollmentRejection::notVisible) : std::nullopt;
            world.model->anchorIsCurrent = step % 9 != 4;
            // Focus leaves the first candidate as some attempts retry.
            world.model->focusMatchesCandidate = step % 8 != 2;
            world.run(0.04 * (step % 5));
        }
        ASSERT_TRUE(world.finish());

        ASSERT_FALSE(world.confirmedActivations.empty());
        for (const std::string& id : world.confirmedActivations) EXPECT_EQ(world.fastCompletions[id], 1) << "activation " << id;
        EXPECT_EQ(world.fastCompletions.size(), world.confirmedActivations.size());
        std::set<std::string> committed;
        for (const std::string& line : world.traces("autotile.fast.committed")) committed.insert(traceDetail(line, "activationID"));
        EXPECT_EQ(world.succeededActivations, committed) << "true exactly after a committed enrollment";
        EXPECT_FALSE(world.controller->state().fastAttempt);
        world.expectRoadsEndedOnce();
    });
}

SpaceTransferDiscoveryCandidate racedTransfer(std::int32_t pid) {
    return {NativeWindowIdentity{ProcessInstanceIdentity{pid, Date{1000}}, 600 + pid}, "display:1|space-uuid:B", "display-1"};
}

// Event-driven: discovery sessions are armed, rebased and superseded while
// the generations move, focus transitions come and go, captures find
// windows, are withheld or fail, windows close, and resumes schedule their
// ticks.
TEST(AutoTileInterleavings, eventDrivenRoadsCompleteEveryDiscoveryAndResumeExactlyOnce) {
    forEachSeed(24, [](std::uint64_t seed) {
        RoadRaceWorld world(seed, true);
        std::atomic<int> captures{0};
        std::atomic<std::int32_t> nextPID{1000};
        world.coordinator->setDiscoveryScript([&captures, &nextPID]() -> SpaceTransferDiscoveryCaptureResult {
            using Result = SpaceTransferDiscoveryCaptureResult;
            switch (captures++ % 5) {
                case 0: return {Result::Candidates{{racedTransfer(nextPID++), racedTransfer(nextPID++)}}};
                case 1: return {Result::Unavailable{"explicitOperation"}};
                case 2: return {Result::FocusTransition{}};
                case 3: return {Result::Superseded{}};
                default: throw std::runtime_error("the capture failed");
            }
        });
        for (int step = 0; step < 48; ++step) {
            if (step % 8 == 0) world.onMain([&world] { world.controller->reconcileAutomaticSpaceTransition(true); });
            if (step % 8 == 4) world.onMain([&world] { world.controller->reconcileAutomaticSpaceTransition(false); });
            if (step % 5 == 3) world.activate();
            world.closeWindow(100 + step);
            if (step % 6 == 1) world.resume();
            if (step % 9 == 5) world.onMain([&world] { world.controller->noteFocusTransitionReleased(); });
            if (step == 23) world.restart();
            if (step % 7 == 6) ++world.model->spaceGeneration;
            if (step % 11 == 8) ++world.model->operationGeneration;
            // A focus transition now and then, and the idle signal when it ends.
            world.model->focusTransition = step % 6 == 1 || step % 6 == 2 ? std::optional(FocusTransitionSnapshot{}) : std::nullopt;
            if (step % 6 == 3) world.onMain([&world] { world.controller->noteFocusTransitionsBecameIdle(); });
            world.run(0.05 * (step % 6));
        }
        world.model->focusTransition.reset();
        ASSERT_TRUE(world.finish());

        std::int64_t found = 0;
        std::map<std::string, std::set<std::string>> capturedAttempts;
        for (const std::string& line : world.traces("autotile.space-transfer-discovery.captured")) {
            found += std::stoll(traceDetail(line, "candidateCount"));
            EXPECT_TRUE(capturedAttempts[traceDetail(line, "sessionID")].insert(traceDetail(line, "attempt")).second) << "one capture per attempt: " << line;
        }
        for (const auto& [session, attempts] : capturedAttempts) EXPECT_LE(attempts.size(), 5u) << session;
        ASSERT_GT(found, 0);
        const auto state = world.controller->state();
        ASSERT_LT(state.candidateDiagnosticOrder.size(), AutoTileController::kCandidateDiagnosticLimit);
        std::int64_t submitted = 0;
        for (const auto& [id, diagnostics] : state.candidateDiagnostics) {
            if (diagnostics.triggerKind == Kind::spaceTransferDiscovered) ++submitted;
        }
        EXPECT_EQ(submitted, found) << "every window a current session captured is submitted once";
        EXPECT_FALSE(world.controller->spaceTransferDiscovery()->currentSession());
        EXPECT_EQ(world.controller->candidateScheduler().inspect().liveAttempts, 0u);
        world.expectRoadsEndedOnce();
    });
}

}  // namespace
}  // namespace corvane::testing
