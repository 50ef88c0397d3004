/*
 * Checks how window placements and workspace events are written to JSON and read back, and how
 * their enumerations map to and from case names. Placement documents go through decode, which
 * parses text and hands the result to fromJSON, while toJSON is compared with a parsed document.
 * Failure tests rely on that split: their documents are all valid JSON, so the error under test
 * comes from the reading step and not from the parser.
 */
#include "CorvaneCore/model/WindowPlacement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneCore/model/WorkspaceEvent.hpp"

namespace corvane {
namespace {

WindowPlacement decode(const std::string& document) {
    const auto json = nlohmann::json::parse(document);
    return WindowPlacement::fromJSON(JSONValueReader(json));
}

TEST(WindowPlacementJSON, EachCaseIsAnObjectWithOneKeyHoldingItsValues) {
    // The largest eventID is 2^64 - 1. A detour through double would round it up to 2^64, so this
    // case proves that the number stays an unsigned 64-bit integer in both directions.
    const std::vector<std::pair<WindowPlacement, std::string>> cases{
        {WindowPlacement::assigned("display:any|space-uuid:ABC", 2), R"({"assigned": {"profileID": "display:any|space-uuid:ABC", "workAreaID": 2}})"},
        {WindowPlacement::pending(PendingReason::geometryAuthority, 18446744073709551615ULL),
         R"({"pending": {"reason": "geometryAuthority", "eventID": 18446744073709551615}})"},
        {WindowPlacement::pending(PendingReason::stability, 0), R"({"pending": {"reason": "stability", "eventID": 0}})"},
        {WindowPlacement::unassigned(UnassignedReason::frameConstraint), R"({"unassigned": {"reason": "frameConstraint"}})"},
    };
    for (const auto& [placement, document] : cases) {
        SCOPED_TRACE(document);
        // Parsed values are compared, not text, so key order and spacing in the documents don't
        // matter.
        EXPECT_EQ(placement.toJSON(), nlohmann::json::parse(document));
        EXPECT_EQ(decode(document), placement);
    }
}

// The one-key rule counts just the keys that name a case. Here "note" sits beside "unassigned" and
// the count is still one; a document holding "note" alone counts zero and is refused in the next
// test.
TEST(WindowPlacementJSON, KeysThatNameNoCaseAreIgnored) {
    EXPECT_EQ(decode(R"({"unassigned": {"reason": "excluded"}, "note": 1})"), WindowPlacement::unassigned(UnassignedReason::excluded));
}

TEST(WindowPlacementJSON, ReadingFailsOnBadDocuments) {
    struct Case {
        std::string document;
        DecodingError::Kind kind;
        std::string description;  // checked when not empty
    };
    // The kinds separate three failures: a value of the wrong shape or a wrong key count is
    // typeMismatch, a missing field is keyNotFound, and a value of the right JSON type that can't
    // be used, such as the reason "lost" or eventID -1, is dataCorrupted.
    const std::vector<Case> cases{
        {"{}", DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one."},
        {R"({"note": 1})", DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one."},
        {R"({"pending": {"reason": "stability", "eventID": 1}, "assigned": {"profileID": "p", "workAreaID": 1}})",
         DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one."},
        {R"("assigned")", DecodingError::Kind::typeMismatch, ""},
        {R"({"unassigned": {"reason": "lost"}})", DecodingError::Kind::dataCorrupted, ""},
        {R"({"pending": {"reason": "stability"}})", DecodingError::Kind::keyNotFound, ""},
        {R"({"pending": {"reason": "stability", "eventID": -1}})", DecodingError::Kind::dataCorrupted, ""},
        {R"({"assigned": {"profileID": 5, "workAreaID": 1}})", DecodingError::Kind::typeMismatch, ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.document);
        try {
            decode(testCase.document);
            // Reached only if decode returns. The failure isn't fatal, so the remaining documents
            // still run.
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), testCase.kind);
            if (!testCase.description.empty()) {
                EXPECT_EQ(error.debugDescription(), testCase.description);
            }
        }
    }
}

TEST(WindowPlacement, EqualityComparesCaseAndValues) {
    EXPECT_EQ(WindowPlacement::assigned("p", 1), WindowPlacement::assigned("p", 1));
    EXPECT_NE(WindowPlacement::assigned("p", 1), WindowPlacement::assigned("q", 1));
    EXPECT_NE(WindowPlacement::pending(PendingReason::stability, 1), WindowPlacement::pending(PendingReason::stability, 2));
    EXPECT_NE(WindowPlacement::unassigned(UnassignedReason::excluded), WindowPlacement::unassigned(UnassignedReason::noDestination));
}

TEST(AutomationEnumerations, AreBuiltFromTheirCaseNames) {
    EXPECT_EQ(caseNamed<PendingReason>("awaitingWindowServer"), PendingReason::awaitingWindowServer);
    EXPECT_EQ(caseNamed<UnassignedReason>("inaccessible"), UnassignedReason::inaccessible);
    EXPECT_EQ(caseNamed<WorkspaceEventKind>("displayChanged"), WorkspaceEventKind::displayChanged);
    // Names match case-sensitively, and an unknown name gives nullopt instead of an exception.
    EXPECT_EQ(caseNamed<WorkspaceEventKind>("DisplayChanged"), std::nullopt);
    EXPECT_EQ(caseName(WorkspaceEventKind::startup), "startup");
}

TEST(WorkspaceEventJSON, RoundTripsWithItsTimestampInSecondsSince2001) {
    // The fraction .25 is exact in binary, so the timestamp can be compared for equality after the
    // round trip without a tolerance.
    const WorkspaceEvent event{42, WorkspaceEventKind::spaceChanged, Date{700'000'000.25}};
    const auto json = event.toJSON();
    EXPECT_EQ(json, nlohmann::json::parse(R"({"id": 42, "kind": "spaceChanged", "timestamp": 700000000.25})"));
    const auto decoded = WorkspaceEvent::fromJSON(JSONValueReader(json));
    EXPECT_EQ(decoded.id, 42u);
    EXPECT_EQ(decoded.kind, WorkspaceEventKind::spaceChanged);
    EXPECT_EQ(decoded.timestamp, event.timestamp);

    EXPECT_THROW(WorkspaceEvent::fromJSON(JSONValueReader(nlohmann::json::parse(R"({"id": 1, "kind": "tick", "timestamp": 0})"))), DecodingError);
    // JSON has no literal for infinity, so toJSON has to refuse the date itself; nlohmann would
    // otherwise print such a number as null.
    const WorkspaceEvent unwritable{1, WorkspaceEventKind::timer, Date{std::numeric_limits<double>::infinity()}};
    EXPECT_THROW(unwritable.toJSON(), EncodingError);
}

}  // namespace
}  // namespace corvane
