#pragma once

// Space ids by window number, as a test sets them; unknown windows answer
// none.

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "CorvaneCore/model/NativeSpaceProviding.hpp"

namespace corvane::testing {

class ScriptedWindowSpaceMembership final : public WindowSpaceMembershipProviding {
public:
    std::optional<std::set<std::uint64_t>> spaceIDs(std::int64_t windowID) const override {
        const auto found = spacesByWindow.find(windowID);
        if (found == spacesByWindow.end()) return std::nullopt;
        return found->second;
    }
    std::map<std::int64_t, std::set<std::uint64_t>> spacesByWindow;
};

}  // namespace corvane::testing
