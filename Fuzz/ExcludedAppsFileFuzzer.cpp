// Opens the excluded-applications store on an arbitrary "excluded-apps.json"
// (the input up to its first zero byte) and backup (the rest), as a start-up
// would. A store that could not recover excludes nothing; one that did
// answers for every application it lists and reads back the same list when
// opened again, in whatever order the file now keeps it.

#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/FuzzEnvironment.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::FuzzEnvironment environment;
    static DeterministicRuntime runtime;
    static const Logger log = environment.logger("desktop");
    const auto path = environment.writeSettingsFileAndBackup("excluded-apps.json", {data, size});

    const UserAppExclusionFileStore store(runtime, log, nullptr, nullptr, path);
    const auto exclusions = store.all();
    if (store.recovery().isUnavailable()) {
        CORVANE_FUZZ_CHECK(exclusions.empty());
        CORVANE_FUZZ_CHECK(store.bundleIdentifiers().empty());
        return 0;
    }
    for (const auto& exclusion : exclusions) CORVANE_FUZZ_CHECK(store.contains(exclusion.bundleIdentifier) == !exclusion.bundleIdentifier.empty());

    const UserAppExclusionFileStore reopened(runtime, log, nullptr, nullptr, path);
    CORVANE_FUZZ_CHECK(!reopened.recovery().isUnavailable());
    CORVANE_FUZZ_CHECK(std::ranges::is_permutation(reopened.all(), exclusions));
    return 0;
}
