// Opens the command and layout shortcut stores on arbitrary files, as a
// start-up would. The input holds up to four parts, split at zero bytes:
// "hotkeys.json", its backup, "layout-hotkeys.json" and its backup. A store
// that could not recover holds no shortcuts; one that did reads back the same
// value when opened again, and the shortcuts it hands out survive a save and
// a read unchanged.

#include "CorvaneCore/commands/HotKeyStore.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/FuzzEnvironment.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>

using namespace corvane;

namespace {

// The input cut at its first three zero bytes; missing parts are empty.
std::array<std::span<const std::uint8_t>, 4> fourParts(std::span<const std::uint8_t> input) {
    std::array<std::span<const std::uint8_t>, 4> parts;
    for (std::size_t index = 0; index < parts.size() - 1; ++index) std::tie(parts[index], input) = fuzzing::splitAtFirstZero(input);
    parts.back() = input;
    return parts;
}

void checkCommandShortcuts(fuzzing::FuzzEnvironment& environment, DeterministicRuntime& runtime) {
    const auto path = environment.folder() / "hotkeys.json";
    HotKeyStore store(runtime, SettingsFile(environment.logger("hotkeys")), path);
    if (store.file().recovery().isUnavailable()) {
        CORVANE_FUZZ_CHECK(store.file().value() == CommandHotKeySettings{});
        return;
    }
    const HotKeyStore reopened(runtime, SettingsFile(environment.logger("hotkeys")), path);
    CORVANE_FUZZ_CHECK(reopened.file().value() == store.file().value());

    const auto bindings = store.load();
    const auto disabled = store.disabledCommands();
    store.save(bindings, disabled);
    const HotKeyStore saved(runtime, SettingsFile(environment.logger("hotkeys")), path);
    CORVANE_FUZZ_CHECK(saved.load() == bindings);
    CORVANE_FUZZ_CHECK(saved.disabledCommands() == disabled);
}

void checkLayoutShortcuts(fuzzing::FuzzEnvironment& environment, DeterministicRuntime& runtime) {
    const auto path = environment.folder() / "layout-hotkeys.json";
    const LayoutHotKeyStore store(runtime, SettingsFile(environment.logger("hotkeys")), path);
    if (store.file().recovery().isUnavailable()) {
        CORVANE_FUZZ_CHECK(store.file().value() == LayoutHotKeySettings{});
        return;
    }
    const LayoutHotKeyStore reopened(runtime, SettingsFile(environment.logger("hotkeys")), path);
    CORVANE_FUZZ_CHECK(reopened.file().value() == store.file().value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::FuzzEnvironment environment;
    static DeterministicRuntime runtime;
    const auto [commands, commandsBackup, layouts, layoutsBackup] = fourParts({data, size});
    environment.emptyFolder();
    environment.writeFileAndBackup("hotkeys.json", commands, commandsBackup);
    environment.writeFileAndBackup("layout-hotkeys.json", layouts, layoutsBackup);

    checkCommandShortcuts(environment, runtime);
    checkLayoutShortcuts(environment, runtime);
    return 0;
}
