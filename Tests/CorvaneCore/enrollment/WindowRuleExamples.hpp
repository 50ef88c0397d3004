/*
 * Builds rules with fixed ids and texts that the enrollment tests compare by value, so two calls
 * with the same arguments give equal rules.
 */
#pragma once

// Rules for the enrollment tests: valid unless a test changes a field.

#include "CorvaneCore/system/WindowRule.hpp"

#include <cstdint>
#include <string>

namespace corvane::testing {

inline constexpr const char* kMailBundle = "com.example.mail";
inline constexpr const char* kWorkDesktop = "display:any|space-uuid:7B1E2C2A-0000-4000-8000-000000000001";
inline constexpr const char* kHomeDesktop = "display:any|space-uuid:7B1E2C2A-0000-4000-8000-000000000002";

// The number lands in the last byte and 0x40 in byte 6: ruleID(9) is
// 00000000-0000-4000-0000-000000000009.
inline Uuid ruleID(std::uint8_t number) {
    Uuid::Bytes bytes{};
    bytes[15] = number;
    bytes[6] = 0x40;
    return Uuid(bytes);
}

// The id defaults to 1, so two of these rules in one list need an explicit id; WindowRuleFileStore
// refuses duplicates.
inline WindowRule dontManageRule(std::string title, WindowRule::TitleMatch match = WindowRule::TitleMatch::equals, std::uint8_t id = 1) {
    WindowRule rule;
    rule.id = ruleID(id);
    rule.name = "Mail rule";
    rule.bundleIdentifier = kMailBundle;
    rule.applicationName = "Mail";
    rule.title = std::move(title);
    rule.titleMatch = match;
    rule.action = WindowRule::Action::dontManage;
    return rule;
}

// Two side-by-side WorkAreas, 1 on the left and 2 on the right.
inline WorkAreaLayoutFingerprint twoColumnLayout() {
    return {{{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}};
}

// Its default id of 2 lets it share a list with a default do-not-manage rule. It is always scoped
// to a Desktop, and workAreaID should be 1 or 2 to exist in the layout.
inline WindowRule placementRule(std::string title, std::int64_t workAreaID, std::optional<Uuid> layerID = std::nullopt,
                                std::uint8_t id = 2, std::string desktopID = kWorkDesktop) {
    WindowRule rule = dontManageRule(std::move(title), WindowRule::TitleMatch::contains, id);
    rule.action = WindowRule::Action::placeInWorkArea;
    rule.desktopID = std::move(desktopID);
    rule.placement = WindowRulePlacement{workAreaID, twoColumnLayout(), layerID, std::nullopt};
    return rule;
}

}  // namespace corvane::testing
