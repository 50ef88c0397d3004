/*
 * Works out what a settings pane shows and permits for a list of Desktops and the layers on them.
 * The constructor settles one selected Desktop and one selected layer; the queries then look both
 * up again by id, so a selection that no longer matches gives null or false. The can… queries,
 * order, the default name and the explanatory texts build on those lookups and change nothing;
 * after construction, selectLayer is the one method here that alters the value.
 */
#include "CorvaneCore/settings/LayerSettingsModel.hpp"

#include <algorithm>
#include <cctype>
#include <set>

namespace corvane {

namespace {

// Lowers byte by byte. The cast to unsigned char is needed because std::tolower has undefined
// behaviour for negative values, which the bytes of a UTF-8 name can be.
std::string lowerCasedLayerName(std::string text) {
    for (char& character : text) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return text;
}

}  // namespace

LayerSettingsModel::LayerSettingsModel(std::vector<LayerSettingsDesktop> rows, const std::optional<std::string>& requestedDesktopID,
                                       const std::optional<Uuid>& requestedLayerID)
    : desktops(std::move(rows)) {
    // With no Desktops both selections stay empty, and desktop() and all that rests on it report
    // nothing.
    if (desktops.empty()) return;
    auto chosen = desktops.end();
    if (requestedDesktopID) {
        chosen = std::find_if(desktops.begin(), desktops.end(), [&](const LayerSettingsDesktop& row) { return row.nativeSpaceID == *requestedDesktopID; });
    }
    // The end iterator stands both for "nothing requested" and for "the requested Desktop is
    // gone", so each fallback runs only if the step before found nothing.
    if (chosen == desktops.end()) chosen = std::find_if(desktops.begin(), desktops.end(), [](const LayerSettingsDesktop& row) { return row.isCurrent; });
    if (chosen == desktops.end()) chosen = desktops.begin();
    selectedDesktopID = chosen->nativeSpaceID;
    const auto& layers = chosen->layers;
    auto layer = layers.end();
    // The layer is sought on the chosen Desktop only: an id from another Desktop falls through to
    // the active layer.
    if (requestedLayerID) layer = std::find_if(layers.begin(), layers.end(), [&](const LayerSettingsLayer& entry) { return entry.id == *requestedLayerID; });
    if (layer == layers.end()) layer = std::find_if(layers.begin(), layers.end(), [](const LayerSettingsLayer& entry) { return entry.isActive; });
    if (layer != layers.end()) selectedLayerID = layer->id;
}

// The pointer goes into desktops and is valid only until that vector is changed or replaced.
const LayerSettingsDesktop* LayerSettingsModel::desktop() const {
    if (!selectedDesktopID) return nullptr;
    const auto found = std::find_if(desktops.begin(), desktops.end(), [&](const LayerSettingsDesktop& row) { return row.nativeSpaceID == *selectedDesktopID; });
    return found == desktops.end() ? nullptr : &*found;
}

std::optional<std::size_t> LayerSettingsModel::selectedIndex() const {
    const LayerSettingsDesktop* row = desktop();
    if (!row || !selectedLayerID) return std::nullopt;
    const auto found = std::find_if(row->layers.begin(), row->layers.end(), [&](const LayerSettingsLayer& layer) { return layer.id == *selectedLayerID; });
    if (found == row->layers.end()) return std::nullopt;
    return static_cast<std::size_t>(found - row->layers.begin());
}

const LayerSettingsLayer* LayerSettingsModel::selectedLayer() const {
    const auto index = selectedIndex();
    // An index exists only if desktop() found a row, so the dereference needs no check of its own.
    return index ? &desktop()->layers[*index] : nullptr;
}

void LayerSettingsModel::selectLayer(const std::optional<Uuid>& layerID) {
    const LayerSettingsDesktop* row = desktop();
    const bool present = row && layerID &&
                         std::any_of(row->layers.begin(), row->layers.end(), [&](const LayerSettingsLayer& layer) { return layer.id == *layerID; });
    selectedLayerID = present ? layerID : std::nullopt;
}

bool LayerSettingsModel::isEditable() const {
    const LayerSettingsDesktop* row = desktop();
    return row && row->isEditable;
}

bool LayerSettingsModel::canRename() const { return isEditable() && selectedLayer(); }

bool LayerSettingsModel::canRemove() const {
    const LayerSettingsLayer* layer = selectedLayer();
    return isEditable() && layer && !layer->isMain;
}

bool LayerSettingsModel::canActivate() const {
    const LayerSettingsLayer* layer = selectedLayer();
    // isEditable() is true only for a Desktop that was found, so it must stand before desktop() is
    // dereferenced.
    return isEditable() && desktop()->isCurrent && layer && !layer->isActive;
}

// Place 0 is kept for the main layer, so place 1 is the highest another layer can take. In Main,
// A, B the layer B (index 2) can move up and A (index 1) cannot.
bool LayerSettingsModel::canMoveUp() const {
    const auto index = selectedIndex();
    return isEditable() && index && *index >= 2;
}

bool LayerSettingsModel::canMoveDown() const {
    const auto index = selectedIndex();
    // The last layer has no neighbour below: of three layers, index 1 passes (2 < 3) and index 2
    // does not (3 < 3).
    return isEditable() && index && *index >= 1 && *index + 1 < desktop()->layers.size();
}

std::optional<std::vector<Uuid>> LayerSettingsModel::order(int step) const {
    const auto index = selectedIndex();
    if (!index || *index < 1) return std::nullopt;
    const auto& layers = desktop()->layers;
    // Signed arithmetic lets a negative step fall below 1 and be refused instead of wrapping
    // round. With Main, A, B, index 2 and step -1, the target is 1 and the result is Main, B, A.
    const long long target = static_cast<long long>(*index) + step;
    if (target < 1 || target >= static_cast<long long>(layers.size())) return std::nullopt;
    std::vector<Uuid> ids;
    for (const auto& layer : layers) ids.push_back(layer.id);
    std::swap(ids[*index], ids[static_cast<std::size_t>(target)]);
    return ids;
}

std::string LayerSettingsModel::newLayerDefaultName() const {
    std::set<std::string> names;
    std::size_t count = 0;
    if (const LayerSettingsDesktop* row = desktop()) {
        for (const auto& layer : row->layers) names.insert(lowerCasedLayerName(layer.name));
        count = row->layers.size();
    }
    // Counting starts one past the number of layers and skips names in use, whatever their case.
    // With "Main" and "layer 3" it starts at 3, finds that taken and gives "Layer 4".
    std::size_t n = count + 1;
    while (names.contains("layer " + std::to_string(n))) ++n;
    return "Layer " + std::to_string(n);
}

std::string LayerSettingsModel::removalExplanation(const LayerSettingsLayer& layer) const {
    std::string mainName = "Main";
    if (const LayerSettingsDesktop* row = desktop()) {
        const auto main = std::find_if(row->layers.begin(), row->layers.end(), [](const LayerSettingsLayer& entry) { return entry.isMain; });
        if (main != row->layers.end()) mainName = main->name;
    }
    const std::int64_t count = layer.windowCount.value_or(0);
    if (count == 0) return "The layer has no windows. This can\u2019t be undone.";
    if (count == 1) return "Its window will merge into \u201C" + mainName + "\u201D. This can\u2019t be undone.";
    return "Its " + std::to_string(count) + " windows will merge into \u201C" + mainName + "\u201D. This can\u2019t be undone.";
}

std::optional<std::string> LayerSettingsModel::note() const {
    const LayerSettingsDesktop* row = desktop();
    if (!row) return std::string("No Desktops are available.");
    // A Desktop that cannot be edited is explained first; the hint about activating comes only for
    // one whose layers can be changed.
    if (!row->isEditable) return row->name + " isn\u2019t shown on a display. Switch to it to change its layers.";
    if (!row->isCurrent) return "Switch to " + row->name + " to activate one of its layers.";
    return std::nullopt;
}

}  // namespace corvane
