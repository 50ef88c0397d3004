#pragma once

// A window whose public window number ("AXWindowNumber") and private window
// id disagree. While one is recorded the window has no binding and no native
// identity, so identity matching never trusts it.

#include <cstddef>
#include <cstdint>
#include <functional>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"

namespace corvane {

struct CGWindowIdentityMismatch {
    std::int64_t publicWindowID = 0;
    std::int64_t privateWindowID = 0;

    friend bool operator==(const CGWindowIdentityMismatch&, const CGWindowIdentityMismatch&) = default;

    nlohmann::json toJSON() const;
    static CGWindowIdentityMismatch fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane

template <>
struct std::hash<corvane::CGWindowIdentityMismatch> {
    std::size_t operator()(const corvane::CGWindowIdentityMismatch& mismatch) const noexcept {
        return std::hash<std::int64_t>{}(mismatch.publicWindowID) * 31 + std::hash<std::int64_t>{}(mismatch.privateWindowID);
    }
};
