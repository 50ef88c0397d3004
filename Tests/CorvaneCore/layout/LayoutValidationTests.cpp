/*
 * Pins down which layouts are accepted and the exact error text for each refusal, from a bare list
 * of WorkAreas through a single layout and a list of custom layouts to the built-in ones and the
 * error type. The tables hold good and bad input side by side: failureOf turns a throw into its
 * text, and "" stands for a pass. Because whole messages are compared, several rows break two
 * rules at once and so fix which rule reports first. Reordering checks in the validator or the
 * store can therefore fail these tests even when the same layouts are still refused.
 */
#include "CorvaneCore/model/WorkAreaConfigurationValidator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/model/LayoutStoreError.hpp"

namespace corvane {
namespace {

// Spans the full height, so two columns overlap exactly when their x ranges do, and a row built
// from columns can break only the rules on id, x, width and primary.
WorkAreaDefinition column(std::int64_t id, double x, double width) { return {id, x, 0, width, 1}; }

// The description of the error the call throws, or "" when it passes.
template <class Call>
std::string failureOf(Call&& call) {
    // Only LayoutStoreError is turned into text. Any other exception leaves this function and
    // fails the test that called it.
    try {
        call();
        return "";
    } catch (const LayoutStoreError& error) {
        // An EXPECT, not an ASSERT, so after a wrong code the description is still returned and
        // compared too.
        EXPECT_EQ(error.code(), LayoutStoreError::Code::invalidLayout);
        return error.description();
    }
}

struct ConfigurationCase {
    std::string name;
    std::int64_t primary;
    std::vector<WorkAreaDefinition> workAreas;
    std::string expected;
};

TEST(WorkAreaConfigurationValidator, AppliesItsRulesInOrderAtBothSidesOfEachBound) {
    // Every ordered comparison with NaN is false, so a check such as x < 0 would let it through.
    // The rule for finite ratios needs a row of its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Edges are sums: 0.5 + 0.5001 = 1.0001 passes and 0.5 + 0.5002 = 1.0002 does not, so the
    // tolerance ends between them. Overlap needs both axes: 0 to 0.51 against 0.5 to 1 overlaps by
    // 0.01, but is accepted where the heights only touch at 0.5. In the last row column 3 spans
    // 0.3 to 0.6 and meets both others; the pair 1 and 3 is reported because it comes first in the
    // list.
    const std::vector<ConfigurationCase> cases{
        {"two columns that share an edge", 1, {column(1, 0, 0.3), column(2, 0.3, 0.7)}, ""},
        {"no WorkAreas", 1, {}, "Invalid layout: at least one work area is required."},
        {"a width of exactly 5%", 1, {column(1, 0, 0.05)}, ""},
        {"a width of 4.9%", 1, {column(1, 0, 0.049)}, "Invalid layout: WorkArea 1 must be at least 5% wide and high."},
        {"a height of 4.9%", 1, {{1, 0, 0, 1, 0.049}}, "Invalid layout: WorkArea 1 must be at least 5% wide and high."},
        {"a right edge at 1.0001", 1, {column(1, 0.5, 0.5001)}, ""},
        {"a right edge at 1.0002", 1, {column(1, 0.5, 0.5002)}, "Invalid layout: WorkArea 1 extends past the right edge."},
        {"a bottom edge at 1.0002", 1, {{1, 0, 0.5, 1, 0.5002}}, "Invalid layout: WorkArea 1 extends past the bottom edge."},
        {"x within the tolerance below 0", 1, {column(1, -0.00000000005, 0.5)}, ""},
        {"x below 0", 1, {column(1, -0.001, 0.5)}, "Invalid layout: WorkArea 1 xRatio/yRatio must be >= 0."},
        {"y below 0", 1, {{1, 0, -0.001, 1, 0.5}}, "Invalid layout: WorkArea 1 xRatio/yRatio must be >= 0."},
        {"a ratio that is not a number", 1, {{1, 0, nan, 1, 1}}, "Invalid layout: WorkArea 1 ratios must be finite."},
        {"a duplicate id", 3, {column(3, 0, 0.5), column(3, 0.5, 0.5)}, "Invalid layout: duplicate WorkArea id 3."},
        {"two ids of 0 fail on the first", 0, {column(0, 0, 0.5), column(0, 0.5, 0.5)}, "Invalid layout: WorkArea id must be positive."},
        {"a primary id that names no WorkArea", 4, {column(1, 0, 0.5), column(2, 0.5, 0.5)},
         "Invalid layout: primaryWorkAreaID must match an existing WorkArea id."},
        {"each WorkArea is checked before the primary", 4, {column(1, 0, 0.01)}, "Invalid layout: WorkArea 1 must be at least 5% wide and high."},
        {"an overlap of 0.01 names the earlier id first", 1, {{2, 0, 0, 0.51, 0.51}, {1, 0.5, 0.5, 0.5, 0.5}},
         "Invalid layout: WorkArea 2 and 1 overlap."},
        {"an overlap on one axis only", 1, {{1, 0, 0, 0.51, 0.5}, {2, 0.5, 0.5, 0.5, 0.5}}, ""},
        {"the first overlapping pair in list order", 1, {column(1, 0, 0.4), column(2, 0.5, 0.5), column(3, 0.3, 0.3)},
         "Invalid layout: WorkArea 1 and 3 overlap."},
    };
    for (const auto& testCase : cases) {
        // All rows share one EXPECT line, so the trace is what tells which row failed.
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(failureOf([&] { WorkAreaConfigurationValidator::validate(testCase.primary, testCase.workAreas); }), testCase.expected);
    }
}

// The store looks at a given primary id before the WorkAreas' sizes, while the validator alone
// does so after them. The row with primary 7 also has a width of 0.01, and the primary is what
// gets reported.
TEST(LayoutStoreValidation, ChecksIdTitleAndPrimaryBeforeTheWorkAreas) {
    struct Case {
        std::string name;
        LayoutDefinition layout;
        std::string expected;
    };
    // The first row has ids 3 and 2 and no primary, so a fallback to a fixed id of 1 would fail
    // it. The last row has no id to fall back on and must still end in the ordinary error for an
    // empty list.
    const std::vector<Case> cases{
        {"a layout without a primary uses its smallest id", {"cols", "Columns", std::nullopt, {column(3, 0, 0.5), column(2, 0.5, 0.5)}}, ""},
        {"a blank id", {" \n", "Columns", std::nullopt, {column(1, 0, 1)}}, "Invalid layout: id is required."},
        {"a title of three spaces", {"cols", "   ", std::nullopt, {column(1, 0, 1)}}, "Invalid layout: title is required."},
        {"a primary id that names no WorkArea", {"cols", "Columns", 7, {column(1, 0, 0.01), column(2, 0.5, 0.5)}},
         "Invalid layout: primaryWorkAreaID must match an existing WorkArea id."},
        {"invalid WorkAreas", {"cols", "Columns", 1, {column(1, 0, 0.6), column(2, 0.5, 0.5)}}, "Invalid layout: WorkArea 1 and 2 overlap."},
        {"no WorkAreas", {"cols", "Columns", std::nullopt, {}}, "Invalid layout: at least one work area is required."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(failureOf([&] { LayoutStore::validate(testCase.layout); }), testCase.expected);
    }
}

TEST(LayoutStoreValidation, CustomLayoutsMayNotUseReservedOrRepeatedIds) {
    const LayoutDefinition columns{"cols", "Columns", std::nullopt, {column(1, 0, 0.5), column(2, 0.5, 0.5)}};
    // The 30/70 split is accepted beside a custom layout because its id is not reserved, although
    // BuiltInLayouts supplies it.
    const auto byID = LayoutStore::validatedLayouts({columns, BuiltInLayouts::split30_70()});
    EXPECT_EQ(byID.size(), 2u);
    EXPECT_EQ(byID.at("cols"), columns);

    auto full = BuiltInLayouts::full();
    EXPECT_EQ(failureOf([&] { LayoutStore::validatedLayouts({columns, full}); }), "Invalid layout: persisted custom layout uses reserved id 'full'.");
    EXPECT_EQ(failureOf([&] { LayoutStore::validatedLayouts({columns, columns}); }), "Invalid layout: duplicate layout id 'cols'.");
    // A copy that differs from the valid layout in its title alone. It stands before the reserved
    // 'full' in the list, and its title is the fault reported.
    auto invalid = columns;
    invalid.title = "";
    EXPECT_EQ(failureOf([&] { LayoutStore::validatedLayouts({invalid, full}); }), "Invalid layout: title is required.");
}

TEST(BuiltInLayouts, AreValidAndOnlyFullIsReserved) {
    EXPECT_EQ(BuiltInLayouts::ids(), (std::set<std::string>{"full"}));
    EXPECT_EQ(BuiltInLayouts::full(), (LayoutDefinition{"full", "Full", 1, {{1, 0, 0, 1, 1}}}));
    EXPECT_EQ(BuiltInLayouts::split30_70().title, "30/70");
    EXPECT_EQ(BuiltInLayouts::split50_50().id, "split-50-50");
    for (const auto& layout : {BuiltInLayouts::full(), BuiltInLayouts::split30_70(), BuiltInLayouts::split50_50()}) {
        EXPECT_NO_THROW(LayoutStore::validate(layout)) << layout.id;
    }
    // The starter layouts pass through the check for custom layouts, so they may neither include
    // 'full' nor repeat an id.
    EXPECT_NO_THROW(LayoutStore::validatedLayouts(BuiltInLayouts::starterLayouts()));
}

TEST(LayoutStoreError, DescribesEachCase) {
    EXPECT_EQ(LayoutStoreError::unknownLayout("grid").description(), "Unknown layout: grid.");
    EXPECT_EQ(LayoutStoreError::builtInLayoutIsReadOnly("full").description(), "'full' is a built-in layout and cannot be edited.");
    EXPECT_EQ(LayoutStoreError::invalidLayout("id is required.").description(), "Invalid layout: id is required.");
    // The closing period is added only where the reason lacks one: this reason has none and gains
    // it, while the one above keeps its single period.
    EXPECT_EQ(LayoutStoreError::invalidLayout("no reason").description(), "Invalid layout: no reason.");
}

}  // namespace
}  // namespace corvane
