#pragma once

// The live platform on a test display, with no user storage: what the
// backend tests drive directly, without a running corvane.

#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/x11/X11Platform.hpp"

#include <map>
#include <optional>
#include <string>

namespace corvane::testing {

// `environment` is the process environment the platform reads (where the
// desktop entries are, say).
inline std::optional<PlatformServices> makeTestX11Platform(Runtime& runtime, const std::string& displayName,
                                                           std::map<std::string, std::string> environment = {}) {
    SimulatedPlatformOptions options;
    options.userStorage = UserStorage{{}, nullptr};
    options.environment = std::move(environment);
    return makeX11Platform(runtime, std::move(options), displayName);
}

// The process the platform's focus reads name: the system-wide focused
// application, and the frontmost one; 0 for none.
inline ProcessID focusedApplicationPID(const PlatformServices& services) {
    const auto value = services.accessibility->copyAttributeValue(AXElement::systemWide(), ax_attribute::kFocusedApplication);
    const auto element = value ? value->elementValue() : std::nullopt;
    return element ? element->creatorPID() : 0;
}
inline ProcessID frontmostApplicationPID(const PlatformServices& services) {
    const auto frontmost = services.applications->frontmostApplication();
    return frontmost ? frontmost->processIdentifier() : 0;
}

}  // namespace corvane::testing
