/*
 * Checks the validation of a Desktop's layers, the lookup of layers by id, and the texts and
 * equality of the layer errors. The validation table starts each row from the same valid set,
 * breaks one or two things in it and compares the resulting message. Rows that break two rules at
 * once show which check runs first, so reordering the checks changes what they report.
 */
#include "CorvaneCore/model/DesktopLayerSet.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/model/DesktopLayerError.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"

namespace corvane {
namespace {

using testing::trackingIDNumber;

// One WorkArea with id 1 that covers the whole screen, given as x, y, width and height ratios.
// Each test layer shares it, so a row fails only through what its own change breaks.
const DesktopWorkAreaConfiguration kFull{1, {{1, 0, 0, 1, 1}}, "full"};

DesktopLayerConfiguration layer(std::uint32_t number, std::string name, bool isMain = false) {
    return {trackingIDNumber(number), std::move(name), isMain, kFull};
}

// Main, Work and Play, with Work shown.
DesktopLayerSet validSet() { return {{layer(1, "Main", true), layer(2, "Work"), layer(3, "Play")}, trackingIDNumber(2)}; }

std::string repeated(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

// The message the set fails with, or "" when it is valid.
std::string validationMessage(const DesktopLayerSet& set) {
    // validate() returns nothing and reports through an exception. Another exception type is not
    // caught here and fails the test by itself.
    try {
        set.validate();
        return "";
    } catch (const LayoutStoreError& error) {
        EXPECT_EQ(error.code(), LayoutStoreError::Code::invalidLayout);
        return error.description();
    }
}

struct ValidationCase {
    std::string name;
    // Edits a fresh copy of validSet(), so rows cannot affect one another.
    std::function<void(DesktopLayerSet&)> change;
    std::string expected;
};

// The order these rows fix is: the Main rule comes before the active layer, then layer by layer
// the name followed by that layer's WorkAreas. Name length is counted in visible characters, with
// 256 accepted and 257 refused, so a flag of two code points counts once. Line breaks and no-break
// spaces count as blanks to trim.
TEST(DesktopLayerSetValidation, RunsItsChecksInOrderWithTheirMessages) {
    const std::string names = "Invalid layout: layer names must be trimmed, non-empty, and unique.";
    const std::vector<ValidationCase> cases{
        {"a valid set", [](auto&) {}, ""},
        {"no layers", [](auto& s) { s.layers.clear(); }, "Invalid layout: a Desktop needs at least one layer."},
        {"a second Main layer, even with the active layer missing",
         [](auto& s) {
             // Breaks two rules at once; the Main message must win over the one for the missing
             // active layer.
             s.layers[1].isMain = true;
             s.activeLayerID = trackingIDNumber(9);
         },
         "Invalid layout: the first layer, and only the first, must be Main."},
        {"a first layer that is not Main", [](auto& s) { s.layers[0].isMain = false; },
         "Invalid layout: the first layer, and only the first, must be Main."},
        {"a duplicate layer id", [](auto& s) { s.layers[2].id = s.layers[1].id; }, "Invalid layout: duplicate layer id."},
        {"the active layer missing", [](auto& s) { s.activeLayerID = trackingIDNumber(9); }, "Invalid layout: the active layer is missing."},
        {"an empty name", [](auto& s) { s.layers[1].name = ""; }, names},
        {"a blank name", [](auto& s) { s.layers[1].name = " \t"; }, names},
        {"an untrimmed name after an equal one", [](auto& s) { s.layers[2].name = "work "; }, names},
        {"a name with a trailing line break", [](auto& s) { s.layers[1].name = "Work\n"; }, names},
        {"a name with a trailing no-break space", [](auto& s) { s.layers[1].name = "Work\u00A0"; }, names},
        {"names that differ only in case", [](auto& s) { s.layers[2].name = "WORK"; }, names},
        {"names that differ only in the case of a non-ASCII letter", [](auto& s) {
             // These are the upper and lower case of the same umlaut, so the uniqueness check has
             // to fold case beyond ASCII.
             s.layers[1].name = "\u00C4pfel";
             s.layers[2].name = "\u00E4pfel";
         },
         names},
        {"a name of 256 characters", [](auto& s) { s.layers[1].name = repeated("a", 256); }, ""},
        {"a name of 257 characters", [](auto& s) { s.layers[1].name = repeated("a", 257); }, names},
        {"256 characters each written with a combining accent", [](auto& s) { s.layers[1].name = repeated("e\u0301", 256); }, ""},
        {"256 flags, each two code points", [](auto& s) { s.layers[1].name = repeated("\U0001F1F3\U0001F1F4", 256); }, ""},
        {"257 flags", [](auto& s) { s.layers[1].name = repeated("\U0001F1F3\U0001F1F4", 257); }, names},
        {"invalid WorkAreas of a layer",
         [](auto& s) { s.layers[1].configuration.workAreas[0].widthRatio = 0.049; },
         "Invalid layout: WorkArea 1 must be at least 5% wide and high."},
        {"a layer's WorkAreas are checked before the next layer's name",
         [](auto& s) {
             // No WorkArea has id 4. The following layer is broken too, and its name must not be
             // reported first.
             s.layers[1].configuration.primaryWorkAreaID = 4;
             s.layers[2].name = "";
         },
         "Invalid layout: primaryWorkAreaID must match an existing WorkArea id."},
        {"a layer's name is checked before its WorkAreas",
         [](auto& s) {
             // Both faults sit in one layer here, unlike the row above, so this fixes the order
             // within a layer.
             s.layers[1].name = "";
             s.layers[1].configuration.workAreas.clear();
         },
         names},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto set = validSet();
        testCase.change(set);
        // Validation must only report. A name such as "work " is refused, not trimmed in place.
        const auto before = set;
        EXPECT_EQ(validationMessage(set), testCase.expected);
        EXPECT_EQ(set, before);
    }
}

TEST(DesktopLayerSet, FindsLayersByID) {
    const auto set = validSet();
    EXPECT_EQ(set.activeLayer()->name, "Work");
    EXPECT_EQ(set.layerWithID(trackingIDNumber(3))->name, "Play");
    // An unknown id gives an empty result, so callers have to test it before they dereference it
    // as the lines above do.
    EXPECT_EQ(set.layerWithID(trackingIDNumber(9)), std::nullopt);
    // No id stands for the Main layer, but an id that matches nothing does not fall back to Main:
    // 9 gives an empty result below.
    EXPECT_EQ(set.layerNamedBy(std::nullopt)->name, "Main");
    EXPECT_EQ(set.layerNamedBy(trackingIDNumber(3))->name, "Play");
    EXPECT_EQ(set.layerNamedBy(trackingIDNumber(9)), std::nullopt);
}

TEST(DesktopLayerError, DescribesEachCase) {
    const std::vector<std::pair<DesktopLayerError, std::string>> cases{
        {DesktopLayerError::duplicateName("Work"), "This Desktop already has a layer named \u201CWork\u201D."},
        {DesktopLayerError::emptyName(), "A layer name can't be empty."},
        {DesktopLayerError::nameTooLong(), "A layer name can be at most 256 characters."},
        {DesktopLayerError::unknownLayer(), "That layer no longer exists on this Desktop."},
        {DesktopLayerError::staleActivationRequest(), "The layer switch was superseded."},
        {DesktopLayerError::cannotDeleteMain(), "The Main layer can't be deleted."},
        {DesktopLayerError::invalidLayerOrder(), "The layers changed. Review the list and try again."},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.errorDescription(), text);
    EXPECT_EQ(DesktopLayerError::duplicateName("Work"), DesktopLayerError::duplicateName("Work"));
    // Error equality compares the carried name exactly, although validation treats names that
    // differ only in case as duplicates.
    EXPECT_NE(DesktopLayerError::duplicateName("Work"), DesktopLayerError::duplicateName("work"));
}

}  // namespace
}  // namespace corvane
