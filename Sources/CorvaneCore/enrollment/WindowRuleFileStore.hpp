#pragma once

// The process's window rules, kept in "window-rules.json" with a ".backup"
// copy. A damaged file is set aside and its backup used; when neither can be
// read the store is unavailable and accepts only a replacement that repairs
// it (a reset or an imported archive), so a file the user may still want is
// never overwritten by an ordinary edit.
//
// Replacements are serialised on a write lock held through the file write;
// readers copy an immutable snapshot under a short state lock, so a rule
// decision never waits for the disk.

#include "CorvaneCore/shell/SettingsFile.hpp"
#include "CorvaneCore/system/WindowRuleStore.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class WindowRuleFileStore final : public WindowRuleStore {
public:
    static constexpr const char* kRecoveredWarning = "Window Rules were recovered from their backup.";
    // Followed by where the damaged file is kept.
    static constexpr const char* kResetWarningOpening = "Window Rules could not be read and were reset; the damaged file was kept as ";
    static constexpr const char* kUnavailableWarning =
        "Window Rules could not be read. Management is paused until Rules are reset or restored from a settings backup.";

    // "window-rules.json" in the settings folder.
    static std::filesystem::path defaultFileURL(const std::filesystem::path& applicationSupportDirectory);

    // Loads at once and never fails. Without a file location the rules live
    // in memory only. `notifications` is the default centre, on which
    // "corvane.window-rules-did-change" is posted with this store as sender.
    WindowRuleFileStore(Runtime& runtime, const Logger& log, std::shared_ptr<NotificationCenter> notifications,
                        std::optional<std::filesystem::path> fileURL);
    WindowRuleFileStore(const WindowRuleFileStore&) = delete;
    WindowRuleFileStore& operator=(const WindowRuleFileStore&) = delete;

    State state() const override;
    const std::optional<std::filesystem::path>& fileURL() const { return fileURL_; }

    // Stores a whole new list, in this order of refusals: invalid (too many,
    // an invalid rule, a repeated id), invalidPattern (an expression that
    // does not compile), changed (the stored rules are not `expectedRules`),
    // recoveryRequired (unavailable and not recovering); then the encoding
    // or file error. A refused or failed call changes and posts nothing.
    void replaceAll(const std::vector<WindowRule>& rules, bool recovering, const std::optional<std::vector<WindowRule>>& expectedRules);

private:
    State load() const;
    // `damaged` is where the unreadable file's contents are kept.
    // `read` is what reading the file gave; `damaged` the damaged file's
    // copy, or the file itself when none was made.
    State recoverFromBackup(const SettingsFile::ReadResult& read, const std::filesystem::path& damaged) const;
    void writeRestoredBack(const SettingsFile::ReadResult& read, const Bytes& restored) const;

    std::optional<std::filesystem::path> fileURL_;
    Logger log_;
    SettingsFile settingsFile_;
    std::shared_ptr<NotificationCenter> notifications_;
    std::shared_ptr<Mutex> writeLock_;
    StateLocked<std::shared_ptr<const State>> state_;
};

}  // namespace corvane
