// "window-placements.json": the schema-2 envelope (Desktop → layers →
// windows), the layerless schema-1 envelope still read, and the
// canonicalisation of Desktop keys. Reading is strict: a missing required
// key, a value of the wrong kind or a number out of range makes the whole
// file unreadable, and nothing the bytes hold makes it throw.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <string_view>
#include <utility>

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

// The file is written by hand rather than through a JSON tree: a save runs
// at every change of the model, and building a tree of maps per window
// costs many times the text itself. Keys are written in sorted order.
class PlacementFileWriter {
public:
    // False for a number JSON cannot hold.
    bool number(double value) {
        if (!std::isfinite(value)) return false;
        char buffer[32];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        if (error != std::errc{}) return false;
        const std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
        text_ += digits;
        // A whole number still reads back as a number with a fraction part.
        if (digits.find_first_of(".e") == std::string_view::npos) text_ += ".0";
        return true;
    }
    void integer(std::int64_t value) { text_ += std::to_string(value); }
    void boolean(bool value) { text_ += value ? "true" : "false"; }
    // Escaped as JSON; throws for text that is not UTF-8.
    void string(const std::string& value) { text_ += nlohmann::json(value).dump(); }
    void raw(std::string_view text) { text_ += text; }

    bool window(const SavedWindowPlacement& window) {
        raw(R"({"identity":{"process":{"launchDate":)");
        if (!number(window.identity.process.launchDate.secondsSinceReferenceDate)) return false;
        raw(R"(,"pid":)");
        integer(window.identity.process.pid);
        raw(R"(},"windowID":)");
        integer(window.identity.windowID);
        raw(R"(},"isFront":)");
        boolean(window.isFront);
        raw(R"(,"stackIndex":)");
        integer(window.stackIndex);
        raw(R"(,"workAreaID":)");
        integer(window.workAreaID);
        raw("}");
        return true;
    }
    bool layer(const SavedLayerPlacements& layer) {
        raw(R"({"isMain":)");
        boolean(layer.isMain);
        if (layer.layerID) {
            raw(R"(,"layerID":)");
            string(layer.layerID->uuidString());
        }
        raw(R"(,"selectedWorkAreaID":)");
        integer(layer.selectedWorkAreaID);
        raw(R"(,"windows":[)");
        for (std::size_t index = 0; index < layer.windows.size(); ++index) {
            if (index > 0) raw(",");
            if (!window(layer.windows[index])) return false;
        }
        raw("]}");
        return true;
    }

    void reserve(std::size_t bytes) { text_.reserve(bytes); }
    Bytes bytes() const {
        const auto* begin = reinterpret_cast<const std::uint8_t*>(text_.data());
        return Bytes(begin, begin + text_.size());
    }

private:
    std::string text_;
};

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
        PlacementFileWriter writer;
        // About 150 bytes a window; one allocation for the whole text.
        std::size_t windowCount = 0;
        for (const auto& [key, desktop] : desktops) {
            for (const auto& layer : desktop.layers) windowCount += layer.windows.size();
        }
        writer.reserve(256 + 160 * windowCount + 256 * desktops.size());
        // std::map keeps the Desktop keys in the byte order sorted keys need.
        writer.raw(R"({"desktopsByNativeSpaceID":{)");
        bool first = true;
        for (const auto& [key, desktop] : desktops) {
            if (!std::exchange(first, false)) writer.raw(",");
            writer.string(key);
            writer.raw(R"(:{"layers":[)");
            for (std::size_t index = 0; index < desktop.layers.size(); ++index) {
                if (index > 0) writer.raw(",");
                if (!writer.layer(desktop.layers[index])) return std::nullopt;
            }
            writer.raw("]}");
        }
        writer.raw(R"(},"schemaVersion":)");
        writer.integer(WindowPlacementStore::kSchemaVersion);
        writer.raw("}");
        return writer.bytes();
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
