/*
 * Checks the appearance record from its value ranges, through its JSON form, to the store that
 * loads and replaces it, plus the geometry of the stack bar indicator. A store reads user defaults
 * once when constructed, so tests put the JSON there first, and they build a second store over the
 * same defaults to see what was really written. An unusable stored record falls back to the
 * initial one, whereas an invalid replace throws. One test interleaves readers and a writer on a
 * deterministic runtime.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CorvaneCore/menubar/AppearanceSettingsCoding.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsError.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

// Copies the text byte for byte, so stored data can later be compared exactly with the JSON a test
// put in.
DefaultsData dataOf(const std::string& text) { return DefaultsData(text.begin(), text.end()); }

std::string storedAppearanceText(const UserDefaults& defaults) {
    // A missing key gives an empty string, so absent and empty data look alike to the caller.
    const auto data = defaults.dataValue(AppearanceSettingsStore::kDefaultsKey);
    return data ? std::string(data->begin(), data->end()) : std::string();
}

// The data has to be in place before a store is built on these defaults, because the store loads
// it in its constructor.
std::shared_ptr<SimUserDefaults> defaultsHolding(const std::string& json) {
    auto defaults = std::make_shared<SimUserDefaults>();
    defaults->setData(AppearanceSettingsStore::kDefaultsKey, dataOf(json));
    return defaults;
}

// The four keys every stored record has had since the first release.
const std::string kOldestRecord =
    R"({"showWorkAreaBorders":false,"borderColorMode":"custom","customBorderColor":{"red":1,"green":0.5,"blue":0},"windowGap":12)";

TEST(AppearanceSettings, FreshInstallDefaultsAreMediumBlueIntegratedAndValid) {
    const auto defaults = AppearanceSettings::defaults();
    EXPECT_TRUE(defaults.isValid());
    EXPECT_EQ(defaults.stackBarSize, StackBarSize::medium);
    EXPECT_EQ(defaults.stackBarStyle, StackBarStyle::integrated);
    EXPECT_EQ(defaults.stackBarVisibility, StackBarVisibility::activeOnly);
    // 122.0 / 255.0 uses floating division; with integers it would be 0.
    EXPECT_EQ(defaults.customBorderColor, (WorkAreaBorderColor{0, 122.0 / 255.0, 1.0}));
    EXPECT_EQ(defaults.windowGap, 8);
    EXPECT_EQ(defaults.findWindowMaximumVisibleResults, 12);
}

TEST(AppearanceSettings, ValidityBoundsEachRangeAndAcceptsNegativeZero) {
    struct Case {
        const char* name;
        void (*change)(AppearanceSettings&);
        bool valid;
    };
    // Both ends of each range are valid: 0 to 40 for the gap, 8 to 18 for the limit, 0 to 1 for a
    // colour component. Negative zero passes because it compares equal to 0. NaN is false in every
    // ordered comparison, so a check written as "below 0 or above 1" would let it through.
    const std::vector<Case> cases = {
        {"gap 0", [](AppearanceSettings& s) { s.windowGap = 0; }, true},
        {"gap 40", [](AppearanceSettings& s) { s.windowGap = 40; }, true},
        {"gap 41", [](AppearanceSettings& s) { s.windowGap = 41; }, false},
        {"gap -1", [](AppearanceSettings& s) { s.windowGap = -1; }, false},
        {"limit 7", [](AppearanceSettings& s) { s.findWindowMaximumVisibleResults = 7; }, false},
        {"limit 8", [](AppearanceSettings& s) { s.findWindowMaximumVisibleResults = 8; }, true},
        {"limit 18", [](AppearanceSettings& s) { s.findWindowMaximumVisibleResults = 18; }, true},
        {"limit 19", [](AppearanceSettings& s) { s.findWindowMaximumVisibleResults = 19; }, false},
        {"red 1.01", [](AppearanceSettings& s) { s.customBorderColor.red = 1.01; }, false},
        {"green -0", [](AppearanceSettings& s) { s.customBorderColor.green = -0.0; }, true},
        {"blue -0.001", [](AppearanceSettings& s) { s.customBorderColor.blue = -0.001; }, false},
        {"blue NaN", [](AppearanceSettings& s) { s.customBorderColor.blue = std::nan(""); }, false},
        {"red infinity", [](AppearanceSettings& s) { s.customBorderColor.red = INFINITY; }, false},
    };
    for (const auto& c : cases) {
        auto settings = AppearanceSettings::defaults();
        c.change(settings);
        EXPECT_EQ(settings.isValid(), c.valid) << c.name;
    }
}

TEST(AppearanceSettingsCoding, EncodesEveryKeyInStoredOrderAndReadsItBack) {
    auto settings = AppearanceSettings::defaults();
    // These three differ from what a missing key would decode to, so a key lost on the way shows
    // up in the round trip. With borders on, for example, a missing visibility would come back as
    // activeOnly, not off.
    settings.stackBarVisibility = StackBarVisibility::off;
    settings.stackBarPosition = StackBarPosition::left;
    settings.layerCoverStyle = LayerCoverStyle::drawIn;
    const std::string json = appearance_settings_coding::encode(settings);
    const std::vector<std::string> keys = {"showWorkAreaBorders", "borderColorMode", "customBorderColor", "windowGap",
                                           "stackBarVisibility",  "stackBarSize",    "stackBarPosition",  "stackBarStyle",
                                           "findWindowMaximumVisibleResults", "layerCoverStyle"};
    std::size_t previous = 0;
    for (const auto& key : keys) {
        // The quotes make the search match a whole key and not part of a longer name.
        const auto at = json.find("\"" + key + "\"");
        // npos is the largest size_t, so without this stop a missing key would pass the order
        // check below.
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GE(at, previous) << key << " out of order in " << json;
        previous = at;
    }
    EXPECT_EQ(json.find(' '), std::string::npos) << "compact form expected: " << json;
    // decode returns an optional, and an empty one never equals a record, so a failed decode fails
    // here too.
    EXPECT_EQ(appearance_settings_coding::decode(json), settings);
}

TEST(AppearanceSettingsCoding, MissingNewerKeysFallBackToWhatOlderRecordsMeant) {
    struct Case {
        const char* name;
        std::string json;
        StackBarVisibility visibility;
        StackBarStyle style;
    };
    // kOldestRecord has no closing brace, so each case can append keys and close the object
    // itself. A missing visibility follows the border flag: false gives off, true gives
    // activeOnly. A missing style gives floating, although a fresh install has integrated, so the
    // decoder must not simply fill gaps from defaults().
    const std::vector<Case> cases = {
        {"borders off, no visibility", kOldestRecord + "}", StackBarVisibility::off, StackBarStyle::floating},
        {"borders on, no visibility",
         R"({"showWorkAreaBorders":true,"borderColorMode":"systemAccent","customBorderColor":{"red":0,"green":0,"blue":1},"windowGap":8})",
         StackBarVisibility::activeOnly, StackBarStyle::floating},
        {"explicit style kept", kOldestRecord + R"(,"stackBarStyle":"integrated","stackBarVisibility":"activeOnly"})",
         StackBarVisibility::activeOnly, StackBarStyle::integrated},
    };
    for (const auto& c : cases) {
        const auto decoded = appearance_settings_coding::decode(c.json);
        // Stops before the dereferences below, which are undefined on an empty optional.
        ASSERT_TRUE(decoded) << c.name;
        EXPECT_EQ(decoded->stackBarVisibility, c.visibility) << c.name;
        EXPECT_EQ(decoded->stackBarStyle, c.style) << c.name;
        // No case names these four keys, so each record gets the same fallbacks whatever its
        // borders and style say.
        EXPECT_EQ(decoded->stackBarPosition, StackBarPosition::bottom) << c.name;
        EXPECT_EQ(decoded->stackBarSize, StackBarSize::medium) << c.name;
        EXPECT_EQ(decoded->findWindowMaximumVisibleResults, 12) << c.name;
        EXPECT_EQ(decoded->layerCoverStyle, LayerCoverStyle::skeleton) << c.name;
    }
}

TEST(AppearanceSettingsCoding, RejectsMissingRequiredKeysWrongTypesAndUnknownCases) {
    // Decoding is strict about types: 1 is not taken as true, "8" is not parsed as a number and
    // 8.5 is not rounded. An unknown name in an optional key rejects the whole record, while
    // leaving that key out would be fine.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no gap", R"({"showWorkAreaBorders":true,"borderColorMode":"custom","customBorderColor":{"red":0,"green":0,"blue":0}})"},
        {"colour without blue", R"({"showWorkAreaBorders":true,"borderColorMode":"custom","customBorderColor":{"red":0,"green":0},"windowGap":8})"},
        {"gap as text", R"({"showWorkAreaBorders":true,"borderColorMode":"custom","customBorderColor":{"red":0,"green":0,"blue":0},"windowGap":"8"})"},
        {"fractional gap", R"({"showWorkAreaBorders":true,"borderColorMode":"custom","customBorderColor":{"red":0,"green":0,"blue":0},"windowGap":8.5})"},
        {"borders as number", R"({"showWorkAreaBorders":1,"borderColorMode":"custom","customBorderColor":{"red":0,"green":0,"blue":0},"windowGap":8})"},
        {"unknown position", kOldestRecord + R"(,"stackBarPosition":"middle"})"},
        {"unknown mode", R"({"showWorkAreaBorders":true,"borderColorMode":"rainbow","customBorderColor":{"red":0,"green":0,"blue":0},"windowGap":8})"},
        {"not an object", "[1,2]"},
        {"not JSON", "{"},
    };
    for (const auto& [name, json] : cases) EXPECT_FALSE(appearance_settings_coding::decode(json)) << name;
}

TEST(AppearanceSettingsStore, StartsFromAValidStoredRecord) {
    // Only the four oldest keys are stored, so this also shows that a record completed by
    // fallbacks passes the validity check.
    auto store = AppearanceSettingsStore(defaultsHolding(kOldestRecord + "}"));
    EXPECT_EQ(store.settings().windowGap, 12);
    EXPECT_FALSE(store.settings().showWorkAreaBorders);
    EXPECT_EQ(store.settings().customBorderColor, (WorkAreaBorderColor{1, 0.5, 0}));
}

// A record outside its ranges or undecodable is dropped as a whole at
// start; the store starts from `initial` and the stored bytes stay as they
// were until the next replace.
TEST(AppearanceSettingsStore, RejectsAnUnusableStoredRecordWithoutTouchingIt) {
    // An unfinished object that each case completes with its own colour, gap and limit.
    const std::string base = R"({"showWorkAreaBorders":true,"borderColorMode":"custom",)";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"gap 41", base + R"("customBorderColor":{"red":0,"green":0,"blue":0},"windowGap":41})"},
        {"limit 7", base + R"("customBorderColor":{"red":0,"green":0,"blue":0},"windowGap":8,"findWindowMaximumVisibleResults":7})"},
        {"limit 19", base + R"("customBorderColor":{"red":0,"green":0,"blue":0},"windowGap":8,"findWindowMaximumVisibleResults":19})"},
        {"red 1.01", base + R"("customBorderColor":{"red":1.01,"green":0,"blue":0},"windowGap":8})"},
        {"unknown position", kOldestRecord + R"(,"stackBarPosition":"middle"})"},
    };
    auto initial = AppearanceSettings::defaults();
    // 20 differs from the default gap of 8, which tells a fallback to initial from a fallback to
    // defaults().
    initial.windowGap = 20;
    for (const auto& [name, json] : cases) {
        auto defaults = defaultsHolding(json);
        AppearanceSettingsStore store(defaults, initial);
        EXPECT_EQ(store.settings(), initial) << name;
        // Compares raw bytes: even rewriting the same record in another form at load would fail
        // here.
        EXPECT_EQ(storedAppearanceText(*defaults), json) << name;
    }
}

TEST(AppearanceSettingsStore, AnInvalidInitialRecordGivesTheDefaults) {
    auto initial = AppearanceSettings::defaults();
    // 99 is above the limit of 40 and nothing is stored, so neither source gives a usable record
    // and the defaults are the last resort.
    initial.windowGap = 99;
    const AppearanceSettingsStore store(std::make_shared<SimUserDefaults>(), initial);
    EXPECT_EQ(store.settings(), AppearanceSettings::defaults());
}

TEST(AppearanceSettingsStore, AcceptsNegativeZeroAsAColourComponent) {
    auto settings = AppearanceSettings::defaults();
    settings.customBorderColor = {-0.0, 0.25, 1};
    auto defaults = std::make_shared<SimUserDefaults>();
    AppearanceSettingsStore store(defaults);
    store.replace(settings);
    // Reading through a second store sends the record through encoding, decoding and validation,
    // not just through the first store's memory.
    EXPECT_EQ(AppearanceSettingsStore(defaults).settings(), settings);
}

TEST(AppearanceSettingsStore, ReplaceWithAnInvalidRecordThrowsAndChangesNothing) {
    auto defaults = std::make_shared<SimUserDefaults>();
    AppearanceSettingsStore store(defaults);
    auto kept = AppearanceSettings::defaults();
    // 16 is not the default, so a store that fell back to the defaults on a bad replace would be
    // noticed.
    kept.windowGap = 16;
    store.replace(kept);
    // Taken after the valid replace, so the last check covers the persisted record as well as the
    // one in memory.
    const std::string storedBefore = storedAppearanceText(*defaults);

    auto invalid = kept;
    invalid.windowGap = -1;
    try {
        store.replace(invalid);
        FAIL() << "an invalid record was accepted";
    } catch (const AppearanceSettingsError& error) {
        // The settings pane shows this text to the user as it stands, so changing it also breaks
        // the controller tests.
        EXPECT_STREQ(error.what(), "Window appearance settings are invalid.");
    }
    EXPECT_EQ(store.settings(), kept);
    EXPECT_EQ(storedAppearanceText(*defaults), storedBefore);
}

TEST(AppearanceSettingsStore, WithoutUserDefaultsKeepsTheRecordInMemoryOnly) {
    // No user defaults are passed, so replace has to work with nowhere to persist to.
    AppearanceSettingsStore store;
    auto settings = AppearanceSettings::defaults();
    settings.layerCoverStyle = LayerCoverStyle::drawIn;
    store.replace(settings);
    EXPECT_EQ(store.settings(), settings);
}

TEST(AppearanceSettingsStore, AReaderDuringReplaceSeesTheOldOrTheNewRecordNeverAMix) {
    forEachSeed(32, [](DeterministicRuntime& runtime, std::uint64_t) {
        auto defaults = std::make_shared<SimUserDefaults>();
        AppearanceSettingsStore store(defaults);
        auto first = AppearanceSettings::defaults();
        // The two records differ in four fields, so a half-written one would equal neither. first
        // is also what the new store holds, so a reader that runs before any write counts as
        // correct.
        auto second = first;
        second.windowGap = 30;
        second.customBorderColor = {1, 0, 0};
        second.stackBarPosition = StackBarPosition::top;
        second.findWindowMaximumVisibleResults = 18;
        auto readers = runtime.makeConcurrentQueue("test.appearance-readers", 2);
        // Up to two reader blocks may run at once, so the counter is atomic.
        std::atomic<int> mixed{0};
        for (int index = 0; index < 40; ++index) {
            // The blocks capture locals by reference and only run once the runtime is driven, so
            // the queues must drain before this lambda returns.
            readers->async([&] {
                const auto seen = store.settings();
                if (seen != first && seen != second) ++mixed;
            });
        }
        auto writer = runtime.makeSerialQueue("test.appearance-writer");
        for (int index = 0; index < 10; ++index) {
            // index is captured by value because the loop is over when the block runs. Even
            // numbers write second and odd ones first, so every write is a real change and the
            // tenth, with index 9, leaves first in the store.
            writer->async([&, index] { store.replace(index % 2 == 0 ? second : first); });
        }
        ASSERT_TRUE(runtime.runUntilIdle());
        EXPECT_EQ(mixed.load(), 0);
        // What user defaults hold is what the store holds.
        EXPECT_EQ(AppearanceSettingsStore(defaults).settings(), store.settings());
    });
}

TEST(StackBarIndicatorFrame, StraddlesTheEdgeByHalfTheGapAtMostTwoPoints) {
    const Rect area(100, 100, 400, 300);
    // The bar is 4 thick and half as long as its edge, centred: 400 gives a width of 200 from x
    // 200. It moves outwards by min(gap / 2, 2): gap 8 gives 2, so y is 100 - 2 = 98, and gap 3
    // gives 1.5, so y is 98.5. The bottom edge is the smallest y.
    EXPECT_EQ(indicatorFrame(StackBarPosition::bottom, area, 8), Rect(200, 98, 200, 4));
    EXPECT_EQ(indicatorFrame(StackBarPosition::bottom, area, 0), Rect(200, 100, 200, 4));
    EXPECT_EQ(indicatorFrame(StackBarPosition::bottom, area, 3), Rect(200, 98.5, 200, 4));
    // The right edge is at x 500, so the bar starts at 500 - 4 + 2 = 498. Half of 300 is 150,
    // centred from y 175.
    EXPECT_EQ(indicatorFrame(StackBarPosition::right, area, 8), Rect(498, 175, 4, 150));
}

}  // namespace
}  // namespace corvane
