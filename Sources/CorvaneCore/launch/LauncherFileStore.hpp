#pragma once

// The launchers: the built-in set handed in at start-up and the applications
// the user added, kept in "launchers.json" with a ".backup" copy. A damaged
// file is set aside and its backup used; when neither can be read the user
// list is empty and only `replaceAll` may change it.
//
// Changes are serialised on a write lock held through the file write, and
// take effect only when the file was written; readers (every activation
// asks `isLauncher`) copy an immutable snapshot under a short state lock and
// never wait for the disk.

#include "CorvaneCore/autotile/LauncherSet.hpp"
#include "CorvaneCore/launch/UserLauncher.hpp"
#include "CorvaneCore/shell/SettingsFile.hpp"
#include "CorvaneCore/system/LauncherStore.hpp"
#include "CorvanePlatform/ApplicationBundles.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class LauncherFileStore final : public LauncherStore {
public:
    static constexpr int kSchemaVersion = 1;

    struct State {
        // In the order entries were added; a re-added entry goes to the end.
        std::vector<UserLauncher> launchers;
        LauncherRecoveryState recovery;
        friend bool operator==(const State&, const State&) = default;
    };

    // Writes the encoded list to the file; throws what the writer throws.
    using Writer = std::function<void(const Bytes&, const std::filesystem::path&)>;

    struct Configuration {
        LauncherSet builtIns;
        // None: nothing is read or written.
        std::optional<std::filesystem::path> fileURL{};
        // This program's own identifier, which can never be a launcher.
        std::optional<std::string> ownBundleIdentifier{};
        // Why a chosen application is refused, in the platform's words.
        LauncherTexts texts{};
    };

    // "launchers.json" in the settings folder.
    static std::filesystem::path defaultFileURL(const std::filesystem::path& applicationSupportDirectory);

    // Loads at once (writing back a list restored from the backup) and never
    // fails. Messages go to `desktopLog`; "corvane.launchers-did-change" is
    // posted on `notifications` with the store, as a LauncherStore, for
    // sender. `writer` defaults to the shared settings file write.
    LauncherFileStore(Runtime& runtime, const Logger& desktopLog, std::shared_ptr<NotificationCenter> notifications,
                      std::shared_ptr<ApplicationBundles> applicationBundles, Configuration configuration, Writer writer = {});
    LauncherFileStore(const LauncherFileStore&) = delete;
    LauncherFileStore& operator=(const LauncherFileStore&) = delete;

    bool isLauncher(std::string_view bundleIdentifier, std::string_view appName) const override;
    std::set<std::string> userBundleIdentifiers() const override;
    // The recovery warning only while the list is unavailable.
    std::optional<std::string> unavailableWarning() const override;

    const LauncherSet& builtIns() const { return configuration_.builtIns; }
    // The built-in identifiers with the user's; the built-in names.
    LauncherSet effective() const;
    // By display name ignoring case, equal names in list order.
    std::vector<UserLauncher> userLaunchers() const;
    LauncherRecoveryState recoveryState() const;

    // The changes throw LauncherStoreError or the writer's error, and then
    // leave list, recovery state and file as they were and post nothing.
    //
    // Adds the application at the location when it shows no Dock icon,
    // judged by its Info values and the given running applications.
    UserLauncher addApplication(const std::filesystem::path& applicationLocation,
                                const std::vector<std::shared_ptr<RunningApplication>>& runningApplications);
    // Whether the list changed; an unchanged list is neither written nor posted.
    bool remove(const std::string& bundleIdentifier);
    // Allowed in every state: the only way back from an unavailable list,
    // and the only change that clears a restored backup. Posts even when the
    // list is the same.
    void replaceAll(const std::vector<UserLauncher>& launchers);

private:
    State load() const;
    // `read` is what reading the file gave; `recoveryPath` the damaged
    // file's copy, or the file itself when none was made.
    State recoverFromBackup(const SettingsFile::ReadResult& read, const std::filesystem::path& recoveryPath) const;
    void save(const std::vector<UserLauncher>& launchers) const;
    // Runs `change` on a copy of the state under the write lock; when it
    // asks for a write, writes the copy's list and installs it. Posts after
    // the lock is released. Returns what `change` returned.
    bool commit(const std::function<bool(State&)>& change);

    std::shared_ptr<const State> snapshot() const { return state_.snapshot(); }

    Configuration configuration_;
    Logger log_;
    SettingsFile settingsFile_;
    Writer writer_;
    std::shared_ptr<NotificationCenter> notifications_;
    std::shared_ptr<ApplicationBundles> applicationBundles_;
    std::shared_ptr<Mutex> writeLock_;
    StateLocked<std::shared_ptr<const State>> state_;
};

}  // namespace corvane
