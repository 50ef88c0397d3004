/*
 * Converts the management mode to and from its stored text and checks the form of the keys it is
 * stored under.
 */
#include "CorvaneCore/model/DesktopManagementMode.hpp"

namespace corvane {

std::string_view rawValue(DesktopManagementMode mode) {
    switch (mode) {
        case DesktopManagementMode::managed:
            return "managed";
        case DesktopManagementMode::unmanaged:
            return "unmanaged";
    }
    return "managed";
}

std::optional<DesktopManagementMode> desktopManagementModeFromRawValue(std::string_view text) {
    if (text == "managed") return DesktopManagementMode::managed;
    if (text == "unmanaged") return DesktopManagementMode::unmanaged;
    return std::nullopt;
}

bool DesktopManagementNativeSpaceID::isValid(std::string_view key) {
    constexpr std::string_view prefix = "display:";
    constexpr std::string_view marker = "|space-uuid:";
    if (!key.starts_with(prefix)) return false;
    // Searched in the whole key, so the text is refused inside the display part too.
    if (key.find("space-id:") != std::string_view::npos) return false;
    const std::string_view rest = key.substr(prefix.size());
    const auto markerAt = rest.find(marker);
    if (markerAt == std::string_view::npos) return false;
    // "display:A|space-uuid:B" leaves "A|space-uuid:B": the marker is at 1 and the UUID is "B".
    // Without a display part the marker is at 0, which the last test refuses.
    const std::string_view uuid = rest.substr(markerAt + marker.size());
    if (uuid.empty() || uuid.find('|') != std::string_view::npos) return false;
    return markerAt > 0;
}

}  // namespace corvane
