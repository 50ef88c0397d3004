/*
 * Builds and compares the text keys of a Space; the prefixes are spelled out in each method and
 * must stay identical, or hasKey() stops agreeing with key().
 */
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

std::string NativeSpaceInfo::key() const {
    if (!uuid.empty()) return "display:any|space-uuid:" + uuid;
    return "display:" + displayIdentifier + "|space-id:" + std::to_string(id64);
}

bool NativeSpaceInfo::hasKey(std::string_view text) const {
    // Cuts each matched part off `text`, so the final comparison covers the whole remainder and
    // rejects trailing characters.
    const auto consume = [&text](std::string_view part) {
        if (!text.starts_with(part)) return false;
        text.remove_prefix(part.size());
        return true;
    };
    if (!uuid.empty()) return consume("display:any|space-uuid:") && text == uuid;
    return consume("display:") && consume(displayIdentifier) && consume("|space-id:") && text == std::to_string(id64);
}

std::optional<std::string> NativeSpaceInfo::desktopManagementKey() const {
    if (!kind.isDesktop() || displayIdentifier.empty() || uuid.empty()) return std::nullopt;
    return "display:any|space-uuid:" + uuid;
}

}  // namespace corvane
