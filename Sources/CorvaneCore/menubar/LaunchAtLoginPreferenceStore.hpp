#pragma once

// The stored Open-at-login preference, under "launchAtLoginPreferenceState"
// in user defaults. A stored document that cannot be used leaves the
// preference disabled with a recovery warning (and the document untouched)
// until the user chooses on or off; while the warning stands, automatic
// reconciliation is suspended.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CorvaneCore/menubar/LaunchAtLoginPreferenceState.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class UserDefaults;

class LaunchAtLoginPreferenceStore {
public:
    static constexpr std::string_view kDefaultsKey = "launchAtLoginPreferenceState";

    struct Storage {
        LaunchAtLoginPreferenceState preference;
        std::optional<std::string> recoveryWarning;
    };

    // Without a stored value the preference starts at `initialMode` and is
    // written at once.
    LaunchAtLoginPreferenceStore(std::shared_ptr<UserDefaults> defaults, LaunchAtLoginPreferenceState::Mode initialMode);

    // A state of schema version 1 becomes the preference (and clears the
    // warning); any other version is refused with a warning of its own.
    void replace(const LaunchAtLoginPreferenceState& state);

    LaunchAtLoginPreferenceState preference() const;
    std::optional<std::string> recoveryWarning() const;
    Storage storage() const { return storage_.snapshot(); }

private:
    std::shared_ptr<UserDefaults> defaults_;
    StateLocked<Storage> storage_;
};

}  // namespace corvane
