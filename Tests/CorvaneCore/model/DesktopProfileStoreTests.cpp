/*
 * Exercises the store that hands out one live profile per native Space and keeps its layers in
 * step with two JSON files in a scratch folder. Most tests write the files first, open the stores
 * on them, act through the store or a profile, then check three views that must agree: the live
 * profile, the in-memory layout store and, in places, the file itself. The files are read when the
 * stores are built, so a test has to write them before it opens the stores. Expected values rely
 * on ids derived from the Space key, which lets whole layer sets be compared for equality.
 */
#include "CorvaneCore/model/DesktopProfileStore.hpp"

#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "Support/ScratchFolder.hpp"
#include "LayerTestSupport.hpp"
#include "ModelTestSupport.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"
#include "Support/system/FakeNativeSpaceProvider.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::makeWindow;
using testing::readFile;
using testing::writeFile;

// One number serves as both id64 and managedSpaceID, so a test names a Space by a single value. An
// empty uuid is a real case here: the profile key is then built from the display and the number.
NativeSpaceInfo space(std::uint64_t id64, std::string uuid, int desktopIndex, std::string display = "D1") {
    return NativeSpaceInfo{.id64 = id64, .managedSpaceID = id64, .uuid = std::move(uuid), .displayIdentifier = std::move(display),
                           .desktopIndex = desktopIndex, .kind = NativeSpaceKind::desktop()};
}

// Equal to the layout "split-50-50" down to the preset id, so tests that pick that layout as
// default can compare whole configurations. kThirds differs from it in primary WorkArea, areas and
// preset, so a mix-up of the two shows in every field.
const DesktopWorkAreaConfiguration kHalves{1, {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}, "split-50-50"};
const DesktopWorkAreaConfiguration kThirds{2, {{1, 0, 0, 0.3, 1}, {2, 0.3, 0, 0.4, 1}, {3, 0.7, 0, 0.3, 1}}, std::nullopt};

// The literal leaves room for exactly one more digit, so number must be 0 to 9: layerID(1) ends in
// 000000000001.
Uuid layerID(int number) { return *Uuid::fromString("00000000-0000-4000-9000-00000000000" + std::to_string(number)); }

// Main's id is derived from the key, so the set has to be saved under the same key to look like
// one the store made itself. Main is active, and Work always holds kThirds, which is how tests
// tell which layer answered.
DesktopLayerSet twoLayerSet(const std::string& key, const DesktopWorkAreaConfiguration& configuration) {
    const Uuid mainID = DesktopLayer::mainLayerID(key);
    return {{{mainID, "Main", true, configuration}, {layerID(1), "Work", false, kThirds}}, mainID};
}

std::vector<WorkAreaDefinition> definitionsOf(const DesktopProfile& profile) { return profile.activeLayer()->desktopConfiguration().workAreas; }

// Members are built in declaration order, and log takes clock, systemLog and sessionHealth, so
// those three must stay above it. The stores are destroyed in the reverse order, the profile store
// first, before the layout stores it was built on and before the log and folder.
class DesktopProfileStoreTest : public ::testing::Test {
protected:
    // Opens the stores on the files as the test left them.
    DesktopProfileStore& open() {
        layouts = std::make_unique<LayoutStore>(folder / "layouts.json", log);
        spaceLayouts = std::make_unique<SpaceLayoutStore>(folder / "space-layouts.json", log);
        // The fixed seed makes the ids generated for profiles the same on every run.
        profiles = std::make_unique<DesktopProfileStore>(*layouts, *spaceLayouts, spaces, log,
                                                         DesktopProfile::Collaborators{.uuidGenerator = std::make_shared<SeededUuidGenerator>(7)});
        return *profiles;
    }
    // Each set is written twice: its first layer's configuration on its own and the whole set
    // under the layer key. A set therefore needs at least one layer, as front() is taken without a
    // check. Call it before open().
    void writeSpaceLayouts(const std::map<std::string, DesktopLayerSet>& sets, const nlohmann::json& legacy = nlohmann::json::object()) {
        nlohmann::json configurations = nlohmann::json::object();
        nlohmann::json layerSets = nlohmann::json::object();
        for (const auto& [key, set] : sets) {
            configurations[key] = set.layers.front().configuration.toJSON();
            layerSets[key] = set.toJSON();
        }
        writeFile(folder / "space-layouts.json", nlohmann::json{{"schemaVersion", 2},
                                                                {"configurationsByNativeSpaceID", configurations},
                                                                {"legacyLayoutIDsByNativeSpaceID", legacy},
                                                                {"layerSchemaVersion", 3},
                                                                {"layersByNativeSpaceID", layerSets}}
                                                     .dump());
    }
    // Reads the file again instead of asking the store, so a match proves the set was written and
    // not merely held in memory.
    nlohmann::json savedLayers() const { return nlohmann::json::parse(readFile(folder / "space-layouts.json"))["layersByNativeSpaceID"]; }

    testing::ScratchFolder folder;
    TestClock clock;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{clock, systemLog, sessionHealth};
    // Shared with the profile store, so a test can change which Space is showing after the store
    // has been opened.
    std::shared_ptr<testing::FakeNativeSpaceProvider> spaces = std::make_shared<testing::FakeNativeSpaceProvider>();
    std::unique_ptr<LayoutStore> layouts;
    std::unique_ptr<SpaceLayoutStore> spaceLayouts;
    std::unique_ptr<DesktopProfileStore> profiles;

    const NativeSpaceInfo desktop1 = space(11, "U1", 1);
    // Must equal the key the store derives from desktop1. A Space with a uuid gets a key without
    // its display, so the key holds when the Space moves to another one.
    const std::string key1 = "display:any|space-uuid:U1";
};

TEST_F(DesktopProfileStoreTest, TheSameSpaceGivesTheSameProfileWithItsLatestNumberAndDisplay) {
    auto& store = open();
    const auto first = store.profile(desktop1);
    // Two layers mark this profile: a fresh one would start with a single Main layer, so the later
    // count of two shows that its state was kept.
    first->installPersistedLayers(twoLayerSet(key1, kHalves));

    // Same id64 and uuid, but the number goes from 1 to 4 and the display from D1 to D2. The
    // lookup has to find the old profile and refresh those two values on it.
    const auto again = store.profile(space(11, "U1", 4, "D2"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->id(), 4);
    EXPECT_EQ(again->displayIdentifier(), "D2");
    EXPECT_EQ(again->nativeSpaceID(), key1);
    EXPECT_EQ(again->layers().size(), 2u);
    EXPECT_EQ(store.loadedProfiles(), (std::vector<std::shared_ptr<DesktopProfile>>{first}));

    // Without a uuid the key falls back to display and numeric id, so here the display does become
    // part of the identity.
    const auto byNumber = store.profile(space(12, "", 2));
    EXPECT_EQ(byNumber->nativeSpaceID(), "display:D1|space-id:12");
}

TEST_F(DesktopProfileStoreTest, ADesktopWithNothingSavedStartsFromTheDefaultLayoutAndSavesIt) {
    open();
    // Set before the first profile is asked for, because the default is applied when the profile
    // is created.
    layouts->setDefaultLayoutID("split-50-50");
    const auto profile = profiles->profile(desktop1);
    EXPECT_EQ(definitionsOf(*profile), kHalves.workAreas);
    EXPECT_EQ(profile->sourcePresetID(), "split-50-50");
    EXPECT_EQ(profiles->matchingPresetID(*profile), "split-50-50");

    const DesktopLayerSet expected{{{DesktopLayer::mainLayerID(key1), "Main", true, kHalves}}, DesktopLayer::mainLayerID(key1)};
    EXPECT_EQ(spaceLayouts->layers(key1), expected);
    EXPECT_EQ(savedLayers()[key1], expected.toJSON());
}

TEST_F(DesktopProfileStoreTest, ADefaultThatNamesNoLayoutGivesOneFullScreenWorkArea) {
    // The default id "gone" matches nothing in the empty layout list, which forces the fallback to
    // a single WorkArea covering the whole screen.
    writeFile(folder / "layouts.json",
              nlohmann::json{{"schemaVersion", 1}, {"layouts", nlohmann::json::array()}, {"starterLayoutsVersion", 1}, {"defaultLayoutID", "gone"}}
                  .dump());
    const auto profile = open().profile(desktop1);
    EXPECT_EQ(definitionsOf(*profile), (std::vector<WorkAreaDefinition>{{1, 0, 0, 1, 1}}));
    EXPECT_EQ(profile->primaryWorkAreaID(), 1);
    EXPECT_EQ(profiles->defaultLayout(), BuiltInLayouts::full());
}

TEST_F(DesktopProfileStoreTest, ASetSavedUnderTheLegacyKeyIsRekeyedAndSavedUnderTheNewKey) {
    // The legacy key is the Space's id64 in decimal, so "11" belongs to desktop1. Main's id is
    // derived from the key, so moving the set to key1 must also replace that id, both in the layer
    // and in activeLayerID. Names, configurations and the Work layer's id stay.
    const std::string legacyKey = "11";
    const Uuid legacyMain = DesktopLayer::mainLayerID(legacyKey);
    DesktopLayerSet legacy{{{legacyMain, "Home", true, kThirds}, {layerID(1), "Work", false, kHalves}}, legacyMain};
    const DesktopLayerSet otherFirst{{{layerID(2), "Main", true, kHalves}}, layerID(2)};
    writeSpaceLayouts({{legacyKey, legacy}, {"12", otherFirst}});
    auto& store = open();

    const auto profile = store.profile(desktop1);
    const Uuid newMain = DesktopLayer::mainLayerID(key1);
    const DesktopLayerSet rekeyed{{{newMain, "Home", true, kThirds}, {layerID(1), "Work", false, kHalves}}, newMain};
    EXPECT_EQ(profile->persistedLayers(), rekeyed);
    EXPECT_EQ(spaceLayouts->layers(key1), rekeyed);
    EXPECT_EQ(spaceLayouts->layers(legacyKey), legacy) << "the legacy entry stays";

    // A legacy set whose first layer has another id is installed unchanged.
    const auto unchanged = store.profile(space(12, "U2", 2));
    EXPECT_EQ(unchanged->persistedLayers(), otherFirst);
    EXPECT_EQ(spaceLayouts->layers("display:any|space-uuid:U2"), otherFirst);
}

TEST_F(DesktopProfileStoreTest, AnActiveLegacyLayerOtherThanMainStaysActiveAfterRekeying) {
    const std::string legacyKey = "11";
    const Uuid legacyMain = DesktopLayer::mainLayerID(legacyKey);
    // Work is active here, so the re-keying may change Main's id but must leave activeLayerID
    // alone.
    writeSpaceLayouts({{legacyKey, {{{legacyMain, "Main", true, kThirds}, {layerID(1), "Work", false, kHalves}}, layerID(1)}}});
    const auto profile = open().profile(desktop1);
    EXPECT_EQ(profile->activeLayerID(), layerID(1));
    EXPECT_EQ(profile->layers().front()->id(), DesktopLayer::mainLayerID(key1));
}

TEST_F(DesktopProfileStoreTest, ASavedSetThatCannotBeUsedFallsBackToTheDefaultWithAWarning) {
    // The legacy set's second layer already carries the id the new key's
    // Main layer takes, so the re-keyed set has one id twice.
    const std::string legacyKey = "11";
    const Uuid legacyMain = DesktopLayer::mainLayerID(legacyKey);
    const DesktopLayerSet colliding{{{legacyMain, "Main", true, kThirds}, {DesktopLayer::mainLayerID(key1), "Work", false, kHalves}}, legacyMain};
    writeSpaceLayouts({{legacyKey, colliding}});
    open();
    // Halves as default against thirds in the saved active layer: the WorkAreas alone then tell
    // whether the profile came from the default or from the rejected set.
    layouts->setDefaultLayoutID("split-50-50");

    const auto profile = profiles->profile(desktop1);
    EXPECT_EQ(profile->persistedLayers(), profiles->defaultLayerSet(key1));
    EXPECT_EQ(definitionsOf(*profile), kHalves.workAreas);
    // The whole list is compared, so exactly one message may appear, and it must carry the key and
    // the reason the set was refused.
    EXPECT_EQ(systemLog.messages("layout"),
              (std::vector<std::string>{"[layouts] The saved layers of " + key1 +
                                        " cannot be used (Invalid layout: duplicate layer id.); the Desktop starts with the default layout."}));
    // The default is also saved under the new key, so this Desktop now has a usable set of its
    // own.
    EXPECT_EQ(spaceLayouts->layers(key1), profiles->defaultLayerSet(key1));
}

TEST_F(DesktopProfileStoreTest, TheMatchingPresetMustBeShownExactly) {
    open();
    layouts->setDefaultLayoutID("split-30-70");
    const struct {
        const char* name;
        std::function<DesktopWorkAreaConfiguration(DesktopWorkAreaConfiguration)> change;
        std::optional<std::string> expected;
    } cases[] = {
        {"unchanged", [](auto configuration) { return configuration; }, "split-30-70"},
        {"resized by the smallest step",
         [](auto configuration) {
             // Moves the width to the next smaller double, the least change there can be.
             // Expecting no match rules out any tolerance in the comparison.
             configuration.workAreas[0].widthRatio = std::nextafter(configuration.workAreas[0].widthRatio, 0.0);
             return configuration;
         },
         std::nullopt},
        {"a WorkArea removed",
         [](auto configuration) {
             // The remaining area is the same as the preset's first one, so only the number of
             // areas can break the match.
             configuration.workAreas = {{1, 0, 0, 0.3, 1}};
             return configuration;
         },
         std::nullopt},
        {"a WorkArea added",
         [](auto configuration) {
             // The second area shrinks to 0.4 and the new one starts at 0.3 + 0.4 = 0.7, so the
             // three still fill the screen. The preset id stays set, which shows that the id alone
             // is not enough.
             configuration.workAreas[1].widthRatio = 0.4;
             configuration.workAreas.push_back({3, 0.7, 0, 0.3, 1});
             return configuration;
         },
         std::nullopt},
        {"another primary WorkArea",
         [](auto configuration) {
             // The areas stay exactly as in the preset, so this row shows that the primary
             // WorkArea is part of the comparison.
             configuration.primaryWorkAreaID = 2;
             return configuration;
         },
         std::nullopt},
        {"no preset",
         [](auto configuration) {
             configuration.sourcePresetID.reset();
             return configuration;
         },
         std::nullopt},
        {"a preset that no longer exists",
         [](auto configuration) {
             configuration.sourcePresetID = "gone";
             return configuration;
         },
         std::nullopt},
    };
    std::uint64_t nextSpace = 100;
    for (const auto& row : cases) {
        // Each row gets its own Space, M100, M101 and so on. A reused Space would return the
        // profile the previous row had already changed.
        const auto profile = profiles->profile(space(nextSpace, "M" + std::to_string(nextSpace), 1));
        ++nextSpace;
        const auto configuration = row.change(profile->activeLayer()->desktopConfiguration());
        profile->restoreLayoutState(profile->planConfigurationTransition(configuration, std::nullopt));
        // Set apart from the transition, so that the row's own preset id, missing or "gone"
        // included, is in place when the match is asked for.
        profile->setSourcePresetID(configuration.sourcePresetID);
        EXPECT_EQ(profiles->matchingPresetID(*profile), row.expected) << row.name;
    }
}

TEST_F(DesktopProfileStoreTest, SavedConfigurationAndLayerSetsAnswerFromTheBestSource) {
    const std::string key2 = "display:any|space-uuid:U2";
    const std::string key3 = "display:any|space-uuid:U3";
    const DesktopLayerSet oneLayer{{{DesktopLayer::mainLayerID(key3), "Main", true, kHalves}}, DesktopLayer::mainLayerID(key3)};
    // Three saved cases: key1 will have a live profile, "12" is a numeric legacy key, and key3 has
    // one layer and is never loaded as a profile.
    writeSpaceLayouts({{key1, twoLayerSet(key1, kHalves)}, {"12", twoLayerSet("12", kThirds)}, {key3, oneLayer}});
    auto& store = open();
    const auto profile1 = store.profile(desktop1);

    EXPECT_EQ(store.configuredDesktopConfiguration(*profile1), kHalves);
    // Switches the live profile only; the saved set still names Main as active. The checks that
    // follow can therefore tell a live answer from a saved one.
    profile1->installLayers(profile1->layers(), layerID(1));
    EXPECT_EQ(store.configuredDesktopConfiguration(*profile1), kThirds) << "the active layer's configuration";
    EXPECT_EQ(store.layerSet(key1).activeLayerID, layerID(1)) << "the live profile answers first";
    EXPECT_EQ(store.layerSet(key3), oneLayer);
    // An unknown key gets the default set, and the next check makes sure that asking did not
    // create a profile for it.
    EXPECT_EQ(store.layerSet("display:any|space-uuid:U9"), store.defaultLayerSet("display:any|space-uuid:U9"));
    EXPECT_FALSE(store.profilesBySpaceID().contains("display:any|space-uuid:U9"));

    // The order of the ids is not part of the expectation, so they are sorted first. key3 is
    // missing from the result because a set with a single layer does not count as layered.
    auto layered = store.layeredNativeSpaceIDs();
    std::sort(layered.begin(), layered.end());
    EXPECT_EQ(layered, (std::vector<std::string>{"12", key1}));

    // A profile without a set of its own finds the set saved under the
    // numeric key of the Space that shows under its key.
    const auto profile2 = DesktopProfile::make(2, key2, "U2", "D1");
    EXPECT_EQ(store.configuredLayerSet(*profile2), std::nullopt);
    // The link from key2 to "12" comes from the Space provider: only once it shows the Space with
    // uuid U2 and id64 12 can the store find the numeric key. Before that the answer is nullopt.
    spaces->show(space(12, "U2", 2));
    EXPECT_EQ(store.configuredLayerSet(*profile2), twoLayerSet("12", kThirds));
    EXPECT_EQ(store.configuredDesktopConfiguration(*profile2), kThirds);
    EXPECT_EQ(store.activeSpaceInfo(), space(12, "U2", 2));
}

TEST_F(DesktopProfileStoreTest, ReconcilingSavesOnlyTheChosenActiveLayer) {
    writeSpaceLayouts({{key1, twoLayerSet(key1, kHalves)}});
    auto& store = open();
    const auto profile = store.profile(desktop1);
    // Live and saved sets agree at this point, so there is nothing to reconcile.
    EXPECT_FALSE(store.reconcileLayers(*profile));

    profile->installLayers(profile->layers(), layerID(1));
    // Read after installLayers, so any difference found later was written by reconcileLayers. That
    // call returns false although it saves, so its result does not tell whether the file changed.
    const std::string before = readFile(folder / "space-layouts.json");
    EXPECT_FALSE(store.reconcileLayers(*profile));
    DesktopLayerSet expected = twoLayerSet(key1, kHalves);
    expected.activeLayerID = layerID(1);
    EXPECT_EQ(spaceLayouts->layers(key1), expected);
    EXPECT_NE(readFile(folder / "space-layouts.json"), before);

    // A profile with no saved set is left alone.
    const auto unsaved = DesktopProfile::make(5, "display:any|space-uuid:U5", "U5", "D1");
    EXPECT_FALSE(store.reconcileLayers(*unsaved));
    EXPECT_FALSE(spaceLayouts->layers("display:any|space-uuid:U5"));
}

TEST_F(DesktopProfileStoreTest, CapturedStacksComeBackAndDeletedLayersAreSkipped) {
    writeSpaceLayouts({{key1, twoLayerSet(key1, kHalves)}});
    auto& store = open();
    const auto profile = store.profile(desktop1);
    const auto work = profile->layerWithID(layerID(1));
    const auto a = makeWindow(1), b = makeWindow(2), c = makeWindow(3), d = makeWindow(4);
    // Without a layer argument the placement goes to the active layer, Main. Windows a and b share
    // WorkArea 2 in that order, c has no WorkArea, and d goes to WorkArea 3 of Work, an area that
    // Main's halves do not have.
    profile->setPlacement(WindowPlacement::assigned(key1, 2), a);
    profile->setPlacement(WindowPlacement::assigned(key1, 2), b);
    profile->setPlacement(WindowPlacement::unassigned(UnassignedReason::noDestination), c);
    profile->setPlacement(WindowPlacement::assigned(key1, 3), d, work);
    // Only a is recorded as activated, which keeps the activation history distinct from the window
    // order {a, b}.
    profile->runtimeWindowRegistry()->recordActivatedTrackingID(a->trackingID(), 2);

    const auto capture = store.snapshotStacks();
    const auto& mainStacks = capture.at(key1).layers.at(DesktopLayer::mainLayerID(key1));
    EXPECT_EQ(mainStacks.workAreas.at(2), (WorkAreaStackSnapshot{{a, b}, 0, {a->trackingID()}}));
    EXPECT_EQ(mainStacks.unassignedWindows, (std::vector<std::shared_ptr<ManagedWindow>>{c}));
    EXPECT_EQ(capture.at(key1).layers.at(layerID(1)).workAreas.at(3).windows, (std::vector<std::shared_ptr<ManagedWindow>>{d}));

    // The Work layer is deleted and the Main layer rebuilt empty.
    profile->installPersistedLayers({{{DesktopLayer::mainLayerID(key1), "Main", true, kHalves}}, DesktopLayer::mainLayerID(key1)});
    EXPECT_TRUE(profile->allWindows().empty());
    DesktopProfileStore::StacksCapture withUnknown = capture;
    // A capture for a Desktop the store does not know; restoring must pass over it and still
    // handle key1.
    withUnknown["display:any|space-uuid:gone"] = capture.at(key1);
    store.restoreStacks(withUnknown);

    // Restoring brings back windows, not layers: the captured Work layer must not reappear, so d
    // has nowhere to return to.
    EXPECT_EQ(profile->layers().size(), 1u);
    EXPECT_EQ(profile->workAreas().at(2)->windows(), (std::vector<std::shared_ptr<ManagedWindow>>{a, b}));
    EXPECT_EQ(profile->runtimeWindowRegistry()->activationHistory(2), (std::vector<Uuid>{a->trackingID()}));
    EXPECT_EQ(profile->runtimeWindowRegistry()->unassignedWindows(), (std::vector<std::shared_ptr<ManagedWindow>>{c}));
    // Checks the placement index as well as the stack, since both have to name the same Desktop
    // for b.
    EXPECT_EQ(std::get<WindowPlacement::Assigned>(profile->placementByTrackingID().at(b->trackingID()).value).profileID, key1);
}

TEST_F(DesktopProfileStoreTest, HooksReachEveryProfileWheneverTheyAreSet) {
    auto& store = open();
    // One profile exists before the hooks are set and one is made afterwards, so the store must
    // both update its loaded profiles and equip new ones.
    const auto early = store.profile(desktop1);
    int mutations = 0;
    std::vector<std::string> restored;
    std::vector<std::pair<std::string, std::int64_t>> enrolled;
    store.setProfileMutationObserver([&] { ++mutations; });
    store.setSavedPlacementRestorer([&](DesktopProfile& profile) { restored.push_back(profile.nativeSpaceID()); });
    // The profile's own callback takes only the window and the WorkArea id; the store supplies the
    // profile, so one observer can serve every Desktop.
    store.setWindowEnrollmentObserver([&](DesktopProfile& profile, const std::shared_ptr<ManagedWindow>&, std::int64_t workAreaID) {
        enrolled.emplace_back(profile.nativeSpaceID(), workAreaID);
    });
    const auto late = store.profile(space(12, "U2", 2));

    for (const auto& profile : {early, late}) {
        profile->publishSuccessfulMutation();
        profile->savedPlacementRestorer()(*profile);
        profile->onWindowEnrolled()(makeWindow(1), 1);
    }
    // One call for each of the two publishes. Creating the late profile with the observer already
    // set must not add a third.
    EXPECT_EQ(mutations, 2);
    EXPECT_EQ(restored, (std::vector<std::string>{key1, "display:any|space-uuid:U2"}));
    EXPECT_EQ(enrolled, (std::vector<std::pair<std::string, std::int64_t>>{{key1, 1}, {"display:any|space-uuid:U2", 1}}));

    // A null observer must clear the callback on loaded profiles too, leaving it empty so that
    // callers can test it before the call.
    store.setWindowEnrollmentObserver(nullptr);
    EXPECT_FALSE(early->onWindowEnrolled());
    EXPECT_FALSE(late->onWindowEnrolled());
}

TEST_F(DesktopProfileStoreTest, TheActiveLayersWorkAreaIDsArePublishedAtCreationAndBeforeTheObserverHearsOfAChange) {
    auto& store = open();
    const auto profile = store.profile(desktop1);
    // A reference, so later lookups see what the store publishes next. A lookup names both key and
    // revision and yields nullopt unless both match, so ids of an outdated layout are not returned
    // as current.
    const auto& published = store.publishedActiveLayerWorkAreas();
    const auto created = profile->revision();
    std::set<std::int64_t> createdIDs;
    for (const auto& [id, workArea] : profile->workAreas()) createdIDs.insert(id);
    EXPECT_EQ(published.workAreaIDs(key1, created), createdIDs);

    std::vector<std::optional<std::set<std::int64_t>>> seenByObserver;
    // Looks up the current revision from inside the callback. It finds {1, 2, 3} only if the store
    // publishes the ids before it calls the observer; in the other order it would record nullopt.
    store.setProfileMutationObserver([&] { seenByObserver.push_back(published.workAreaIDs(key1, profile->revision())); });
    testing::shape(*profile, testing::columns());
    EXPECT_EQ(published.workAreaIDs(key1, created), createdIDs) << "an unpublished change is not seen";
    profile->publishSuccessfulMutation();

    EXPECT_EQ(seenByObserver, (std::vector<std::optional<std::set<std::int64_t>>>{std::set<std::int64_t>{1, 2, 3}}));
    // The new publish replaces the entry for the old revision, so the ids from creation can no
    // longer be looked up.
    EXPECT_EQ(published.workAreaIDs(key1, created), std::nullopt) << "another revision";
    EXPECT_EQ(published.workAreaIDs("display:any|space-uuid:U2", created), std::nullopt) << "another Desktop";
}

TEST_F(DesktopProfileStoreTest, ConstructionMigratesLegacyLayoutIDsAndLogsAFailedMigration) {
    // The oldest form of the file maps Space keys straight to layout ids, with no schema version.
    // The first id resolves to the halves; "gone" names no layout and ends up as the full-screen
    // one.
    writeFile(folder / "space-layouts.json", nlohmann::json{{key1, "split-50-50"}, {"display:any|space-uuid:U2", "gone"}}.dump());
    auto& store = open();
    EXPECT_TRUE(spaceLayouts->legacyLayoutIDsByNativeSpaceID().empty());
    EXPECT_EQ(spaceLayouts->layers(key1)->layers.front().configuration, kHalves);
    EXPECT_EQ(spaceLayouts->layers("display:any|space-uuid:U2")->layers.front().configuration,
              (DesktopWorkAreaConfiguration{1, {{1, 0, 0, 1, 1}}, "full"}));
    EXPECT_EQ(definitionsOf(*store.profile(desktop1)), kHalves.workAreas);

    // The upgraded file is written at load; the migration's write then fails.
    writeFile(folder / "space-layouts.json", nlohmann::json{{"display:any|space-uuid:U7", "split-50-50"}}.dump());
    layouts = std::make_unique<LayoutStore>(folder / "layouts.json", log);
    spaceLayouts = std::make_unique<SpaceLayoutStore>(folder / "space-layouts.json", log);
    // A directory at the file's path makes the next write fail. The swap has to come after
    // SpaceLayoutStore has loaded the legacy ids and before the profile store that migrates them
    // is built.
    std::filesystem::remove(folder / "space-layouts.json");
    std::filesystem::create_directory(folder / "space-layouts.json");
    // Drops earlier messages, so the single one expected below comes from the constructor that
    // follows.
    systemLog.clear();
    // Built directly, because open() would load the layout stores again from a path that is now a
    // directory, and the legacy ids would not be there to migrate.
    DesktopProfileStore failing(*layouts, *spaceLayouts, spaces, log);
    const auto messages = systemLog.messages("layout");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("[layouts] Could not migrate Desktop configurations: ")) << messages[0];
    // The failed write leaves the legacy ids in place, so the saved choice is not lost.
    EXPECT_FALSE(spaceLayouts->legacyLayoutIDsByNativeSpaceID().empty());
}

}  // namespace
}  // namespace corvane
