// Cost every observed focus change pays for window closure: the closure
// focus's answer to a focused-window callback while no closure is in
// flight, on a simulated desktop of 500 tracked windows (16 Desktops split
// in two WorkAreas). The answer must come before any Accessibility read.

#include <benchmark/benchmark.h>

#include "CorvaneCore/closure/ClosureCoordinatorWorld.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCallbacks.hpp"
#include "CorvaneCore/layout/FocusModelTestWorld.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {
namespace {

// Fills the Desktop models first, then builds the callback handler over a closure world in which
// this function starts no closure. The loop times only the handler's answer to one unchanging
// event.
void windowClosureFocusCallbackWithoutClosureWork(benchmark::State& state) {
    const auto windowCount = static_cast<std::uint32_t>(state.range(0));
    testing::FocusModelWorld world;
    const auto desktops = world.desktopsInHalves(16, "CALLBACK-");
    std::map<std::size_t, std::map<std::int64_t, testing::Numbers>> stacks;
    // Window numbers start at 1; the remainder by 16 picks the Desktop and the parity the
    // WorkArea. Number 17 goes to Desktop index 1, WorkArea 2, and number 500 to Desktop index 4,
    // WorkArea 1.
    for (std::uint32_t number = 1; number <= windowCount; ++number) stacks[number % 16][number % 2 + 1].push_back(number);
    for (const auto& [desktop, workAreas] : stacks) {
        for (const auto& [workAreaID, numbers] : workAreas) testing::fill(*desktops[desktop]->activeLayer(), world.pool, workAreaID, numbers);
    }
    testing::ClosureCoordinatorWorld closure;
    WorkspaceOperationCoordinator operations;
    // The closure focus is passed as a shared pointer with an empty owner, so it never deletes the
    // coordinator, which stays a member of the closure world. That world must therefore outlive
    // the handler, as the order of declaration ensures.
    WindowClosureFocusCallbacks callbacks({
        .modelQueue = closure.runtime.makeSerialQueue("corvane.layout"),
        .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<void>{}, &closure.coordinator),
        .operations = operations,
        .focusedWindowIdentity = [&world]() -> std::optional<NativeWindowIdentity> {
            const auto focused = world.windows.focusedWindow();
            // With no focused window the identity is empty instead of a null pointer being
            // dereferenced.
            return focused ? focused->nativeWindowIdentity() : std::nullopt;
        },
        .frontmostPID = [] { return std::optional<std::int32_t>(100); },
        .fallbackIsEligible = [](const auto&, const auto&, const auto&) { return false; },
        .fallbackIsEligibleForCommit = [](const auto&, const auto&, const auto&, const DesktopProfile&) { return false; },
        .focusVerificationDeadlines = {0, 0.016, 0.05},
        .attemptProvisionalFocus = {},
        .attemptCorrection = {},
        .repairReservationCollateralFront = {},
        .log = closure.log,
    });
    // A number from the middle of the range, so the event names a tracked window: 250 of 500, in
    // Desktop index 10.
    const NativeWindowIdentity event = testing::FocusModelWorld::identityOf(windowCount / 2);
    for (auto _ : state) benchmark::DoNotOptimize(callbacks.handleWindowClosureFocusCallback(event, event.process, 10.0));
}

// Runs the whole benchmark five times and reports only the aggregates, such as mean and deviation,
// not the single runs.
BENCHMARK(windowClosureFocusCallbackWithoutClosureWork)->Arg(500)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace corvane
