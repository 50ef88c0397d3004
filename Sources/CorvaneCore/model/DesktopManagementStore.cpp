/*
 * Loads the policy once, in the constructor, and answers from memory afterwards. Loading tries the
 * file, then its backup, then empty defaults if the damaged file could be moved aside, and brings
 * the keys to canonical form before they become the state. Apart from reset, the changes go
 * through mutate, which edits copies, writes the file and then commits. Leases are plain values
 * holding a generation and a key, so there is nothing to release; isCurrent compares them with the
 * state at the time of the call.
 */
#include "CorvaneCore/model/DesktopManagementStore.hpp"

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/DesktopKey.hpp"
#include "CorvaneCore/model/DesktopManagementError.hpp"
#include "CorvaneCore/model/JSONObjectMembers.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvanePlatform/BoundedFileReader.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"

namespace corvane {

// What load hands to applyLoaded. With rewrite set, the maps are also written back to the file,
// because what is on disk is damaged or was moved away.
struct DesktopManagementStore::Loaded {
    Mappings mappings;
    PendingKeys pending;
    DesktopManagementRecoveryState recovery;
    bool rewrite = false;
};

namespace {

struct Decoded {
    DesktopManagementStore::Mappings mappings;
    DesktopManagementStore::PendingKeys pending;
};

// The one place that encodes the rule that a Desktop without a mapping is managed. It checks
// neither the key's form nor the recovery state, so callers do that themselves.
bool isManagedOrAbsent(const DesktopManagementStore::Mappings& mappings, const std::string& key) {
    const auto found = mappings.find(key);
    return found == mappings.end() || found->second == DesktopManagementMode::managed;
}

// The whole file is unusable when any part of it is: a damaged policy must
// not be half-applied.
Decoded decodeValidated(const JSONValueReader& envelope) {
    if (envelope.field("schemaVersion").int64() != DesktopManagementStore::kSchemaVersion) {
        envelope.fail(DecodingError::Kind::dataCorrupted, "Unsupported schema version.");
    }
    Decoded decoded;
    for (const auto& [key, value] : objectMembers(envelope.field("managementByNativeSpaceID"))) {
        const auto mode = desktopManagementModeFromRawValue(value.string());
        // fail has to leave by throwing, because the next line dereferences mode without another
        // check.
        if (!mode || !DesktopManagementNativeSpaceID::isValid(key)) value.fail(DecodingError::Kind::dataCorrupted, "Invalid mapping.");
        decoded.mappings[key] = *mode;
    }
    // The field is optional: a file without it loads with nothing pending.
    if (const auto pending = envelope.optionalField("pendingReconciliationNativeSpaceIDs")) {
        for (const auto& element : pending->elements()) {
            const std::string key = element.string();
            // Needs the complete mappings, so it runs after the loop above. A Desktop cannot be
            // both unmanaged and waiting to resume, and a file that says so is refused as a whole.
            if (!DesktopManagementNativeSpaceID::isValid(key) || !isManagedOrAbsent(decoded.mappings, key)) {
                element.fail(DecodingError::Kind::dataCorrupted, "Invalid pending Desktop.");
            }
            decoded.pending.insert(key);
        }
    }
    return decoded;
}

std::optional<Decoded> decode(const Bytes& bytes) {
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value. Only the decoding below can throw DecodingError.
    const nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    try {
        return decodeValidated(JSONValueReader(json));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// A backup that is absent, too large, unreadable or invalid gives the same empty result, so load
// sees only whether there is something to restore.
std::optional<Decoded> readBackup(const std::filesystem::path& fileURL) {
    try {
        return decode(BoundedFileReader::read(SettingsFile::backupPath(fileURL), SettingsFile::kMaximumBytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

DesktopManagementStore::Mappings canonicalMappings(const DesktopManagementStore::Mappings& mappings) {
    // Two stored keys for one Space: an explicit "unmanaged" is the safer
    // reading, so it wins over "managed" (a canonical key still wins over both).
    return DesktopKey::canonicalized<DesktopManagementMode>(mappings, [](DesktopManagementMode candidate, DesktopManagementMode stored) {
        // True lets the candidate replace the stored mode. Only unmanaged over managed does, so
        // the result does not depend on which of the two keys is met first.
        return candidate == DesktopManagementMode::unmanaged && stored == DesktopManagementMode::managed;
    });
}

// Expects mappings that are already canonical. If two spellings of a key merged into "unmanaged",
// the pending entry is dropped here, which keeps the rule that pending Desktops are managed.
// Spellings that become equal collapse in the set.
DesktopManagementStore::PendingKeys canonicalPending(const DesktopManagementStore::PendingKeys& pending,
                                                     const DesktopManagementStore::Mappings& mappings) {
    DesktopManagementStore::PendingKeys result;
    for (const auto& key : pending) {
        const std::string canonical = DesktopKey::canonicalKey(key);
        if (isManagedOrAbsent(mappings, canonical)) result.insert(canonical);
    }
    return result;
}

void requireValid(const std::string& key) {
    // The store knows keys, not Desktop numbers, so it reports 0 for unknown.
    if (!DesktopManagementNativeSpaceID::isValid(key)) throw DesktopManagementError::stableIdentityUnavailable(0);
}

}  // namespace

std::filesystem::path DesktopManagementStore::defaultFileURL(const std::filesystem::path& applicationSupportDirectory) {
    return settingsFolder(applicationSupportDirectory) / "desktop-management.json";
}

DesktopManagementStore::DesktopManagementStore(std::filesystem::path fileURL, Logger log)
    : fileURL_(std::move(fileURL)), settingsFile_(std::move(log)) {
    applyLoaded(load());
}

DesktopManagementStore::Loaded DesktopManagementStore::load() const {
    const SettingsFile::ReadResult result = SettingsFile::read(fileURL_);
    // No file is the normal first start: empty maps, a default recovery state and no write. The
    // backup is not consulted.
    if (std::holds_alternative<SettingsFile::Missing>(result)) return {};
    std::filesystem::path recoveryPath = fileURL_;
    if (const auto* contents = std::get_if<SettingsFile::Contents>(&result)) {
        if (auto decoded = decode(contents->bytes)) return {std::move(decoded->mappings), std::move(decoded->pending), {}, false};
        // The unreadable bytes are preserved before anything can overwrite the file, and the
        // messages and recovery state below then name the path returned here.
        recoveryPath = settingsFile_.preserveInvalid(contents->bytes, fileURL_);
    }
    auto backup = readBackup(fileURL_);
    // Damaged contents with nothing to restore are kept aside and give way
    // to the defaults, so that the next start reads a sound file.
    const bool movedAside = !backup && settingsFile_.moveAsideDamaged(recoveryPath, fileURL_);
    const auto replacement = SettingsFile::replacement(backup.has_value(), movedAside);
    const std::string recovery = "[settings] " + SettingsFile::recoveryText("Desktop management", result, fileURL_, recoveryPath, replacement);
    // Starts with empty maps and asks for a rewrite, since the damaged file has just been moved
    // out of the way.
    if (movedAside) {
        settingsFile_.log().error(recovery);
        return {{}, {}, DesktopManagementRecoveryState::resetToDefaults(recoveryPath.string()), true};
    }
    if (backup) {
        settingsFile_.log().notice(recovery);
        // A rejected path (a link, a folder) is the user's; it is never replaced.
        const bool rewrite = !std::holds_alternative<SettingsFile::Rejected>(result);
        return {std::move(backup->mappings), std::move(backup->pending), DesktopManagementRecoveryState::restoredBackup(recoveryPath.string()),
                rewrite};
    }
    // Nothing is managed by it until the user acts: the log names the file.
    settingsFile_.log().error(recovery);
    // In this state mutate throws and no lease is granted or current. Only reset leads out of it.
    return {{}, {}, DesktopManagementRecoveryState::unavailable(recoveryPath.string()), false};
}

void DesktopManagementStore::applyLoaded(const Loaded& loaded) {
    // The order matters: the pending keys are filtered against the canonical mappings.
    Mappings mappings = canonicalMappings(loaded.mappings);
    PendingKeys pending = canonicalPending(loaded.pending, mappings);
    state_.withLock([&](State& state) { state = State{std::move(mappings), loaded.recovery, std::move(pending), 0}; });
    if (!loaded.rewrite) return;
    try {
        // Writes the maps as they were read, not their canonical form; the canonical keys reach
        // the file with the next change.
        settingsFile_.write(encodeEnvelope(loaded.mappings, loaded.pending), fileURL_);
    } catch (const std::exception&) {
        // The restored policy is in force; the next change writes the file.
    }
}

Bytes DesktopManagementStore::encodeEnvelope(const Mappings& mappings, const PendingKeys& pending) {
    // Both containers are given their type up front. With no entries, a plain json value would be
    // written as null instead of {} or [].
    nlohmann::json modes = nlohmann::json::object();
    for (const auto& [key, mode] : mappings) modes[key] = std::string(rawValue(mode));
    nlohmann::json pendingKeys = nlohmann::json::array();
    for (const auto& key : pending) pendingKeys.push_back(key);
    const nlohmann::json envelope{
        {"schemaVersion", kSchemaVersion},
        {"managementByNativeSpaceID", modes},
        {"pendingReconciliationNativeSpaceIDs", pendingKeys},
    };
    return bytesOf(envelope.dump(2));
}

// Looks at the mapping only: a Desktop that is pending reconciliation still reads as managed.
DesktopManagementMode DesktopManagementStore::mode(const std::string& nativeSpaceID) const {
    if (!DesktopManagementNativeSpaceID::isValid(nativeSpaceID)) return DesktopManagementMode::unmanaged;
    return state_.withLock([&](const State& state) {
        return isManagedOrAbsent(state.mappings, nativeSpaceID) ? DesktopManagementMode::managed : DesktopManagementMode::unmanaged;
    });
}

DesktopManagementRecoveryState DesktopManagementStore::recovery() const {
    return state_.withLock([](const State& state) { return state.recovery; });
}

DesktopManagementStore::State DesktopManagementStore::snapshot() const { return state_.snapshot(); }

// The change sees copies, so an exception from it or from the write leaves the state untouched.
void DesktopManagementStore::mutate(const std::function<void(Mappings&, PendingKeys&)>& change) {
    state_.withLock([&](State& state) {
        if (state.recovery.isUnavailable()) throw DesktopManagementError::recoveryRequired();
        Mappings mappings = state.mappings;
        PendingKeys pending = state.pendingReconciliations;
        change(mappings, pending);
        // Compares the results, not the intent: marking a Desktop that is already pending ends
        // here, with no write and the same generation.
        if (mappings == state.mappings && pending == state.pendingReconciliations) return;
        // Written before the commit. In the other order a failed write would leave memory ahead of
        // the file.
        settingsFile_.write(encodeEnvelope(mappings, pending), fileURL_);
        state.mappings = std::move(mappings);
        state.pendingReconciliations = std::move(pending);
        // The file now holds a complete policy, so an earlier notice about a restored backup or a
        // reset no longer applies.
        state.recovery = DesktopManagementRecoveryState::healthy();
        state.generation += 1;
    });
}

void DesktopManagementStore::setMode(DesktopManagementMode mode, const std::string& nativeSpaceID) {
    requireValid(nativeSpaceID);
    mutate([&](Mappings& mappings, PendingKeys& pending) {
        // Setting "managed" on a Desktop without a mapping adds an explicit entry. The mode reads
        // the same as before, but the maps differ, so the file is written and earlier leases
        // lapse.
        mappings[nativeSpaceID] = mode;
        if (mode == DesktopManagementMode::unmanaged) pending.erase(nativeSpaceID);
    });
}

void DesktopManagementStore::replaceMappings(const Mappings& replacement) {
    // All keys are checked before anything is touched, so one bad key rejects the whole
    // replacement.
    for (const auto& [key, mode] : replacement) requireValid(key);
    const Mappings canonical = canonicalMappings(replacement);
    mutate([&](Mappings& mappings, PendingKeys& pending) {
        mappings = canonical;
        // Pending entries survive for Desktops that are still managed under the new mappings and
        // go for those that became unmanaged.
        std::erase_if(pending, [&](const std::string& key) { return !isManagedOrAbsent(mappings, key); });
    });
}

void DesktopManagementStore::markPendingReconciliation(const std::string& nativeSpaceID) {
    requireValid(nativeSpaceID);
    mutate([&](Mappings& mappings, PendingKeys& pending) {
        // An unmanaged Desktop has nothing to resume; the request then changes nothing and raises
        // no error.
        if (isManagedOrAbsent(mappings, nativeSpaceID)) pending.insert(nativeSpaceID);
    });
}

// Takes the key without checking its form: one that is not in the set erases nothing, so nothing
// is written. While the file is unavailable it still throws, through mutate.
void DesktopManagementStore::clearPendingReconciliation(const std::string& nativeSpaceID) {
    mutate([&](Mappings&, PendingKeys& pending) { pending.erase(nativeSpaceID); });
}

void DesktopManagementStore::reset() {
    // Does not use mutate, which refuses to work while the file is unavailable. The write still
    // comes first, so a failure keeps the old state.
    state_.withLock([&](State& state) {
        settingsFile_.write(encodeEnvelope({}, {}), fileURL_);
        // When only pending keys are cleared the generation stays, yet a resume lease lapses all
        // the same, because isCurrent also compares the pending state.
        if (!state.mappings.empty()) state.generation += 1;
        state.mappings.clear();
        state.pendingReconciliations.clear();
        state.recovery = DesktopManagementRecoveryState::healthy();
    });
}

bool DesktopManagementStore::requiresReconciliation(const std::string& nativeSpaceID) const {
    return state_.withLock([&](const State& state) { return state.pendingReconciliations.contains(nativeSpaceID); });
}

std::optional<DesktopManagementLease> DesktopManagementStore::acquireLease(const std::string& nativeSpaceID, bool pending) const {
    if (!DesktopManagementNativeSpaceID::isValid(nativeSpaceID)) return std::nullopt;
    // The checks and the copy of the generation share one lock, so no change can slip in between
    // them.
    return state_.withLock([&](const State& state) -> std::optional<DesktopManagementLease> {
        if (state.recovery.isUnavailable() || !isManagedOrAbsent(state.mappings, nativeSpaceID)) return std::nullopt;
        // Each kind of lease needs its own pending state: a managed lease is refused while the
        // Desktop is pending, a resume lease while it is not.
        if (state.pendingReconciliations.contains(nativeSpaceID) != pending) return std::nullopt;
        return DesktopManagementLease{state.generation, nativeSpaceID};
    });
}

std::optional<DesktopManagementLease> DesktopManagementStore::acquireManagedLease(const std::string& nativeSpaceID) const {
    return acquireLease(nativeSpaceID, false);
}

std::optional<DesktopManagementLease> DesktopManagementStore::acquireResumeLease(const std::string& nativeSpaceID) const {
    return acquireLease(nativeSpaceID, true);
}

bool DesktopManagementStore::isCurrent(const DesktopManagementLease& lease, const std::optional<std::string>& activeNativeSpaceID,
                                       bool permitsPending) const {
    return state_.withLock([&](const State& state) {
        // The generation covers the whole store. A lease taken at 4 lapses when a change to
        // another Desktop makes it 5, even though its own mapping is the same.
        if (state.recovery.isUnavailable() || lease.generation != state.generation) return false;
        // With no known active Desktop no lease is current.
        if (!activeNativeSpaceID || *activeNativeSpaceID != lease.nativeSpaceID) return false;
        if (!isManagedOrAbsent(state.mappings, lease.nativeSpaceID)) return false;
        return state.pendingReconciliations.contains(lease.nativeSpaceID) == permitsPending;
    });
}

}  // namespace corvane
