/*
 * Checks how the set of layer-hidden windows is kept in user defaults between launches. An entry
 * is a process ID and a window ID joined by a colon; loading drops entries that do not parse or
 * whose process is gone, and keeps owed-adoption entries as they are. Saving writes sorted
 * strings, so equal sets give equal stored values.
 */
#include <gtest/gtest.h>

#include "LayersTestWorld.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"

namespace corvane {
namespace {

using testing::LayersWorld;

TEST(LayerHiddenWindowStore, AnEntryIsTwoWholeIntegersWithAPositiveProcessID) {
    using Address = std::optional<std::pair<std::int32_t, std::int64_t>>;
    // Empty pieces around colons are ignored, so ":1:2" and "1::2" still give two numbers, while
    // "1:2:3" gives three and fails. One plus sign is accepted, and the window ID may be negative
    // though the process ID may not. 2147483648 is one more than a 32-bit signed integer can hold.
    const std::vector<std::pair<std::string, Address>> cases = {
        {"501:77", std::pair{501, 77}},
        {":1:2", std::pair{1, 2}},
        {"1::2", std::pair{1, 2}},
        {"+7:-3", std::pair{7, -3}},
        {"0:5", std::nullopt},
        {"-1:5", std::nullopt},
        {"1:2:3", std::nullopt},
        {"a:1", std::nullopt},
        {"1:2x", std::nullopt},
        {" 1:2", std::nullopt},
        {"+-1:2", std::nullopt},
        {"2147483648:1", std::nullopt},
        {"1:99999999999999999999", std::nullopt},
        {"5", std::nullopt},
        {"", std::nullopt},
        {"owes-back-layer-adoption|display:any|space-uuid:A", std::nullopt},
    };
    for (const auto& [entry, expected] : cases) EXPECT_EQ(LayerHiddenWindowStore::address(entry), expected) << entry;
}

TEST(LayerHiddenWindowStore, LoadingKeepsOwedEntriesAndWindowsOfProcessesThatMayStillRun) {
    LayersWorld world;
    world.open("Notes", "Running");
    world.open("Mail", "Unsignallable");
    const std::int32_t running = world.desktop.pid("Notes");
    const std::int32_t unsignallable = world.desktop.pid("Mail");
    // A process that refuses a signal still exists, so its entry has to be kept like that of a
    // running one.
    world.world().configure([&](SimDesktopState& state) { state.signalNotPermitted.insert(unsignallable); });
    const std::string owed = "owes-back-layer-adoption|anything at all";
    // 99999 belongs to no process in this world, and "0:13" and "garbage" are not valid entries.
    // The owed text names no process and must survive whatever follows its prefix.
    world.save({std::to_string(running) + ":10", std::to_string(unsignallable) + ":11", "99999:12", "0:13", "garbage", owed});

    const auto store = LayerHiddenWindowStore::userDefaults(world.defaults, "layerHiddenWindows", world.platform.processServices);
    EXPECT_EQ(store.load(), (std::set<std::string>{std::to_string(running) + ":10", std::to_string(unsignallable) + ":11", owed}));
}

TEST(LayerHiddenWindowStore, AnAbsentValueDiffersFromAnEmptyOneAndSavesAreSorted) {
    LayersWorld world;
    const auto store = LayerHiddenWindowStore::userDefaults(world.defaults, "layerHiddenWindows", world.platform.processServices);
    EXPECT_EQ(store.load(), std::nullopt);
    // An array with a number in it reads as absent rather than as an empty set.
    world.defaults->setValue("layerHiddenWindows", DefaultsValue(DefaultsArray{DefaultsValue(1)}));
    EXPECT_EQ(store.load(), std::nullopt) << "not an array of strings";
    world.save({});
    EXPECT_EQ(store.load(), std::set<std::string>{});

    store.save({"9:1", "10:2", "owes-back-layer-adoption|B"});
    // The order is that of text, not of numbers: "10:2" comes before "9:1" because the character 1
    // sorts before 9.
    const std::vector<std::string> sorted{"10:2", "9:1", "owes-back-layer-adoption|B"};
    EXPECT_EQ(world.saved(), sorted);
    store.save({"owes-back-layer-adoption|B", "9:1", "10:2"});
    EXPECT_EQ(world.saved(), sorted);
}

}  // namespace
}  // namespace corvane
