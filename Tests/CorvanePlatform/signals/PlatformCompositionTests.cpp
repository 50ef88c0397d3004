/*
 * Builds the simulated and the Linux platform and checks that their services work together and
 * where they keep user data. The first reports no support folder; the second places its files
 * under the folders named in the supplied environment.
 */
#include "Support/ScratchFolder.hpp"
#include "CorvanePlatform/PlatformServices.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(PlatformComposition, TheSimulatedPlatformHasInputThatMovesItsPointerAndDefaultsInMemory) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    auto services = makeSimulatedPlatform(runtime);
    ASSERT_TRUE(services.input && services.userDefaults && services.hotKeys && services.keyboardLayout);
    EXPECT_TRUE(services.applicationSupportDirectory.empty());

    // click() belongs to the simulated class, so the test needs the concrete type behind the
    // interface.
    auto* input = dynamic_cast<SimInput*>(services.input.get());
    ASSERT_NE(input, nullptr);
    input->click({321, 123});
    // Read without running the runtime: the pointer moves during the click call itself.
    EXPECT_EQ(services.windowServer->cursorLocation(), (Point{321, 123}));

    services.userDefaults->setBool("managementPaused", true);
    EXPECT_EQ(services.userDefaults->boolValue("managementPaused"), true);
}

TEST(PlatformComposition, TheLinuxPlatformKeepsTheUsersFilesInTheXdgFolders) {
    testing::ScratchFolder scratch;
    const fs::path root = scratch.path();
    DeterministicRuntime runtime{deterministicTestOptions()};
    SimulatedPlatformOptions options;
    options.environment = {{"XDG_DATA_HOME", (root / "data").string()}, {"XDG_CONFIG_HOME", (root / "config").string()}};

    auto services = makeLinuxPlatform(runtime, options);
    EXPECT_EQ(services.applicationSupportDirectory, root / "data");
    services.userDefaults->setBool("traceDumps", true);
    EXPECT_TRUE(fs::is_regular_file(root / "config" / "Corvane" / "user-defaults.json"));
    // A second platform built from the same options sees the value, so it came from the file and
    // not from memory.
    EXPECT_EQ(makeLinuxPlatform(runtime, options).userDefaults->boolValue("traceDumps"), true);

    // Without any environment there is no folder to choose, and construction throws.
    EXPECT_THROW(makeLinuxPlatform(runtime, SimulatedPlatformOptions{}), std::runtime_error);
}

}  // namespace
}  // namespace corvane
