/*
 * Checks the small value types that the platform services exchange: error codes and their names,
 * accessibility elements as set keys, and property-list values. The property-list tests build
 * nested lists and maps, then look at them through lookups, typed accessors, equality and the
 * printed form. Kind matters as much as content there, and sharing of storage is told apart from
 * equality by comparing the pointers that the accessors return.
 */
#include "CorvanePlatform/AXError.hpp"
#include "CorvanePlatform/PropertyList.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace corvane {
namespace {

TEST(AXErrorName, EveryCodeHasItsNameAndOthersAreUnknown) {
    // The last two rows lie outside the named range, one just below it and one positive: their
    // names carry the number, so an unexpected code can still be read from a log.
    const std::vector<std::pair<std::int32_t, std::string>> cases{
        {0, "success"},
        {-25200, "failure"},
        {-25201, "illegalArgument"},
        {-25202, "invalidUIElement"},
        {-25203, "invalidUIElementObserver"},
        {-25204, "cannotComplete"},
        {-25205, "attributeUnsupported"},
        {-25206, "actionUnsupported"},
        {-25207, "notificationUnsupported"},
        {-25208, "notImplemented"},
        {-25209, "notificationAlreadyRegistered"},
        {-25210, "notificationNotRegistered"},
        {-25211, "apiDisabled"},
        {-25212, "noValue"},
        {-25213, "parameterizedAttributeUnsupported"},
        {-25214, "notEnoughPrecision"},
        {-25215, "unknown(-25215)"},
        {1, "unknown(1)"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(name(axErrorFromCode(value)), expected) << value;
}

TEST(AXElementIdentity, EqualityAndHashFollowTheNamedObject) {
    const auto window = AXElement::uiObject(100, 7);
    const std::unordered_set<AXElement> set{window, AXElement::application(100), AXElement::systemWide()};
    // The element looked up is built anew, so finding it needs hash and equality to depend on the
    // process and object numbers and not on the instance.
    EXPECT_TRUE(set.contains(AXElement::uiObject(100, 7)));
    EXPECT_FALSE(set.contains(AXElement::uiObject(100, 8)));
    EXPECT_FALSE(set.contains(AXElement::application(101)));
    EXPECT_EQ(AXElement::application(100), AXElement::application(100));
    EXPECT_NE(AXElement::uiObject(100, 7), AXElement::uiObject(101, 7));
    EXPECT_TRUE(AXElement().isNull());
}

TEST(PropertyListValue, KindsStayApartAndMapsFindTheirEntries) {
    const auto row = PlistValue::map({{"kCGWindowNumber", 12}, {"kCGWindowName", "Inbox"}, {"flag", true}, {"size", Size{3, 4}}});
    EXPECT_EQ(*row.find("kCGWindowNumber"), PlistValue(12));
    EXPECT_EQ(row.find("missing"), nullptr);
    // Looking up a key in a value that is no map gives null, the same answer as a missing key, so
    // callers need one check for both.
    EXPECT_EQ(PlistValue(12).find("kCGWindowNumber"), nullptr);
    // The kind is part of equality: integer 12, unsigned 12 and double 12.0 are three different
    // values.
    EXPECT_NE(PlistValue(12), PlistValue(12.0));
    EXPECT_NE(PlistValue(std::uint64_t{12}), PlistValue(12));
    EXPECT_EQ(row.find("flag")->boolValue(), true);
    // There is no conversion between kinds: 1 is not read as true, it has no boolean value at all.
    EXPECT_EQ(PlistValue(1).boolValue(), std::nullopt);
    EXPECT_EQ(row.find("size")->sizeValue(), (Size{3, 4}));
    EXPECT_EQ(PlistValue(AXError::noValue).errorValue(), AXError::noValue);
    EXPECT_TRUE(PlistValue().isNull());
    EXPECT_EQ(describe(PlistValue::list({1, "a", PlistNull{}})), "[1, \"a\", null]");
}

TEST(PropertyListValue, CopiesShareTheirListsWhileEqualityComparesContents) {
    const auto list = PlistValue::list({PlistValue::map({{"X", 1.0}}), "a"});
    const PlistValue copy = list;
    // The accessor returns a pointer, so this compares where the lists live: the copy refers to
    // the same storage.
    EXPECT_EQ(copy.listValue(), list.listValue());
    // Built apart, equal by what they hold, not by where.
    const auto rebuilt = PlistValue::list({PlistValue::map({{"X", 1.0}}), "a"});
    EXPECT_NE(rebuilt.listValue(), list.listValue());
    EXPECT_EQ(rebuilt, list);
    EXPECT_NE(PlistValue::list({PlistValue::map({{"X", 2.0}}), "a"}), list);
    EXPECT_NE(PlistValue::map({{"a", 1}}), PlistValue::list({1}));
    EXPECT_TRUE(list.is<PlistList>());
    EXPECT_FALSE(list.is<PlistMap>());
    // Doubles print with a trailing d, so 1.0 shows as 1d while the integer 1 prints as 1.
    EXPECT_EQ(describe(list), "[{\"X\": 1d}, \"a\"]");

    // A value moved from holds an empty list, as a list held in place would.
    PlistValue moved = list;
    const PlistValue taken = std::move(moved);
    EXPECT_EQ(taken, list);
    // The accessor's result is dereferenced, so the moved-from value must still be a list, merely
    // one without entries.
    EXPECT_EQ(moved.listValue()->size(), 0u);  // NOLINT(bugprone-use-after-move)
    EXPECT_NE(moved, list);                     // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace corvane
