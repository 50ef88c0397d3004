/*
 * Runs WindowServerUpdateSuppressor against a simulated desktop and judges it by the screen-update
 * calls that desktop recorded and by its disable depth. Each test builds a runtime, then a
 * SimDesktopBuilder on it, then the suppressor from the desktop's space framework, and passes its
 * work to withUpdatesSuppressed. The work runs whether or not updates could be disabled, a
 * successful disable is matched by one re-enable even when the work throws, and sections started
 * from two queues run one after the other.
 */
#include "CorvaneCore/system/WindowServerUpdateSuppressor.hpp"

#include "Support/DeterministicTest.hpp"
#include "Support/SimDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {
namespace {

// The screen-update calls the desktop saw, as "disable"/"disable failed"/"re-enable".
std::vector<std::string> screenUpdateCalls(const SimDesktop& world) {
    std::vector<std::string> calls;
    for (const auto& effect : world.effects()) {
        // A failed disable gets its own word so that a refused call can be told from one never
        // made: a result of 1000 lists "disable failed", while a missing entry point leaves the
        // list empty.
        if (effect.kind == SimEffectKind::screenUpdatesDisabled) calls.push_back(effect.result == AXError::success ? "disable" : "disable failed");
        if (effect.kind == SimEffectKind::screenUpdatesReenabled) calls.push_back("re-enable");
    }
    return calls;
}

TEST(WindowServerUpdateSuppressor, SuppressesOnlyWithAllThreeEntryPointsAndReenablesOnlyAfterASuccessfulDisable) {
    struct Case {
        std::string name;
        std::function<void(SimDesktopState&)> setUp;
        // Read from inside the work: 1 when the disable succeeded, 0 when it failed or was not
        // tried.
        int depthDuringWork;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases{
        {"everything present", [](SimDesktopState&) {}, 1, {"disable", "re-enable"}},
        {"disabling fails", [](SimDesktopState& state) { state.disableUpdateResult = 1000; }, 0, {"disable failed"}},
        {"no re-enable entry point",
         [](SimDesktopState& state) { state.missingSpaceFunctions.insert(std::string(space_function::kReenableUpdate)); }, 0, {}},
        {"no connection entry point",
         [](SimDesktopState& state) { state.missingSpaceFunctions.insert(std::string(space_function::kMainConnectionID)); }, 0, {}},
        // The process image may have the functions, but only the framework counts.
        {"only the process image", [](SimDesktopState& state) { state.spaceFrameworkLoad = SimSpaceFrameworkLoad::processImageOnly; }, 0, {}},
        {"nothing loads", [](SimDesktopState& state) { state.spaceFrameworkLoad = SimSpaceFrameworkLoad::unavailable; }, 0, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh runtime and desktop for each case keep one case's recorded calls and depth out
        // of the next. The state is configured before the suppressor is built, so the setup holds
        // from its construction on.
        DeterministicRuntime runtime(deterministicTestOptions());
        SimDesktopBuilder desktop(runtime);
        desktop.world()->configure(testCase.setUp);
        auto services = desktop.services();
        WindowServerUpdateSuppressor suppressor(runtime, *services.spaceFramework);

        // No case expects -1, so work that never ran would fail the depth check below.
        int depthDuringWork = -1;
        const int answer = suppressor.withUpdatesSuppressed([&] {
            depthDuringWork = desktop.world()->screenUpdateDisableDepth();
            return 42;
        });

        // The work's result must come back in all six cases, including those where updates stay
        // enabled.
        EXPECT_EQ(answer, 42);
        EXPECT_EQ(depthDuringWork, testCase.depthDuringWork);
        EXPECT_EQ(screenUpdateCalls(*desktop.world()), testCase.calls);
        EXPECT_EQ(desktop.world()->screenUpdateDisableDepth(), 0);
    }
}

TEST(WindowServerUpdateSuppressor, WorkThatThrowsStillTurnsScreenUpdatesBackOn) {
    DeterministicRuntime runtime(deterministicTestOptions());
    SimDesktopBuilder desktop(runtime);
    auto services = desktop.services();
    WindowServerUpdateSuppressor suppressor(runtime, *services.spaceFramework);

    // The exception has to reach the caller with its type intact, and the re-enable must already
    // have happened by then.
    EXPECT_THROW(suppressor.withUpdatesSuppressed([]() -> void { throw std::runtime_error("gone"); }), std::runtime_error);
    EXPECT_EQ(screenUpdateCalls(*desktop.world()), (std::vector<std::string>{"disable", "re-enable"}));
    EXPECT_EQ(desktop.world()->screenUpdateDisableDepth(), 0);
}

TEST(WindowServerUpdateSuppressor, SectionsOnTwoQueuesNeverInterleaveEvenWithoutTheFramework) {
    // With the framework unavailable no disable call can be made, so the order checked here must
    // come from the suppressor's own exclusion.
    for (const auto load : {SimSpaceFrameworkLoad::framework, SimSpaceFrameworkLoad::unavailable}) {
        forEachSeed(20, [&](DeterministicRuntime& runtime, std::uint64_t) {
            SimDesktopBuilder desktop(runtime);
            desktop.world()->configure([&](SimDesktopState& state) { state.spaceFrameworkLoad = load; });
            auto services = desktop.services();
            WindowServerUpdateSuppressor suppressor(runtime, *services.spaceFramework);
            StateLocked<std::vector<std::string>> steps{{}, "steps"};
            auto section = [&](std::string name) {
                suppressor.withUpdatesSuppressed([&] {
                    // The list has its own lock because both queues append to it; that lock covers
                    // one append, not the whole section.
                    steps.withLock([&](auto& list) { list.push_back(name + " in"); });
                    // An Accessibility call that takes its time.
                    runtime.sleep(0.01);
                    steps.withLock([&](auto& list) { list.push_back(name + " out"); });
                });
            };
            auto semaphore = runtime.makeSemaphore(0);
            // The comma runs the signal only after the section has returned.
            runtime.makeSerialQueue("first")->async([&] { section("a"), semaphore->signal(); });
            runtime.makeSerialQueue("second")->async([&] { section("b"), semaphore->signal(); });
            // One wait for each section. Both must finish before the list is read and before the
            // locals captured by reference go out of scope.
            semaphore->wait();
            semaphore->wait();

            const auto order = steps.snapshot();
            // Asserted before indexing, since a shorter list would make the accesses below
            // invalid.
            ASSERT_EQ(order.size(), 4u);
            // Either section may go first. "a in", "a out", "b in", "b out" gives the pairs a/a
            // and b/b, whereas an overlap such as "a in", "b in" compares a with b and fails.
            EXPECT_EQ(order[0].substr(0, 1), order[1].substr(0, 1));
            EXPECT_EQ(order[2].substr(0, 1), order[3].substr(0, 1));
            EXPECT_EQ(desktop.world()->screenUpdateDisableDepth(), 0);
        });
    }
}

}  // namespace
}  // namespace corvane
