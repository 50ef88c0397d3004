/*
 * Keeps the user's excluded applications in a JSON file and serves them from an immutable snapshot
 * in memory. Construction loads the file, falling back to a backup or an empty list, and writes it
 * again when the load asks for that. Readers take the current snapshot and work on it without
 * holding a lock. Changes go through one commit path that edits a copy, saves it, swaps the
 * snapshot and then posts a notification, so memory does not get ahead of the file after start.
 */
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvanePlatform/BoundedFileReader.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>

namespace corvane {
namespace {

// One entry that fails to decode throws and so rejects the whole list; a partly read list is never
// returned.
std::vector<UserAppExclusion> exclusionList(const JSONValueReader& reader) {
    std::vector<UserAppExclusion> exclusions;
    for (const JSONValueReader& element : reader.elements()) exclusions.push_back(UserAppExclusionFileStore::decodeExclusion(element));
    return exclusions;
}

std::optional<nlohmann::json> parsedExclusionFile(const Bytes& bytes) {
    // The last argument turns exceptions off: malformed text comes back as a discarded value.
    nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

// The current layout: an object of schema version 1.
std::optional<std::vector<UserAppExclusion>> decodeExclusionEnvelope(const Bytes& bytes) {
    const auto json = parsedExclusionFile(bytes);
    if (!json || !json->is_object()) return std::nullopt;
    try {
        const JSONValueReader reader(*json);
        // Another version is refused rather than read in part. Such a file is an object, so the
        // older layout's decoder refuses it too and it is handled as damaged.
        if (reader.field("schemaVersion").int64() != UserAppExclusionFileStore::kSchemaVersion) return std::nullopt;
        return exclusionList(reader.field("exclusions"));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// The older layout: a bare array of the same entries.
std::optional<std::vector<UserAppExclusion>> decodeLegacyExclusions(const Bytes& bytes) {
    const auto json = parsedExclusionFile(bytes);
    // The type test keeps the two layouts apart: no file can satisfy both decoders.
    if (!json || !json->is_array()) return std::nullopt;
    try {
        return exclusionList(JSONValueReader(*json));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

std::filesystem::path UserAppExclusionFileStore::defaultFileURL(const std::filesystem::path& applicationSupportDirectory) {
    return settingsFolder(applicationSupportDirectory) / "excluded-apps.json";
}

UserAppExclusionFileStore::UserAppExclusionFileStore(Runtime& runtime, const Logger& desktopLog, std::shared_ptr<NotificationCenter> notifications,
                                                     std::shared_ptr<ApplicationBundles> applicationBundles, std::filesystem::path fileURL,
                                                     std::string missingIdentityReason)
    : fileURL_(std::move(fileURL)),
      log_(desktopLog),
      settingsFile_(desktopLog),
      notifications_(std::move(notifications)),
      applicationBundles_(std::move(applicationBundles)),
      missingIdentityReason_(std::move(missingIdentityReason)),
      writeLock_(runtime.makeMutex("corvane.user-app-exclusions-write")),
      state_(nullptr, "corvane.user-app-exclusions-state") {
    // There is no snapshot yet, so a migration has to call save directly; commit would dereference
    // a null state.
    LoadResult loaded = load();
    if (loaded.needsSave) {
        // A failed write is only logged. The loaded entries still take effect in memory and the
        // store remains usable.
        try {
            save(loaded.state.exclusions);
        } catch (const std::exception& error) {
            log_.error(std::string("[settings] Could not migrate app exclusions: ") + error.what());
        }
    }
    auto state = std::make_shared<const State>(std::move(loaded.state));
    state_.withLock([&](std::shared_ptr<const State>& current) { current = std::move(state); });
}

// Decides where the entries come from and whether they must be written back, but writes no
// settings itself. A missing file is the normal first start and returns at once, without looking
// for a backup.
UserAppExclusionFileStore::LoadResult UserAppExclusionFileStore::load() const {
    const SettingsFile::ReadResult result = SettingsFile::read(fileURL_);
    if (std::holds_alternative<SettingsFile::Missing>(result)) return {};
    if (const auto* contents = std::get_if<SettingsFile::Contents>(&result)) {
        if (auto current = decodeExclusionEnvelope(contents->bytes)) return {{std::move(*current), UserAppExclusionRecoveryState::healthy()}, false};
        if (auto legacy = decodeLegacyExclusions(contents->bytes)) {
            // The true asks the constructor to save, which replaces the bare array with the
            // current layout.
            return {{std::move(*legacy), UserAppExclusionRecoveryState::migratedLegacyFormat()}, true};
        }
        // The bytes are preserved before any recovery, because a later write-back may replace the
        // file they came from.
        return recoverFromBackup(result, settingsFile_.preserveInvalid(contents->bytes, fileURL_));
    }
    // Nothing could be read, so there are no bytes to preserve and the file itself serves as the
    // recovery path.
    return recoverFromBackup(result, fileURL_);
}

UserAppExclusionFileStore::LoadResult UserAppExclusionFileStore::recoverFromBackup(const SettingsFile::ReadResult& read,
                                                                                   const std::filesystem::path& recoveryPath) const {
    // A rejected path may be a link or a folder the user put there on
    // purpose: it is never replaced by a write-back.
    const bool mayRewriteFile = !std::holds_alternative<SettingsFile::Rejected>(read);
    std::optional<std::vector<UserAppExclusion>> restored;
    try {
        // Only the current layout is accepted from a backup. A missing, unreadable or oversized
        // backup throws and counts as none.
        restored = decodeExclusionEnvelope(BoundedFileReader::read(SettingsFile::backupPath(fileURL_), SettingsFile::kMaximumBytes));
    } catch (const std::exception&) {
        restored.reset();
    }
    // Restored from its backup, nothing was lost. Without one, damaged
    // contents kept aside give way to the defaults, so that the next start
    // reads a sound file; a file that cannot be read or moved stays, and
    // the user's settings are gone until they act, which is an error.
    const bool movedAside = !restored && settingsFile_.moveAsideDamaged(recoveryPath, fileURL_);
    const auto replacement = SettingsFile::replacement(restored.has_value(), movedAside);
    const std::string recovery = "[settings] " + SettingsFile::recoveryText("App exclusions", read, fileURL_, recoveryPath, replacement);
    // A restored backup is logged as a notice, the other two outcomes as errors.
    restored ? log_.notice(recovery) : log_.error(recovery);
    // Three outcomes remain: an empty list that is saved, an empty list that is not saved and
    // blocks single edits, or the backup's entries. Saving in the second case would overwrite a
    // file that may still hold the user's settings.
    if (movedAside) return {{{}, UserAppExclusionRecoveryState::resetToDefaults(recoveryPath.string())}, true};
    if (!restored) return {{{}, UserAppExclusionRecoveryState::unavailable(recoveryPath.string())}, false};
    return {{std::move(*restored), UserAppExclusionRecoveryState::restoredBackup(recoveryPath.string())}, mayRewriteFile};
}

nlohmann::json UserAppExclusionFileStore::exclusionJSON(const UserAppExclusion& exclusion) {
    nlohmann::json entry{{"bundleIdentifier", exclusion.bundleIdentifier}, {"displayName", exclusion.displayName}};
    // An unknown path leaves the key out instead of writing null, in line with the optional read
    // in decodeExclusion.
    if (exclusion.applicationPath) entry["applicationPath"] = *exclusion.applicationPath;
    return entry;
}

UserAppExclusion UserAppExclusionFileStore::decodeExclusion(const JSONValueReader& reader) {
    UserAppExclusion exclusion{reader.field("bundleIdentifier").string(), reader.field("displayName").string(), std::nullopt};
    if (const auto path = reader.optionalField("applicationPath")) exclusion.applicationPath = path->string();
    return exclusion;
}

void UserAppExclusionFileStore::save(const std::vector<UserAppExclusion>& exclusions) const {
    // The file lists applications by identifier, whatever order they were added in.
    std::vector<std::pair<std::string, const UserAppExclusion*>> sorted;
    // The pointers refer into the caller's vector, which stays unchanged during the call. Keys are
    // normalized so that composed and decomposed spellings of an identifier sort alike; the entry
    // itself is written as it was given.
    for (const UserAppExclusion& exclusion : exclusions) sorted.emplace_back(normalizedNFC(exclusion.bundleIdentifier), &exclusion);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& [key, exclusion] : sorted) {
        entries.push_back(exclusionJSON(*exclusion));
    }
    const nlohmann::json envelope{{"schemaVersion", kSchemaVersion}, {"exclusions", entries}};
    settingsFile_.write(bytesOf(envelope.dump(2)), fileURL_);
}

// Runs one change from start to finish. The change works on a copy, so if it or the save throws,
// the snapshot stays as it was and nothing is posted.
template <class Change>
void UserAppExclusionFileStore::commit(Change&& change) {
    {
        // Held from reading the snapshot to installing the next one. Without it, two simultaneous
        // additions could start from the same list and the later save would drop the earlier one.
        std::lock_guard<Mutex> guard(*writeLock_);
        State next = *snapshot();
        change(next);
        save(next.exclusions);
        auto installed = std::make_shared<const State>(std::move(next));
        // Only the pointer is exchanged under this lock, so readers do not wait for the file
        // write. A reader that already holds the old snapshot keeps it alive.
        state_.withLock([&](std::shared_ptr<const State>& state) { state = std::move(installed); });
    }
    // Posted after the write lock is released, so that an observer can change the list again
    // without blocking on it. It is also posted when the change altered nothing, such as removing
    // an unknown identifier.
    if (notifications_) {
        notifications_->post(std::string(default_notification::kUserAppExclusionsDidChange), static_cast<const UserAppExclusionStore*>(this));
    }
}

// The comparison is exact, including case. An empty identifier is never excluded, whatever the
// list holds.
bool UserAppExclusionFileStore::contains(std::string_view bundleIdentifier) const {
    if (bundleIdentifier.empty()) return false;
    const auto state = snapshot();
    return std::any_of(state->exclusions.begin(), state->exclusions.end(),
                       [&](const UserAppExclusion& exclusion) { return exclusion.bundleIdentifier == bundleIdentifier; });
}

std::set<std::string> UserAppExclusionFileStore::bundleIdentifiers() const {
    std::set<std::string> identifiers;
    // Held by name: the loop would otherwise outlive the snapshot, which a
    // concurrent change may free.
    const auto state = snapshot();
    for (const UserAppExclusion& exclusion : state->exclusions) identifiers.insert(exclusion.bundleIdentifier);
    return identifiers;
}

std::vector<UserAppExclusion> UserAppExclusionFileStore::all() const {
    std::vector<UserAppExclusion> exclusions = snapshot()->exclusions;
    // Ordered for display, not as stored: "beta" and "Alpha" come out as "Alpha", "beta". Entries
    // with equal folded names keep their stored order.
    std::stable_sort(exclusions.begin(), exclusions.end(),
                     [](const UserAppExclusion& a, const UserAppExclusion& b) { return caseFolded(a.displayName) < caseFolded(b.displayName); });
    return exclusions;
}

UserAppExclusionRecoveryState UserAppExclusionFileStore::recovery() const { return snapshot()->recovery; }

// Without a bundle lookup service the result is the same error as for an application that has no
// identifier.
UserAppExclusion UserAppExclusionFileStore::addApplication(const std::filesystem::path& applicationLocation) {
    const auto bundle = applicationBundles_ ? applicationBundles_->bundle(applicationLocation) : std::nullopt;
    if (!bundle || !bundle->bundleIdentifier || bundle->bundleIdentifier->empty()) {
        throw UserAppExclusionError::missingBundleIdentifier(applicationLocation, missingIdentityReason_);
    }
    // Falls back from the display name to the bundle's name and then to the file name without its
    // extension, so "Editor.app" becomes "Editor".
    const std::string displayName = bundle->displayName.value_or(bundle->name.value_or(applicationLocation.stem().string()));
    UserAppExclusion exclusion{*bundle->bundleIdentifier, displayName, applicationLocation.string()};
    replaceOrAppend(exclusion);
    return exclusion;
}

void UserAppExclusionFileStore::replaceOrAppend(const UserAppExclusion& exclusion) {
    commit([&](State& state) {
        // Thrown inside the commit and before its save, so the file that could not be read stays
        // untouched.
        if (state.recovery.isUnavailable()) throw UserAppExclusionError::recoveryRequired();
        // Adding an application again replaces its entry, with the new name and path, and moves it
        // to the end. That keeps one entry per identifier.
        std::erase_if(state.exclusions, [&](const UserAppExclusion& entry) { return entry.bundleIdentifier == exclusion.bundleIdentifier; });
        state.exclusions.push_back(exclusion);
    });
}

void UserAppExclusionFileStore::remove(const std::string& bundleIdentifier) {
    commit([&](State& state) {
        if (state.recovery.isUnavailable()) throw UserAppExclusionError::recoveryRequired();
        std::erase_if(state.exclusions, [&](const UserAppExclusion& entry) { return entry.bundleIdentifier == bundleIdentifier; });
    });
}

// Does not test for unavailable settings, because it is a way out of that state: it saves an empty
// list and marks the settings healthy, after which single edits work again.
void UserAppExclusionFileStore::reset() {
    commit([](State& state) { state = State{{}, UserAppExclusionRecoveryState::healthy()}; });
}

void UserAppExclusionFileStore::replaceAll(const std::vector<UserAppExclusion>& exclusions) {
    std::set<std::string> seen;
    for (const UserAppExclusion& exclusion : exclusions) {
        // The whole list is checked before the commit, so an empty or repeated identifier leaves
        // both file and memory as they were.
        if (exclusion.bundleIdentifier.empty() || !seen.insert(exclusion.bundleIdentifier).second) throw UserAppExclusionError::emptyBundleIdentifier();
    }
    // Also replaces the recovery state, so a complete new list ends an unavailable state just as a
    // reset does.
    commit([&](State& state) { state = State{exclusions, UserAppExclusionRecoveryState::healthy()}; });
}

}  // namespace corvane
