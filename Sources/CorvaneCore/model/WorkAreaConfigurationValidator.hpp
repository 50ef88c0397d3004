#pragma once

// The one validation of a WorkArea list with its primary id, shared by the
// layout stores, layer sets, planners and settings import, so a
// configuration one of them accepts is accepted by all. Header-only: the
// workspace model validates layer sets with it.
//
// The bounds carry tolerances for ratios computed in floating point: a
// WorkArea must be at least 0.0499999999 wide and high, may reach 1.0001 on
// the right and bottom and -1e-10 on the left and top, and two WorkAreas may
// overlap by at most 1e-10 on an axis.

#include <cmath>
#include <cstdint>
#include <set>
#include <span>
#include <string>

#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"

namespace corvane {

struct WorkAreaConfigurationValidator {
    static constexpr double kMinimumOrigin = -1e-10;
    static constexpr double kMinimumExtent = 0.0499999999;
    static constexpr double kMaximumFarEdge = 1.0001;
    static constexpr double kOverlapTolerance = 1e-10;

    // Throws LayoutStoreError::invalidLayout with the first rule that fails.
    static void validate(std::int64_t primaryWorkAreaID, std::span<const WorkAreaDefinition> workAreas) {
        if (workAreas.empty()) fail("at least one work area is required.");
        std::set<std::int64_t> seenIDs;
        for (const auto& area : workAreas) validateOne(area, seenIDs);
        if (!seenIDs.contains(primaryWorkAreaID)) fail("primaryWorkAreaID must match an existing WorkArea id.");
        validateNoOverlap(workAreas);
    }

private:
    [[noreturn]] static void fail(std::string message) { throw LayoutStoreError::invalidLayout(std::move(message)); }

    static void validateOne(const WorkAreaDefinition& area, std::set<std::int64_t>& seenIDs) {
        const std::string id = std::to_string(area.id);
        if (!seenIDs.insert(area.id).second) fail("duplicate WorkArea id " + id + ".");
        if (area.id < 1) fail("WorkArea id must be positive.");
        if (!std::isfinite(area.xRatio) || !std::isfinite(area.yRatio) || !std::isfinite(area.widthRatio) || !std::isfinite(area.heightRatio)) {
            fail("WorkArea " + id + " ratios must be finite.");
        }
        if (area.xRatio < kMinimumOrigin || area.yRatio < kMinimumOrigin) fail("WorkArea " + id + " xRatio/yRatio must be >= 0.");
        if (area.widthRatio < kMinimumExtent || area.heightRatio < kMinimumExtent) fail("WorkArea " + id + " must be at least 5% wide and high.");
        if (area.xRatio + area.widthRatio > kMaximumFarEdge) fail("WorkArea " + id + " extends past the right edge.");
        if (area.yRatio + area.heightRatio > kMaximumFarEdge) fail("WorkArea " + id + " extends past the bottom edge.");
    }

    static void validateNoOverlap(std::span<const WorkAreaDefinition> workAreas) {
        for (std::size_t i = 0; i < workAreas.size(); ++i) {
            for (std::size_t j = i + 1; j < workAreas.size(); ++j) {
                const auto& a = workAreas[i];
                const auto& b = workAreas[j];
                const double horizontal = std::min(a.xRatio + a.widthRatio, b.xRatio + b.widthRatio) - std::max(a.xRatio, b.xRatio);
                const double vertical = std::min(a.yRatio + a.heightRatio, b.yRatio + b.heightRatio) - std::max(a.yRatio, b.yRatio);
                if (horizontal > kOverlapTolerance && vertical > kOverlapTolerance) {
                    fail("WorkArea " + std::to_string(a.id) + " and " + std::to_string(b.id) + " overlap.");
                }
            }
        }
    }
};

}  // namespace corvane
