// Opens the layout store on an arbitrary "layouts.json" (the input up to its
// first zero byte) and backup (the rest), as a start-up would. Whatever the
// store keeps must be valid, and opening it again on what it wrote must give
// the same layouts back.

#include "CorvaneCore/layout/LayoutStore.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/FuzzEnvironment.hpp"

#include <cstddef>
#include <cstdint>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::FuzzEnvironment environment;
    const auto path = environment.writeSettingsFileAndBackup("layouts.json", {data, size});

    const LayoutStore store(path, environment.log());
    for (const auto& [id, layout] : store.customLayouts()) {
        CORVANE_FUZZ_CHECK(id == layout.id);
        LayoutStore::validate(layout);
    }
    (void)store.definition(store.storedDefaultLayoutID());
    if (store.recovery().isUnavailable()) return 0;

    const LayoutStore reopened(path, environment.log());
    CORVANE_FUZZ_CHECK(reopened.customLayouts() == store.customLayouts());
    CORVANE_FUZZ_CHECK(reopened.storedDefaultLayoutID() == store.storedDefaultLayoutID());
    return 0;
}
