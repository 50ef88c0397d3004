#pragma once

// The layout manager over the simulated desktop with a Desktop of two
// layers (Main active, "Back" behind it), both split into halves, and the
// hidden-window store over in-memory user defaults.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/EnrollmentLayoutWorld.hpp"
#include "CorvaneCore/layers/LayerCurtain.hpp"
#include "CorvaneCore/layers/LayerHiddenWindowStore.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"

namespace corvane::testing {

struct LayersWorld : EnrollmentLayoutWorld {
    explicit LayersWorld(bool withMembership = true, std::uint64_t seed = 0) : EnrollmentLayoutWorld({}, withMembership, seed) {
        layout(halves());
        profile->setInitialized(true);
        back = profile->makeLayer("Back", *profile->activeLayer());
        profile->installLayers({profile->layers().front(), back}, profile->activeLayerID());
    }

    // Installs the store over the defaults and begins the adoption with what it loads.
    void installStore() {
        const auto store = LayerHiddenWindowStore::userDefaults(defaults, LayerHiddenWindowStore::kDefaultsKey, platform.processServices);
        modelRuntime->setLayerHiddenWindowStore(store);
        modelRuntime->beginSavedHiddenWindowAdoption(store.load());
    }
    std::optional<std::vector<std::string>> saved() const { return defaults->stringArrayValue(LayerHiddenWindowStore::kDefaultsKey); }
    void save(const std::vector<std::string>& entries) {
        DefaultsArray array(entries.begin(), entries.end());
        defaults->setValue(LayerHiddenWindowStore::kDefaultsKey, DefaultsValue(std::move(array)));
    }

    std::set<Uuid> setHidden(bool hidden, const LayoutManager::Windows& windows, const std::string& cause = "test") {
        return modelRuntime->queue()->syncResult([&] { return manager->setLayerHidden(hidden, windows, cause); });
    }
    // One pass, waited for on the model queue.
    void reconcile() {
        manager->reconcileLayerHiding();
        modelRuntime->queue()->sync([] {});
    }
    std::set<Uuid> hiddenSet() {
        return modelRuntime->lifecycle().withLock([](const WorkspaceModelRuntime::LifecycleState& state) { return state.layerHiddenTrackingIDs; });
    }
    void markHidden(const std::shared_ptr<ManagedWindow>& window) {
        modelRuntime->lifecycle().withLock([&](WorkspaceModelRuntime::LifecycleState& state) { state.layerHiddenTrackingIDs.insert(window->trackingID()); });
    }

    void stackIn(DesktopLayer& layer, std::int64_t workAreaID, const std::vector<std::shared_ptr<ManagedWindow>>& windows, int focusedIndex = 0) {
        layer.runtimeWindowRegistry()->replaceStack(windows, focusedIndex, {}, workAreaID, layer.profileID());
    }
    void minimize(const std::string& title, bool minimized = true) {
        world().configureWindow(windowNumbers.at(title), [minimized](SimWindow& window) { window.minimized = minimized; });
    }
    bool isMinimized(const std::string& title) const { return world().snapshot().windows.at(windowNumbers.at(title)).minimized; }
    // Curtain handlers that record the window covers put up and their settles.
    void recordWindowCovers() {
        modelRuntime->setLayerCurtainHandlers(LayerCurtainHandlers{
            .present = [](const LayerCurtain&) {},
            .dismiss = [](const LayerCurtainSettle&) {},
            .presentWindow = [this](const LayerWindowCover& cover) { covers.push_back(cover); },
            .dismissWindow = [this](const LayerCurtainSettle& settle) { dismissed.push_back(settle); },
        });
    }
    static std::string entryOf(const ManagedWindow& window) { return LayerHiddenWindowStore::entry(window.pid(), *window.windowID()); }

    std::shared_ptr<SimUserDefaults> defaults = std::make_shared<SimUserDefaults>();
    std::shared_ptr<DesktopLayer> back;
    std::vector<LayerWindowCover> covers;
    std::vector<LayerCurtainSettle> dismissed;
};

}  // namespace corvane::testing
