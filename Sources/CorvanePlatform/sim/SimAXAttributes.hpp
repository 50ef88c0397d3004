#pragma once

// How the simulated applications answer Accessibility calls: which element
// names what, the injected faults, attribute values, settability and the
// effect of writes and actions. Runs inside SimDesktop's locked section.

#include "CorvanePlatform/sim/SimWorld.hpp"

#include <expected>
#include <optional>
#include <string_view>

namespace corvane::sim {

// What an element names, once resolved. Exactly one of the three holds;
// `app` is also set for a window.
struct AXTarget {
    bool systemWide = false;
    SimApplication* app = nullptr;
    SimWindow* window = nullptr;
};

// invalidUIElement for a window that is gone or an application that quit.
std::expected<AXTarget, AXError> resolveTarget(SimDesktopState& state, const AXElement& element);

// The first injected fault for this call, the window's before its
// application's. `name` absent: only faults that name nothing (whole-call
// faults); present: only faults naming it or nothing.
std::optional<SimAXFault> takeFault(const AXTarget& target, AXCall call, std::optional<std::string_view> name);
std::optional<SimAXFault> takeNamedFault(const AXTarget& target, AXCall call, std::string_view name);

// The messaging time-out that applies to calls with this element.
double messagingTimeout(const SimDesktopState& state, const AXElement& element);

std::expected<PlistValue, AXError> attributeValue(SimDesktopState& state, SimPendingEffects& effects, const AXTarget& target,
                                                  std::string_view attribute, bool countsAsFrameRead = true);
std::expected<bool, AXError> isSettable(const AXTarget& target, std::string_view attribute);
AXError writeAttribute(SimDesktopState& state, SimPendingEffects& effects, const AXTarget& target, std::string_view attribute,
                       const PlistValue& value);
AXError performAction(SimDesktopState& state, SimPendingEffects& effects, const AXTarget& target, std::string_view action);

bool isFrameAttribute(std::string_view attribute);

}  // namespace corvane::sim
