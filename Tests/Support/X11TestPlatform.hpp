#pragma once

// The live platform on a test display, with no user storage: what the
// backend tests drive directly, without a running corvane.

#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/linux/LinuxProcessServices.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11Platform.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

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

// A desktop's options that take the test runner's parent for this program,
// so that this process's windows are another application's.
inline X11DesktopOptions x11OptionsTakingThisProcessForAnother(std::shared_ptr<NotificationCenter> workspace,
                                                               std::shared_ptr<NotificationCenter> defaults,
                                                               std::function<void(std::function<void()>)> inputBarrier) {
    return X11DesktopOptions{.ownPID = static_cast<ProcessID>(::getppid()),
                             .processServices = std::make_shared<LinuxProcessServices>(std::vector<std::string>{}, std::map<std::string, std::string>{}),
                             .workspaceCenter = std::move(workspace),
                             .defaultCenter = std::move(defaults),
                             .inputBarrier = std::move(inputBarrier)};
}

}  // namespace corvane::testing
