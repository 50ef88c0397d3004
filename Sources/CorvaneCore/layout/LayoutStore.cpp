/*
 * Reads the layouts file when the store is constructed, trying the current envelope first, then
 * the older bare list, then the backup, and adds the starter layouts if they are still due. Each
 * later change passes its checks first and then goes through one routine that copies the state,
 * applies the change, writes the whole file and restores the copy if the write throws. Start-up
 * writes differ: their failures are swallowed, and a refused file gets none. While recovery is
 * unavailable, ordinary changes are refused until the whole set of layouts is replaced.
 */
#include "CorvaneCore/layout/LayoutStore.hpp"

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvanePlatform/BoundedFileReader.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"

namespace corvane {

namespace {

// The defaults stand for absent fields: version 0 leaves the starter set still to be offered, and
// no default id becomes kDefaultLayoutID.
struct Envelope {
    std::vector<LayoutDefinition> layouts;
    std::int64_t starterLayoutsVersion = 0;
    std::optional<std::string> defaultLayoutID{};
};

// Why a file that could not be read at all is recovered from its backup.
constexpr const char* kFileReadErrorDescription = "The file could not be read.";

// The last argument of parse turns exceptions off, so bad JSON comes back as a discarded value.
// The decoders rely on this, since they catch only DecodingError.
std::optional<nlohmann::json> parseLayoutFile(const Bytes& bytes) {
    nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

// Keeps the file's order and any repeated ids, which validatedLayouts judges later. An element
// that throws ends the whole list, so no partial list is returned.
std::vector<LayoutDefinition> layoutsFrom(const JSONValueReader& reader) {
    std::vector<LayoutDefinition> layouts;
    for (const auto& element : reader.elements()) layouts.push_back(LayoutDefinition::fromJSON(element));
    return layouts;
}

// The current envelope with schema version 1, or none.
std::optional<Envelope> decodeEnvelope(const Bytes& bytes) {
    const auto json = parseLayoutFile(bytes);
    if (!json) return std::nullopt;
    try {
        const JSONValueReader reader(*json);
        // Another schema version gives none, just as damage does, and loadContents then tries the
        // legacy list.
        if (reader.field("schemaVersion").int64() != LayoutStore::kSchemaVersion) return std::nullopt;
        Envelope envelope{.layouts = layoutsFrom(reader.field("layouts"))};
        if (const auto version = reader.optionalField("starterLayoutsVersion")) envelope.starterLayoutsVersion = version->int64();
        if (const auto id = reader.optionalField("defaultLayoutID")) envelope.defaultLayoutID = id->string();
        return envelope;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// The format before the envelope: a bare list of layouts.
std::optional<std::vector<LayoutDefinition>> decodeLegacyList(const Bytes& bytes) {
    const auto json = parseLayoutFile(bytes);
    if (!json) return std::nullopt;
    try {
        return layoutsFrom(JSONValueReader(*json));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

std::filesystem::path LayoutStore::defaultFileURL(const std::filesystem::path& applicationSupportDirectory) {
    return settingsFolder(applicationSupportDirectory) / "layouts.json";
}

LayoutStore::LayoutStore(std::filesystem::path fileURL, const AppLog& log)
    : fileURL_(std::move(fileURL)), log_(&log), settingsFile_(log.layout()) {
    // This must come first: it sets the starter version, the write permission and the recovery
    // state that the installation checks.
    load();
    installStarterLayoutsIfNeeded();
}

// Judges the id against the layouts passed in, not the current ones, because callers ask before
// the new layouts are taken over. With default "a" and only "b" in the map, the result is "full".
std::string LayoutStore::validDefaultLayoutID(const std::optional<std::string>& id, const std::map<std::string, LayoutDefinition>& layouts) const {
    if (id && (layouts.contains(*id) || BuiltInLayouts::ids().contains(*id))) return *id;
    return kDefaultLayoutID;
}

void LayoutStore::take(Contents contents) {
    customLayouts_ = std::move(contents.customLayouts);
    installedStarterLayoutsVersion_ = contents.starterLayoutsVersion;
    storedDefaultLayoutID_ = std::move(contents.defaultLayoutID);
}

void LayoutStore::load() {
    const SettingsFile::ReadResult result = SettingsFile::read(fileURL_);
    const bool rejected = std::holds_alternative<SettingsFile::Rejected>(result);
    // A rejected file blocks both start-up writes that could follow: the one after a restored
    // backup and the one for starter layouts.
    permitsStartupWrites_ = !rejected;
    // A missing file is no failure: the members keep their initial values, with no layouts,
    // starter version 0 and "full" as the default.
    if (std::holds_alternative<SettingsFile::Missing>(result)) return;
    if (const auto* contents = std::get_if<SettingsFile::Contents>(&result)) {
        loadContents(contents->bytes);
        return;
    }
    // No bytes were obtained, so there is nothing to preserve and the recovery state names the
    // original path.
    recover(std::nullopt, kFileReadErrorDescription, rejected);
}

void LayoutStore::loadContents(const Bytes& bytes) {
    if (auto envelope = decodeEnvelope(bytes)) {
        try {
            auto layouts = validatedLayouts(envelope->layouts);
            // Must run before the next line moves the layouts away.
            std::string defaultID = validDefaultLayoutID(envelope->defaultLayoutID, layouts);
            take({std::move(layouts), envelope->starterLayoutsVersion, std::move(defaultID)});
        } catch (const LayoutStoreError& error) {
            // A current file with a bad layout is damaged, not old: the
            // legacy reading would only lose the rest of it.
            recover(bytes, error.description(), false);
        }
        return;
    }
    const auto legacy = decodeLegacyList(bytes);
    if (!legacy) {
        recover(bytes, LayoutStoreError::invalidLayout("unsupported or corrupt settings file").description(), false);
        return;
    }
    try {
        // A bare list holds no starter version, so 0 lets the constructor add the starter set to
        // the migrated layouts.
        take({validatedLayouts(*legacy), 0, kDefaultLayoutID});
    } catch (const LayoutStoreError& error) {
        recover(bytes, error.description(), false);
        return;
    }
    recovery_ = LayoutStoreRecoveryState::migratedLegacyFormat();
    persistIgnoringErrors();
}

// Accepts only the current envelope, not a bare list. Whatever is thrown while reading or
// validating counts as having no backup.
std::optional<LayoutStore::Contents> LayoutStore::readBackup() const {
    try {
        const Bytes bytes = BoundedFileReader::read(SettingsFile::backupPath(fileURL_), SettingsFile::kMaximumBytes);
        const auto envelope = decodeEnvelope(bytes);
        if (!envelope) return std::nullopt;
        auto layouts = validatedLayouts(envelope->layouts);
        std::string defaultID = validDefaultLayoutID(envelope->defaultLayoutID, layouts);
        return Contents{std::move(layouts), envelope->starterLayoutsVersion, std::move(defaultID)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void LayoutStore::recover(const std::optional<Bytes>& damagedBytes, const std::string& errorDescription, bool originalRejected) {
    // The damaged bytes are kept before anything is written over them.
    const std::filesystem::path recoveryPath = damagedBytes ? settingsFile_.preserveInvalid(*damagedBytes, fileURL_) : fileURL_;
    if (auto backup = readBackup()) {
        take(std::move(*backup));
        recovery_ = LayoutStoreRecoveryState::restoredBackup(recoveryPath.string());
        // Puts the restored layouts back into the main file, unless that file was rejected; then
        // they live in memory only during start-up.
        if (!originalRejected) persistIgnoringErrors();
    } else {
        // Nothing is written here, so the empty state does not replace what is on disk.
        take({{}, 0, kDefaultLayoutID});
        recovery_ = LayoutStoreRecoveryState::unavailable(recoveryPath.string());
    }
    log_->layout().error("[layouts] Could not load " + fileURL_.string() + ": " + errorDescription);
}

void LayoutStore::installStarterLayoutsIfNeeded() {
    // A stored version above the current one also counts as offered and is not lowered.
    if (!permitsStartupWrites_ || recovery_.isUnavailable() || installedStarterLayoutsVersion_ >= kStarterLayoutsVersion) return;
    // try_emplace leaves a layout that already has a starter's id untouched.
    for (const auto& starter : BuiltInLayouts::starterLayouts()) customLayouts_.try_emplace(starter.id, starter);
    installedStarterLayoutsVersion_ = kStarterLayoutsVersion;
    persistIgnoringErrors();
}

void LayoutStore::persist() const {
    nlohmann::json layouts = nlohmann::json::array();
    for (const auto& [id, layout] : customLayouts_) layouts.push_back(layout.toJSON());
    const nlohmann::json envelope{
        {"schemaVersion", kSchemaVersion},
        {"layouts", layouts},
        {"starterLayoutsInstalled", installedStarterLayoutsVersion_ > 0},
        {"starterLayoutsVersion", installedStarterLayoutsVersion_},
        {"defaultLayoutID", storedDefaultLayoutID_},
    };
    // The text is built in full before the write starts, so a string that is not valid UTF-8
    // throws before the file is touched.
    settingsFile_.write(bytesOf(envelope.dump(2)), fileURL_);
}

void LayoutStore::persistIgnoringErrors() const {
    try {
        persist();
    } catch (const std::exception&) {
        // The loaded layouts are in use all the same; the next change writes again.
    }
}

// The change itself runs outside the try block and is not rolled back if it throws, so callers
// make their checks beforehand.
template <class Change>
void LayoutStore::changeAndPersist(Change&& change) {
    auto previousLayouts = customLayouts_;
    auto previousDefault = storedDefaultLayoutID_;
    auto previousStarterVersion = installedStarterLayoutsVersion_;
    // replaceCustomLayouts marks the store healthy before the write. If that write fails, an
    // unavailable store must become unavailable again.
    auto previousRecovery = recovery_;
    change();
    try {
        persist();
    } catch (...) {
        customLayouts_ = std::move(previousLayouts);
        storedDefaultLayoutID_ = std::move(previousDefault);
        installedStarterLayoutsVersion_ = previousStarterVersion;
        recovery_ = std::move(previousRecovery);
        throw;
    }
}

// In the unavailable state memory is empty because loading failed. Writing a single change from
// there would replace the file with almost nothing.
void LayoutStore::requireAvailable() const {
    if (recovery_.isUnavailable()) throw LayoutStoreError::invalidLayout("settings recovery is required");
}

std::vector<LayoutDefinition> LayoutStore::definitions() const {
    std::vector<LayoutDefinition> all = BuiltInLayouts::all();
    for (const auto& [id, layout] : customLayouts_) all.push_back(layout);
    return all;
}

LayoutDefinition LayoutStore::definition(const std::string& id) const {
    if (const auto found = customLayouts_.find(id); found != customLayouts_.end()) return found->second;
    if (id == BuiltInLayouts::full().id) return BuiltInLayouts::full();
    throw LayoutStoreError::unknownLayout(id);
}

void LayoutStore::save(const LayoutDefinition& definition) {
    requireAvailable();
    validate(definition);
    if (BuiltInLayouts::ids().contains(definition.id)) throw LayoutStoreError::builtInLayoutIsReadOnly(definition.id);
    changeAndPersist([&] { customLayouts_[definition.id] = definition; });
}

void LayoutStore::rename(const std::string& id, const LayoutDefinition& definition) {
    requireAvailable();
    validate(definition);
    if (!customLayouts_.contains(id)) throw LayoutStoreError::unknownLayout(id);
    if (BuiltInLayouts::ids().contains(definition.id)) throw LayoutStoreError::builtInLayoutIsReadOnly(definition.id);
    // An unchanged id passes, which makes this an edit in place. Renaming "a" to an existing "b"
    // is refused, as it would overwrite "b".
    if (definition.id != id && customLayouts_.contains(definition.id)) {
        throw LayoutStoreError::invalidLayout("layout id '" + definition.id + "' already exists.");
    }
    changeAndPersist([&] {
        // Erasing comes first: with an unchanged id, the reverse order would delete the definition
        // just stored.
        customLayouts_.erase(id);
        customLayouts_[definition.id] = definition;
        if (storedDefaultLayoutID_ == id) storedDefaultLayoutID_ = definition.id;
    });
}

void LayoutStore::validateDeletion(const std::string& id) const {
    requireAvailable();
    // Tested before the lookup, since a built-in id is not among the custom layouts and would be
    // reported as unknown.
    if (BuiltInLayouts::ids().contains(id)) throw LayoutStoreError::builtInLayoutIsReadOnly(id);
    if (!customLayouts_.contains(id)) throw LayoutStoreError::unknownLayout(id);
}

void LayoutStore::deleteLayout(const std::string& id) {
    validateDeletion(id);
    changeAndPersist([&] {
        customLayouts_.erase(id);
        // The fallback is built in and cannot be deleted, so the default keeps naming a layout
        // that exists.
        if (storedDefaultLayoutID_ == id) storedDefaultLayoutID_ = kDefaultLayoutID;
    });
}

// The lookup is made only for its exception: an unknown id throws before anything changes.
void LayoutStore::setDefaultLayoutID(const std::string& id) {
    requireAvailable();
    (void)definition(id);
    changeAndPersist([&] { storedDefaultLayoutID_ = id; });
}

void LayoutStore::replaceCustomLayouts(const std::vector<LayoutDefinition>& layouts) {
    // Validation throws before any state changes, so a bad list leaves the store as it was, even
    // when it is unavailable.
    auto validated = validatedLayouts(layouts);
    changeAndPersist([&] {
        // Needs the new layouts before they are moved on the next line. A default that the new
        // list lacks falls back to "full".
        storedDefaultLayoutID_ = validDefaultLayoutID(storedDefaultLayoutID_, validated);
        customLayouts_ = std::move(validated);
        // Marks the starter set as offered, so the next start does not add starters to the list
        // given here.
        installedStarterLayoutsVersion_ = kStarterLayoutsVersion;
        recovery_ = LayoutStoreRecoveryState::healthy();
    });
}

}  // namespace corvane
