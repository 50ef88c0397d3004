/*
 * Decides at construction what this launch does with the files left by an earlier one, then runs
 * that decision through beginRestore and finishRestore. The decision is taken once and kept;
 * beginRestore acts on it, fills the carried content that later saves merge in, and lifts the seal
 * that holds saves back before a fresh run. State changes go through the lock, while file changes
 * go through the write queue, so a deletion lands after the writes queued before it.
 */
#include "CorvaneCore/restore/RestartRestoreJournal.hpp"

#include <exception>
#include <utility>

#include "CorvaneCore/restore/RestartRestoreFile.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/AtomicFileWriter.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"
#include "CorvaneCore/shell/SettingsFile.hpp"
#include "CorvanePlatform/BoundedFileReader.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/Storage.hpp"

namespace corvane {

namespace {

// The whole file, or none when it cannot be read (a missing file included),
// is no regular file or is larger than any settings file.
std::optional<Bytes> readWholeFile(const std::filesystem::path& path) {
    try {
        return BoundedFileReader::readIfPresent(path, SettingsFile::kMaximumBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

bool RestartRestorePreference::isEnabled(const UserDefaults& defaults) { return defaults.boolValue(kDefaultsKey).value_or(true); }

std::filesystem::path RestartRestoreJournal::defaultDirectoryURL(const std::filesystem::path& applicationSupportDirectory) {
    return settingsFolder(applicationSupportDirectory);
}

std::optional<std::string> RestartRestoreJournal::currentBootSessionUUID(ProcessServices& processServices) {
    auto uuid = processServices.bootSessionUUID();
    // An empty string counts as no session; otherwise decideLaunch could take it for a session
    // different from the stored one and start a run as after a reboot.
    if (uuid && uuid->empty()) return std::nullopt;
    return uuid;
}

RestartRestoreJournal::WallClock RestartRestoreJournal::wallClock(const Clock& clock) {
    // The clock is captured by reference, so it must outlive the returned function and any journal
    // holding it.
    return [&clock] { return Date::fromSecondsSince1970(clock.wallClockSeconds()); };
}

RestartRestoreJournal::RestartRestoreJournal(Runtime& runtime, const AppLog& log, const std::filesystem::path& directoryURL,
                                             std::optional<std::string> bootSessionUUID, bool isEnabled, WallClock now)
    : log_(log),
      journalURL_(directoryURL / kJournalFileName),
      pendingURL_(directoryURL / kPendingFileName),
      bootSessionUUID_(std::move(bootSessionUUID)),
      now_(std::move(now)),
      writeQueue_(runtime.makeSerialQueue(kWriteQueueLabel, QualityOfService::utility)) {
    // Runs in the body because it needs the paths, the boot session and the clock set above. No
    // shared_ptr owns the object yet, so nothing called from here may use shared_from_this, as
    // deleteLater does.
    launchDecision_ = decideLaunch(isEnabled);
    state_.withLock([&](State& state) {
        state.isEnabled = isEnabled;
        // When a run is about to start, saves are refused until beginRestore has set the carried
        // content; an early save would otherwise replace the journal without the windows still to
        // be restored.
        state.sealed = launchDecision_.kind == RestartRestoreLaunchDecision::Kind::start;
    });
}

// Launch decision.

namespace {

// A file that is there but does not decode is logged; one that cannot be
// read at all counts as absent silently.
template <class Record, class Decode>
std::optional<Record> readRecord(const std::filesystem::path& url, const AppLog& log, Decode&& decode) {
    const auto bytes = readWholeFile(url);
    if (!bytes) return std::nullopt;
    auto record = decode(*bytes);
    if (!record) log.layout().info("[restart-restore] Ignoring unreadable " + url.filename().string() + ".");
    return record;
}

}  // namespace

// The order of the cases matters: a sealed journal with windows wins over a pending record, and a
// pending record wins over a changed boot session. For example, an unsealed journal with three
// windows from session A, read in session B with no pending file, starts a run as bootChanged; the
// same journal marked as quit cleanly starts none.
RestartRestoreLaunchDecision RestartRestoreJournal::decideLaunch(bool isEnabled) {
    const auto envelope = readRecord<RestartRestoreEnvelope>(journalURL_, log_, restart_restore_file::decodeEnvelope);
    // Comes before the switch check, so sameBootContent is filled even when restoring is off. Two
    // absent sessions also compare equal.
    if (envelope && envelope->bootSessionUUID == bootSessionUUID_) sameBootContent_ = envelope->content;
    if (!isEnabled) return {};

    const auto pending = readRecord<RestartRestorePending>(pendingURL_, log_, restart_restore_file::decodePending);
    const bool hasWindows = envelope && !envelope->content.windows.empty();
    if (hasWindows && envelope->sealedAt) {
        return {.kind = RestartRestoreLaunchDecision::Kind::start, .envelope = envelope, .trigger = RestartRestoreTrigger::sealed};
    }
    // A clock set back makes the age negative: still the same interrupted run.
    if (pending && pending->bootSessionUUID == bootSessionUUID_ &&
        now_().secondsSinceReferenceDate - pending->startedAt.secondsSinceReferenceDate < kResumeWindowSeconds) {
        return {.kind = RestartRestoreLaunchDecision::Kind::resume, .pending = pending};
    }
    // Without both boot sessions a reboot cannot be told from a relaunch.
    if (hasWindows && envelope->bootSessionUUID && bootSessionUUID_ && *envelope->bootSessionUUID != *bootSessionUUID_ && !envelope->quitCleanly) {
        return {.kind = RestartRestoreLaunchDecision::Kind::start, .envelope = envelope, .trigger = RestartRestoreTrigger::bootChanged};
    }
    return {};
}

// Restore.

std::optional<RestartRestorePending> RestartRestoreJournal::beginRestore() {
    if (!isEnabled()) {
        // A journal built with the switch off has not touched the files, as the constructor
        // deletes nothing; this call removes them.
        setEnabled(false);
        return std::nullopt;
    }
    RestartRestorePending pending;
    switch (launchDecision_.kind) {
        case RestartRestoreLaunchDecision::Kind::none:
            // A relaunch in the same boot restores nothing, but its saves still have to keep the
            // windows of Desktops not yet initialised.
            if (sameBootContent_) state_.withLock([&](State& state) { state.carried = *sameBootContent_; });
            deleteLater({pendingURL_});
            return std::nullopt;
        case RestartRestoreLaunchDecision::Kind::start:
            pending = {now_(), bootSessionUUID_, launchDecision_.trigger, launchDecision_.envelope->content};
            break;
        case RestartRestoreLaunchDecision::Kind::resume:
            // Keeps the original startedAt, so repeated crashes do not extend the resume window.
            pending = *launchDecision_.pending;
            break;
    }
    // Both change under one lock, so a save that finds the seal lifted also finds the carried
    // content in place.
    state_.withLock([&](State& state) {
        state.carried = pending.content;
        state.sealed = false;
    });
    writeQueue_->sync([&] {
        // The pending file goes first. A kill before the journal is rewritten still leaves a
        // journal or a pending record to restore from; in the reverse order it would leave an
        // unsealed journal of this boot and no pending file, and the next launch would restore
        // nothing.
        write([&] { return restart_restore_file::encode(pending); }, pendingURL_);
        if (launchDecision_.kind != RestartRestoreLaunchDecision::Kind::start) return;
        // Unsealed and of this boot, so a relaunch in the same boot does not
        // start a second run from it; its own date and content stay.
        RestartRestoreEnvelope reopened = *launchDecision_.envelope;
        // The encoder writes the current form whatever version number was read, so the number is
        // set to match.
        reopened.schemaVersion = RestartRestoreEnvelope::kSchemaVersion;
        reopened.bootSessionUUID = bootSessionUUID_;
        reopened.sealedAt = std::nullopt;
        reopened.quitCleanly = false;
        write([&] { return restart_restore_file::encode(reopened); }, journalURL_);
    });
    return pending;
}

void RestartRestoreJournal::finishRestore(std::vector<RestartRestoreSlot> keeping) {
    // The carried spaces and desktops may stay: merged copies them only for Desktops that still
    // have a carried slot.
    state_.withLock([&](State& state) { state.carried.windows = std::move(keeping); });
    deleteLater({pendingURL_});
}

// Enabling.

bool RestartRestoreJournal::isEnabled() const {
    return state_.withLock([](const State& state) { return state.isEnabled; });
}

void RestartRestoreJournal::setEnabled(bool enabled) {
    state_.withLock([&](State& state) {
        state.isEnabled = enabled;
        if (enabled) return;
        state.last.reset();
        // Without this reset, the first save after turning the switch on again could match the old
        // content and be skipped although the file is gone.
        state.lastWrittenContent.reset();
        state.recent.clear();
        state.carried = {};
    });
    // Queued behind writes already waiting, so none of those can bring a file back after the
    // deletion.
    if (!enabled) deleteLater({journalURL_, pendingURL_});
}

// Files.

bool RestartRestoreJournal::write(const std::function<Bytes()>& encode, const std::filesystem::path& url) const {
    try {
        // Encoding happens inside the try, since it can throw, and before the write, so a record
        // that cannot be encoded leaves the old file in place.
        const Bytes bytes = encode();
        createPrivateFolder(url.parent_path());
        AtomicFileWriter::write(bytes, url);
        return true;
    } catch (const std::exception& error) {
        log_.layout().error("[restart-restore] Could not save " + url.filename().string() + ": " + error.what());
        return false;
    }
}

void RestartRestoreJournal::deleteLater(std::vector<std::filesystem::path> urls) {
    writeQueue_->async([self = shared_from_this(), urls = std::move(urls)] {
        for (const auto& url : urls) {
            // The error_code overload keeps a failed removal from throwing on the queue; a file
            // that is already gone is no error.
            std::error_code ignored;
            std::filesystem::remove(url, ignored);
        }
    });
}

}  // namespace corvane
