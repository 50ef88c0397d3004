// Cost of the Desktop shortcut router on a modified key-down that matches
// none of the user's Desktop shortcuts: the intent resolver reads the
// preferences again (16 Desktop shortcuts and 40 other system shortcuts),
// and the router republishes its snapshot through the model's capture over
// four displays showing four of sixteen Desktops.

#include <benchmark/benchmark.h>

#include "CorvaneCore/desktops/ConfiguredDesktopShortcutLeaseCurrency.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutRouter.hpp"
#include "CorvaneCore/desktops/DesktopShortcutIntentResolver.hpp"
#include "CorvaneCore/desktops/LayoutManagerConfiguredDesktopShortcut.hpp"
#include "CorvaneCore/events/ActiveDisplayCursorRelocator.hpp"
#include "CorvaneCore/layout/DirectionalIntentGeneration.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvanePlatform/SystemPreferences.hpp"
#include "CorvanePlatform/sim/SimSystemPreferences.hpp"
#include "Support/focus/FakeWorkspaceFocusExecutor.hpp"
#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"

namespace corvane {
namespace {

// RouterBenchWorld extends the layout test world with sixteen Desktops, a set of shortcut
// preferences and the chain of objects a router needs: intent resolver, model routing and cursor
// relocator. They are built in that order because the router takes all three. The benchmark then
// passes key-downs to the router, each carrying the event snapshot the router's store holds at
// that moment.
PlistValue routerBenchHotKey(int character, int keyCode, std::uint64_t modifiers) {
    return PlistValue::map({{"enabled", true},
                            {"value", PlistValue::map({{"type", "standard"}, {"parameters", PlistValue::list({character, keyCode, modifiers})}})}});
}

struct RouterBenchWorld : testing::LayoutWorld {
    RouterBenchWorld() {
        std::vector<NativeSpaceInfo> all;
        std::vector<NativeSpaceInfo> current;
        for (int display = 0; display < 4; ++display) {
            for (int index = 0; index < 4; ++index) {
                // Numbers run from 1 to 16 across the displays: display 2, index 3 gives 2 * 4 + 3
                // + 1 = 12.
                const auto id = static_cast<std::uint64_t>(display * 4 + index + 1);
                // Desktop 1 is the one the base world already has. It is reused because it is also
                // passed as the selected space below, which must be one of the listed ones.
                auto info = id == 1 ? space : testing::nativeSpace(id, "SPACE-" + std::to_string(id), "DISPLAY-" + std::to_string(display));
                all.push_back(info);
                // The first Desktop of each display is the one shown, so 1, 5, 9 and 13 are
                // current.
                if (index == 0) current.push_back(info);
            }
        }
        spaces->setSnapshot({.allSpaces = all, .currentSpaces = current, .selectedSpace = space});

        PlistMap hotKeys;
        // Desktop entries use the keys 118 to 133 and the others 10 to 49, so all 56 stay separate
        // in the map. The Desktop key codes are 1 to 16 and the others 60 to 99, which leaves the
        // pressed key code 40 free.
        for (int desktop = 1; desktop <= 16; ++desktop) hotKeys[std::to_string(117 + desktop)] = routerBenchHotKey(48 + desktop % 10, desktop, 0x40000);
        for (int other = 0; other < 40; ++other) hotKeys[std::to_string(10 + other)] = routerBenchHotKey(65535, 60 + other, 0x100000 | 0x20000);
        // Stored before the resolver is made, so the full set is there from its first read.
        preferences->setValue(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey, PlistValue(std::move(hotKeys)));
        resolver = DesktopShortcutIntentResolver::make({runtime, log, nullptr}, NativeDesktopShortcutResolver::reading(preferences));

        // One store is shared by the routing and the lease currency; with a store each, neither
        // would see the transactions the other records.
        auto transactions = std::make_shared<ConfiguredDesktopShortcutTransactionStore>();
        // The anchor store gets a shared pointer with an empty owner: it points at the generation
        // inside logicalFocus but does not keep it alive. It is valid only as long as logicalFocus
        // exists, so the anchor store must not outlive that object.
        routing = LayoutManagerConfiguredDesktopShortcut::make({
            .layoutManager = manager,
            .transactions = transactions,
            .leases = std::make_shared<ConfiguredDesktopShortcutLeaseCurrency>(ConfiguredDesktopShortcutLeaseCurrency::Collaborators{
                .transactions = transactions,
                .authority = desktopShortcutAuthority,
                .geometryGate = geometryGate,
                .managementStore = managementStore,
                .spaces = spaces,
                .displayGeometry = geometry}),
            .anchor = std::make_shared<WorkAreaNavigationAnchorStore>(
                std::shared_ptr<DirectionalIntentGeneration>(std::shared_ptr<void>{}, &logicalFocus->generation())),
            .logicalFocus = logicalFocus,
            .focusExecutor = std::make_shared<testing::FakeWorkspaceFocusExecutor>(),
        });
        // The cursor is fixed at one point on the selected Desktop's display. The providers below
        // capture this value by copy, because they are called after the constructor's local
        // variables are gone.
        const CursorDisplayContext pointer{Point{100, 100}, space.displayIdentifier, Rect(0, 0, 1440, 900)};
        // No real cursor is touched: the warp only reports success, and the source display frame
        // is always absent.
        auto relocator = std::make_shared<ActiveDisplayCursorRelocator>(
            log, geometry,
            ActiveDisplayCursorRelocator::Providers{.cursorLocationProvider = [pointer] { return std::optional(pointer.location); },
                                                    .sourceDisplayFrameProvider = [](Point) { return std::optional<Rect>(); },
                                                    .cursorContextProvider = [pointer] { return std::optional(pointer); },
                                                    .cursorWarp = [](Point) { return true; }});
        router = ConfiguredDesktopShortcutRouter::make(
            {.runtime = runtime, .log = log, .intentResolver = resolver, .layoutManager = routing, .cursorRelocator = relocator, .displayGeometry = geometry});
    }

    // Has its initializer here because the constructor body already writes the shortcuts into it.
    // The three pointers below start empty and are filled by that body.
    std::shared_ptr<SimSystemPreferences> preferences = std::make_shared<SimSystemPreferences>();
    std::shared_ptr<DesktopShortcutIntentResolver> resolver;
    std::shared_ptr<LayoutManagerConfiguredDesktopShortcut> routing;
    std::shared_ptr<ConfiguredDesktopShortcutRouter> router;
};

void routerUnmatchedModifiedKeyDown(benchmark::State& state) {
    RouterBenchWorld world;
    // Option+J: modified, and none of the user's shortcuts.
    RawDesktopShortcutKeyEvent keyDown{.keyCode = 40, .modifierFlagsRawValue = 0x80000, .timestamp = world.now(), .eventSequence = 1};
    for (auto _ : state) {
        ++keyDown.eventSequence;
        // Read anew for every key-down, since the router may have published another snapshot while
        // handling the previous one. Taking it once before the loop would send later events with
        // an old one.
        keyDown.preEventSnapshot = world.router->eventSnapshotStore()->snapshot();
        // The result is handed to the benchmark library so that the call cannot be optimized away.
        benchmark::DoNotOptimize(world.router->recordRawKeyDown(keyDown));
    }
}
BENCHMARK(routerUnmatchedModifiedKeyDown)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane
