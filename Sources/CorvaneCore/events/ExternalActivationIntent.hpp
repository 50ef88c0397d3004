#pragma once

// An activation of an application that came from outside the keyboard
// commands: a launcher, or an application activated before or on a visible
// Desktop.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct ExternalActivationIntent {
    // The application an activation came from or went to.
    struct ApplicationIdentity {
        std::int32_t processIdentifier = 0;
        std::string bundleIdentifier;
        std::string appName;
        friend bool operator==(const ApplicationIdentity&, const ApplicationIdentity&) = default;
    };

    // Where the expectation comes from. Its payload: the launcher
    // application (`launcherIdentity`) for `launcher`; the Desktop the
    // activation left (`sourceSpaceDescriptor`) for the other two.
    enum class Provenance { launcher, applicationActivationBeforeSpace, applicationActivationOnVisibleDesktop };

    Uuid id{};
    std::optional<std::int32_t> targetProcessIdentifier{};
    std::optional<std::string> targetBundleIdentifier{};
    std::optional<std::string> targetAppName{};
    Provenance provenance = Provenance::launcher;
    std::optional<ApplicationIdentity> launcherIdentity{};
    std::optional<std::string> sourceSpaceDescriptor{};
    std::optional<Uuid> interactionID{};
    double createdAtUptime = 0;

    friend bool operator==(const ExternalActivationIntent&, const ExternalActivationIntent&) = default;
};

}  // namespace corvane
