/*
 * Builds a Space's text keys: one with a uuid is keyed alike on every display, one without falls
 * back to its display and numeric id.
 */
#include "CorvaneCore/system/NativeSpaceInfo.hpp"

namespace corvane {

std::string NativeSpaceInfo::key() const {
    if (!uuid.empty()) return "display:any|space-uuid:" + uuid;
    return "display:" + displayIdentifier + "|space-id:" + std::to_string(id64);
}

std::optional<std::string> NativeSpaceInfo::desktopManagementKey() const {
    if (!kind.isDesktop() || displayIdentifier.empty() || uuid.empty()) return std::nullopt;
    return "display:any|space-uuid:" + uuid;
}

}  // namespace corvane
