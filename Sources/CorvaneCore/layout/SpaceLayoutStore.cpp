/*
 * Keeps the layer sets of all Desktops in memory and mirrors them to one JSON file. Loading tries
 * the current shape, then the legacy ones, then the backup, and yields a Loaded value that the
 * constructor canonicalises and, where asked, writes back at once. Later changes run through
 * changeAndPersist, which edits the members and writes the whole file, or restores them when the
 * write fails. Legacy layout ids travel beside the sets until a migration, a new set for their key
 * or a full replacement removes them.
 */
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/model/WorkAreaConfigurationValidator.hpp"
#include "CorvaneCore/model/DesktopKey.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/JSONObjectMembers.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvanePlatform/BoundedFileReader.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"

namespace corvane {

// Outcome of one load. writeBack asks the constructor to persist at once; it stays false when the
// file was current, missing, rejected or beyond recovery.
struct SpaceLayoutStore::Loaded {
    LayerSets layerSets;
    LayoutIDs legacyLayoutIDs;
    SpaceLayoutRecoveryState recovery;
    bool writeBack = false;
};

namespace {

// What every shape decodes to. The legacy shapes leave layerSets empty, because turning their ids
// into sets needs a resolver that loading does not have.
struct Decoded {
    SpaceLayoutStore::LayerSets layerSets;
    SpaceLayoutStore::LayoutIDs legacyLayoutIDs;
};

SpaceLayoutStore::LayoutIDs layoutIDsFrom(const JSONValueReader& reader) {
    SpaceLayoutStore::LayoutIDs ids;
    for (const auto& [key, value] : objectMembers(reader)) ids[key] = value.string();
    return ids;
}

// One bad entry throws and so rejects the whole shape: a file is never accepted in part.
Decoded decodeCurrentShape(const JSONValueReader& envelope) {
    if (envelope.field("schemaVersion").int64() != SpaceLayoutStore::kSchemaVersion) {
        envelope.fail(DecodingError::Kind::dataCorrupted, "Unsupported schema version.");
    }
    Decoded decoded;
    for (const auto& [key, value] : objectMembers(envelope.field("configurationsByNativeSpaceID"))) {
        const auto configuration = DesktopWorkAreaConfiguration::fromJSON(value);
        WorkAreaConfigurationValidator::validate(configuration.primaryWorkAreaID, configuration.workAreas);
        // Each configuration first becomes a one-layer set, so a Desktop without an entry in the
        // layer section still gets one.
        decoded.layerSets[key] = SpaceLayoutStore::wrappedLayerSet(key, configuration);
    }
    decoded.legacyLayoutIDs = layoutIDsFrom(envelope.field("legacyLayoutIDsByNativeSpaceID"));
    const auto layerSchema = envelope.optionalField("layerSchemaVersion");
    // A layer section that is absent or has another version is ignored, and the wrapped
    // configurations stand alone.
    if (!layerSchema || layerSchema->int64() != SpaceLayoutStore::kLayerSchemaVersion) return decoded;
    for (const auto& [key, value] : objectMembers(envelope.field("layersByNativeSpaceID"))) {
        auto set = DesktopLayerSet::fromJSON(value);
        set.validate();
        // The full set replaces the wrapped one. With configurations for A and B but layers only
        // for A, A gets its full set and B keeps its single Main layer.
        decoded.layerSets[key] = std::move(set);
    }
    return decoded;
}

std::optional<nlohmann::json> parseSpaceLayoutFile(const Bytes& bytes) {
    // The last argument turns parse exceptions off; malformed text gives a discarded value
    // instead, which becomes none here.
    nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

// Runs one decoder; any decoding or validation failure is "not this shape".
template <class Decoder>
std::optional<Decoded> attempt(const nlohmann::json& json, Decoder&& decoder) {
    try {
        return decoder(JSONValueReader(json));
    } catch (const DecodingError&) {
        return std::nullopt;
    } catch (const LayoutStoreError&) {
        return std::nullopt;
    }
}

std::optional<Decoded> decodeCurrent(const nlohmann::json& json) { return attempt(json, decodeCurrentShape); }

// The two shapes that stored only a layout id per Desktop.
std::optional<Decoded> decodeLegacy(const nlohmann::json& json) {
    // The envelope goes first. A bare map of ids has no schema version 1, so it fails here and
    // falls through to the second attempt.
    if (auto envelope = attempt(json, [](const JSONValueReader& reader) {
            if (reader.field("schemaVersion").int64() != SpaceLayoutStore::kLegacySchemaVersion) {
                reader.fail(DecodingError::Kind::dataCorrupted, "Unsupported schema version.");
            }
            return Decoded{{}, layoutIDsFrom(reader.field("layoutIDsByNativeSpaceID"))};
        })) {
        return envelope;
    }
    return attempt(json, [](const JSONValueReader& reader) { return Decoded{{}, layoutIDsFrom(reader)}; });
}

// Serves the backup, which may have any of the shapes. load makes the same attempts itself because
// it must know which one matched.
std::optional<Decoded> decodeAnyShape(const Bytes& bytes) {
    const auto json = parseSpaceLayoutFile(bytes);
    if (!json) return std::nullopt;
    if (auto current = decodeCurrent(*json)) return current;
    return decodeLegacy(*json);
}

std::size_t workAreaCount(const DesktopLayerSet& set) {
    std::size_t count = 0;
    for (const auto& layer : set.layers) count += layer.configuration.workAreas.size();
    return count;
}

SpaceLayoutStore::LayerSets canonicalLayerSets(const SpaceLayoutStore::LayerSets& sets) {
    return DesktopKey::canonicalized<DesktopLayerSet>(sets, SpaceLayoutStore::prefersLayerSet);
}

}  // namespace

std::filesystem::path SpaceLayoutStore::defaultFileURL(const std::filesystem::path& applicationSupportDirectory) {
    return settingsFolder(applicationSupportDirectory) / "space-layouts.json";
}

DesktopLayerSet SpaceLayoutStore::wrappedLayerSet(const std::string& nativeSpaceID, const DesktopWorkAreaConfiguration& configuration) {
    const Uuid mainID = DesktopLayer::mainLayerID(nativeSpaceID);
    return DesktopLayerSet{.layers = {{.id = mainID, .name = "Main", .isMain = true, .configuration = configuration}}, .activeLayerID = mainID};
}

// The layer count decides before the WorkArea count: 2 layers with 2 WorkAreas in all beat 1 layer
// with 5. A full tie returns false, so the candidate is not preferred.
bool SpaceLayoutStore::prefersLayerSet(const DesktopLayerSet& candidate, const DesktopLayerSet& stored) {
    if (candidate.layers.size() != stored.layers.size()) return candidate.layers.size() > stored.layers.size();
    return workAreaCount(candidate) > workAreaCount(stored);
}

SpaceLayoutStore::SpaceLayoutStore(std::filesystem::path fileURL, const AppLog& log)
    : fileURL_(std::move(fileURL)), log_(&log), settingsFile_(log.layout()) {
    Loaded loaded = load();
    // Rewritten keys alone do not cause a write; with a file in the current shape they reach the
    // disk at the next change.
    layersByNativeSpaceID_ = canonicalLayerSets(loaded.layerSets);
    legacyLayoutIDsByNativeSpaceID_ = DesktopKey::canonicalized<std::string>(loaded.legacyLayoutIDs);
    recovery_ = std::move(loaded.recovery);
    if (!loaded.writeBack) return;
    // A failed write is only logged: the loaded state stays usable in memory, and the next
    // successful change writes it.
    try {
        persist();
    } catch (const std::exception& error) {
        log_->layout().error(std::string("[layouts] Could not upgrade Desktop workarea configurations: ") + error.what());
    }
}

SpaceLayoutStore::Loaded SpaceLayoutStore::load() const {
    const SettingsFile::ReadResult result = SettingsFile::read(fileURL_);
    // No file is not damage: the store starts empty, and no file is created until something
    // changes.
    if (std::holds_alternative<SettingsFile::Missing>(result)) return {};
    const auto* contents = std::get_if<SettingsFile::Contents>(&result);
    // There are no bytes to preserve here, only the reason for the failure, which decides whether
    // a restored backup may be written back.
    if (!contents) return recover(std::nullopt, std::holds_alternative<SettingsFile::Rejected>(result));
    const auto json = parseSpaceLayoutFile(contents->bytes);
    if (json) {
        if (auto current = decodeCurrent(*json)) return {std::move(current->layerSets), std::move(current->legacyLayoutIDs), {}, false};
        if (auto legacy = decodeLegacy(*json)) {
            // Only the ids are carried over. The write back upgrades the file's shape, still
            // without layer sets, and migrateLegacyLayouts builds those later.
            return {{}, std::move(legacy->legacyLayoutIDs), SpaceLayoutRecoveryState::migratedLegacyFormat(), true};
        }
    }
    return recover(contents->bytes, false);
}

SpaceLayoutStore::Loaded SpaceLayoutStore::recover(const std::optional<Bytes>& damagedBytes, bool originalRejected) const {
    // The damaged bytes are kept before anything is written over them.
    const std::string path = (damagedBytes ? settingsFile_.preserveInvalid(*damagedBytes, fileURL_) : fileURL_).string();
    std::optional<Decoded> backup;
    try {
        // An unreadable backup throws and an undecodable one gives none; both end as unavailable
        // below.
        backup = decodeAnyShape(BoundedFileReader::read(SettingsFile::backupPath(fileURL_), SettingsFile::kMaximumBytes));
    } catch (const std::exception&) {
        backup.reset();
    }
    if (!backup) {
        log_->layout().error("[layouts] Desktop workarea configurations require recovery; corrupt file: " + path + ".");
        return {{}, {}, SpaceLayoutRecoveryState::unavailable(path), false};
    }
    log_->layout().error("[layouts] Restored Desktop workarea configurations from backup; corrupt file: " + path + ".");
    // A rejected original is left in place, so the restored sets then live in memory until the
    // next change writes the file.
    return {std::move(backup->layerSets), std::move(backup->legacyLayoutIDs), SpaceLayoutRecoveryState::restoredBackup(path), !originalRejected};
}

// Stores each Desktop twice: its first layer's configuration alone and its full set. A Desktop
// with 3 layers gives one configuration and one set of three, and decodeCurrentShape lets the set
// win.
void SpaceLayoutStore::persist() const {
    nlohmann::json configurations = nlohmann::json::object();
    nlohmann::json layerSets = nlohmann::json::object();
    for (const auto& [key, set] : layersByNativeSpaceID_) {
        // A stored set is valid, so it has a first (Main) layer.
        configurations[key] = set.layers.front().configuration.toJSON();
        layerSets[key] = set.toJSON();
    }
    // Every element is a pair that starts with a string, so the library builds an object here and
    // not an array.
    const nlohmann::json envelope{
        {"schemaVersion", kSchemaVersion},
        {"configurationsByNativeSpaceID", configurations},
        {"legacyLayoutIDsByNativeSpaceID", legacyLayoutIDsByNativeSpaceID_},
        {"layerSchemaVersion", kLayerSchemaVersion},
        {"layersByNativeSpaceID", layerSets},
    };
    // dump throws on text that is not valid UTF-8, before the file is touched; callers handle that
    // like a failed write.
    settingsFile_.write(bytesOf(envelope.dump(2)), fileURL_);
}

template <class Change>
void SpaceLayoutStore::changeAndPersist(Change&& change) {
    auto previousLayers = layersByNativeSpaceID_;
    auto previousLegacy = legacyLayoutIDsByNativeSpaceID_;
    // The recovery state is saved too, because replaceLayers sets it to healthy inside the change;
    // after a failed write an unavailable store must still be unavailable.
    auto previousRecovery = recovery_;
    change();
    try {
        persist();
    } catch (...) {
        layersByNativeSpaceID_ = std::move(previousLayers);
        legacyLayoutIDsByNativeSpaceID_ = std::move(previousLegacy);
        recovery_ = std::move(previousRecovery);
        throw;
    }
}

// An unavailable store is empty, so saving one Desktop through it would write a file that holds
// only that Desktop.
void SpaceLayoutStore::requireAvailable() const {
    if (recovery_.isUnavailable()) throw SpaceLayoutStoreError::recoveryRequired();
}

std::optional<DesktopLayerSet> SpaceLayoutStore::layers(const std::string& nativeSpaceID) const {
    const auto found = layersByNativeSpaceID_.find(nativeSpaceID);
    if (found == layersByNativeSpaceID_.end()) return std::nullopt;
    return found->second;
}

void SpaceLayoutStore::setLayers(const DesktopLayerSet& set, const std::string& nativeSpaceID) {
    requireAvailable();
    // Validation comes before the change because persist reads the first layer without checking
    // that there is one.
    set.validate();
    changeAndPersist([&] {
        layersByNativeSpaceID_[nativeSpaceID] = set;
        legacyLayoutIDsByNativeSpaceID_.erase(nativeSpaceID);
    });
}

void SpaceLayoutStore::replaceLayers(const LayerSets& sets) {
    // All sets are checked before the first is stored. There is no availability check, since this
    // call is what ends the unavailable state.
    for (const auto& [key, set] : sets) set.validate();
    changeAndPersist([&] {
        layersByNativeSpaceID_ = canonicalLayerSets(sets);
        legacyLayoutIDsByNativeSpaceID_.clear();
        recovery_ = SpaceLayoutRecoveryState::healthy();
    });
}

// Desktops absent from the map lose their sets, and those present lose every layer but Main.
void SpaceLayoutStore::replaceConfigurations(const std::map<std::string, DesktopWorkAreaConfiguration>& configurations) {
    LayerSets sets;
    for (const auto& [key, configuration] : configurations) {
        const auto existing = layers(key);
        // The lookup uses the key exactly as given; a key with no stored set gets the id derived
        // from it.
        const Uuid mainID = existing && !existing->layers.empty() ? existing->layers.front().id : DesktopLayer::mainLayerID(key);
        sets[key] = DesktopLayerSet{.layers = {{.id = mainID, .name = "Main", .isMain = true, .configuration = configuration}}, .activeLayerID = mainID};
    }
    replaceLayers(sets);
}

void SpaceLayoutStore::migrateLegacyLayouts(const LayoutResolver& resolve, const LayoutDefinition& fallback) {
    // Returning before the availability check means that with nothing to migrate the call neither
    // throws nor writes.
    if (legacyLayoutIDsByNativeSpaceID_.empty()) return;
    requireAvailable();
    changeAndPersist([&] {
        for (const auto& [key, layoutID] : legacyLayoutIDsByNativeSpaceID_) {
            // With ids for A and B and a set already stored for A, only B is converted, yet both
            // ids are cleared below.
            if (layersByNativeSpaceID_.contains(key)) continue;
            // An empty resolver is allowed; every id then takes the fallback layout.
            std::optional<LayoutDefinition> resolved = resolve ? resolve(layoutID) : std::nullopt;
            const LayoutDefinition& layout = resolved ? *resolved : fallback;
            layersByNativeSpaceID_[key] = wrappedLayerSet(key, DesktopWorkAreaConfiguration{
                                                                   .primaryWorkAreaID = layout.resolvedPrimaryWorkAreaID(),
                                                                   .workAreas = layout.workAreas,
                                                                   .sourcePresetID = layout.id,
                                                               });
        }
        // Cleared only after the loop, which iterates this map. A failed write brings the ids
        // back, so the migration can be run again.
        legacyLayoutIDsByNativeSpaceID_.clear();
    });
}

}  // namespace corvane
