// Opens a hot-key file on an arbitrary file (the input up to its first zero
// byte) and backup (the rest), with a shortcut record of the shape the
// hot-key stores keep (bindings by command and a disabled set, both
// required) and a decoder of the older bare map. Whatever it took in must
// come back unchanged when the file it wrote is opened again.

#include "CorvaneCore/shell/RecoverableHotKeyFile.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/FuzzEnvironment.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

using namespace corvane;

namespace {

struct FuzzedShortcuts {
    std::map<std::string, int> bindings;
    std::set<std::string> disabled;
    bool operator==(const FuzzedShortcuts&) const = default;
};

void to_json(nlohmann::json& json, const FuzzedShortcuts& shortcuts) {
    json = {{"bindings", shortcuts.bindings}, {"disabled", shortcuts.disabled}};
}

void from_json(const nlohmann::json& json, FuzzedShortcuts& shortcuts) {
    json.at("bindings").get_to(shortcuts.bindings);
    json.at("disabled").get_to(shortcuts.disabled);
}

std::optional<FuzzedShortcuts> decodeFuzzedBareMap(const Bytes& bytes) {
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (!json.is_object() || json.contains("schemaVersion")) return std::nullopt;
    return FuzzedShortcuts{json.get<std::map<std::string, int>>(), {}};
}

using FuzzedHotKeyFile = RecoverableHotKeyFile<FuzzedShortcuts>;

std::unique_ptr<FuzzedHotKeyFile> openFuzzedHotKeyFile(fuzzing::FuzzEnvironment& environment, DeterministicRuntime& runtime) {
    return std::make_unique<FuzzedHotKeyFile>(runtime, SettingsFile(environment.logger("hotkeys")), environment.folder() / "hotkeys.json",
                                              FuzzedShortcuts{}, decodeFuzzedBareMap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::FuzzEnvironment environment;
    static DeterministicRuntime runtime;
    environment.emptyFolder();
    const auto [file, backup] = fuzzing::splitAtFirstZero({data, size});
    environment.writeFile("hotkeys.json", file);
    if (!backup.empty()) environment.writeFile("hotkeys.json.backup", backup);

    const auto hotKeys = openFuzzedHotKeyFile(environment, runtime);
    if (hotKeys->recovery().isUnavailable()) {
        CORVANE_FUZZ_CHECK(hotKeys->value() == FuzzedShortcuts{});
        return 0;
    }
    const auto reopened = openFuzzedHotKeyFile(environment, runtime);
    CORVANE_FUZZ_CHECK(reopened->value() == hotKeys->value());
    return 0;
}
