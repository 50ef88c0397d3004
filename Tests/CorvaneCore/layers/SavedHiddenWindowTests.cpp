/*
 * Checks how the record of layer-hidden windows carries over from one run to the next through a
 * list in user defaults. The list is loaded when the store is installed, a reconciliation pass
 * adopts the named windows that are still minimised, and what was not adopted is saved again.
 * Windows that have left the model are first enrolled into a layer, found through the profile's
 * remembered layers or the saved placements. A missing list and an empty one mean different
 * things, so each test sets up the defaults before it installs the store.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/retirement/SavedWindowPlacements.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "LayersTestWorld.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "CorvaneCore/layout/LayoutWorldCollaborators.hpp"

namespace corvane {
namespace {

using testing::LayersWorld;

// AdoptionWorld saves a layer set under this id, which is what makes the Desktop one that can be
// owed an adoption.
constexpr const char* kOtherDesktop = "display:any|space-uuid:OTHER";

// "Minimised" and "Shown" on the back layer, "Shown" unassigned; the Desktop and another one
// have saved layer sets.
struct AdoptionWorld : LayersWorld {
    // The store is not installed here, so a test can first decide whether the defaults hold
    // nothing, an empty list or entries. Both windows end up on the back layer, but only one is
    // minimised.
    AdoptionWorld() {
        minimised = open("Notes", "Minimised", Rect(100, 100, 300, 200));
        shown = open("Mail", "Shown", Rect(800, 100, 300, 200));
        stackIn(*back, 1, {minimised});
        // Unassigned: the reconciliation pass leaves it on screen, so only
        // the adoption decides whether it counts as hidden.
        back->runtimeWindowRegistry()->setPlacement(WindowPlacement::unassigned(UnassignedReason::noDestination), shown);
        minimize("Minimised");
        spaceLayoutStore.setLayers(profile->persistedLayers(), profile->nativeSpaceID());
        spaceLayoutStore.setLayers(profile->persistedLayers(), kOtherDesktop);
        systemLog.clear();
    }
    // Builds the list entry that marks a whole Desktop as still waiting for its adoption, as
    // opposed to an entry for a single window.
    std::string owed(const std::string& id) const { return LayerHiddenWindowStore::kOwedBackLayerAdoptionPrefix + id; }

    std::shared_ptr<ManagedWindow> minimised, shown;
};

TEST(SavedHiddenWindows, WithNothingSavedAShownDesktopAdoptsItsMinimisedBackLayerWindowsAndTheOthersStayOwed) {
    AdoptionWorld world;
    world.installStore();
    world.reconcile();

    EXPECT_EQ(world.hiddenSet(), std::set<Uuid>{world.minimised->trackingID()});
    // The shown Desktop has claimed its adoption and is replaced by the entry of the window it
    // adopted; the other Desktop was not reconciled, so its marker is written for a later run.
    const std::vector<std::string> expected{LayersWorld::entryOf(*world.minimised), world.owed(kOtherDesktop)};
    EXPECT_EQ(world.saved(), expected);
    EXPECT_EQ(world.traces("layer.hidden.adopted"),
              std::vector<std::string>{"event=layer.hidden.adopted profileID=\"" + world.profile->nativeSpaceID() + "\" windowCount=1"});

    // Shown now meets the same conditions that got Minimised adopted in the first pass: on the
    // back layer and minimised. It still stays out of the set, because the claim is already spent.
    world.minimize("Shown");
    world.reconcile();
    EXPECT_EQ(world.hiddenSet(), std::set<Uuid>{world.minimised->trackingID()}) << "a Desktop claims its adoption once per run";
}

TEST(SavedHiddenWindows, AnEmptySavedListAdoptsAndOwesNothing) {
    AdoptionWorld world;
    // An empty list is a saved value, unlike no list at all: it says that nothing was hidden.
    // Minimised therefore stays out of the hidden set although it is minimised on a back layer,
    // and no Desktop is marked as owed.
    world.save({});
    world.installStore();
    world.reconcile();

    EXPECT_TRUE(world.hiddenSet().empty());
    EXPECT_EQ(world.saved(), std::vector<std::string>{});
    EXPECT_TRUE(world.traces("layer.hidden.adopted").empty());
}

TEST(SavedHiddenWindows, SavedEntriesAdoptOnlyNamedMinimisedWindowsAndTheRestIsSavedAgain) {
    AdoptionWorld world;
    world.minimize("Shown", false);
    // Names window 4242 of the same process, which the model does not hold. Such an entry cannot
    // be matched now, but it must not be dropped either.
    const std::string elsewhere = std::to_string(world.minimised->pid()) + ":4242";
    world.save({LayersWorld::entryOf(*world.minimised), LayersWorld::entryOf(*world.shown), elsewhere, world.owed(kOtherDesktop)});
    world.installStore();
    world.reconcile();

    EXPECT_EQ(world.hiddenSet(), std::set<Uuid>{world.minimised->trackingID()});
    std::vector<std::string> expected{LayersWorld::entryOf(*world.minimised), LayersWorld::entryOf(*world.shown), elsewhere, world.owed(kOtherDesktop)};
    // The store saves from a std::set, so the list comes back in sorted order and the expected one
    // has to be sorted to compare equal.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(world.saved(), expected) << "unadopted entries and the other Desktop's owed adoption are kept";
}

TEST(SavedHiddenWindows, OnlyNumberedWindowsStillInTheModelAreWritten) {
    AdoptionWorld world;
    world.save({});
    world.installStore();
    // Placed in a WorkArea, this record belongs to the model, but without a window number there is
    // nothing to write for it. It stays in the hidden set all the same.
    const auto unnumbered = testing::recordOf(*world.shown, 41);
    world.stackIn(*world.back, 2, {unnumbered});
    // Carries the window number of Shown but is placed in no layer. It is neither written nor kept
    // in the hidden set, although Shown itself is still in the model: the record counts, not the
    // number.
    const auto departed = testing::recordOf(*world.shown, 42, world.shown->windowID());
    for (const auto& window : {world.minimised, unnumbered, departed}) world.markHidden(window);

    world.modelRuntime->queue()->sync([&] { world.manager->layers().persistLayerHiddenWindows(); });

    EXPECT_EQ(world.saved(), std::vector<std::string>{LayersWorld::entryOf(*world.minimised)});
    EXPECT_EQ(world.hiddenSet(), (std::set<Uuid>{world.minimised->trackingID(), unnumbered->trackingID()}));
}

// A window minimised by a previous run, gone from the model: it comes back
// through its remembered layer or the placements the previous run saved.
struct EnrollmentWorld : AdoptionWorld {
    // Emptying both stacks takes Minimised out of the model while its window stays minimised on
    // the desktop. WorkArea 1 is selected so that a window remembered or saved in WorkArea 2 shows
    // which of the two the enrolment went by.
    EnrollmentWorld() {
        main = profile->layers().front();
        stackIn(*back, 1, {});
        stackIn(*back, 2, {});
        back->setSelectedWorkAreaID(1);
    }
    // Stacking first gives the window an owning layer, and detaching it then leaves that layer
    // remembered on the given profile. No placement is saved, so the WorkArea number is not
    // available to the enrolment.
    void remember(const std::shared_ptr<DesktopProfile>& on, const std::shared_ptr<DesktopLayer>& layer, std::int64_t workAreaID) {
        stackIn(*layer, workAreaID, {minimised});
        on->detachFromOwningLayer(minimised);
    }
    // The previous run saved the window on that layer and WorkArea.
    void savePlacement(const std::shared_ptr<DesktopLayer>& layer, std::int64_t workAreaID) {
        // The window must be in the stack when the snapshot is taken, and the file must be
        // complete before a second store opens it, hence the synchronous save.
        stackIn(*layer, workAreaID, {minimised});
        const auto file = folder / "window-placements.json";
        WindowPlacementStore(runtime, log, platform.processServices, file)
            .saveSynchronously(windowPlacementSnapshot(modelRuntime->components().profileStore->profilesBySpaceID()));
        // Taking the window out and clearing the remembered layers leaves the file as the one
        // source that can name its layer. The new store over the same file then stands for the
        // next run.
        stackIn(*layer, workAreaID, {});
        profile->setRememberedLayers({});
        manager->placementMemory().startWindowPlacementMemory(std::make_shared<WindowPlacementStore>(runtime, log, platform.processServices, file));
    }
    // The entry is saved before the store is installed, since installing loads the list. Returns
    // the number of windows enrolled.
    int enroll() {
        save({LayersWorld::entryOf(*minimised)});
        installStore();
        return modelRuntime->queue()->syncResult([&] { return manager->layers().enrollSavedHiddenWindows(profile); });
    }
    // Enrolment makes a new record of the window: it is found by number.
    static std::vector<std::int64_t> stackNumbers(const DesktopLayer& layer, std::int64_t workAreaID) {
        std::vector<std::int64_t> numbers;
        for (const auto& window : layer.runtimeWindowRegistry()->windows(workAreaID)) numbers.push_back(window->windowID().value_or(0));
        return numbers;
    }
    // Compares window numbers, because the enrolled record is not the object held in minimised.
    // Null means that no layer of this profile has the window.
    std::shared_ptr<DesktopLayer> layerHolding() const {
        for (const auto& layer : profile->layers()) {
            for (const auto& window : layer->allWindows()) {
                if (window->windowID() == minimised->windowID()) return layer;
            }
        }
        return nullptr;
    }

    std::shared_ptr<DesktopLayer> main;
};

TEST(SavedHiddenWindows, EnrolmentUsesTheRememberedLayerThenTheSavedOne) {
    {
        EnrollmentWorld world;
        world.remember(world.profile, world.back, 2);
        // Taken after the setup has changed the profile, so the later comparison covers the
        // enrolment alone.
        const auto revision = world.profile->revision();
        EXPECT_EQ(world.enroll(), 1);
        EXPECT_EQ(world.layerHolding(), world.back);
        EXPECT_EQ(world.stackNumbers(*world.back, 1), std::vector<std::int64_t>{*world.minimised->windowID()})
            << "the remembered layer's selected WorkArea when nothing was saved";
        EXPECT_EQ(world.profile->revision(), revision);
        EXPECT_EQ(world.traces("layer.hidden.enrolled"),
                  std::vector<std::string>{"event=layer.hidden.enrolled profileID=\"" + world.profile->nativeSpaceID() + "\" windowCount=1"});
    }
    {
        EnrollmentWorld world;
        world.savePlacement(world.back, 2);
        EXPECT_EQ(world.enroll(), 1);
        EXPECT_EQ(world.layerHolding(), world.back);
        EXPECT_EQ(world.stackNumbers(*world.back, 2), std::vector<std::int64_t>{*world.minimised->windowID()}) << "the saved WorkArea";
    }
    {
        EnrollmentWorld world;
        world.savePlacement(world.main, 1);
        EXPECT_EQ(world.enroll(), 1);
        EXPECT_EQ(world.layerHolding(), world.main);
    }
}

TEST(SavedHiddenWindows, AWindowWhoseLayerOnlyAnotherDesktopKnowsIsLeftAlone) {
    EnrollmentWorld world;
    // The second Desktop needs a shape with WorkAreas before the window can be stacked on it and
    // detached again. Its profile then remembers the window, while the one being enrolled knows
    // nothing of it.
    const auto other = world.modelRuntime->components().profileStore->profile(testing::nativeSpace(2, "OTHER", world.displayIdentifier));
    world.modelRuntime->queue()->sync([&] {
        testing::shape(*other, testing::halves());
        world.remember(other, other->activeLayer(), 1);
    });

    EXPECT_EQ(world.enroll(), 0);
    EXPECT_EQ(world.layerHolding(), nullptr);
    EXPECT_TRUE(world.isMinimized("Minimised")) << "its own Desktop takes it up when it is initialised";
    EXPECT_TRUE(world.traces("layer.hidden.enrolled").empty());
}

TEST(SavedHiddenWindows, AWindowWhoseLayerNoDesktopKnowsIsShownAgain) {
    // Neither a remembered layer nor a saved placement exists here. Leaving the window minimised
    // would strand it, so it is shown and its entry goes.
    EnrollmentWorld world;
    EXPECT_EQ(world.enroll(), 0);

    EXPECT_FALSE(world.isMinimized("Minimised"));
    EXPECT_EQ(world.saved(), std::vector<std::string>{}) << "its entry is resolved";
    EXPECT_EQ(world.traces("layer.restore").size(), 1u);
    EXPECT_NE(world.traces("layer.restore").front().find("cause=saved-without-layer"), std::string::npos);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Replays a run that stops between two minimise writes, then starts a second runtime from what the
// first had saved. This works because both entries are saved before either window is touched.
TEST(SavedHiddenWindows, ABatchAbandonedAfterItsFirstMinimiseIsAdoptedByTheNextRun) {
    AdoptionWorld world;
    // The fixture minimised this window, so it is brought back first; the batch then has two
    // windows on screen to minimise.
    world.minimize("Minimised", false);
    world.save({});
    auto store = LayerHiddenWindowStore::userDefaults(world.defaults, LayerHiddenWindowStore::kDefaultsKey, world.platform.processServices);
    // Each save with the number of minimise writes made before it.
    std::vector<std::pair<std::set<std::string>, std::size_t>> saves;
    // The capture copies the original save function before the assignment replaces it. Calling
    // store.save from inside the wrapper would not reach the defaults through the original in the
    // same way.
    store.save = [&saves, &world, inner = store.save](const std::set<std::string>& entries) {
        const auto effects = world.world().effects();
        const auto writes = std::count_if(effects.begin(), effects.end(), [](const SimEffect& effect) {
            return effect.kind == SimEffectKind::attributeWrite && effect.name == "AXMinimized";
        });
        saves.emplace_back(entries, static_cast<std::size_t>(writes));
        inner(entries);
    };
    world.modelRuntime->setLayerHiddenWindowStore(store);
    world.modelRuntime->beginSavedHiddenWindowAdoption(store.load());

    // Earlier minimise writes from the setup would otherwise be counted against the first save,
    // which is expected to see 0.
    world.world().clearEffects();
    world.setHidden(true, {world.minimised, world.shown});
    ASSERT_FALSE(saves.empty());
    EXPECT_EQ(saves.front().second, 0u) << "saved before the first write";
    EXPECT_EQ(saves.front().first, (std::set<std::string>{LayersWorld::entryOf(*world.minimised), LayersWorld::entryOf(*world.shown)}));

    // The process died after the first window's write: the second one never
    // minimised, and the defaults hold what was saved before the writes.
    world.minimize("Shown", false);
    auto crashed = std::make_shared<SimUserDefaults>();
    crashed->setValue(LayerHiddenWindowStore::kDefaultsKey, DefaultsValue(DefaultsArray(saves.front().first.begin(), saves.front().first.end())));

    // The new runtime shares the layers and windows through the same components but starts with
    // its own hidden state, so whatever it holds as hidden must come from the saved list.
    const auto runtime = std::make_shared<WorkspaceModelRuntime>(world.runtime, world.modelRuntime->components());
    const auto manager = std::make_shared<LayoutManager>(world.managerCollaborators(runtime));
    const auto nextStore = LayerHiddenWindowStore::userDefaults(crashed, LayerHiddenWindowStore::kDefaultsKey, world.platform.processServices);
    runtime->setLayerHiddenWindowStore(nextStore);
    runtime->beginSavedHiddenWindowAdoption(nextStore.load());
    manager->layers().reconcileLayerHiding();
    // The pass runs on the new runtime's model queue; the empty sync waits for it before the state
    // is read.
    runtime->queue()->sync([] {});

    EXPECT_TRUE(runtime->isLayerHidden(world.minimised->trackingID()));
    EXPECT_FALSE(runtime->isLayerHidden(world.shown->trackingID()));
    const auto saved = crashed->stringArrayValue(LayerHiddenWindowStore::kDefaultsKey);
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(std::find(saved->begin(), saved->end(), LayersWorld::entryOf(*world.minimised)), saved->end());
    EXPECT_NE(std::find(saved->begin(), saved->end(), LayersWorld::entryOf(*world.shown)), saved->end()) << "kept until it is adopted";
}

}  // namespace
}  // namespace corvane
