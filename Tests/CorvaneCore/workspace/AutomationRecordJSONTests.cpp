/*
 * Checks that the workspace automation values survive a trip to JSON and back, and that their
 * equality and hashing keep apart values that differ only slightly. Most tests build a value, call
 * toJSON, read it back through the decoded helper and compare the two. A rule that recurs
 * throughout is that an absent optional is left out of the document and stays distinct from a
 * present zero, false, empty string or empty set. Bad input must raise DecodingError, and a number
 * JSON can't hold must raise EncodingError. The sample builders here and in the test support feed
 * several tests, so a change to one of them moves the expectations of others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "CorvaneCore/workspace/AutomaticProposalAssemblyContext.hpp"
#include "CorvaneCore/workspace/AutomaticDecision.hpp"
#include "CorvaneCore/workspace/AutomaticEffectRecord.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"
#include "CorvaneCore/workspace/WorkspaceTrace.hpp"
#include "CorvaneCore/workspace/AutomationTestSupport.hpp"

namespace corvane {
namespace {

using testing::kProfile;
using testing::sampleAuthorization;
using testing::uuidNumber;

// Record can't be deduced from the JSON, so callers name it. Errors from fromJSON pass straight
// through, which the tests for bad documents rely on.
template <class Record>
Record decoded(const nlohmann::json& json) {
    return Record::fromJSON(JSONValueReader(json));
}

// Holds 19 mutations for 18 cases, because place appears with and without a window number. A new
// case needs an entry here and a higher count in the round-trip test; nothing else in this list
// would reveal that it was left out.
std::vector<AutomaticMutation> everyMutationCase() {
    const Uuid tracked = uuidNumber(1);
    return {
        AutomaticMutation::place(412, 9031, kProfile, 2),
        AutomaticMutation::place(412, std::nullopt, kProfile, 2),
        AutomaticMutation::writeFrame(412, 9031, Rect(0, 25, 800, 600)),
        AutomaticMutation::remove(412, std::nullopt),
        AutomaticMutation::removeTracked(tracked),
        AutomaticMutation::retire(412, 9031, sampleAuthorization(tracked)),
        AutomaticMutation::retireTracked(sampleAuthorization(tracked)),
        AutomaticMutation::removeTrackedFromProfile(tracked, "display:any|space-uuid:OTHER"),
        AutomaticMutation::setPending(412, 9031, PendingReason::spaceOwnership, 0),
        AutomaticMutation::setUnassigned(412, 9031, UnassignedReason::frameConstraint),
        AutomaticMutation::initializeProfile(kProfile),
        AutomaticMutation::bindIdentity(tracked, 412, 9031),
        AutomaticMutation::setFocused(tracked, 2),
        AutomaticMutation::setFocusedPreservingSelection(tracked, 2),
        AutomaticMutation::setWorkAreaFront(tracked, 2),
        AutomaticMutation::placeTracked(tracked, kProfile, 3),
        AutomaticMutation::placeInLayer(412, 9031, kProfile, uuidNumber(9), 4),
        AutomaticMutation::writeTrackedFrame(tracked, Rect(-10.5, 0, 640.25, 480)),
        AutomaticMutation::setTrackedUnassigned(tracked, UnassignedReason::inaccessible),
    };
}

TEST(AutomaticMutationJSON, EveryCaseRoundTripsUnderItsCaseName) {
    const auto mutations = everyMutationCase();
    std::set<std::string> caseNames;
    for (const auto& mutation : mutations) {
        SCOPED_TRACE(mutation.toJSON().dump());
        const auto json = mutation.toJSON();
        // The case name is the document's only key, with the values nested below it.
        ASSERT_EQ(json.size(), 1u);
        EXPECT_EQ(json.begin().key(), mutation.caseName());
        EXPECT_EQ(decoded<AutomaticMutation>(json), mutation);
        // Goes through text as well, so number formatting and parsing are covered. Fractions such
        // as -10.5 and 640.25 must come back exactly, since the comparison has no tolerance.
        EXPECT_EQ(decoded<AutomaticMutation>(nlohmann::json::parse(json.dump())), mutation);
        caseNames.insert(std::string(mutation.caseName()));
    }
    // The set drops the repeated place, so 19 mutations leave 18 names. Two cases sharing a name
    // would also lower this count.
    EXPECT_EQ(caseNames.size(), 18u);
}

TEST(AutomaticMutationJSON, ValuesAreWrittenUnderTheirLabels) {
    const Uuid tracked = uuidNumber(1);
    // Fixes the written form itself, which a round trip can't do: if writer and reader changed a
    // label together, they would still agree. A frame is [[x, y], [width, height]]. A missing
    // window number drops its key, as in the place document, while window 0 in setPending is
    // written as 0.
    const std::vector<std::pair<AutomaticMutation, std::string>> cases{
        {AutomaticMutation::writeFrame(412, 9031, Rect(0, 25, 800, 600)),
         R"({"writeFrame": {"pid": 412, "windowID": 9031, "frame": [[0, 25], [800, 600]]}})"},
        {AutomaticMutation::place(412, std::nullopt, "p", 2), R"({"place": {"pid": 412, "profileID": "p", "workAreaID": 2}})"},
        {AutomaticMutation::setPending(7, 0, PendingReason::stability, 5),
         R"({"setPending": {"pid": 7, "windowID": 0, "reason": "stability", "eventID": 5}})"},
        {AutomaticMutation::setFocusedPreservingSelection(tracked, 3),
         R"({"setFocusedPreservingSelection": {"trackingID": ")" + tracked.uuidString() + R"(", "workAreaID": 3}})"},
        {AutomaticMutation::retireTracked(sampleAuthorization(tracked)),
         R"({"retireTracked": {"authorization": {"id": ")" + uuidNumber(200).uuidString() + R"(", "trackingID": ")" + tracked.uuidString() +
             R"(", "nativeIdentity": {"process": {"pid": 412, "launchDate": 700000000.5}, "windowID": 9031},
                 "processIdentity": {"pid": 412, "launchDate": 700000000.5}, "profileID": ")" + kProfile +
             R"(", "workAreaID": 2, "transitionGeneration": 3, "observationGeneration": 17,
                 "reason": "destroyedAndCorroborated", "issuedAtUptime": 12.25}}})"},
    };
    for (const auto& [mutation, document] : cases) {
        SCOPED_TRACE(document);
        // Comparing parsed values makes the spacing, line breaks and key order of the literals
        // irrelevant.
        EXPECT_EQ(mutation.toJSON(), nlohmann::json::parse(document));
    }
}

TEST(AutomaticMutationJSON, ReadingFailsOnBadDocuments) {
    struct Case {
        std::string document;
        DecodingError::Kind kind;
        std::string description;  // checked when not empty
    };
    // Exactly one known case name is required: "{}" has none, remove with removeTracked has two,
    // and "move" is no case, so it counts as none. Inside a case, a missing required value is
    // keyNotFound, while one that is there but unusable is dataCorrupted. The pid 3000000000
    // belongs to the second group because it is above 2147483647, the largest signed 32-bit value.
    const std::vector<Case> cases{
        {"{}", DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one."},
        {R"({"remove": {"pid": 1}, "removeTracked": {"trackingID": "A0000000-0000-0000-0000-000000000001"}})", DecodingError::Kind::typeMismatch,
         "Invalid number of keys found, expected one."},
        {R"({"move": {"pid": 1}})", DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one."},
        {R"({"writeFrame": {"pid": 1, "frame": [[0, 0], [10]]}})", DecodingError::Kind::dataCorrupted, ""},
        {R"({"writeFrame": {"pid": 1}})", DecodingError::Kind::keyNotFound, ""},
        {R"({"setUnassigned": {"pid": 1, "reason": "gone"}})", DecodingError::Kind::dataCorrupted, ""},
        {R"({"bindIdentity": {"trackingID": "A0000000-0000-0000-0000-000000000001", "pid": 1}})", DecodingError::Kind::keyNotFound, ""},
        {R"({"removeTracked": {"trackingID": "not-a-uuid"}})", DecodingError::Kind::dataCorrupted, ""},
        {R"({"place": {"pid": 3000000000, "profileID": "p", "workAreaID": 1}})", DecodingError::Kind::dataCorrupted, ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.document);
        try {
            decoded<AutomaticMutation>(nlohmann::json::parse(testCase.document));
            // Reached only if decoding did not throw; without it, a document that was wrongly
            // accepted would pass unnoticed.
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), testCase.kind);
            if (!testCase.description.empty()) {
                EXPECT_EQ(error.debugDescription(), testCase.description);
            }
        }
    }
}

TEST(AutomaticMutationJSON, KeysThatNameNoCaseAreIgnored) {
    // Only known names count towards the one-key rule, so "note" beside remove still leaves one,
    // whereas an unknown name on its own is rejected.
    const auto json = nlohmann::json::parse(R"({"remove": {"pid": 5, "windowID": 6}, "note": "extra"})");
    EXPECT_EQ(decoded<AutomaticMutation>(json), AutomaticMutation::remove(5, 6));
}

TEST(AutomaticMutationJSON, AFrameThatIsNotANumberCannotBeWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // JSON has no notation for NaN or infinity, and nlohmann::json would dump either as null, so
    // the encoder has to refuse before a frame is lost that way.
    EXPECT_THROW(AutomaticMutation::writeFrame(1, 2, Rect(nan, 0, 10, 10)).toJSON(), EncodingError);
    EXPECT_THROW(AutomaticMutation::writeTrackedFrame(uuidNumber(1), Rect(0, 0, std::numeric_limits<double>::infinity(), 10)).toJSON(),
                 EncodingError);
    // The bad frame sits one level down here, and the error must still come out of the enclosing
    // proposal.
    const AutomaticUpdateProposal proposal{1, kProfile, {AutomaticMutation::writeFrame(1, 2, Rect(0, nan, 10, 10))}, std::nullopt};
    EXPECT_THROW(proposal.toJSON(), EncodingError);
}

TEST(AutomaticMutation, EqualityComparesCaseAndEveryValue) {
    const Uuid tracked = uuidNumber(1);
    // No window number and window number 0 are different targets.
    EXPECT_NE(AutomaticMutation::place(412, std::nullopt, kProfile, 2), AutomaticMutation::place(412, 0, kProfile, 2));
    // Both carry the same values, so only the case tells them apart.
    EXPECT_NE(AutomaticMutation::setFocused(tracked, 2), AutomaticMutation::setFocusedPreservingSelection(tracked, 2));
    EXPECT_NE(AutomaticMutation::writeFrame(1, 2, Rect(0, 25, 800, 600)), AutomaticMutation::writeFrame(1, 2, Rect(0, 25, 800, 601)));
    // Coordinates compare exactly: a height that differs by 0.00001 already makes another
    // mutation.
    EXPECT_NE(AutomaticMutation::writeFrame(1, 2, Rect(0, 25, 800, 600.5)), AutomaticMutation::writeFrame(1, 2, Rect(0, 25, 800, 600.50001)));
    auto laterAuthorization = sampleAuthorization(tracked);
    // Changes one field deep inside the authorization, to show that equality reaches into nested
    // values.
    laterAuthorization.issuedAtUptime += 0.001;
    EXPECT_NE(AutomaticMutation::retireTracked(sampleAuthorization(tracked)), AutomaticMutation::retireTracked(laterAuthorization));
    EXPECT_EQ(AutomaticMutation::retireTracked(sampleAuthorization(tracked)), AutomaticMutation::retireTracked(sampleAuthorization(tracked)));
}

TEST(AutomaticEffectRecordJSON, AnEmptyErrorIsWrittenAndDiffersFromNone) {
    AutomaticEffectRecord withoutError{AutomaticMutation::writeFrame(1, 2, Rect(0, 0, 10, 10)), AutomaticEffectRecord::Outcome::failed, 4, 5};
    AutomaticEffectRecord withEmptyError = withoutError;
    // Present but empty, which must not collapse into "no error" in comparison, writing or
    // reading.
    withEmptyError.error = "";
    EXPECT_NE(withoutError, withEmptyError);
    EXPECT_FALSE(withoutError.toJSON().contains("error"));
    EXPECT_EQ(withEmptyError.toJSON().at("error"), "");
    EXPECT_EQ(withoutError.toJSON().at("outcome"), "failed");
    EXPECT_EQ(decoded<AutomaticEffectRecord>(withoutError.toJSON()), withoutError);
    EXPECT_EQ(decoded<AutomaticEffectRecord>(withEmptyError.toJSON()), withEmptyError);
    EXPECT_EQ(caseNamed<AutomaticEffectRecord::Outcome>("aborted"), AutomaticEffectRecord::Outcome::aborted);
    // Names match by exact case, and an unknown one gives an empty optional instead of throwing.
    EXPECT_EQ(caseNamed<AutomaticEffectRecord::Outcome>("Aborted"), std::nullopt);
}

TEST(AutomaticUpdateProposal, EqualityComparesEveryField) {
    const AutomaticUpdateProposal proposal{7, kProfile, {AutomaticMutation::initializeProfile(kProfile)}, std::nullopt};
    auto withReason = proposal;
    // An empty reason still counts as a reason, so the copy must differ from the proposal that has
    // none.
    withReason.withholdingReason = "";
    auto otherDescriptor = proposal;
    otherDescriptor.spaceDescriptor = "unknown";
    auto longer = proposal;
    // Repeats the mutation already present. Mutations compare as a sequence, so a duplicate makes
    // the proposal different.
    longer.mutations.push_back(AutomaticMutation::initializeProfile(kProfile));
    EXPECT_NE(proposal, withReason);
    EXPECT_NE(proposal, otherDescriptor);
    EXPECT_NE(proposal, longer);
    EXPECT_EQ(decoded<AutomaticUpdateProposal>(withReason.toJSON()), withReason);
    EXPECT_FALSE(proposal.toJSON().contains("withholdingReason"));
}

TEST(WorkspaceObservationJSON, AbsentOptionalsAreLeftOutAndReadBack) {
    WorkspaceObservation observation = testing::passingObservation(3);
    observation.spaceDescriptor.reset();
    // The first window has both optional values and the second has neither, so one document covers
    // both forms of a window.
    observation.windows = {{412, 9031, Rect(10, 20, 300, 200), NativeWindowIdentity{{412, Date{1.5}}, 9031}}, {413, std::nullopt, Rect(), std::nullopt}};
    const auto json = observation.toJSON();
    // The display frame and the operation flag are not reset here, so this also relies on
    // passingObservation leaving them unset.
    for (const char* key : {"spaceDescriptor", "visibleDisplayFrame", "workspaceOperationIsCurrent"}) EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(json.at("windows").at(0).at("frame"), nlohmann::json::parse("[[10, 20], [300, 200]]"));
    EXPECT_FALSE(json.at("windows").at(1).contains("windowID"));
    EXPECT_FALSE(json.at("windows").at(1).contains("nativeIdentity"));

    const auto read = decoded<WorkspaceObservation>(json);
    // Writing again and comparing documents covers each written field at once, and the windows are
    // then compared as values too.
    EXPECT_EQ(read.toJSON(), json);
    EXPECT_EQ(read.windows, observation.windows);
    // Optionals used as conditions test presence, so a workspaceOperationIsCurrent that was read
    // back as false would fail here as well.
    EXPECT_FALSE(read.spaceDescriptor || read.visibleDisplayFrame || read.workspaceOperationIsCurrent);

    observation.spaceDescriptor = kProfile;
    observation.visibleDisplayFrame = Rect(0, 25, 1440, 875);
    // False is the telling value: a writer that tested the flag's value instead of its presence
    // would leave it out, and it would read back as absent.
    observation.workspaceOperationIsCurrent = false;
    const auto full = decoded<WorkspaceObservation>(observation.toJSON());
    EXPECT_EQ(full.spaceDescriptor, kProfile);
    EXPECT_EQ(full.visibleDisplayFrame, Rect(0, 25, 1440, 875));
    EXPECT_EQ(full.workspaceOperationIsCurrent, false);
}

TEST(WorkspaceObservation, WindowsDifferByPresenceOfTheirWindowNumber) {
    const WorkspaceObservation::Window unbound{412, std::nullopt, Rect(0, 0, 10, 10), std::nullopt};
    const WorkspaceObservation::Window zero{412, 0, Rect(0, 0, 10, 10), std::nullopt};
    EXPECT_NE(unbound, zero);
    // The second unbound is a duplicate and is dropped, leaving two elements.
    const std::unordered_set<WorkspaceObservation::Window> set{unbound, zero, unbound};
    EXPECT_EQ(set.size(), 2u);
    // -0.0 and 0.0 compare equal but have different bits. Equal windows must hash alike or an
    // unordered_set could hold both, so the hash can't simply use the raw bits of the coordinates.
    const WorkspaceObservation::Window negativeZero{412, std::nullopt, Rect(-0.0, 0, 10, 10), std::nullopt};
    EXPECT_EQ(std::hash<WorkspaceObservation::Window>{}(negativeZero), std::hash<WorkspaceObservation::Window>{}(unbound));
}

TEST(WorkspaceObservation, SupersededCopyIsMarkedNotCurrentAndOtherwiseUnchanged) {
    auto observation = testing::passingObservation(9);
    // Starts as true so that the change to false can be seen.
    observation.workspaceOperationIsCurrent = true;
    observation.windows = {{1, 2, Rect(0, 0, 5, 5), std::nullopt}};
    const auto superseded = observation.supersededByExplicitOperation();
    EXPECT_EQ(superseded.workspaceOperationIsCurrent, false);
    // The expected document is the original with one field replaced, so any other written field
    // that the copy altered or lost would show up.
    auto expected = observation.toJSON();
    expected["workspaceOperationIsCurrent"] = false;
    EXPECT_EQ(superseded.toJSON(), expected);
}

TEST(AutomaticDecisionJSON, RoundTripsWithAbsentOptionalsLeftOut) {
    AutomaticDecision decision;
    // The fraction .125 is exact in binary, so the date can be compared without rounding; the
    // check at the end of this test expects it as a plain number.
    decision.date = Date{700'000'000.125};
    decision.eventID = 12;
    decision.spaceGeneration = 3;
    decision.activationGeneration = 4;
    decision.geometryAuthority = "authoritative";
    decision.outcome = "withheld";
    EXPECT_EQ(decoded<AutomaticDecision>(decision.toJSON()).toJSON(), decision.toJSON());
    // Run before the optionals are set below, while they are still absent.
    for (const char* key : {"candidate", "proposedMutation", "proposal", "reason"}) EXPECT_FALSE(decision.toJSON().contains(key)) << key;

    decision.candidate = "412:9031";
    decision.proposedMutation = "place";
    // From here on the optionals and lists are filled, so the second round trip takes the paths
    // that the first one left empty.
    decision.proposal = AutomaticUpdateProposal{12, kProfile, {AutomaticMutation::writeFrame(412, 9031, Rect(0, 25, 800, 600))}, std::nullopt};
    decision.committedMutations = decision.proposal->mutations;
    decision.effects = {{decision.proposal->mutations[0], AutomaticEffectRecord::Outcome::succeeded, 3, 8}};
    decision.reason = "committed one window";
    decision.frameWrites = {"succeeded:{{0, 25}, {800, 600}}"};
    decision.modelDiffs = {"before", "after"};
    const auto read = decoded<AutomaticDecision>(decision.toJSON());
    EXPECT_EQ(read.toJSON(), decision.toJSON());
    EXPECT_EQ(read.effects, decision.effects);
    EXPECT_EQ(decision.toJSON().at("date"), 700000000.125);
}

// Fills the optional maps and includes the awkward keys: a window without a number, a window
// numbered 0 and a work area of -1. The round-trip test compares whole contexts, so a field set
// here is covered there without a check of its own.
AutomaticProposalAssemblyContext sampleContext() {
    AutomaticProposalAssemblyContext context;
    context.state.profileID = kProfile;
    context.state.activeWorkAreaID = 3;
    context.state.focusedWindow = AutomaticWindowKey{412, 9031};
    // The second key has no window number, so a key with an absent part must survive as a map key
    // too.
    context.state.placements = {{{412, 9031}, WindowPlacement::assigned(kProfile, 3)},
                                {{412, std::nullopt}, WindowPlacement::pending(PendingReason::stability, 4)}};
    context.state.workAreaFrames = {{3, Rect(0, 25, 720, 875)}, {-1, Rect(720, 25, 720, 875)}};
    context.state.enrollmentDestinations = {{{500, 1}, 3}};
    context.identityMutations = {AutomaticMutation::bindIdentity(uuidNumber(1), 412, 9031)};
    context.lifecycleMutations = {AutomaticMutation::removeTracked(uuidNumber(2))};
    context.initializationProfileID = kProfile;
    context.isBootstrap = true;
    context.trackingIDByWindowKey = {{{412, 9031}, uuidNumber(1)}, {{412, 0}, uuidNumber(3)}};
    context.nativeIdentityByWindowKey = std::map<AutomaticWindowKey, NativeWindowIdentity>{{{412, 9031}, {{412, Date{1}}, 9031}}};
    context.nativeIdentityByTrackingID = std::map<Uuid, NativeWindowIdentity>{{uuidNumber(1), {{412, Date{1}}, 9031}}};
    context.maximumWrites = 8;
    return context;
}

TEST(AutomaticProposalAssemblyContextJSON, RoundTripsWithItsMapsAsFlatArrays) {
    const auto context = sampleContext();
    const auto json = context.toJSON();
    // Keys and values follow each other in one array, so two entries make four elements. A JSON
    // object would not do, because its keys must be strings and these are structures.
    EXPECT_EQ(json.at("trackingIDByWindowKey").size(), 4u);
    // Maps with integer keys do become objects, with the number as decimal text, and the sign of
    // -1 has to be kept.
    EXPECT_EQ(json.at("state").at("workAreaFrames").at("-1"), nlohmann::json::parse("[[720, 25], [720, 875]]"));
    EXPECT_EQ(decoded<AutomaticProposalAssemblyContext>(json), context);
    EXPECT_EQ(decoded<AutomaticProposalAssemblyContext>(nlohmann::json::parse(json.dump())), context);

    // A default context must read back equal as well, with its unset optionals missing from the
    // document and not written as null.
    auto minimal = AutomaticProposalAssemblyContext{};
    const auto minimalJSON = minimal.toJSON();
    for (const char* key : {"initializationProfileID", "nativeIdentityByWindowKey", "nativeIdentityByTrackingID"}) {
        EXPECT_FALSE(minimalJSON.contains(key)) << key;
    }
    EXPECT_EQ(decoded<AutomaticProposalAssemblyContext>(minimalJSON), minimal);
}

TEST(AutomaticPlanningStateJSON, AbsentAndEmptySuppressedWindowsStayDifferent) {
    AutomaticPlanningState absent;
    absent.profileID = kProfile;
    AutomaticPlanningState empty = absent;
    // Present but holding nothing: written as [], while the absent set has no key at all.
    empty.suppressedDriftWindows = std::set<AutomaticWindowKey>{};
    EXPECT_NE(absent, empty);
    EXPECT_FALSE(absent.toJSON().contains("suppressedDriftWindows"));
    EXPECT_EQ(empty.toJSON().at("suppressedDriftWindows"), nlohmann::json::array());
    EXPECT_EQ(decoded<AutomaticPlanningState>(absent.toJSON()), absent);
    EXPECT_EQ(decoded<AutomaticPlanningState>(empty.toJSON()), empty);

    auto odd = absent.toJSON();
    // In the flat form this is a key without the value that should follow it, so an array of odd
    // length must be rejected.
    odd["placements"] = nlohmann::json::parse(R"([{"pid": 1}])");
    EXPECT_THROW(decoded<AutomaticPlanningState>(odd), DecodingError);
    auto badKey = absent.toJSON();
    // Work area keys are read back as integers, and "two" is not one; the frame beside it is well
    // formed, so the key alone causes the error.
    badKey["workAreaFrames"] = nlohmann::json::parse(R"({"two": [[0, 0], [1, 1]]})");
    EXPECT_THROW(decoded<AutomaticPlanningState>(badKey), DecodingError);
}

TEST(AutomaticWindowKey, AKeyWithoutANumberDiffersFromTheKeyWithZero) {
    const AutomaticWindowKey unbound{42, std::nullopt};
    const AutomaticWindowKey zero{42, 0};
    EXPECT_NE(unbound, zero);
    // The ordering must separate the two keys as well. If neither sorted before the other, the map
    // would keep only the first entry.
    const std::map<AutomaticWindowKey, int> map{{unbound, 1}, {zero, 2}};
    EXPECT_EQ(map.size(), 2u);
    // A hash may collide without breaking a container, so this asks for more than correctness
    // needs: whether the number is present must feed into the hash.
    EXPECT_NE(std::hash<AutomaticWindowKey>{}(unbound), std::hash<AutomaticWindowKey>{}(zero));
    EXPECT_EQ(unbound.toJSON(), nlohmann::json::parse(R"({"pid": 42})"));
    EXPECT_EQ(decoded<AutomaticWindowKey>(zero.toJSON()), zero);
}

TEST(WorkspaceTraceJSON, MissingContextsReadAsAbsentAndAbsentOnesAreWrittenAsNull) {
    WorkspaceTrace trace;
    trace.observations = {testing::passingObservation(1), testing::passingObservation(2)};
    trace.proposals = {AutomaticUpdateProposal{1, kProfile, {}, std::nullopt}, AutomaticUpdateProposal{2, kProfile, {}, "stale event"}};
    // Contexts pair with proposals by position: the first proposal has none and the second has the
    // sample.
    trace.assemblyContexts = {std::nullopt, sampleContext()};
    const auto json = trace.toJSON();
    // The null holds the first place. Leaving it out would move the sample context to index 0,
    // beside the wrong proposal.
    EXPECT_TRUE(json.at("assemblyContexts").at(0).is_null());
    const auto read = decoded<WorkspaceTrace>(json);
    EXPECT_EQ(read.proposals, trace.proposals);
    EXPECT_EQ(read.assemblyContexts, trace.assemblyContexts);
    EXPECT_EQ(read.toJSON(), json);

    auto withoutContexts = json;
    // A trace with no assemblyContexts key must still load, with one absent context for each of
    // its two proposals so that indexing by position keeps working.
    withoutContexts.erase("assemblyContexts");
    const auto legacy = decoded<WorkspaceTrace>(withoutContexts);
    ASSERT_EQ(legacy.assemblyContexts.size(), 2u);
    EXPECT_FALSE(legacy.assemblyContexts[0] || legacy.assemblyContexts[1]);

    auto withoutProposals = json;
    // Proposals have no such fallback, so a trace without them is an error.
    withoutProposals.erase("proposals");
    EXPECT_THROW(decoded<WorkspaceTrace>(withoutProposals), DecodingError);
}

}  // namespace
}  // namespace corvane
