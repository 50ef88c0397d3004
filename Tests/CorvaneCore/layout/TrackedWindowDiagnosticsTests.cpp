/*
 * Checks the JSON that lists tracked windows, from two sides: the document type serialised on its
 * own, and the layout manager's export over a model with three Desktops. The second test first
 * shapes registry, stacks, layers and focus, then takes one export and compares it with that
 * state. It also compares the count of recorded effects before and after, because the export must
 * be built from the model without touching live windows.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CorvaneCore/layout/CachedTrackedDiagnostics.hpp"
#include "LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;

// Parsing throws on malformed text, so a broken export fails the test here instead of at a later
// comparison.
nlohmann::json parsed(const Bytes& data) { return nlohmann::json::parse(data.begin(), data.end()); }

TEST(TrackedWindowDiagnostics, WithoutAnyDesktopTheDocumentStillSaysWhereItCameFrom) {
    // The capture time passes through as a plain number: Date{12.5} comes out as 12.5. An empty
    // profile list must still appear as an empty array.
    const auto document = CachedTrackedDiagnostics{.capturedAt = Date{12.5}, .profiles = {}}.toJSON();
    EXPECT_EQ(document, nlohmann::json::parse(R"({"source": "cached-model", "liveAXReads": false, "capturedAt": 12.5, "profiles": []})"));
}

TEST(TrackedWindowDiagnostics, EveryLayerOfEveryDesktopIsListedInTextOrderFromTheModelAlone) {
    LayoutWorld world;
    testing::WindowPool pool;
    world.layout(testing::halves());
    const auto main = world.profile->activeLayer();
    testing::fill(*main, pool, 1, {1, 2});
    // Window 3 gets no window ID, so its expected entry below leaves the windowID key out instead
    // of holding null.
    pool.add({.number = 3, .windowID = std::nullopt});
    testing::fill(*main, pool, 2, {3});
    // Window 4 is in the registry but in no stack, which is why its expected entry has neither
    // workAreaID nor stackIndex.
    main->runtimeWindowRegistry()->replaceUnassigned({pool(4)});
    // A stack entry whose window the registry no longer holds.
    auto snapshot = main->runtimeWindowRegistry()->snapshot();
    // The missing window goes to the front of WorkArea 1's stack, yet windows 1 and 2 are still
    // expected at stackIndex 0 and 1. Positions therefore count listed windows, not raw stack
    // slots.
    snapshot.stackOrder[1].insert(snapshot.stackOrder[1].begin(), testing::trackingIDs({99})[0]);
    main->runtimeWindowRegistry()->restore(snapshot);
    world.profile->setFocusedWorkAreaID(2);
    world.profile->setFocusedWindowTrackingID(pool(3)->trackingID());
    const auto back = world.profile->makeLayer("Back", *main);
    world.profile->installLayers({main, back}, main->id());
    back->runtimeWindowRegistry()->replaceUnassigned({pool(5)});
    // Text order puts "10" before "9".
    world.modelRuntime->components().profileStore->profile(testing::nativeSpace(9, "9", "D2"));
    world.modelRuntime->components().profileStore->profile(testing::nativeSpace(10, "10", "D2"));
    // Taken after all the setup, so the later comparison covers the export alone.
    const int observedEffects = static_cast<int>(world.world().effects().size());

    const auto document = parsed(world.manager->diagnosticsTrackedWindowsData());

    EXPECT_EQ(static_cast<int>(world.world().effects().size()), observedEffects) << "diagnostics made a live call";
    // The export counts seconds from the reference date, while the clock counts from 1970, hence
    // the subtraction.
    EXPECT_EQ(document["capturedAt"], world.runtime.clock().wallClockSeconds() - Date::kReferenceDateSince1970);
    ASSERT_EQ(document["profiles"].size(), 3u);
    EXPECT_EQ(document["profiles"][0]["nativeSpaceID"], "display:any|space-uuid:10");
    EXPECT_EQ(document["profiles"][1]["nativeSpaceID"], "display:any|space-uuid:9");
    // SPACE-1 sorts last because digits come before letters in text order.
    const auto& profile = document["profiles"][2];
    const auto id = [&](std::uint32_t number) { return pool(number)->trackingID().uuidString(); };
    const std::string mainID = main->id().uuidString();
    const std::string backID = back->id().uuidString();
    // Whole objects are compared, so an unexpected extra key fails just as a missing one does.
    EXPECT_EQ(profile, nlohmann::json({
                           {"nativeSpaceID", "display:any|space-uuid:SPACE-1"},
                           {"selectedWorkAreaID", world.profile->activeWorkAreaID()},
                           {"focusedWorkAreaID", 2},
                           {"focusedWindowTrackingID", id(3)},
                           {"activeLayerID", mainID},
                           {"windows",
                            {
                                {{"trackingID", id(1)}, {"pid", 100}, {"windowID", 1001}, {"workAreaID", 1}, {"stackIndex", 0}, {"layerID", mainID}},
                                {{"trackingID", id(2)}, {"pid", 100}, {"windowID", 1002}, {"workAreaID", 1}, {"stackIndex", 1}, {"layerID", mainID}},
                                {{"trackingID", id(3)}, {"pid", 100}, {"workAreaID", 2}, {"stackIndex", 0}, {"layerID", mainID}},
                                {{"trackingID", id(4)}, {"pid", 100}, {"windowID", 1004}, {"layerID", mainID}},
                                {{"trackingID", id(5)}, {"pid", 100}, {"windowID", 1005}, {"layerID", backID}},
                            }},
                       }));
}

}  // namespace
}  // namespace corvane
