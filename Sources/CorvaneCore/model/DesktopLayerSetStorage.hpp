#pragma once

// Where each Desktop's layer set is kept between runs, as the Desktop models
// read and write it. The per-Desktop layout store answers; the model never
// needs its files.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "CorvaneCore/model/DesktopLayerSet.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"

namespace corvane {

class DesktopLayerSetStorage {
public:
    using LayerSets = std::map<std::string, DesktopLayerSet>;
    using LayoutResolver = std::function<std::optional<LayoutDefinition>(const std::string& layoutID)>;

    virtual ~DesktopLayerSetStorage() = default;

    // The set stored under exactly this key.
    virtual std::optional<DesktopLayerSet> layers(const std::string& nativeSpaceID) const = 0;
    // Stores one Desktop's set under the key as given. Throws
    // SpaceLayoutStoreError while unavailable, LayoutStoreError for an
    // invalid set, or the write error.
    virtual void setLayers(const DesktopLayerSet& set, const std::string& nativeSpaceID) = 0;
    // Replaces every set at once (an undo of several Desktops); throws
    // LayoutStoreError for the first invalid set, changing nothing.
    virtual void replaceLayers(const LayerSets& sets) = 0;
    // Turns the remaining legacy layout ids into layer sets: `resolve` looks
    // a layout id up, `fallback` stands in when it finds none.
    virtual void migrateLegacyLayouts(const LayoutResolver& resolve, const LayoutDefinition& fallback) = 0;
    virtual const LayerSets& layersByNativeSpaceID() const = 0;
};

}  // namespace corvane
