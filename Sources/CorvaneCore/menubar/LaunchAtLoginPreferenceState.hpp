#pragma once

// The user's wish about Open at login, as stored: a schema version (only 1
// is understood) and one of four modes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct LaunchAtLoginPreferenceState {
    enum class Mode {
        // Not wanted, and not registered as far as the program knows.
        disabled,
        // Wanted, not yet registered.
        enableRequested,
        // Registered with the system (enabled or waiting for approval).
        registered,
        // Not wanted, but the registration may still exist.
        disableRequested,
    };

    static constexpr std::int64_t kSupportedSchemaVersion = 1;

    std::int64_t schemaVersion = kSupportedSchemaVersion;
    Mode mode = Mode::disabled;

    static LaunchAtLoginPreferenceState current(Mode mode) { return {kSupportedSchemaVersion, mode}; }

    friend bool operator==(const LaunchAtLoginPreferenceState&, const LaunchAtLoginPreferenceState&) = default;
};

std::string_view rawValue(LaunchAtLoginPreferenceState::Mode mode);

namespace launch_at_login_preference_coding {

// {"schemaVersion":1,"mode":"enableRequested"}: compact, both keys required.
std::string encode(const LaunchAtLoginPreferenceState& state);
// Absent when the text is not such an object or the mode is none of the four.
std::optional<LaunchAtLoginPreferenceState> decode(std::string_view json);

}  // namespace launch_at_login_preference_coding

}  // namespace corvane
