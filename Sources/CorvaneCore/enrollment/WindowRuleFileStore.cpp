#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"

#include "CorvaneCore/system/WindowRuleError.hpp"
#include "CorvaneCore/enrollment/WindowRuleFile.hpp"
#include "CorvanePlatform/BoundedFileReader.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"

#include <mutex>

namespace corvane {

std::filesystem::path WindowRuleFileStore::defaultFileURL(const std::filesystem::path& applicationSupportDirectory) {
    return settingsFolder(applicationSupportDirectory) / "window-rules.json";
}

WindowRuleFileStore::WindowRuleFileStore(Runtime& runtime, const Logger& log, std::shared_ptr<NotificationCenter> notifications,
                                         std::optional<std::filesystem::path> fileURL)
    : fileURL_(std::move(fileURL)),
      log_(log),
      settingsFile_(log),
      notifications_(std::move(notifications)),
      writeLock_(runtime.makeMutex("corvane.window-rules-write")),
      state_(nullptr, "corvane.window-rules-state") {
    auto loaded = std::make_shared<const State>(load());
    state_.withLock([&](std::shared_ptr<const State>& state) { state = std::move(loaded); });
}

WindowRuleStore::State WindowRuleFileStore::state() const {
    const std::shared_ptr<const State> snapshot = state_.snapshot();
    return *snapshot;
}

WindowRuleStore::State WindowRuleFileStore::load() const {
    if (!fileURL_) return State{};
    const SettingsFile::ReadResult result = SettingsFile::read(*fileURL_);
    if (std::holds_alternative<SettingsFile::Missing>(result)) return State{};
    std::filesystem::path damaged = *fileURL_;
    if (const auto* contents = std::get_if<SettingsFile::Contents>(&result)) {
        if (auto rules = WindowRuleFile::decode(contents->bytes)) return State{std::move(*rules), std::nullopt, true};
        damaged = settingsFile_.preserveInvalid(contents->bytes, *fileURL_);
    }
    return recoverFromBackup(result, damaged);
}

WindowRuleStore::State WindowRuleFileStore::recoverFromBackup(const SettingsFile::ReadResult& read, const std::filesystem::path& damaged) const {
    try {
        const Bytes bytes = BoundedFileReader::read(SettingsFile::backupPath(*fileURL_), SettingsFile::kMaximumBytes);
        if (auto rules = WindowRuleFile::decode(bytes)) {
            log_.notice("[rules] " + SettingsFile::recoveryText("Window rules", read, *fileURL_, damaged, SettingsFile::Replacement::backup));
            writeRestoredBack(read, bytes);
            return State{std::move(*rules), kRecoveredWarning, true};
        }
    } catch (const std::exception&) {
        // Unreadable like an undecodable backup: nothing to restore.
    }
    // Damaged contents kept aside give way to an empty rule list, so that
    // the next start reads a sound file.
    if (settingsFile_.moveAsideDamaged(damaged, *fileURL_)) {
        log_.error("[rules] " + SettingsFile::recoveryText("Window rules", read, *fileURL_, damaged, SettingsFile::Replacement::defaults));
        writeRestoredBack(read, WindowRuleFile::encode({}));
        return State{{}, std::string(kResetWarningOpening) + damaged.string() + ".", true};
    }
    // A file that cannot be read or moved stays, and management is withheld
    // until the user acts, so the log names what to act on.
    log_.error("[rules] " + SettingsFile::recoveryText("Window rules", read, *fileURL_, damaged, SettingsFile::Replacement::nothing) +
               " Management is paused.");
    return State{{}, kUnavailableWarning, false};
}

// The damaged file is kept aside already; the restored rules (or none) take its place,
// so the next start reads them rather than restoring them once more. A
// rejected path (a link, not a regular file, too large) is the user's and
// stays untouched until the next replacement.
void WindowRuleFileStore::writeRestoredBack(const SettingsFile::ReadResult& read, const Bytes& restored) const {
    if (std::holds_alternative<SettingsFile::Rejected>(read)) return;
    try {
        settingsFile_.write(restored, *fileURL_);
    } catch (const std::exception& error) {
        log_.error("[rules] Could not write the restored window rules to " + fileURL_->string() + ": " + error.what());
    }
}

void WindowRuleFileStore::replaceAll(const std::vector<WindowRule>& rules, bool recovering,
                                     const std::optional<std::vector<WindowRule>>& expectedRules) {
    WindowRuleFile::validate(rules);
    for (const WindowRule& rule : rules) {
        if (auto error = rule.patternError()) throw WindowRuleError::invalidPattern(*error);
    }
    auto replacement = std::make_shared<const State>(State{WindowRuleFile::canonicalized(rules), std::nullopt, true});
    {
        std::lock_guard<Mutex> guard(*writeLock_);
        const std::shared_ptr<const State> current = state_.snapshot();
        if (expectedRules && *expectedRules != current->rules) throw WindowRuleError::changed();
        if (!current->available && !recovering) throw WindowRuleError::recoveryRequired();
        if (fileURL_) settingsFile_.write(WindowRuleFile::encode(replacement->rules), *fileURL_);
        state_.withLock([&](std::shared_ptr<const State>& state) { state = replacement; });
    }
    if (notifications_) {
        notifications_->post(std::string(default_notification::kWindowRulesDidChange), static_cast<const WindowRuleStore*>(this));
    }
}

}  // namespace corvane
