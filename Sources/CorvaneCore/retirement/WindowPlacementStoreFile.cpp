// "window-placements.json": the schema-2 envelope (Desktop → layers →
// windows), the layerless schema-1 envelope still read, and the
// canonicalisation of Desktop keys. Reading is strict: a missing required
// key, a value of the wrong kind or a number out of range makes the whole
// file unreadable, and nothing the bytes hold makes it throw.

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/DesktopKey.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"

namespace corvane::window_placement_file {

namespace {

SavedWindowPlacement decodePlacementWindow(const JSONValueReader& reader) {
    return {NativeWindowIdentity::fromJSON(reader.field("identity")), reader.field("workAreaID").int64(), reader.field("stackIndex").int64(),
            reader.field("isFront").boolean()};
}

std::vector<SavedWindowPlacement> decodePlacementWindows(const JSONValueReader& reader) {
    std::vector<SavedWindowPlacement> windows;
    for (const auto& element : reader.elements()) windows.push_back(decodePlacementWindow(element));
    return windows;
}

SavedLayerPlacements decodePlacementLayer(const JSONValueReader& reader) {
    SavedLayerPlacements layer;
    if (const auto id = reader.optionalField("layerID")) layer.layerID = id->uuid();
    layer.isMain = reader.field("isMain").boolean();
    layer.selectedWorkAreaID = reader.field("selectedWorkAreaID").int64();
    layer.windows = decodePlacementWindows(reader.field("windows"));
    return layer;
}

// Each member of "desktopsByNativeSpaceID", decoded by `decodeDesktop`.
template <class DecodeDesktop>
SavedDesktopPlacementMap decodePlacementDesktops(const JSONValueReader& envelope, DecodeDesktop&& decodeDesktop) {
    const JSONValueReader desktops = envelope.field("desktopsByNativeSpaceID");
    if (!desktops.json().is_object()) desktops.fail(DecodingError::Kind::typeMismatch, "Expected to decode Dictionary but found another value.");
    SavedDesktopPlacementMap result;
    for (const auto& [key, value] : desktops.json().items()) {
        result[key] = decodeDesktop(JSONValueReader(value, {key}));
    }
    return result;
}

std::optional<SavedDesktopPlacementMap> decodeSchema2(const nlohmann::json& document) {
    const JSONValueReader envelope(document);
    auto desktops = decodePlacementDesktops(envelope, [](const JSONValueReader& desktop) {
        SavedDesktopPlacements placements;
        for (const auto& layer : desktop.field("layers").elements()) placements.layers.push_back(decodePlacementLayer(layer));
        return placements;
    });
    if (envelope.field("schemaVersion").int64() != WindowPlacementStore::kSchemaVersion) return std::nullopt;
    return desktops;
}

// Each layerless Desktop becomes one main layer without an id.
std::optional<SavedDesktopPlacementMap> decodeSchema1(const nlohmann::json& document) {
    const JSONValueReader envelope(document);
    auto desktops = decodePlacementDesktops(envelope, [](const JSONValueReader& desktop) {
        SavedLayerPlacements layer{.layerID = std::nullopt,
                                   .isMain = true,
                                   .selectedWorkAreaID = desktop.field("selectedWorkAreaID").int64(),
                                   .windows = decodePlacementWindows(desktop.field("windows"))};
        return SavedDesktopPlacements{{std::move(layer)}};
    });
    if (envelope.field("schemaVersion").int64() != 1) return std::nullopt;
    return desktops;
}

template <class Decode>
std::optional<SavedDesktopPlacementMap> decodeOrNone(const nlohmann::json& document, Decode&& decode) {
    try {
        return decode(document);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

nlohmann::json encodePlacementLayer(const SavedLayerPlacements& layer) {
    nlohmann::json windows = nlohmann::json::array();
    for (const auto& window : layer.windows) {
        windows.push_back({{"identity", window.identity.toJSON()},
                           {"isFront", window.isFront},
                           {"stackIndex", window.stackIndex},
                           {"workAreaID", window.workAreaID}});
    }
    nlohmann::json object{{"isMain", layer.isMain}, {"selectedWorkAreaID", layer.selectedWorkAreaID}, {"windows", std::move(windows)}};
    if (layer.layerID) object["layerID"] = jsonUuid(*layer.layerID);
    return object;
}

}  // namespace

std::optional<SavedDesktopPlacementMap> decode(const Bytes& bytes) {
    try {
        const nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (document.is_discarded()) return std::nullopt;
        auto desktops = decodeOrNone(document, decodeSchema2);
        if (!desktops) desktops = decodeOrNone(document, decodeSchema1);
        if (!desktops) return std::nullopt;
        return canonicalized(*desktops);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Bytes> encode(const SavedDesktopPlacementMap& desktops) {
    try {
        nlohmann::json byKey = nlohmann::json::object();
        for (const auto& [key, desktop] : desktops) {
            nlohmann::json layers = nlohmann::json::array();
            for (const auto& layer : desktop.layers) layers.push_back(encodePlacementLayer(layer));
            byKey[key] = {{"layers", std::move(layers)}};
        }
        // nlohmann's objects keep their keys sorted; dump() writes no white space.
        const nlohmann::json envelope{{"desktopsByNativeSpaceID", std::move(byKey)}, {"schemaVersion", WindowPlacementStore::kSchemaVersion}};
        const std::string text = envelope.dump();
        return Bytes(text.begin(), text.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

SavedDesktopPlacementMap canonicalized(const SavedDesktopPlacementMap& desktops) {
    std::vector<const SavedDesktopPlacementMap::value_type*> entries;
    for (const auto& entry : desktops) entries.push_back(&entry);
    // Keys already canonical first; within each group the map's ascending order.
    std::ranges::stable_partition(entries, [](const auto* entry) { return DesktopKey::canonicalKey(entry->first) == entry->first; });
    SavedDesktopPlacementMap result;
    for (const auto* entry : entries) {
        auto& layers = result[DesktopKey::canonicalKey(entry->first)].layers;
        layers.insert(layers.end(), entry->second.layers.begin(), entry->second.layers.end());
    }
    return result;
}

}  // namespace corvane::window_placement_file
