#pragma once

// The applications the user excluded, kept in "excluded-apps.json" with a
// ".backup" copy. An older file (a bare list) is upgraded at start; a damaged
// one is set aside and its backup used; when neither can be read the list is
// empty, additions and removals are refused, and only a reset or an imported
// archive bring the store back.
//
// Changes are serialised on a write lock held through the file write, and
// take effect only when the file was written; readers copy an immutable
// snapshot under a short state lock and never wait for the disk.

#include "CorvaneCore/enrollment/UserAppExclusion.hpp"
#include "CorvaneCore/shell/SettingsFile.hpp"
#include "CorvaneCore/system/UserAppExclusionStore.hpp"
#include "CorvanePlatform/ApplicationBundles.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <filesystem>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace corvane {

class JSONValueReader;

class UserAppExclusionFileStore final : public UserAppExclusionStore {
public:
    static constexpr int kSchemaVersion = 1;

    struct State {
        // In the order entries were added, one per bundle identifier.
        std::vector<UserAppExclusion> exclusions;
        UserAppExclusionRecoveryState recovery;
        friend bool operator==(const State&, const State&) = default;
    };

    // "excluded-apps.json" in the settings folder.
    static std::filesystem::path defaultFileURL(const std::filesystem::path& applicationSupportDirectory);
    // One entry's object, as the file and the settings archive hold it;
    // reading throws DecodingError.
    static nlohmann::json exclusionJSON(const UserAppExclusion& exclusion);
    static UserAppExclusion decodeExclusion(const JSONValueReader& reader);

    // Loads at once (writing back an upgraded or recovered list) and never
    // fails. Messages go to `desktopLog`; "corvane.user-app-exclusions-did-
    // change" is posted on `notifications` with the store, as a
    // UserAppExclusionStore, for sender.
    // `missingIdentityReason` follows the name of a file that is no application.
    UserAppExclusionFileStore(Runtime& runtime, const Logger& desktopLog, std::shared_ptr<NotificationCenter> notifications,
                              std::shared_ptr<ApplicationBundles> applicationBundles, std::filesystem::path fileURL,
                              std::string missingIdentityReason = LauncherTexts{}.missingIdentityReason);
    UserAppExclusionFileStore(const UserAppExclusionFileStore&) = delete;
    UserAppExclusionFileStore& operator=(const UserAppExclusionFileStore&) = delete;

    bool contains(std::string_view bundleIdentifier) const override;
    std::set<std::string> bundleIdentifiers() const override;
    // By display name, ignoring case, equal names in list order.
    std::vector<UserAppExclusion> all() const;
    UserAppExclusionRecoveryState recovery() const;
    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The changes throw UserAppExclusionError or the file error of the
    // write, and then leave the list as it was and post nothing.
    //
    // Adds the application bundle at the location under its display name.
    UserAppExclusion addApplication(const std::filesystem::path& applicationLocation);
    // Replaces the entry of the same application, or appends; refused while
    // the store is unavailable.
    void replaceOrAppend(const UserAppExclusion& exclusion);
    void remove(const std::string& bundleIdentifier);
    // Allowed in every state: they repair an unavailable store.
    void reset();
    void replaceAll(const std::vector<UserAppExclusion>& exclusions);

private:
    struct LoadResult {
        State state;
        bool needsSave = false;
    };

    LoadResult load() const;
    // `read` is what reading the file gave; `recoveryPath` the damaged
    // file's copy, or the file itself when none was made.
    LoadResult recoverFromBackup(const SettingsFile::ReadResult& read, const std::filesystem::path& recoveryPath) const;
    void save(const std::vector<UserAppExclusion>& exclusions) const;
    // Runs `change` on a copy of the state under the write lock, saves the
    // copy's list and installs it; posts after the lock is released.
    template <class Change>
    void commit(Change&& change);

    std::shared_ptr<const State> snapshot() const { return state_.snapshot(); }

    std::filesystem::path fileURL_;
    Logger log_;
    SettingsFile settingsFile_;
    std::shared_ptr<NotificationCenter> notifications_;
    std::shared_ptr<ApplicationBundles> applicationBundles_;
    std::string missingIdentityReason_;
    std::shared_ptr<Mutex> writeLock_;
    StateLocked<std::shared_ptr<const State>> state_;
};

}  // namespace corvane
