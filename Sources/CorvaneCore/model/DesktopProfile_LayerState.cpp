// Installing, capturing and restoring a Desktop profile's layers: every way
// the whole layer list, or the active layer's layout, is replaced.

#include <algorithm>
#include <set>

#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/shell/Precondition.hpp"

namespace corvane {

// The focused window is a property of the Desktop and not of the layer, so it is set separately;
// leaving it out would keep the focus of the layout just replaced.
void DesktopProfile::restoreLayoutState(const LayoutState& state) {
    activeLayer()->restoreLayoutState(state);
    setFocusedWindowTrackingID(state.focusedWindowTrackingID);
}

DesktopProfile::LayersState DesktopProfile::captureLayersState() const {
    LayersState state{.layers = {}, .activeLayerID = activeLayerID_, .persisted = persistedLayers()};
    for (const auto& layer : layers_) {
        const bool isActive = layer->id() == activeLayerID_;
        state.layers.push_back({
            .id = layer->id(),
            .name = layer->name(),
            .isMain = layer->isMain(),
            .layout = layer->captureLayoutState(isActive ? focusedWindowTrackingID_ : std::nullopt),
        });
    }
    return state;
}

void DesktopProfile::restoreLayersState(const LayersState& state, bool restoringActiveLayout) {
    std::vector<std::shared_ptr<DesktopLayer>> restored;
    for (const auto& captured : state.layers) {
        // An existing layer object is reused when both id and Main flag match, so whoever holds a
        // pointer to it goes on seeing the Desktop's layer. Otherwise a new object is made under
        // the captured id.
        const auto current = std::find_if(layers_.begin(), layers_.end(), [&captured](const auto& layer) {
            return layer->id() == captured.id && layer->isMain() == captured.isMain;
        });
        const bool reused = current != layers_.end();
        auto layer = reused ? *current : makeFreshLayer(captured.id, captured.name, captured.isMain);
        layer->setName(captured.name);

        const bool isActive = captured.id == state.activeLayerID;
        // One case keeps its live layout: the active layer, reused, with restoringActiveLayout
        // false. A newly made active layer is restored whatever the flag says, because it has no
        // layout worth keeping. The Desktop's focus changes only when the active layer is
        // restored.
        if (!(reused && !restoringActiveLayout && isActive)) {
            layer->restoreLayoutState(captured.layout);
            if (isActive) setFocusedWindowTrackingID(captured.layout.focusedWindowTrackingID);
        }
        restored.push_back(std::move(layer));
    }
    // Layers that are not in the captured state disappear here, as the restored list replaces the
    // old one as a whole.
    installLayers(std::move(restored), state.activeLayerID);
}

// The single place in these methods where the layer list and active id are replaced. All
// conditions are checked before the first assignment, so the two change together.
void DesktopProfile::installLayers(std::vector<std::shared_ptr<DesktopLayer>> layers, const Uuid& activeLayerID) {
    CORVANE_PRECONDITION(!layers.empty(), "a Desktop needs at least one layer");
    // Starting at the second element relies on the check above that the list is not empty.
    const bool mainOnlyFirst = layers.front()->isMain() && std::none_of(layers.begin() + 1, layers.end(), [](const auto& layer) {
                                   return layer->isMain();
                               });
    CORVANE_PRECONDITION(mainOnlyFirst, "the first layer, and only the first, must be Main");
    std::set<Uuid> ids;
    std::set<std::string> names;
    for (const auto& layer : layers) {
        CORVANE_PRECONDITION(ids.insert(layer->id()).second, "two layers share an id");
        // Names are compared in lower case, so "Work" and "work" count as the same name.
        CORVANE_PRECONDITION(names.insert(lowercased(layer->name())).second, "two layers share a name");
        CORVANE_PRECONDITION(layer->profileID() == nativeSpaceID_, "a layer of another Desktop");
    }
    CORVANE_PRECONDITION(ids.contains(activeLayerID), "the active layer id names no layer of the Desktop");
    layers_ = std::move(layers);
    activeLayerID_ = activeLayerID;
}

// Holds what is to be saved: ids, names, Main flag and WorkArea configuration in layer order.
// Windows and focus are not part of it.
DesktopLayerSet DesktopProfile::persistedLayers() const {
    DesktopLayerSet set{.layers = {}, .activeLayerID = activeLayerID_};
    for (const auto& layer : layers_) set.layers.push_back({layer->id(), layer->name(), layer->isMain(), layer->desktopConfiguration()});
    return set;
}

// Turns a set that fails validation into one that can be installed, instead of throwing. The
// substitute needs no layout store: a single Main layer with one WorkArea, id 1, from 0, 0 with
// width and height 1, which covers everything.
DesktopLayerSet DesktopProfile::usableLayerSet(const DesktopLayerSet& set) const {
    try {
        set.validate();
        return set;
    } catch (const LayoutStoreError& error) {
        if (collaborators_.log) {
            collaborators_.log->error("[layers] The stored layers of " + nativeSpaceID_ + " cannot be used (" + error.description() +
                                      "); the Desktop gets the default Main layer.");
        }
    }
    const Uuid mainID = DesktopLayer::mainLayerID(nativeSpaceID_);
    const DesktopWorkAreaConfiguration fullScreen{.primaryWorkAreaID = 1, .workAreas = {{1, 0, 0, 1, 1}}, .sourcePresetID = "full"};
    return {.layers = {{mainID, "Main", true, fullScreen}}, .activeLayerID = mainID};
}

std::shared_ptr<DesktopLayer> DesktopProfile::materializeLayer(const DesktopLayerConfiguration& configuration) const {
    auto layer = makeFreshLayer(configuration.id, configuration.name, configuration.isMain);
    // A stored configuration always has WorkAreas; validation refuses it otherwise.
    if (auto shaped = transitionedLayoutState(layer->captureLayoutState(std::nullopt), configuration.configuration, std::nullopt)) {
        layer->restoreLayoutState(*shaped);
    }
    return layer;
}

void DesktopProfile::installPersistedLayers(const DesktopLayerSet& set) {
    const DesktopLayerSet usable = usableLayerSet(set);
    std::vector<std::shared_ptr<DesktopLayer>> layers;
    // All layers are built before any is installed, so the old list stays in place until the new
    // one is complete.
    for (const auto& configuration : usable.layers) layers.push_back(materializeLayer(configuration));
    installLayers(std::move(layers), usable.activeLayerID);
}

void DesktopProfile::clearRuntimeWindowMembership() {
    const auto& active = activeLayer();
    // Must run before the membership is cleared, since layerContaining() can name a window's layer
    // only while that still exists. Windows found in the active layer are not remembered; the
    // others are, so that their layer is not lost with the membership.
    for (const auto& window : allRuntimeWindows()) {
        if (layerContaining(window->trackingID()) != active) rememberLayer(window);
    }
    for (const auto& layer : layers_) layer->clearRuntimeWindowMembership();
    setFocusedWindowTrackingID(std::nullopt);
    // Marks the profile as not initialized again, now that its layers remain but their windows are
    // gone.
    isInitialized_ = false;
}

}  // namespace corvane
