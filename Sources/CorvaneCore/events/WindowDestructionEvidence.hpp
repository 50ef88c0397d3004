#pragma once

// Why a window is believed gone, from the strongest kind of evidence to the
// corroborated ones. The raw text is what coded window events and traces
// carry.

#include <optional>
#include <string_view>

namespace corvane {

enum class WindowDestructionEvidence {
    // The window's process instance ended.
    applicationTermination,
    // The window's own Accessibility destruction notification.
    accessibilityNotification,
    // The element is invalid and the window is absent on every Space.
    corroboratedEnumerationRemoval,
    // The element is invalid and the window server corroborates the removal.
    corroboratedWindowRemoval,
};

std::string_view rawValue(WindowDestructionEvidence evidence);
// The case whose raw text is exactly `text`, or none.
std::optional<WindowDestructionEvidence> windowDestructionEvidence(std::string_view text);

}  // namespace corvane
