// Opens a hot-key file on an arbitrary file (the input up to its first zero
// byte) and backup (the rest), with the tests' stand-in for a hot-key record
// and its decoder of the older bare map. Whatever it took in must come back
// unchanged when the file it wrote is opened again.

#include "CorvaneCore/shell/RecoverableHotKeyFile.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/FuzzEnvironment.hpp"
#include "Support/shell/StandInShortcuts.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace corvane;

namespace {

using testing::Shortcuts;
using FuzzedHotKeyFile = RecoverableHotKeyFile<Shortcuts>;

std::unique_ptr<FuzzedHotKeyFile> openFuzzedHotKeyFile(fuzzing::FuzzEnvironment& environment, DeterministicRuntime& runtime) {
    return std::make_unique<FuzzedHotKeyFile>(runtime, SettingsFile(environment.logger("hotkeys")), environment.folder() / "hotkeys.json",
                                              Shortcuts{}, testing::decodeBareShortcutMap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::FuzzEnvironment environment;
    static DeterministicRuntime runtime;
    environment.writeSettingsFileAndBackup("hotkeys.json", {data, size});

    const auto hotKeys = openFuzzedHotKeyFile(environment, runtime);
    if (hotKeys->recovery().isUnavailable()) {
        CORVANE_FUZZ_CHECK(hotKeys->value() == Shortcuts{});
        return 0;
    }
    const auto reopened = openFuzzedHotKeyFile(environment, runtime);
    CORVANE_FUZZ_CHECK(reopened->value() == hotKeys->value());
    return 0;
}
