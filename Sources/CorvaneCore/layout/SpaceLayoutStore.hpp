#pragma once

// The layer set of every configured native Desktop ("space-layouts.json"),
// keyed by the Desktop's settings key. Reads the two older shapes of the
// file (layout ids per Desktop, bare or in a schema-1 envelope) and keeps
// their ids until they are turned into layer sets; writes only the current
// shape. Keys that name a concrete display are rewritten to the UUID form
// when the file is loaded or replaced. Each change writes the whole file and
// leaves memory as it was when the write fails.
//
// No lock: start-up runs before any other thread uses it, and afterwards
// its owner calls it on the model queue only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "CorvaneCore/layout/SpaceLayoutRecoveryState.hpp"
#include "CorvaneCore/layout/SpaceLayoutStoreError.hpp"
#include "CorvaneCore/model/DesktopLayerSet.hpp"
#include "CorvaneCore/model/DesktopLayerSetStorage.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SettingsFile.hpp"

namespace corvane {

class SpaceLayoutStore final : public DesktopLayerSetStorage {
public:
    using LayerSets = DesktopLayerSetStorage::LayerSets;
    using LayoutIDs = std::map<std::string, std::string>;
    using LayoutResolver = DesktopLayerSetStorage::LayoutResolver;

    static constexpr std::int64_t kSchemaVersion = 2;
    static constexpr std::int64_t kLayerSchemaVersion = 3;
    static constexpr std::int64_t kLegacySchemaVersion = 1;

    // "space-layouts.json" in the settings folder.
    static std::filesystem::path defaultFileURL(const std::filesystem::path& applicationSupportDirectory);

    // One Main layer (named "Main", its id derived from the key) holding the
    // configuration, and active.
    static DesktopLayerSet wrappedLayerSet(const std::string& nativeSpaceID, const DesktopWorkAreaConfiguration& configuration);
    // When two stored keys name one Space: the set with more layers, then
    // the one with more WorkAreas over all its layers.
    static bool prefersLayerSet(const DesktopLayerSet& candidate, const DesktopLayerSet& stored);

    // Loads (recovering through the backup), canonicalises the keys and
    // writes an upgraded or restored file back; never fails.
    SpaceLayoutStore(std::filesystem::path fileURL, const AppLog& log);

    SpaceLayoutStore(const SpaceLayoutStore&) = delete;
    SpaceLayoutStore& operator=(const SpaceLayoutStore&) = delete;

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The set stored under exactly this key.
    std::optional<DesktopLayerSet> layers(const std::string& nativeSpaceID) const override;

    // Stores one Desktop's set under the key as given and drops the key's
    // legacy layout id. Throws SpaceLayoutStoreError while unavailable,
    // LayoutStoreError for an invalid set, or the write error.
    void setLayers(const DesktopLayerSet& set, const std::string& nativeSpaceID) override;
    // Replaces every set (settings import and reset) and makes the store
    // healthy: the way out of an unavailable store. Throws LayoutStoreError
    // for the first invalid set, changing nothing, or the write error.
    void replaceLayers(const LayerSets& sets) override;
    // Replaces every set by one Main layer per Desktop with the given
    // configuration; a Desktop's Main layer keeps its id.
    void replaceConfigurations(const std::map<std::string, DesktopWorkAreaConfiguration>& configurations);
    // Turns the remaining legacy layout ids into layer sets: `resolve` looks
    // a layout id up, `fallback` stands in when it finds none. Desktops that
    // already have a set only lose their legacy id. Throws
    // SpaceLayoutStoreError while unavailable, or the write error.
    void migrateLegacyLayouts(const LayoutResolver& resolve, const LayoutDefinition& fallback) override;

    const SpaceLayoutRecoveryState& recovery() const { return recovery_; }
    const LayerSets& layersByNativeSpaceID() const override { return layersByNativeSpaceID_; }
    const LayoutIDs& legacyLayoutIDsByNativeSpaceID() const { return legacyLayoutIDsByNativeSpaceID_; }

private:
    struct Loaded;

    Loaded load() const;
    Loaded recover(const std::optional<Bytes>& damagedBytes, bool originalRejected) const;

    void persist() const;
    // Runs `change` and writes; a failed write puts every field back.
    template <class Change>
    void changeAndPersist(Change&& change);
    void requireAvailable() const;

    std::filesystem::path fileURL_;
    const AppLog* log_;
    SettingsFile settingsFile_;
    LayerSets layersByNativeSpaceID_;
    LayoutIDs legacyLayoutIDsByNativeSpaceID_;
    SpaceLayoutRecoveryState recovery_;
};

}  // namespace corvane
