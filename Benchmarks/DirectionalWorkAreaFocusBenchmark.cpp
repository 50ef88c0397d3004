// Cost of a directional WorkArea focus step, from the command on the model
// queue to the focus request it hands the focus executor: four displays in a
// row showing four of sixteen Desktops, each Desktop a 4 x 4 grid of
// WorkAreas, 500 tracked windows spread over all of them. Each iteration
// steps right until the last display's edge, then left back to the first,
// so every step reads the whole visible arrangement and about a quarter of
// them cross onto another display. The executor records the request only.

#include <benchmark/benchmark.h>

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/navigation/CrossDisplayWorkAreaNavigation.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
#include "Support/focus/FakeWorkspaceFocusExecutor.hpp"
#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/SystemDisplayGeometryProvider.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"

namespace corvane {
namespace {

// DirectionalFocusBenchWorld extends the layout test world with further displays, a profile with
// the same grid for each Desktop, and stacks of windows in their WorkAreas. Its step method runs
// one focus command on the model queue and returns the outcome as text. The benchmark walks back
// and forth with it and checks after each step that the fake executor has recorded exactly one
// more request. The constants size both the world and the walk, so they must agree with the grid
// of four columns.
constexpr int kBenchDisplays = 4;
constexpr int kBenchDesktopsPerDisplay = 4;
constexpr double kBenchDisplayWidth = 1440;

// Numbers the cells row by row from 1, as fractions of the display. The integer division gives the
// row: id 7 has column 6 % 4 = 2 and row 6 / 4 = 1, so it starts at x 0.5 and y 0.25.
DesktopWorkAreaConfiguration fourByFourGrid() {
    std::vector<WorkAreaDefinition> workAreas;
    for (std::int64_t id = 1; id <= 16; ++id) {
        const double column = static_cast<double>((id - 1) % 4);
        const double row = static_cast<double>((id - 1) / 4);
        workAreas.push_back({id, column * 0.25, row * 0.25, 0.25, 0.25});
    }
    return testing::configuration(1, std::move(workAreas), "grid");
}

struct DirectionalFocusBenchWorld : testing::LayoutWorld {
    explicit DirectionalFocusBenchWorld(std::uint32_t windowCount) {
        std::vector<NativeSpaceInfo> all;
        std::vector<NativeSpaceInfo> current;
        for (int display = 0; display < kBenchDisplays; ++display) {
            // The base world already has display 0, so only the others are added, edge to edge:
            // display 2 starts at x = 2880. A gap or overlap would change which display counts as
            // the neighbour.
            if (display > 0) desktop.display({kBenchDisplayWidth * display, 0, kBenchDisplayWidth, 900}, display);
            // Asked of the simulated window server rather than made up, so that the Desktops name
            // the displays that really exist in this world.
            const auto identifier = SystemDisplayGeometryProvider::displayIdentifier(*platform.windowServer, desktop.displayID(display));
            for (int index = 0; index < kBenchDesktopsPerDisplay; ++index) {
                const auto id = static_cast<std::uint64_t>(display * kBenchDesktopsPerDisplay + index + 1);
                // Desktop 1 must stay the base world's own space, which is also the selected one
                // and has its profile there.
                auto info = id == 1 ? space : testing::nativeSpace(id, "SPACE-" + std::to_string(id), identifier);
                all.push_back(info);
                if (index == 0) current.push_back(info);
            }
        }
        spaces->setSnapshot({.allSpaces = all, .currentSpaces = current, .selectedSpace = space});
        // Keeps the order of the list, so the profile at index i belongs to Desktop i + 1. The
        // stacks below rely on this when they use the index.
        for (const auto& info : all) {
            auto desktopProfile = info.id64 == 1 ? profile : modelRuntime->components().profileStore->profile(info);
            testing::shape(*desktopProfile, fourByFourGrid());
            desktopProfile->setInitialized(true);
            profiles.push_back(std::move(desktopProfile));
        }
        // Window n lives in Desktop n mod 16, WorkArea (n / 16) mod 16 + 1.
        std::map<std::pair<std::size_t, std::int64_t>, std::vector<std::shared_ptr<ManagedWindow>>> stacks;
        // Window 37 goes to index 37 % 16 = 5 and WorkArea 37 / 16 % 16 + 1 = 3. The first 256
        // windows fill each of the 256 WorkAreas once, so with 500 none is empty and most hold
        // two. The count starts at 1, so Desktop index 0 gets its first window with number 16.
        for (std::uint32_t number = 1; number <= windowCount; ++number) {
            const std::size_t desktopIndex = number % profiles.size();
            const auto workAreaID = static_cast<std::int64_t>((number / profiles.size()) % 16 + 1);
            stacks[{desktopIndex, workAreaID}].push_back(pool(number));
        }
        // The windows were collected first because replaceStack takes the whole stack of a
        // WorkArea at once.
        for (const auto& [where, windows] : stacks) {
            const auto& desktopProfile = profiles[where.first];
            desktopProfile->runtimeWindowRegistry()->replaceStack(windows, 0, {}, where.second, desktopProfile->nativeSpaceID());
        }
        // Taken once after the stacks are in place, then used for every step.
        transition = makeFocusTransitionCurrent(1);
    }

    // The command needs the capability that perform hands to its callback, and it has to run on
    // the model queue. syncResult waits for that work and returns its result, which is why the
    // lambdas can capture local variables by reference. The text stays empty if the callback is
    // not run.
    std::string step(WorkAreaFocusDirection direction) {
        std::string outcome;
        explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            outcome = modelRuntime->queue()->syncResult(
                [&] { return navigation->directionalFocusWorkArea(direction, transition, capability, std::nullopt); });
        });
        return outcome;
    }

    testing::WindowPool pool;
    std::vector<std::shared_ptr<DesktopProfile>> profiles;
    // The order of these members matters, since each initializer uses earlier ones: intent needs
    // the anchor, and navigation needs intent, anchor and executor. The anchor store's pointer has
    // an empty owner, so it does not keep the generation inside logicalFocus alive.
    std::shared_ptr<WorkAreaNavigationAnchorStore> anchor = std::make_shared<WorkAreaNavigationAnchorStore>(
        std::shared_ptr<DirectionalIntentGeneration>(std::shared_ptr<void>{}, &logicalFocus->generation()));
    std::shared_ptr<DirectionalIntent> intent = std::make_shared<DirectionalIntent>(
        DirectionalIntent::Collaborators{logicalFocus, anchor, launchArbiter, spaces, desktopShortcutAuthority, geometryGate, log});
    std::shared_ptr<testing::FakeWorkspaceFocusExecutor> executor = std::make_shared<testing::FakeWorkspaceFocusExecutor>();
    std::shared_ptr<CrossDisplayWorkAreaNavigation> navigation = std::make_shared<CrossDisplayWorkAreaNavigation>(CrossDisplayWorkAreaNavigation::Services{
        .layoutManager = manager, .intent = intent, .logicalFocus = logicalFocus, .anchor = anchor, .focusExecutor = executor});
    FocusTransitionID transition{};
};

void directionalWorkAreaFocus(benchmark::State& state) {
    DirectionalFocusBenchWorld world(static_cast<std::uint32_t>(state.range(0)));
    // Sixteen columns in a row: fifteen steps reach the far edge.
    constexpr int kStepsAcross = kBenchDisplays * 4 - 1;
    // Tracks the column the focus should be in, from 0 to 15, without reading it back from the
    // model. This holds only if the walk starts in the leftmost column and every step moves by
    // one.
    int position = 0;
    int heading = 1;
    for (auto _ : state) {
        // Counted before the step, because the executor keeps all earlier requests and only the
        // difference tells whether this step made one.
        const auto requests = world.executor->focusedWorkAreas.size();
        const auto outcome = world.step(heading > 0 ? WorkAreaFocusDirection::right : WorkAreaFocusDirection::left);
        if (world.executor->focusedWorkAreas.size() != requests + 1) state.SkipWithError(("no focus request: " + outcome).c_str());
        position += heading;
        // Turns round at both ends, so no step is sent beyond an edge, where there is no WorkArea
        // to focus. A full round trip is 30 steps.
        if (position == kStepsAcross || position == 0) heading = -heading;
        benchmark::DoNotOptimize(outcome);
    }
}

BENCHMARK(directionalWorkAreaFocus)->Arg(500)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane
