// Opens the per-Desktop layout store on an arbitrary "space-layouts.json"
// (the input up to its first zero byte) and backup (the rest). Every layer
// set it keeps must be valid, and opening it again on what it
// wrote must give the same sets and legacy layout ids back.

#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/FuzzEnvironment.hpp"

#include <cstddef>
#include <cstdint>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::FuzzEnvironment environment;
    const auto path = environment.writeSettingsFileAndBackup("space-layouts.json", {data, size});

    const SpaceLayoutStore store(path, environment.log());
    for (const auto& [key, set] : store.layersByNativeSpaceID()) set.validate();
    if (store.recovery().isUnavailable()) return 0;

    const SpaceLayoutStore reopened(path, environment.log());
    CORVANE_FUZZ_CHECK(reopened.layersByNativeSpaceID() == store.layersByNativeSpaceID());
    CORVANE_FUZZ_CHECK(reopened.legacyLayoutIDsByNativeSpaceID() == store.legacyLayoutIDsByNativeSpaceID());
    return 0;
}
