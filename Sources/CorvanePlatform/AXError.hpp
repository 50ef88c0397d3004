#pragma once

// Result codes of Accessibility calls. The numbers are the ones other
// applications' answers carry, so an unknown code still travels unchanged
// (an enum class may hold any int32 value) and is named "unknown(<code>)".

#include <cstdint>
#include <string>

namespace corvane {

enum class AXError : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    invalidUIElementObserver = -25203,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
    notEnoughPrecision = -25214,
};

inline std::int32_t code(AXError error) { return static_cast<std::int32_t>(error); }
inline AXError axErrorFromCode(std::int32_t value) { return static_cast<AXError>(value); }

// "success", "failure", ..., "notEnoughPrecision"; "unknown(<code>)" otherwise.
std::string name(AXError error);

}  // namespace corvane
