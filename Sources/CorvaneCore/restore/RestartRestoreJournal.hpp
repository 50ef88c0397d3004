#pragma once

// Remembers where every managed window sat, so that after a log-out, a
// restart, a power-off or a reboot after a crash the next launch can put the
// windows back. Two files in the settings folder:
//
// - "restart-restore.json", one envelope: rewritten with every placement
//   save, sealed at power-off, marked as quit cleanly at a normal quit;
// - "restart-restore-pending.json": present while a restore run is in
//   progress, so that a run interrupted by a crash is resumed.
//
// The initialiser reads both once and decides whether this launch starts a
// restore run, resumes one, or does nothing; `beginRestore` turns that into
// the pending record the run works on and `finishRestore` ends it. Every
// save merges the old content back in for the Desktops this process has not
// initialised yet, so a save made before the user visits a Desktop does not
// forget its windows.
//
// Files are written compact with sorted keys, atomically (a kill at any
// moment leaves the old or the new file whole), in a private folder, with no
// backup copy. All writes and deletions run in the order requested on the
// serial queue "corvane.restart-restore"; the state sits behind one lock that
// is never held across file input or output.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/model/Date.hpp"
#include "CorvaneCore/restore/RestartRestoreContent.hpp"
#include "CorvanePlatform/Bytes.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AppLog;
class ProcessServices;
class UserDefaults;

struct RestartRestoreLaunchDecision {
    enum class Kind { none, start, resume };

    Kind kind = Kind::none;
    // `start`: the envelope read from the journal and why it is restored.
    std::optional<RestartRestoreEnvelope> envelope{};
    RestartRestoreTrigger trigger = RestartRestoreTrigger::sealed;
    // `resume`: the record read from the pending file.
    std::optional<RestartRestorePending> pending{};

    friend bool operator==(const RestartRestoreLaunchDecision&, const RestartRestoreLaunchDecision&) = default;
};

struct RestartRestorePreference {
    static constexpr const char* kDefaultsKey = "restartRestoreEnabled";
    // The stored boolean; anything else (absent, another kind) is on.
    static bool isEnabled(const UserDefaults& defaults);
};

// Built with std::make_shared: queued work keeps the journal alive until it ran.
class RestartRestoreJournal : public std::enable_shared_from_this<RestartRestoreJournal> {
public:
    static constexpr const char* kWriteQueueLabel = "corvane.restart-restore";
    static constexpr const char* kJournalFileName = "restart-restore.json";
    static constexpr const char* kPendingFileName = "restart-restore-pending.json";
    // A run interrupted longer ago than this is not resumed.
    static constexpr double kResumeWindowSeconds = 180;
    // Contents replaced longer ago than this are no longer sealed.
    static constexpr double kRecentContentSeconds = 60;

    using WallClock = std::function<Date()>;

    // Held once however many of the journal's records hold it: each holds
    // every window of the desktop, and mostly they hold the same.
    using SharedContent = std::shared_ptr<const RestartRestoreContent>;

    struct RecentContent {
        SharedContent content;
        // When a newer, different content was noted; absent for the newest.
        std::optional<Date> replacedAt;
    };

    // The settings folder of that Application Support folder.
    static std::filesystem::path defaultDirectoryURL(const std::filesystem::path& applicationSupportDirectory);
    // The kernel's boot session; absent when it cannot be read.
    static std::optional<std::string> currentBootSessionUUID(ProcessServices& processServices);
    // The runtime's wall clock as a date.
    static WallClock wallClock(const Clock& clock);

    // Reads both files on the calling thread and makes the launch decision.
    RestartRestoreJournal(Runtime& runtime, const AppLog& log, const std::filesystem::path& directoryURL, std::optional<std::string> bootSessionUUID,
                          bool isEnabled, WallClock now);
    RestartRestoreJournal(const RestartRestoreJournal&) = delete;
    RestartRestoreJournal& operator=(const RestartRestoreJournal&) = delete;

    const std::filesystem::path& journalURL() const { return journalURL_; }
    const std::filesystem::path& pendingURL() const { return pendingURL_; }
    const RestartRestoreLaunchDecision& launchDecision() const { return launchDecision_; }
    // The journal's content when the file came from this boot session.
    const std::optional<RestartRestoreContent>& sameBootContent() const { return sameBootContent_; }

    bool isEnabled() const;
    // Turning off forgets everything noted and deletes both files.
    void setEnabled(bool enabled);

    // The periodic save; returns at once.
    void save(RestartRestoreContent content, std::set<std::string> initializedDesktopIDs);
    // The save at quit; returns once written.
    void saveForTermination(RestartRestoreContent content, std::set<std::string> initializedDesktopIDs);
    // Power-off: stops saves and seals the fullest recent content; returns at once.
    void beginSeal();
    // Power-off: seals with the content captured now as one candidate; returns once written.
    void completeSeal(RestartRestoreContent content, std::set<std::string> initializedDesktopIDs);
    // The power-off was cancelled: saves go on and the last content is written unsealed.
    void unseal();

    // The record to restore, written to the pending file, or none.
    std::optional<RestartRestorePending> beginRestore();
    // The run closed: only these slots are still carried; the pending file goes.
    void finishRestore(std::vector<RestartRestoreSlot> keeping);

    // The old content merged into a new one for the Desktops not yet initialised.
    RestartRestoreContent merged(const RestartRestoreContent& content, const std::set<std::string>& initializedDesktopIDs) const;

private:
    struct State {
        bool isEnabled = true;
        bool sealed = false;
        std::vector<RecentContent> recent;
        SharedContent last;
        SharedContent lastWrittenContent;
        RestartRestoreContent carried;
    };

    RestartRestoreLaunchDecision decideLaunch(bool isEnabled);
    // The recent content held for `content`.
    SharedContent noteRecent(RestartRestoreContent content);
    std::optional<RestartRestoreContent> fullestRecent(const std::optional<RestartRestoreContent>& latest) const;
    // Whether a save's work may write now.
    bool acceptsSaves() const;
    void writeEnvelope(SharedContent content, std::optional<Date> sealedAt, bool quitCleanly, bool force);
    // False after logging why the file could not be written.
    bool write(const std::function<Bytes()>& encode, const std::filesystem::path& url) const;
    void deleteLater(std::vector<std::filesystem::path> urls);

    const AppLog& log_;
    std::filesystem::path journalURL_;
    std::filesystem::path pendingURL_;
    std::optional<std::string> bootSessionUUID_;
    WallClock now_;
    std::shared_ptr<DispatchQueue> writeQueue_;
    std::optional<RestartRestoreContent> sameBootContent_;
    RestartRestoreLaunchDecision launchDecision_;
    StateLocked<State> state_{{}, "corvane.restart-restore.state"};
};

}  // namespace corvane
