/*
 * Checks, searches and converts a Desktop's stored list of layers. Reading JSON only decodes the
 * fields; the rules on order, ids and names are enforced by validate(), which throws at the first
 * breach. The lookups return copies, so changing a result does not change the set.
 */
#include "CorvaneCore/model/DesktopLayerSet.hpp"

#include <algorithm>
#include <set>
#include <nlohmann/json.hpp>

#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/model/WorkAreaConfigurationValidator.hpp"
#include "CorvaneCore/model/DesktopLayerError.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/shell/Precondition.hpp"

namespace corvane {
namespace {

[[noreturn]] void fail(std::string message) { throw LayoutStoreError::invalidLayout(std::move(message)); }

// A name with outer whitespace is refused, not trimmed. Comparison is by lowercased text, so
// "work" is refused after "Work".
bool isAcceptableName(const std::string& name, const std::set<std::string>& earlierLowercasedNames) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(name);
    if (trimmed.empty() || trimmed != name) return false;
    if (userPerceivedCharacterCount(name) > kMaximumLayerNameLength) return false;
    return !earlierLowercasedNames.contains(lowercased(name));
}

}  // namespace

nlohmann::json DesktopLayerConfiguration::toJSON() const {
    return {{"id", jsonUuid(id)}, {"name", name}, {"isMain", isMain}, {"configuration", configuration.toJSON()}};
}

DesktopLayerConfiguration DesktopLayerConfiguration::fromJSON(const JSONValueReader& reader) {
    return {
        .id = reader.field("id").uuid(),
        .name = reader.field("name").string(),
        .isMain = reader.field("isMain").boolean(),
        .configuration = DesktopWorkAreaConfiguration::fromJSON(reader.field("configuration")),
    };
}

void DesktopLayerSet::validate() const {
    if (layers.empty()) fail("a Desktop needs at least one layer.");
    // Relies on the emptiness check before it, as front() and begin() + 1 need at least one layer.
    const bool mainOnlyFirst =
        layers.front().isMain && std::none_of(layers.begin() + 1, layers.end(), [](const auto& layer) { return layer.isMain; });
    if (!mainOnlyFirst) fail("the first layer, and only the first, must be Main.");
    std::set<Uuid> ids;
    for (const auto& layer : layers) {
        if (!ids.insert(layer.id).second) fail("duplicate layer id.");
    }
    // Can only be tested once the loop has collected every id.
    if (!ids.contains(activeLayerID)) fail("the active layer is missing.");

    std::set<std::string> earlierNames;
    for (const auto& layer : layers) {
        if (!isAcceptableName(layer.name, earlierNames)) fail("layer names must be trimmed, non-empty, and unique.");
        // Added after the layer's own check, or each name would clash with itself.
        earlierNames.insert(lowercased(layer.name));
        WorkAreaConfigurationValidator::validate(layer.configuration.primaryWorkAreaID, layer.configuration.workAreas);
    }
}

std::optional<DesktopLayerConfiguration> DesktopLayerSet::layerWithID(const Uuid& id) const {
    const auto found = std::find_if(layers.begin(), layers.end(), [&id](const auto& layer) { return layer.id == id; });
    if (found == layers.end()) return std::nullopt;
    return *found;
}

// No id means the first layer, which is Main in a validated set. An id that matches no layer gives
// none and does not fall back to the first.
std::optional<DesktopLayerConfiguration> DesktopLayerSet::layerNamedBy(const std::optional<Uuid>& id) const {
    if (id) return layerWithID(*id);
    CORVANE_PRECONDITION(!layers.empty(), "the first layer of an empty layer set");
    return layers.front();
}

nlohmann::json DesktopLayerSet::toJSON() const {
    auto array = nlohmann::json::array();
    for (const auto& layer : layers) array.push_back(layer.toJSON());
    return {{"layers", array}, {"activeLayerID", jsonUuid(activeLayerID)}};
}

DesktopLayerSet DesktopLayerSet::fromJSON(const JSONValueReader& reader) {
    DesktopLayerSet set;
    // Layers are appended in the order of the array, which must be kept because validate()
    // requires Main to come first.
    for (const auto& element : reader.field("layers").elements()) set.layers.push_back(DesktopLayerConfiguration::fromJSON(element));
    set.activeLayerID = reader.field("activeLayerID").uuid();
    return set;
}

}  // namespace corvane
