/*
 * Holds the login preference in memory behind a lock and mirrors it to user defaults. The stored
 * document is read once, at construction; from then on readers are answered from memory and
 * replace is the one way to change it. A document that cannot be used becomes a warning beside a
 * disabled preference, not an error.
 */
#include "CorvaneCore/menubar/LaunchAtLoginPreferenceStore.hpp"

#include "CorvanePlatform/Storage.hpp"

namespace corvane {

namespace {

using Mode = LaunchAtLoginPreferenceState::Mode;

constexpr const char* kUnsupportedVersionWarning =
    "The saved Open Corvane at login preference uses an unsupported version. Choose on or off to replace it.";
constexpr const char* kUnreadableWarning = "The saved Open Corvane at login preference could not be read. Choose on or off to replace it.";
constexpr const char* kUnsavableVersionWarning =
    "The Open Corvane at login preference could not be saved because its version is unsupported. Choose on or off to replace it.";

void write(UserDefaults& defaults, const LaunchAtLoginPreferenceState& state) {
    const std::string encoded = launch_at_login_preference_coding::encode(state);
    defaults.setData(LaunchAtLoginPreferenceStore::kDefaultsKey, DefaultsData(encoded.begin(), encoded.end()));
}

LaunchAtLoginPreferenceStore::Storage load(UserDefaults* defaults, Mode initialMode) {
    const auto fresh = LaunchAtLoginPreferenceState::current(initialMode);
    // Without user defaults the preference lives in memory only and starts without a warning.
    if (!defaults) return {fresh, std::nullopt};
    const auto stored = defaults->value(LaunchAtLoginPreferenceStore::kDefaultsKey);
    if (!stored) {
        write(*defaults, fresh);
        return {fresh, std::nullopt};
    }
    const auto disabled = LaunchAtLoginPreferenceState::current(Mode::disabled);
    // A stored value of another type gives no data here and ends as unreadable, just like
    // malformed JSON.
    const auto* data = stored->as<DefaultsData>();
    const auto decoded =
        data ? launch_at_login_preference_coding::decode(std::string_view(reinterpret_cast<const char*>(data->data()), data->size())) : std::nullopt;
    if (!decoded) return {disabled, kUnreadableWarning};
    if (decoded->schemaVersion != LaunchAtLoginPreferenceState::kSupportedSchemaVersion) return {disabled, kUnsupportedVersionWarning};
    return {*decoded, std::nullopt};
}

}  // namespace

// The second initializer reads defaults_, so that member must stay declared before storage_.
LaunchAtLoginPreferenceStore::LaunchAtLoginPreferenceStore(std::shared_ptr<UserDefaults> defaults, Mode initialMode)
    : defaults_(std::move(defaults)), storage_(load(defaults_.get(), initialMode), "launch-at-login-preference") {}

void LaunchAtLoginPreferenceStore::replace(const LaunchAtLoginPreferenceState& state) {
    storage_.withLock([&](Storage& storage) {
        if (state.schemaVersion != LaunchAtLoginPreferenceState::kSupportedSchemaVersion) {
            // The refusal changes only the warning; the preference in memory and the stored
            // document stay as they were.
            storage.recoveryWarning = kUnsavableVersionWarning;
            return;
        }
        storage.preference = state;
        storage.recoveryWarning.reset();
        // Writing under the lock keeps memory and user defaults in the same order when two threads
        // replace at once.
        if (defaults_) write(*defaults_, state);
    });
}

LaunchAtLoginPreferenceState LaunchAtLoginPreferenceStore::preference() const {
    return storage_.withLock([](const Storage& storage) { return storage.preference; });
}

std::optional<std::string> LaunchAtLoginPreferenceStore::recoveryWarning() const {
    return storage_.withLock([](const Storage& storage) { return storage.recoveryWarning; });
}

}  // namespace corvane
