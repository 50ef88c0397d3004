#pragma once

// A Desktop's layers as they are stored: each layer's id, name, Main flag and
// WorkAreas, in display order with Main first, and which layer is shown.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct DesktopLayerConfiguration {
    Uuid id{};
    std::string name{};
    bool isMain = false;
    DesktopWorkAreaConfiguration configuration{};

    friend bool operator==(const DesktopLayerConfiguration&, const DesktopLayerConfiguration&) = default;

    nlohmann::json toJSON() const;
    static DesktopLayerConfiguration fromJSON(const JSONValueReader& reader);
};

struct DesktopLayerSet {
    std::vector<DesktopLayerConfiguration> layers{};
    Uuid activeLayerID{};

    friend bool operator==(const DesktopLayerSet&, const DesktopLayerSet&) = default;

    // Checks the set in a fixed order and throws LayoutStoreError::invalidLayout
    // with the first failure: at least one layer; Main first and only first;
    // unique ids; the active layer present; then layer by layer a trimmed,
    // non-empty name of at most 256 characters that no earlier layer has
    // (ignoring case), and valid WorkAreas. Changes nothing.
    void validate() const;

    std::optional<DesktopLayerConfiguration> activeLayer() const { return layerWithID(activeLayerID); }
    std::optional<DesktopLayerConfiguration> layerWithID(const Uuid& id) const;
    // With no id, the first layer (Main in a valid set); the set must not be
    // empty then. With an id, layerWithID.
    std::optional<DesktopLayerConfiguration> layerNamedBy(const std::optional<Uuid>& id) const;

    nlohmann::json toJSON() const;
    static DesktopLayerSet fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane
