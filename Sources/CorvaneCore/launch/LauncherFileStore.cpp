/*
 * Loads, checks and saves the user's launcher list as JSON, and answers lookups from memory.
 * Construction reads the file once through load, which hands over to recoverFromBackup when the
 * contents cannot be used. Later edits go through commit: it copies the current State, lets a
 * callback alter the copy, saves it, then swaps the shared pointer and posts. Queries work on a
 * snapshot, so they see one whole State even while an edit is running. The decoder refuses empty
 * or repeated identifiers, and the edits keep to that rule so that a saved list can be read back.
 */
#include "CorvaneCore/launch/LauncherFileStore.hpp"

#include "CorvaneCore/launch/LauncherEligibility.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvanePlatform/BoundedFileReader.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>

namespace corvane {
namespace {

// The list of schema version 1 with every identifier non-empty and unique;
// anything else, a newer schema included, is unreadable.
std::optional<std::vector<UserLauncher>> decodeLauncherEnvelope(const Bytes& bytes) {
    // The last two arguments ask for no callback and no exceptions: malformed text gives a
    // discarded value, which the next line turns into nullopt.
    const nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    try {
        // A DecodingError from a single entry rejects the whole document, so a partly read list is
        // never returned.
        const JSONValueReader reader(json);
        if (reader.field("schemaVersion").int64() != LauncherFileStore::kSchemaVersion) return std::nullopt;
        std::vector<UserLauncher> launchers;
        std::set<std::string> seen;
        for (const JSONValueReader& element : reader.field("launchers").elements()) {
            UserLauncher launcher{element.field("bundleIdentifier").string(), element.field("displayName").string(), std::nullopt};
            if (const auto path = element.optionalField("applicationPath")) launcher.applicationPath = path->string();
            // insert gives false in second for a repeat, so the entries "a", "b", "a" fail on the
            // third. It copies the identifier, so it has to come before the launcher is moved into
            // the list.
            if (launcher.bundleIdentifier.empty() || !seen.insert(launcher.bundleIdentifier).second) return std::nullopt;
            launchers.push_back(std::move(launcher));
        }
        return launchers;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// Holds an incoming list to the decoder's rule; without this a list could be written that the next
// start rejects. An empty list passes.
bool hasUniqueNonEmptyIdentifiers(const std::vector<UserLauncher>& launchers) {
    std::set<std::string> seen;
    return std::all_of(launchers.begin(), launchers.end(),
                       [&](const UserLauncher& launcher) { return !launcher.bundleIdentifier.empty() && seen.insert(launcher.bundleIdentifier).second; });
}

}  // namespace

std::filesystem::path LauncherFileStore::defaultFileURL(const std::filesystem::path& applicationSupportDirectory) {
    return settingsFolder(applicationSupportDirectory) / "launchers.json";
}

LauncherFileStore::LauncherFileStore(Runtime& runtime, const Logger& desktopLog, std::shared_ptr<NotificationCenter> notifications,
                                     std::shared_ptr<ApplicationBundles> applicationBundles, Configuration configuration, Writer writer)
    : configuration_(std::move(configuration)),
      log_(desktopLog),
      settingsFile_(desktopLog),
      writer_(std::move(writer)),
      notifications_(std::move(notifications)),
      applicationBundles_(std::move(applicationBundles)),
      writeLock_(runtime.makeMutex("corvane.launchers-write")),
      state_(nullptr, "corvane.launchers-state") {
    // Set before load runs, because recovery may save through writer_. Capturing this is sound
    // because the store can be neither copied nor moved.
    if (!writer_) {
        writer_ = [this](const Bytes& bytes, const std::filesystem::path& path) { settingsFile_.write(bytes, path); };
    }
    // Loading bypasses commit: no other thread can hold the store yet, so the write lock is not
    // taken, and a recovery here posts no notification.
    auto state = std::make_shared<const State>(load());
    state_.withLock([&](std::shared_ptr<const State>& current) { current = std::move(state); });
}

LauncherFileStore::State LauncherFileStore::load() const {
    if (!configuration_.fileURL) return {};
    const std::filesystem::path& file = *configuration_.fileURL;
    const SettingsFile::ReadResult result = SettingsFile::read(file);
    // A missing file gives an empty list without a look at the backup.
    if (std::holds_alternative<SettingsFile::Missing>(result)) return {};
    if (const auto* contents = std::get_if<SettingsFile::Contents>(&result)) {
        if (auto launchers = decodeLauncherEnvelope(contents->bytes)) return {std::move(*launchers), LauncherRecoveryState::healthy()};
        // Recovery is given the path that preserveInvalid returns. In the last case below there
        // are no contents to keep, so the file's own path is passed.
        return recoverFromBackup(result, settingsFile_.preserveInvalid(contents->bytes, file));
    }
    return recoverFromBackup(result, file);
}

// Ends in one of three states: the backup's list; an empty list reset to defaults, when the
// damaged file was moved aside; or an unavailable list, which addApplication and remove refuse to
// change.
LauncherFileStore::State LauncherFileStore::recoverFromBackup(const SettingsFile::ReadResult& read, const std::filesystem::path& recoveryPath) const {
    // A rejected path may be a link or a folder the user put there on
    // purpose: it is never replaced by a write-back.
    const bool mayRewriteFile = !std::holds_alternative<SettingsFile::Rejected>(read);
    std::optional<std::vector<UserLauncher>> restored;
    // A read that throws and contents that do not decode end alike, with nothing restored.
    try {
        restored = decodeLauncherEnvelope(BoundedFileReader::read(SettingsFile::backupPath(*configuration_.fileURL), SettingsFile::kMaximumBytes));
    } catch (const std::exception&) {
        restored.reset();
    }
    // Restored from its backup, nothing was lost. Without one, damaged
    // contents kept aside give way to the defaults, so that the next start
    // reads a sound file; a file that cannot be read or moved stays, and
    // the user's settings are gone until they act, which is an error.
    const bool movedAside = !restored && settingsFile_.moveAsideDamaged(recoveryPath, *configuration_.fileURL);
    const auto replacement = SettingsFile::replacement(restored.has_value(), movedAside);
    const std::string recovery = "[settings] " + SettingsFile::recoveryText("Launchers", read, *configuration_.fileURL, recoveryPath, replacement);
    restored ? log_.notice(recovery) : log_.error(recovery);
    // Returns before the write below, so a file that could be neither restored nor moved is not
    // overwritten with an empty list.
    if (!restored && !movedAside) return {{}, LauncherRecoveryState::unavailable(recoveryPath.string())};
    if (mayRewriteFile) {
        // A failed write-back is logged and goes no further: the recovered state still takes
        // effect in memory and construction succeeds.
        try {
            save(restored.value_or(std::vector<UserLauncher>{}));
        } catch (const std::exception& error) {
            log_.error(std::string("[settings] Could not restore launchers: ") + error.what());
        }
    }
    // The move is tried only when nothing was restored, so past this line restored must hold a
    // list and may be dereferenced.
    if (movedAside) return {{}, LauncherRecoveryState::resetToDefaults(recoveryPath.string())};
    return {std::move(*restored), LauncherRecoveryState::restoredBackup(recoveryPath.string())};
}

// Without a file URL this returns quietly and commit still installs the change, so the list then
// lives in memory alone.
void LauncherFileStore::save(const std::vector<UserLauncher>& launchers) const {
    if (!configuration_.fileURL) return;
    // The file lists launchers by identifier, whatever order they were added in.
    std::vector<const UserLauncher*> sorted;
    // Sorting pointers leaves the caller's list in the order of adding and copies no launcher.
    // They point into launchers and are used only during this call.
    for (const UserLauncher& launcher : launchers) sorted.push_back(&launcher);
    std::stable_sort(sorted.begin(), sorted.end(), [](const UserLauncher* a, const UserLauncher* b) { return a->bundleIdentifier < b->bundleIdentifier; });
    nlohmann::json entries = nlohmann::json::array();
    for (const UserLauncher* launcher : sorted) {
        nlohmann::json entry{{"bundleIdentifier", launcher->bundleIdentifier}, {"displayName", launcher->displayName}};
        if (launcher->applicationPath) entry["applicationPath"] = *launcher->applicationPath;
        entries.push_back(std::move(entry));
    }
    // Object keys come out sorted: "launchers" before "schemaVersion".
    const nlohmann::json envelope{{"schemaVersion", kSchemaVersion}, {"launchers", entries}};
    // dump throws on text that is not valid UTF-8. That happens before writer_ is called, so the
    // file is not touched.
    writer_(bytesOf(envelope.dump(2)), *configuration_.fileURL);
}

bool LauncherFileStore::commit(const std::function<bool(State&)>& change) {
    {
        // Held from the copy to the swap. If two edits could both start from [a], one adding b and
        // the other c, the later swap would lose the earlier entry.
        std::lock_guard<Mutex> guard(*writeLock_);
        State next = *snapshot();
        if (!change(next)) return false;
        // Saving comes before installing: when it throws, readers stay on the old list and nothing
        // is posted.
        save(next.launchers);
        auto installed = std::make_shared<const State>(std::move(next));
        state_.withLock([&](std::shared_ptr<const State>& state) { state = std::move(installed); });
    }
    // Posted after the write lock is released, so an observer may change the store in turn without
    // waiting for a lock its own thread holds. Readers already see the new state by then.
    if (notifications_) notifications_->post(std::string(default_notification::kLaunchersDidChange), static_cast<const LauncherStore*>(this));
    return true;
}

bool LauncherFileStore::isLauncher(std::string_view bundleIdentifier, std::string_view appName) const {
    if (!bundleIdentifier.empty() && configuration_.builtIns.bundleIdentifiers.contains(bundleIdentifier)) return true;
    if (!appName.empty() && configuration_.builtIns.appNames.contains(appName)) return true;
    if (bundleIdentifier.empty()) return false;
    // User launchers match by identifier only, never by name.
    const auto state = snapshot();
    // User entries are compared by the built-in set's own ordering, so both kinds of launcher
    // follow the same rule.
    const LauncherIdentityLess& less = configuration_.builtIns.bundleIdentifiers.key_comp();
    return std::any_of(state->launchers.begin(), state->launchers.end(),
                       [&](const UserLauncher& launcher) { return less.same(launcher.bundleIdentifier, bundleIdentifier); });
}

std::set<std::string> LauncherFileStore::userBundleIdentifiers() const {
    std::set<std::string> identifiers;
    // Held by name: the loop would otherwise outlive the snapshot, which a
    // concurrent change may free.
    const auto state = snapshot();
    for (const UserLauncher& launcher : state->launchers) identifiers.insert(launcher.bundleIdentifier);
    return identifiers;
}

std::optional<std::string> LauncherFileStore::unavailableWarning() const {
    const LauncherRecoveryState recovery = recoveryState();
    return recovery.isUnavailable() ? recovery.warning() : std::nullopt;
}

LauncherSet LauncherFileStore::effective() const {
    LauncherSet launchers = configuration_.builtIns;
    const auto state = snapshot();
    // The set ignores an identifier it holds as equal to a built-in one, and the built-in spelling
    // stays.
    for (const UserLauncher& launcher : state->launchers) launchers.bundleIdentifiers.insert(launcher.bundleIdentifier);
    return launchers;
}

std::vector<UserLauncher> LauncherFileStore::userLaunchers() const {
    // The temporary snapshot lasts until the copy is made; the sort then reorders the copy, not
    // the shared state.
    std::vector<UserLauncher> launchers = snapshot()->launchers;
    std::stable_sort(launchers.begin(), launchers.end(),
                     [](const UserLauncher& a, const UserLauncher& b) { return caseFolded(a.displayName) < caseFolded(b.displayName); });
    return launchers;
}

LauncherRecoveryState LauncherFileStore::recoveryState() const { return snapshot()->recovery; }

// The checks on the application run before the write lock is taken. The recovery state is checked
// inside commit, where no other edit can change it before the save.
UserLauncher LauncherFileStore::addApplication(const std::filesystem::path& applicationLocation,
                                               const std::vector<std::shared_ptr<RunningApplication>>& runningApplications) {
    const auto bundle = applicationBundles_ ? applicationBundles_->bundle(applicationLocation) : std::nullopt;
    if (!bundle || !bundle->bundleIdentifier || bundle->bundleIdentifier->empty()) {
        throw LauncherStoreError::missingBundleIdentifier(applicationLocation, configuration_.texts.missingIdentityReason);
    }
    const std::string& bundleIdentifier = *bundle->bundleIdentifier;
    // Falls back from the display name to the bundle's name to the file name without extension:
    // "/Apps/Foo.app" with neither gives "Foo".
    const std::string displayName = bundle->displayName.value_or(bundle->name.value_or(applicationLocation.stem().string()));
    // An unset own identifier equals no string, so the check then lets everything through.
    if (configuration_.ownBundleIdentifier == bundleIdentifier) throw LauncherStoreError::ownApplication();
    if (configuration_.builtIns.bundleIdentifiers.contains(bundleIdentifier)) throw LauncherStoreError::alreadyBuiltIn(displayName);
    const auto policies = LauncherEligibility::runningPolicies(runningApplications, bundleIdentifier);
    // With Info values, an icon that is neither shown nor unknown is needed to pass. Unknown has
    // its own error, since neither the declaration nor the running instances settled the matter.
    if (bundle->info) {
        const auto dockIcon = LauncherEligibility::dockIcon(*bundle->info, policies);
        if (dockIcon == LauncherEligibility::DockIcon::shown) throw LauncherStoreError::notALauncherApp(displayName, configuration_.texts.ordinaryApplicationReason);
        if (dockIcon == LauncherEligibility::DockIcon::unknown) throw LauncherStoreError::openToVerify(displayName);
    } else if (std::ranges::find(policies, ActivationPolicy::regular) != policies.end()) {
        // A desktop entry or a program file declares nothing: only what its
        // running instances show tells. One that shows ordinary windows is
        // no launcher; one that is not running is taken at its word, since a
        // launcher's panel is seldom open while its Settings pane is.
        throw LauncherStoreError::notALauncherApp(displayName, configuration_.texts.ordinaryApplicationReason);
    }

    UserLauncher launcher{bundleIdentifier, displayName, applicationLocation.string()};
    commit([&](State& state) {
        if (state.recovery.isUnavailable()) throw LauncherStoreError::recoveryRequired();
        // Erasing before appending keeps identifiers unique and refreshes the stored name and
        // path: adding a again to [a, b] gives [b, a].
        std::erase_if(state.launchers, [&](const UserLauncher& entry) { return entry.bundleIdentifier == bundleIdentifier; });
        state.launchers.push_back(launcher);
        return true;
    });
    return launcher;
}

bool LauncherFileStore::remove(const std::string& bundleIdentifier) {
    return commit([&](State& state) {
        if (state.recovery.isUnavailable()) throw LauncherStoreError::recoveryRequired();
        // No match gives false, and commit then skips the save, the swap and the notification.
        return std::erase_if(state.launchers, [&](const UserLauncher& entry) { return entry.bundleIdentifier == bundleIdentifier; }) > 0;
    });
}

void LauncherFileStore::replaceAll(const std::vector<UserLauncher>& launchers) {
    if (!hasUniqueNonEmptyIdentifiers(launchers)) throw LauncherStoreError::invalidImport();
    commit([&](State& state) {
        // Replaces the recovery state along with the list and does not ask what it was, so this
        // also works on an unavailable list.
        state = State{launchers, LauncherRecoveryState::healthy()};
        return true;
    });
}

}  // namespace corvane
