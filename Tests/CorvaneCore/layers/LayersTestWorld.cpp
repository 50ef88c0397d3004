/*
 * Builds the two-layer Desktop that the layer tests share and gives them short ways to arrange and
 * inspect it. The constructor makes the layers; the helpers then change one side at a time, either
 * the simulated windows, the runtime's hidden set or the saved defaults. Saved entries must be in
 * the defaults before installStore runs, because that is when they are loaded and handed over for
 * adoption.
 */
#include "CorvaneCore/layers/LayersTestWorld.hpp"

#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/workspace/LayerCurtainHandlers.hpp"
#include "CorvaneCore/workspace/LayerHiddenWindowStore.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"

namespace corvane::testing {

LayersWorld::LayersWorld(bool withMembership, std::uint64_t seed)
    : EnrollmentLayoutWorld({}, withMembership, seed), defaults(std::make_shared<SimUserDefaults>()) {
    layout(halves());
    profile->setInitialized(true);
    // The active ID is passed on unchanged below, so Main keeps showing and the new layer starts
    // in the back.
    back = profile->makeLayer("Back", *profile->activeLayer());
    profile->installLayers({profile->layers().front(), back}, profile->activeLayerID());
}

LayersWorld::~LayersWorld() = default;

void LayersWorld::installStore() {
    const auto store = LayerHiddenWindowStore::userDefaults(defaults, LayerHiddenWindowStore::kDefaultsKey, platform.processServices);
    modelRuntime->setLayerHiddenWindowStore(store);
    modelRuntime->beginSavedHiddenWindowAdoption(store.load());
}

// Reads the defaults directly and not through the store, so a test sees what was really written.
std::optional<std::vector<std::string>> LayersWorld::saved() const { return defaults->stringArrayValue(LayerHiddenWindowStore::kDefaultsKey); }

void LayersWorld::save(const std::vector<std::string>& entries) {
    DefaultsArray array(entries.begin(), entries.end());
    defaults->setValue(LayerHiddenWindowStore::kDefaultsKey, DefaultsValue(std::move(array)));
}

// Goes through the real hiding code on the model queue, unlike markHidden, which only edits the
// set.
std::set<Uuid> LayersWorld::setHidden(bool hidden, const std::vector<std::shared_ptr<ManagedWindow>>& windows, const std::string& cause) {
    return modelRuntime->queue()->syncResult([&] { return manager->layers().setLayerHidden(hidden, windows, cause); });
}

void LayersWorld::reconcile() {
    manager->layers().reconcileLayerHiding();
    // The empty block waits until work queued by the reconciliation before it has run.
    modelRuntime->queue()->sync([] {});
}

// Returns a copy made under the lock, so later changes in the runtime do not alter it.
std::set<Uuid> LayersWorld::hiddenSet() {
    return modelRuntime->lifecycle().withLock([](const WorkspaceModelRuntime::LifecycleState& state) { return state.layerHiddenTrackingIDs; });
}

// Only records the ID; the window itself is not minimised. A test that needs both also calls
// minimize.
void LayersWorld::markHidden(const std::shared_ptr<ManagedWindow>& window) {
    modelRuntime->lifecycle().withLock([&](WorkspaceModelRuntime::LifecycleState& state) { state.layerHiddenTrackingIDs.insert(window->trackingID()); });
}

// Replaces the whole stack of that WorkArea in the layer's registry, without going through a
// command. focusedIndex counts within windows.
void LayersWorld::stackIn(DesktopLayer& layer, std::int64_t workAreaID, const std::vector<std::shared_ptr<ManagedWindow>>& windows, int focusedIndex) {
    layer.runtimeWindowRegistry()->replaceStack(windows, focusedIndex, {}, workAreaID, layer.profileID());
}

// Changes only the simulated window, as if the user had done it. An unknown title throws from
// at().
void LayersWorld::minimize(const std::string& title, bool minimized) {
    world().configureWindow(windowNumbers.at(title), [minimized](SimWindow& window) { window.minimized = minimized; });
}

bool LayersWorld::isMinimized(const std::string& title) const { return world().snapshot().windows.at(windowNumbers.at(title)).minimized; }

// Window covers are collected in covers and dismissed, while the curtain for a whole layer is
// ignored. The handlers hold this, so the world must outlive their use.
void LayersWorld::recordWindowCovers() {
    modelRuntime->setLayerCurtainHandlers(LayerCurtainHandlers{
        .present = [](const LayerCurtain&) {},
        .dismiss = [](const LayerCurtainSettle&) {},
        .presentWindow = [this](const LayerWindowCover& cover) { covers.push_back(cover); },
        .dismissWindow = [this](const LayerCurtainSettle& settle) { dismissed.push_back(settle); },
    });
}

// Builds the entry in the store's own format, for comparison with saved(). The window must have a
// window ID.
std::string LayersWorld::entryOf(const ManagedWindow& window) { return LayerHiddenWindowStore::entry(window.pid(), *window.windowID()); }

}  // namespace corvane::testing
