/*
 * Rewrites a display-specific key by cutting it at the first UUID marker and keeping what follows.
 */
#include "CorvaneCore/model/DesktopKey.hpp"

namespace corvane {

std::string DesktopKey::canonicalKey(std::string_view key) {
    if (!key.starts_with(kDisplayPrefix)) return std::string(key);
    const auto marker = key.find(kSpaceUUIDMarker);
    if (marker == std::string_view::npos) return std::string(key);
    const std::string_view display = key.substr(kDisplayPrefix.size(), marker - kDisplayPrefix.size());
    const std::string_view uuid = key.substr(marker + kSpaceUUIDMarker.size());
    // "display:7|space-uuid:AB" splits into "7" and "AB" and becomes "display:any|space-uuid:AB";
    // a further '|' after the marker leaves the key unchanged.
    if (display.empty() || uuid.empty() || uuid.find('|') != std::string_view::npos) return std::string(key);
    return std::string(kCanonicalPrefix) + std::string(uuid);
}

}  // namespace corvane
