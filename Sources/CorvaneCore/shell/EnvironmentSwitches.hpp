#pragma once

// How the process's environment switches are read. Switches are read once at
// start-up from the environment handed in by the platform's process services.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

using Environment = std::map<std::string, std::string>;

namespace EnvironmentSwitches {

// On unless the variable holds exactly "0"; absent means on. The fallback
// name is read only when the primary name is absent.
bool isOn(const Environment& environment, const std::string& name, const std::optional<std::string>& fallbackName = std::nullopt);

// For the diagnostic switches that cost something: on only when the
// variable holds exactly "1".
bool isOptedIn(const Environment& environment, const std::string& name);

// Whether restart restore keeps its journal ("CORVANE_RESTART_RESTORE").
bool isRestartRestoreEnabled(const Environment& environment);
// Whether restart restore may move windows between Spaces ("CORVANE_RESTART_SPACE_MOVE").
bool isRestartSpaceMoveEnabled(const Environment& environment);
// Whether the Desktop selection monitor traces every input event ("CORVANE_TRACE_DESKTOP_INPUT").
bool isDesktopInputTraceEnabled(const Environment& environment);
// Whether the main-thread hang sampler runs: a true user-defaults Boolean
// under "CORVANE_HANG_SAMPLER" turns it on, otherwise the environment
// variable of that name must hold exactly "1".
bool isHangSamplerEnabled(std::optional<bool> userDefaultsValue, const Environment& environment);

}  // namespace EnvironmentSwitches

}  // namespace corvane
