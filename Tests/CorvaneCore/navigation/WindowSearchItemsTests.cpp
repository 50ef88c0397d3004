/*
 * Tests which windows a Desktop's window search lists, in what order and with which fields, and
 * when the search fails instead. A test builds a SearchWorld, opens windows in the simulated
 * desktop, writes some of them into a layer's registry with fill(), and calls search(), which runs
 * the asynchronous request to its end on the test runtime. An open window that is in no registry
 * can come back only as an unmanaged item, so what a test leaves out of fill() matters as much as
 * what it puts in. The last test needs no world: it checks an item's own rule for being in the
 * shown layout.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopLayerSet.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/navigation/DesktopWindowSearchResult.hpp"
#include "CorvaneCore/navigation/LayoutManagerWindowSearch.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"

namespace corvane::testing {
namespace {

// Every window server window is on the Space its test says, Desktop 1 by default.
class ScriptedSearchMembership final : public WindowSpaceMembershipProviding {
public:
    // A window without an entry falls back to Space 1 rather than to nullopt, so a freshly opened
    // window counts as on the current Desktop until a test says otherwise.
    std::optional<std::set<std::uint64_t>> spaceIDs(std::int64_t windowID) const override {
        const auto found = spaces.find(windowID);
        return found == spaces.end() ? std::set<std::uint64_t>{1} : found->second;
    }
    // Keyed by window ID, not by tracking ID. An entry replaces the default set instead of adding
    // to it: {2} means on Space 2 and no longer on Space 1.
    std::map<std::int64_t, std::set<std::uint64_t>> spaces;
};

// Desktop 1 (current, halves) and Desktop 2 of one display, both managed;
// Desktop 2's profile exists only once a test sets it up.
struct SearchWorld : LayoutWorld {
    // Both Spaces are listed, but only the first is current and selected, so the second is a
    // Desktop whose windows can follow those of the current one.
    SearchWorld() {
        spaces->setSnapshot({.allSpaces = {space, other}, .currentSpaces = {space}, .selectedSpace = space});
        layout(halves());
        profile->setInitialized(true);
        // Only the membership provider is filled in. The world keeps a pointer to the same object,
        // so a test can still move a window to another Space after the manager has taken the
        // services.
        LayoutManager::EnrollmentServices services;
        services.windowSpaceMembershipProvider = membership;
        manager->setEnrollmentServices(std::move(services));
    }

    // Gives the second Desktop the same halves and marks its profile initialized. Without that
    // mark the search passes over the Desktop, as the end of the test on other Desktops shows.
    std::shared_ptr<DesktopProfile> setUpOtherDesktop() {
        auto made = modelRuntime->components().profileStore->profile(other);
        shape(*made, halves());
        made->setInitialized(true);
        return made;
    }
    // Works on a copy of the layer list, so the new layer counts only once installLayers() has
    // run. The active layer ID is handed back unchanged, which keeps the shown layer in front and
    // leaves the new one behind it.
    std::shared_ptr<DesktopLayer> addBackLayer(DesktopProfile& desktop, const std::string& name) {
        auto back = desktop.makeLayer(name, *desktop.activeLayer());
        auto layers = desktop.layers();
        layers.push_back(back);
        desktop.installLayers(layers, desktop.activeLayerID());
        return back;
    }
    // Writes straight into the registry, with no layout command involved. The history runs from
    // oldest to newest: {C, A} means that A was activated last, and a window missing from it
    // counts as never activated. The Space ID is taken from the Desktop passed in, so callers pass
    // a layer of that same Desktop.
    static void fill(DesktopLayer& layer, const DesktopProfile& desktop, std::int64_t workAreaID, const LayoutManager::Windows& windows,
                     std::vector<Uuid> historyOldestFirst = {}) {
        layer.runtimeWindowRegistry()->replaceStack(windows, 0, historyOldestFirst, workAreaID, desktop.nativeSpaceID());
    }

    // Turns the asynchronous search into a plain call. The callback writes to locals by reference,
    // so the delivery has to happen inside runUntilIdle(). Without arguments the search is for the
    // current profile's Space and expects no particular layer.
    DesktopWindowSearchResult search(std::optional<Uuid> expectedLayer = std::nullopt, std::optional<std::string> expectedSpace = std::nullopt) {
        std::optional<DesktopWindowSearchResult> result;
        int completions = 0;
        manager->windowSearch().searchableDesktopWindowsAsync(expectedSpace.value_or(profile->nativeSpaceID()), expectedLayer, [&](DesktopWindowSearchResult delivered) {
            ++completions;
            result = std::move(delivered);
        });
        runtime.runUntilIdle();
        // Zero deliveries would leave no result and a second one would overwrite the first, so the
        // count is checked apart from the content.
        EXPECT_EQ(completions, 1);
        return result.value_or(std::unexpected(std::exception_ptr{}));
    }
    static std::vector<std::string> titles(const DesktopWindowSearchResult& result) {
        std::vector<std::string> listed;
        // A failed search reads as the single title "error", so it cannot be mistaken for a search
        // that found nothing.
        if (!result) return {"error"};
        for (const auto& item : *result) listed.push_back(item.window.title);
        return listed;
    }
    // Rethrows the stored exception, because an exception_ptr does not reveal its type otherwise.
    // Both a successful search and an error of another type give nullopt, so a comparison with the
    // expected error fails in either case.
    template <class Error>
    static std::optional<Error> errorOf(const DesktopWindowSearchResult& result) {
        if (result) return std::nullopt;
        try {
            std::rethrow_exception(result.error());
        } catch (const Error& error) {
            return error;
        } catch (...) {
        }
        return std::nullopt;
    }

    NativeSpaceInfo other = nativeSpace(2, "SPACE-2", displayIdentifier);
    std::shared_ptr<ScriptedSearchMembership> membership = std::make_shared<ScriptedSearchMembership>();
};

TEST(WindowSearchItems, aWorkAreaListsByActivationThenTheLayerByRecentFocus) {
    SearchWorld world;
    const auto a = world.open("Mail", "A"), b = world.open("Notes", "B"), c = world.open("Maps", "C"), d = world.open("Books", "D");
    // The stack order A, B, C differs from the activation order A, C, B, so a search that merely
    // walked the stack would not pass.
    SearchWorld::fill(*world.profile->activeLayer(), *world.profile, 1, {a, b, c}, {c->trackingID(), a->trackingID()});
    EXPECT_EQ(SearchWorld::titles(world.search()), (std::vector<std::string>{"A", "C", "B", "D"}))
        << "A most recently activated, B never; D, not yet tracked, after them as unmanaged";

    SearchWorld::fill(*world.profile->activeLayer(), *world.profile, 2, {d});
    // B came last in WorkArea 1, so only the focus can bring it to the front. A and C keep their
    // order behind it, and D, now managed, follows because WorkArea 2 comes after WorkArea 1.
    world.profile->setFocusedWindowTrackingID(b->trackingID());
    const auto items = world.search();
    EXPECT_EQ(SearchWorld::titles(items), (std::vector<std::string>{"B", "A", "C", "D"})) << "recent focus first, the rest in WorkArea order";
    ASSERT_TRUE(items);
    const auto& front = items->front();
    EXPECT_TRUE(front.window.isActive) << "the Desktop's focused window";
    EXPECT_FALSE((*items)[1].window.isActive);
    EXPECT_EQ(front.workAreaID, 1);
    EXPECT_EQ(front.displayNumber, 1);
    EXPECT_EQ(items->back().displayNumber, 2);
    EXPECT_EQ(front.layerName, "Main") << "the current Desktop always names its layer";
    EXPECT_EQ(front.layerID, world.profile->activeLayerID());
    EXPECT_TRUE(front.isCurrentDesktop);
    // The Desktop number is filled in only for items of another Desktop; here isCurrentDesktop
    // already says where the window is.
    EXPECT_EQ(front.desktopNumber, std::nullopt);
    EXPECT_EQ(front.nativeSpaceID, world.profile->nativeSpaceID());
}

// Covers both edges of the duplicate check: two records that share one native identity give one
// item, and a record without an identity cannot be matched to anything.
TEST(WindowSearchItems, trackedWindowsAreNeverUnmanagedAndEachWindowIsListedOnce) {
    SearchWorld world;
    const auto listed = world.open("Mail", "Listed");
    const auto hiddenInBack = world.open("Notes", "Back layer");
    const auto stray = world.open("Maps", "Stray");
    const auto twin = world.open("Books", "Twin");
    const auto back = world.addBackLayer(*world.profile, "Work");
    SearchWorld::fill(*world.profile->activeLayer(), *world.profile, 1, {listed, twin});
    // This layer is not the active one, yet its window has to come up as managed, after those of
    // the active layer and under the name "Work".
    SearchWorld::fill(*back, *world.profile, 1, {hiddenInBack});
    // A second record of the twin, under another tracking id: only the first listed counts.
    SearchWorld::fill(*world.profile->activeLayer(), *world.profile, 2,
                      {recordOf(*twin, 900, twin->windowID(), CGWindowBindingEvidence::axWindowNumber)});
    // A managed window whose process launch cannot be read has no identity, and stays listed.
    const auto nameless = ManagedWindow::make({.element = stray->element(), .appElement = stray->appElement(), .pid = stray->pid(),
                                               .appName = "Maps", .bundleIdentifier = stray->bundleIdentifier(), .title = "Nameless",
                                               .role = "AXWindow", .subrole = "AXStandardWindow", .windowID = stray->windowID(),
                                               .windowIDEvidence = CGWindowBindingEvidence::axWindowNumber, .trackingID = trackingIDNumber(901)});
    // Guards the setup: with an identity, the record would be matched to the stray window, and the
    // list below would have four entries instead of five.
    ASSERT_FALSE(nameless->nativeWindowIdentity().has_value());
    SearchWorld::fill(*back, *world.profile, 2, {nameless});
    const auto unrelated = world.open("Clock", "Elsewhere");
    // On Space 2 only, so this open and untracked window appears in none of the lists expected
    // below.
    world.membership->spaces[*unrelated->windowID()] = {2};

    const auto items = world.search();
    // The stray window is also the nameless managed one's window, but with
    // no identity to match, it is offered once more as unmanaged. Both show
    // the title the window shows, not the one its record was made with.
    EXPECT_EQ(SearchWorld::titles(items), (std::vector<std::string>{"Listed", "Twin", "Back layer", "Stray", "Stray"}));
    ASSERT_TRUE(items);
    // An unmanaged item has neither WorkArea nor layer; the native identity is what ties it to its
    // window.
    const auto& unmanaged = items->back();
    EXPECT_EQ(unmanaged.workAreaID, std::nullopt);
    EXPECT_EQ(unmanaged.layerID, std::nullopt);
    EXPECT_EQ(unmanaged.layerName, std::nullopt);
    EXPECT_EQ(unmanaged.unmanagedIdentity, stray->nativeWindowIdentity());
    EXPECT_TRUE(unmanaged.isCurrentDesktop);
    EXPECT_EQ((*items)[2].layerName, "Work");

    // Not the Desktop shown, or no membership provider: nothing counts as on this Desktop.
    const std::vector<std::string> managedOnly{"Listed", "Twin", "Back layer", "Stray"};
    // The searched Desktop stays the same while tracking names another one as active, so only the
    // unmanaged "Stray" drops out. The ID is set back before the provider is removed, so that each
    // step has a single cause.
    world.desktopTracking->activeNativeSpaceID = world.other.key();
    EXPECT_EQ(SearchWorld::titles(world.search()), managedOnly);
    world.desktopTracking->activeNativeSpaceID = world.profile->nativeSpaceID();
    world.manager->setEnrollmentServices({});
    EXPECT_EQ(SearchWorld::titles(world.search()), managedOnly);
}

// Shows the second Desktop's items first, then takes away one condition at a time: not paused,
// managed, initialized. The first two are restored before the next step, so only one of them can
// explain the missing item.
TEST(WindowSearchItems, otherSetUpManagedDesktopsFollowWithTheirNumberAndNoLayerNameForOneLayer) {
    SearchWorld world;
    const auto here = world.open("Mail", "Here");
    SearchWorld::fill(*world.profile->activeLayer(), *world.profile, 1, {here});
    const auto second = world.setUpOtherDesktop();
    const auto there = world.open("Notes", "There", Rect(100, 100, 400, 300), 2);
    // The same record on both Desktops is listed for the current one only.
    SearchWorld::fill(*second->activeLayer(), *second, 1, {there, here});
    // Otherwise the provider would answer Space 1 for this window, which is the current Desktop.
    world.membership->spaces[*there->windowID()] = {2};

    auto items = world.search();
    EXPECT_EQ(SearchWorld::titles(items), (std::vector<std::string>{"Here", "There"}));
    ASSERT_TRUE(items);
    const auto& elsewhere = items->back();
    EXPECT_FALSE(elsewhere.isCurrentDesktop);
    EXPECT_EQ(elsewhere.desktopNumber, 2);
    EXPECT_EQ(elsewhere.layerName, std::nullopt) << "one layer: no name";
    EXPECT_EQ(elsewhere.nativeSpaceID, second->nativeSpaceID());
    EXPECT_FALSE(elsewhere.window.isActive);

    // The number of layers decides whether a name is given, not their content: the added layer is
    // empty, and the same item now carries the name of the layer it was in all along.
    world.addBackLayer(*second, "Work");
    items = world.search();
    ASSERT_TRUE(items);
    EXPECT_EQ(items->back().layerName, "Main") << "several layers: named";

    world.managementState->setPaused(true);
    EXPECT_EQ(SearchWorld::titles(world.search()), (std::vector<std::string>{"Here"})) << "paused: only the current Desktop";
    world.managementState->setPaused(false);
    world.managementStore->setMode(DesktopManagementMode::unmanaged, second->nativeSpaceID());
    EXPECT_EQ(SearchWorld::titles(world.search()), (std::vector<std::string>{"Here"})) << "an unmanaged Desktop";
    world.managementStore->setMode(DesktopManagementMode::managed, second->nativeSpaceID());
    second->setInitialized(false);
    EXPECT_EQ(SearchWorld::titles(world.search()), (std::vector<std::string>{"Here"})) << "a Desktop not set up";
}

// What the caller expects is compared with the current state: the right layer passes, another
// layer ID gives activeLayerChanged, and another Space gives desktopChanged.
TEST(WindowSearchItems, theSearchFailsWhenItsDesktopOrLayerIsNoLongerCurrent) {
    SearchWorld world;
    const auto here = world.open("Mail", "Here");
    SearchWorld::fill(*world.profile->activeLayer(), *world.profile, 1, {here});
    const Uuid main = world.profile->activeLayerID();

    EXPECT_EQ(SearchWorld::titles(world.search(main)), (std::vector<std::string>{"Here"}));
    EXPECT_EQ(SearchWorld::errorOf<CommandPaletteSessionError>(world.search(trackingIDNumber(77))), CommandPaletteSessionError::activeLayerChanged());
    EXPECT_EQ(SearchWorld::errorOf<CommandPaletteSessionError>(world.search(std::nullopt, world.other.key())),
              CommandPaletteSessionError::desktopChanged());

    // A change after the first check, noticed only by the second: the built list is dropped.
    const int snapshotsBefore = world.spaces->snapshotCount();
    // The hook acts at one snapshot count only, one past the value read before the search. The
    // layer ID is still `main`, so it is the noted change that ends the search, and the error is
    // desktopChanged rather than activeLayerChanged.
    world.spaces->beforeSnapshot = [&] {
        if (world.spaces->snapshotCount() == snapshotsBefore + 1) world.spaceOwnership->noteActiveLayerDidChange();
    };
    EXPECT_EQ(SearchWorld::errorOf<CommandPaletteSessionError>(world.search(main)), CommandPaletteSessionError::desktopChanged());
    // The hook refers to locals of this test and would otherwise run again in the search below.
    world.spaces->beforeSnapshot = {};

    NativeSpaceSnapshot unselected;
    // One Space is listed but none is current or selected. The search then has no Desktop to
    // answer for and must report an error, not an empty list.
    unselected.allSpaces = {world.space};
    world.spaces->setSnapshot(unselected);
    const auto unresolved = SearchWorld::errorOf<DesktopProfileError>(world.search());
    ASSERT_TRUE(unresolved.has_value());
    EXPECT_STREQ(unresolved->what(), "SkyLight could not resolve the current native Space.");
}

// Starts from an item that passes and changes one field per case. The WorkArea and the current
// Desktop are both required; the layer has to match only when the item and the caller each name
// one.
TEST(WindowSearchItems, anItemIsInTheShownLayoutOnlyOnTheCurrentDesktopInTheShownLayer) {
    const Uuid layer = trackingIDNumber(1), another = trackingIDNumber(2);
    DesktopWindowSearchItem managed{.workAreaID = 1, .layerID = layer, .isCurrentDesktop = true};
    EXPECT_TRUE(managed.isInShownLayout(layer));
    EXPECT_TRUE(managed.isInShownLayout(std::nullopt));
    EXPECT_FALSE(managed.isInShownLayout(another));
    DesktopWindowSearchItem layerless = managed;
    layerless.layerID.reset();
    EXPECT_TRUE(layerless.isInShownLayout(another));
    DesktopWindowSearchItem elsewhere = managed;
    elsewhere.isCurrentDesktop = false;
    EXPECT_FALSE(elsewhere.isInShownLayout(layer));
    DesktopWindowSearchItem unmanaged = managed;
    unmanaged.workAreaID.reset();
    EXPECT_FALSE(unmanaged.isInShownLayout(layer));
}

}  // namespace
}  // namespace corvane::testing
