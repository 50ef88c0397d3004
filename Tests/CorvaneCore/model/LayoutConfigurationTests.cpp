/*
 * Checks how WorkArea definitions, layouts, Desktop configurations and layer sets are read from
 * JSON and written to it, and how the first of these become live WorkAreas. Optional keys that are
 * absent get a default or stay empty, while a missing required key or a value of the wrong kind
 * throws DecodingError. Round trips compare the decoded value with the one that was encoded.
 */
#include "CorvaneCore/model/LayoutDefinition.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CorvaneCore/model/DesktopLayerSet.hpp"

namespace corvane {
namespace {

// The text must be well-formed JSON: a syntax error would throw the JSON library's own exception
// from parse() and never reach the decoder under test.
WorkAreaDefinition decodeWorkArea(const char* document) {
    const auto json = nlohmann::json::parse(document);
    return WorkAreaDefinition::fromJSON(JSONValueReader(json));
}

TEST(WorkAreaDefinitionJSON, MissingVerticalRatiosReadAsAFullHeightColumnAndAreWrittenBack) {
    const auto definition = decodeWorkArea(R"({"id": 2, "xRatio": 0.5, "widthRatio": 0.5})");
    EXPECT_EQ(definition, (WorkAreaDefinition{2, 0.5, 0, 0.5, 1}));
    // The JSON library compares numbers by value across integer and floating-point kinds, so the
    // literals 0 and 1 match ratios written as doubles.
    EXPECT_EQ(definition.toJSON(), nlohmann::json::parse(R"({"id": 2, "xRatio": 0.5, "yRatio": 0, "widthRatio": 0.5, "heightRatio": 1})"));
}

// Nothing is converted to fit: the string "0.5" is not parsed as a number, and the id 2.5 is not
// cut to 2.
TEST(WorkAreaDefinitionJSON, RequiredKeysAndKindsAreEnforced) {
    EXPECT_THROW(decodeWorkArea(R"({"id": 2, "xRatio": 0.5})"), DecodingError);
    EXPECT_THROW(decodeWorkArea(R"({"xRatio": 0.5, "widthRatio": 0.5})"), DecodingError);
    EXPECT_THROW(decodeWorkArea(R"({"id": 2, "xRatio": "0.5", "widthRatio": 0.5})"), DecodingError);
    EXPECT_THROW(decodeWorkArea(R"({"id": 2.5, "xRatio": 0.5, "widthRatio": 0.5})"), DecodingError);
}

// JSON has no NaN, and the library would print one as null, so the error has to be raised while
// encoding.
TEST(WorkAreaDefinitionJSON, ANonFiniteRatioCannotBeWritten) {
    const WorkAreaDefinition definition{1, std::numeric_limits<double>::quiet_NaN(), 0, 1, 1};
    EXPECT_THROW(definition.toJSON(), EncodingError);
}

TEST(LayoutDefinitionJSON, AnAbsentPrimaryIsOmittedAndReadBack) {
    const LayoutDefinition layout{"columns", "Columns", std::nullopt, {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}};
    const auto json = layout.toJSON();
    EXPECT_FALSE(json.contains("primaryWorkAreaID"));
    EXPECT_EQ(LayoutDefinition::fromJSON(JSONValueReader(json)), layout);

    auto withPrimary = layout;
    withPrimary.primaryWorkAreaID = 2;
    EXPECT_EQ(LayoutDefinition::fromJSON(JSONValueReader(withPrimary.toJSON())), withPrimary);
    // What is missing here is the name; the absent primary alone would be accepted, as shown
    // above.
    EXPECT_THROW(LayoutDefinition::fromJSON(JSONValueReader(nlohmann::json::parse(R"({"id": "x", "workAreas": []})"))), DecodingError);
}

TEST(DesktopWorkAreaConfigurationJSON, AMissingSourcePresetReadsAsNoneAndIsNotWritten) {
    const auto json = nlohmann::json::parse(R"({"primaryWorkAreaID": 1, "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 1}]})");
    const auto configuration = DesktopWorkAreaConfiguration::fromJSON(JSONValueReader(json));
    EXPECT_EQ(configuration.sourcePresetID, std::nullopt);
    EXPECT_FALSE(configuration.toJSON().contains("sourcePresetID"));

    auto fromPreset = configuration;
    fromPreset.sourcePresetID = "full";
    EXPECT_EQ(DesktopWorkAreaConfiguration::fromJSON(JSONValueReader(fromPreset.toJSON())), fromPreset);
}

TEST(DesktopLayerSetJSON, RoundTripsWithUpperCaseLayerIDs) {
    const auto main = *Uuid::fromString("f313fdf6-910d-5122-8db0-a7bd136d97c6");
    const auto work = *Uuid::fromString("00000000-0000-4000-8000-000000000002");
    const DesktopLayerSet set{{{main, "Main", true, {1, {{1, 0, 0, 1, 1}}, "full"}}, {work, "Work", false, {1, {{1, 0, 0, 1, 1}}, std::nullopt}}},
                              work};
    const auto json = set.toJSON();
    // The id was parsed from lower-case text, so the upper case comes from the encoder.
    EXPECT_EQ(json["layers"][0]["id"], "F313FDF6-910D-5122-8DB0-A7BD136D97C6");
    EXPECT_EQ(json["activeLayerID"], "00000000-0000-4000-8000-000000000002");
    EXPECT_EQ(DesktopLayerSet::fromJSON(JSONValueReader(json)), set);

    auto missingFlag = json;
    missingFlag["layers"][1].erase("isMain");
    // A missing flag is an error and is not read as false.
    EXPECT_THROW(DesktopLayerSet::fromJSON(JSONValueReader(missingFlag)), DecodingError);
    auto badUuid = json;
    badUuid["activeLayerID"] = "not-a-uuid";
    EXPECT_THROW(DesktopLayerSet::fromJSON(JSONValueReader(badUuid)), DecodingError);
}

// The stated primary 4 is not among 3, 2 and 5, so the smallest id, 2, is used even though 3 is
// listed first. A primary of 5 exists and is kept. With no WorkAreas left the answer is 1.
TEST(LayoutDefinition, ResolvedPrimaryFallsBackToTheSmallestIDOrOne) {
    LayoutDefinition layout{"l", "L", 4, {{3, 0, 0, 0.3, 1}, {2, 0.3, 0, 0.3, 1}, {5, 0.6, 0, 0.4, 1}}};
    EXPECT_EQ(layout.resolvedPrimaryWorkAreaID(), 2);
    layout.primaryWorkAreaID = 5;
    EXPECT_EQ(layout.resolvedPrimaryWorkAreaID(), 5);
    layout.primaryWorkAreaID.reset();
    EXPECT_EQ(layout.resolvedPrimaryWorkAreaID(), 2);
    layout.workAreas.clear();
    EXPECT_EQ(layout.resolvedPrimaryWorkAreaID(), 1);
}

// Id 1 appears twice, and the first definition, 0.5 wide at x 0, wins over the later one, 0.1 wide
// at x 0.2. The resulting WorkAreas are empty and not yet attached to a registry.
TEST(LayoutDefinition, WorkAreaMapKeepsTheFirstDefinitionOfAnID) {
    const DesktopWorkAreaConfiguration configuration{1, {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}, {1, 0.2, 0.2, 0.1, 0.1}}, std::nullopt};
    const auto map = configuration.workAreaMap();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(1)->widthRatio(), 0.5);
    EXPECT_EQ(map.at(1)->xRatio(), 0);
    EXPECT_FALSE(map.at(1)->isAttached());
    EXPECT_TRUE(map.at(2)->windows().empty());
}

}  // namespace
}  // namespace corvane
