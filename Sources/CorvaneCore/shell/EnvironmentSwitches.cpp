/*
 * Two readings of a switch share one lookup: isOn treats an absent variable as on, isOptedIn
 * treats it as off. The named switches only choose a variable and one of these readings.
 */
#include "CorvaneCore/shell/EnvironmentSwitches.hpp"

namespace corvane::EnvironmentSwitches {

namespace {

// The result points into the environment map, so it is valid only while that entry stays.
const std::string* lookUp(const Environment& environment, const std::string& name) {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : &found->second;
}

}  // namespace

bool isOn(const Environment& environment, const std::string& name, const std::optional<std::string>& fallbackName) {
    const std::string* value = lookUp(environment, name);
    if (!value && fallbackName) value = lookUp(environment, *fallbackName);
    // The match is exact: "false" or "00" still leaves the switch on.
    return !value || *value != "0";
}

bool isOptedIn(const Environment& environment, const std::string& name) {
    const std::string* value = lookUp(environment, name);
    return value && *value == "1";
}

bool isRestartRestoreEnabled(const Environment& environment) { return isOn(environment, "CORVANE_RESTART_RESTORE"); }

bool isRestartSpaceMoveEnabled(const Environment& environment) { return isOn(environment, "CORVANE_RESTART_SPACE_MOVE"); }

bool isDesktopInputTraceEnabled(const Environment& environment) { return isOptedIn(environment, "CORVANE_TRACE_DESKTOP_INPUT"); }

bool isHangSamplerEnabled(std::optional<bool> userDefaultsValue, const Environment& environment) {
    // A stored false is no veto; like an absent value, it leaves the decision to the environment.
    if (userDefaultsValue == true) return true;
    return isOptedIn(environment, "CORVANE_HANG_SAMPLER");
}

}  // namespace corvane::EnvironmentSwitches
