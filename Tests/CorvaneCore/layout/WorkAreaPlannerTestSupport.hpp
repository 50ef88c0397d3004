/*
 * Builds configurations from plain lists of areas and compares such lists with a small tolerance,
 * printing both sides when they differ.
 */
#pragma once

// Small builders and checks shared by the WorkArea planner tests.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CorvaneCore/model/LayoutDefinition.hpp"

namespace corvane::testing {

// Nothing is checked or sorted, so tests can build invalid configurations too. The fixed preset
// name lets them see that it is carried along.
inline DesktopWorkAreaConfiguration configurationOf(std::vector<WorkAreaDefinition> areas, std::int64_t primary = 1) {
    return {primary, std::move(areas), std::string("preset")};
}

inline std::string describeAreas(const std::vector<WorkAreaDefinition>& areas) {
    std::string text;
    for (const auto& area : areas) {
        // to_string prints six decimals, so a smaller difference can fail the check while both
        // texts look alike.
        text += "{" + std::to_string(area.id) + ": " + std::to_string(area.xRatio) + ", " + std::to_string(area.yRatio) + ", " +
                std::to_string(area.widthRatio) + ", " + std::to_string(area.heightRatio) + "} ";
    }
    return text;
}

// Same ids in the same order, every ratio within 1e-9.
inline ::testing::AssertionResult areasNear(const std::vector<WorkAreaDefinition>& actual, const std::vector<WorkAreaDefinition>& expected) {
    bool same = actual.size() == expected.size();
    // A difference in size ends the loop before it starts, which keeps expected[i] in range.
    for (std::size_t i = 0; same && i < actual.size(); ++i) {
        const auto& a = actual[i];
        const auto& e = expected[i];
        same = a.id == e.id && std::abs(a.xRatio - e.xRatio) < 1e-9 && std::abs(a.yRatio - e.yRatio) < 1e-9 &&
               std::abs(a.widthRatio - e.widthRatio) < 1e-9 && std::abs(a.heightRatio - e.heightRatio) < 1e-9;
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << describeAreas(actual) << "\nwant " << describeAreas(expected);
}

}  // namespace corvane::testing
