#pragma once

// Space ids by window number, as a test sets them; unknown windows answer
// none. Records what it is asked.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "CorvaneCore/model/NativeSpaceProviding.hpp"

namespace corvane::testing {

class ScriptedWindowSpaceMembership final : public WindowSpaceMembershipProviding {
public:
    std::optional<std::set<std::uint64_t>> spaceIDs(std::int64_t windowID) const override {
        asked.push_back(windowID);
        const auto found = spacesByWindow.find(windowID);
        if (found == spacesByWindow.end()) return std::nullopt;
        return found->second;
    }
    std::map<std::int64_t, std::set<std::uint64_t>> spacesByWindow;
    // The window numbers asked, in order.
    mutable std::vector<std::int64_t> asked;
};

}  // namespace corvane::testing
