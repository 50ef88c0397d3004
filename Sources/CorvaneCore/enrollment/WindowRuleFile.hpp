#pragma once

// The format of "window-rules.json", which the settings archive carries too:
// do-not-manage rules under "rules", placement rules under "placementRules"
// and the user's order of all of them under "order". Reading is strict: one
// bad value anywhere makes the whole content unreadable, since skipping a
// record would silently lose a rule.

#include "CorvaneCore/system/WindowRule.hpp"
#include "CorvanePlatform/Bytes.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

class JSONValueReader;

class WindowRuleFile {
public:
    static constexpr std::int64_t kSchemaVersion = 1;
    static constexpr std::size_t kMaximumRuleCount = 1000;

    // The rules in the user's order, canonicalised; none when the bytes are
    // not a valid file of schema version 1. Patterns are not compiled here:
    // a stored rule whose expression no longer compiles still loads.
    static std::optional<std::vector<WindowRule>> decode(const Bytes& bytes);
    // Pretty-printed with sorted keys.
    static Bytes encode(const std::vector<WindowRule>& rules);
    // One rule's object, as the file and the settings archive hold it; reading
    // throws DecodingError.
    static nlohmann::json ruleJSON(const WindowRule& rule);
    static WindowRule decodeRule(const JSONValueReader& reader);

    // One list in the user's order: rules named by `order` by their first
    // position there, then the unnamed ones, do-not-manage rules first, each
    // in their given order.
    static std::vector<WindowRule> combined(const std::vector<WindowRule>& dontManageRules, const std::vector<WindowRule>& placementRules,
                                            const std::optional<std::vector<Uuid>>& order);
    // Throws WindowRuleError::invalid for more than 1000 rules, an invalid
    // rule or a repeated id.
    static void validate(const std::vector<WindowRule>& rules);
    // Desktop keys that name a concrete display become display-independent,
    // so a scoped rule keeps matching its Desktop on another display.
    static std::vector<WindowRule> canonicalized(std::vector<WindowRule> rules);
};

}  // namespace corvane
