/*
 * Runs the indexed lookup and the row-by-row walk over the same small row lists and requires equal
 * answers. Each case also carries the expected order written by hand, so a mistake shared by both
 * lookups would still fail.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/VisibleSnapshotIndex.hpp"

namespace corvane {
namespace {

constexpr std::int64_t kPID = 10;
constexpr std::int64_t kWindow = 5;

// The defaults give a row that counts as visible: width 400 and layer 0. A case spoils one
// property at a time, and the order tells otherwise equal rows apart in the result.
DebugWindowSnapshot row(std::int64_t order, std::int64_t pid, std::int64_t window, std::int64_t width = 400, std::int64_t layer = 0) {
    return DebugWindowSnapshot{.order = order, .windowID = window, .ownerPID = pid, .layer = layer, .bounds = {10, 10, width, 300}};
}

struct VisibleRowCase {
    std::string name;
    std::vector<DebugWindowSnapshot> rows;
    // The order of the row found, none when none is.
    std::optional<std::int64_t> found;
};

// The lookup answers as the walk of every row it replaces does.
TEST(VisibleSnapshotIndex, findsTheOneVisibleRowOfABoundWindowAsAWalkOfTheRowsDoes) {
    const std::vector<VisibleRowCase> cases{
        {"the one visible row", {row(0, 7, 1), row(1, kPID, kWindow), row(2, kPID, 6)}, 1},
        {"no row of the window", {row(0, kPID, 6)}, std::nullopt},
        {"the number in another process", {row(0, 11, kWindow)}, std::nullopt},
        {"two visible rows of the window", {row(0, kPID, kWindow), row(1, kPID, kWindow)}, std::nullopt},
        {"a row without width beside the visible one", {row(0, kPID, kWindow, 0), row(1, kPID, kWindow)}, 1},
        {"a row of another layer beside the visible one", {row(0, kPID, kWindow, 400, 3), row(1, kPID, kWindow)}, 1},
        {"only a row of another layer", {row(0, kPID, kWindow, 400, 3)}, std::nullopt},
    };
    const CGWindowBinding binding{.windowID = kWindow, .evidence = CGWindowBindingEvidence::axPrivateDirect};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto walked = LayoutManagerEnrollment::visibleSnapshot(binding, kPID, c.rows);
        // The index is a temporary that is gone after this statement, so the pointer is usable
        // below only if it refers to a row in c.rows.
        const auto* row = VisibleSnapshotIndex(c.rows).visibleRow(binding, kPID);
        // Copying the row into an optional turns a null pointer into nullopt, which makes it
        // comparable with the walk's result.
        const auto looked = row != nullptr ? std::optional(*row) : std::nullopt;
        EXPECT_EQ(looked, walked);
        EXPECT_EQ(looked ? std::optional(looked->order) : std::nullopt, c.found);
    }
}

}  // namespace
}  // namespace corvane
