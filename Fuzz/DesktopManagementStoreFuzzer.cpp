// Opens the Desktop management store on an arbitrary
// "desktop-management.json" (the input up to its first zero byte) and backup
// (the rest). Every key it keeps must be a valid Desktop key, a pending key
// must not be unmanaged, and opening it again on what it wrote must give the
// same policy back.

#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/FuzzEnvironment.hpp"

#include <cstddef>
#include <cstdint>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::FuzzEnvironment environment;
    const auto path = environment.writeSettingsFileAndBackup("desktop-management.json", {data, size});

    const DesktopManagementStore store(path, environment.logger("desktop"));
    const auto state = store.snapshot();
    for (const auto& [key, mode] : state.mappings) CORVANE_FUZZ_CHECK(DesktopManagementNativeSpaceID::isValid(key));
    for (const auto& key : state.pendingReconciliations) {
        CORVANE_FUZZ_CHECK(DesktopManagementNativeSpaceID::isValid(key));
        CORVANE_FUZZ_CHECK(store.mode(key) == DesktopManagementMode::managed);
    }
    if (state.recovery.isUnavailable()) return 0;

    const DesktopManagementStore reopened(path, environment.logger("desktop"));
    const auto again = reopened.snapshot();
    CORVANE_FUZZ_CHECK(again.mappings == state.mappings);
    CORVANE_FUZZ_CHECK(again.pendingReconciliations == state.pendingReconciliations);
    return 0;
}
