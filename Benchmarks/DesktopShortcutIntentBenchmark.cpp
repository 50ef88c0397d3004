// Cost of recognising a modified key-down that matches none of the user's
// Desktop shortcuts, with the preferences read again as every such key-down
// does (16 Desktop shortcuts and 40 other system shortcuts).

#include "CorvaneCore/desktops/DesktopShortcutIntentResolver.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/dispatch/StandardErrorSystemLog.hpp"
#include "CorvanePlatform/sim/SimSystemPreferences.hpp"

#include <benchmark/benchmark.h>

namespace corvane {
namespace {

// Shortcut entries are built once as a nested property list, stored in simulated preferences, and
// reached by the resolver through the reader it was made with. The timed loop then only sends key
// events to that resolver. The order of the three parameters matters: character, key code,
// modifiers.
PlistValue benchmarkHotKey(int character, int keyCode, std::uint64_t modifiers) {
    return PlistValue::map({{"enabled", true},
                            {"value", PlistValue::map({{"type", "standard"}, {"parameters", PlistValue::list({character, keyCode, modifiers})}})}});
}

void unmatchedModifiedKeyDown(benchmark::State& state) {
    ProductionRuntime runtime;
    SessionHealthMonitor sessionHealth;
    StandardErrorSystemLog systemLog;
    AppLog log(runtime.clock(), systemLog, sessionHealth);
    PlistMap hotKeys;
    // Entries take the keys 118 to 133, apart from the 10 to 49 used below, so neither loop
    // overwrites the other. Desktop 16 gets key 133, character 54 and key code 16.
    for (int desktop = 1; desktop <= 16; ++desktop) hotKeys[std::to_string(117 + desktop)] = benchmarkHotKey(48 + desktop % 10, desktop, 0x40000);
    for (int other = 0; other < 40; ++other) hotKeys[std::to_string(10 + other)] = benchmarkHotKey(65535, 60 + other, 0x100000 | 0x20000);
    auto preferences = std::make_shared<SimSystemPreferences>();
    preferences->setValue(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey, PlistValue(std::move(hotKeys)));
    auto resolver = DesktopShortcutIntentResolver::make({runtime, log, nullptr}, NativeDesktopShortcutResolver::reading(preferences));
    // Key code 40 lies outside both the 1 to 16 and the 60 to 99 configured above, and the
    // modifier value differs too, so no entry can match.
    RawDesktopShortcutKeyEvent keyDown{.keyCode = 40, .modifierFlagsRawValue = 0x80000, .timestamp = 1, .eventSequence = 1};
    for (auto _ : state) {
        // Raised before the call, so each event has a sequence number of its own; the first one
        // timed carries 2.
        ++keyDown.eventSequence;
        benchmark::DoNotOptimize(resolver->intent(keyDown));
    }
}
BENCHMARK(unmatchedModifiedKeyDown)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane
