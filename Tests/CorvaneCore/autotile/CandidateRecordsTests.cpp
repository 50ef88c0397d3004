/*
 * Checks how rejected candidates are sorted into ones worth another try and ones that are
 * finished, and how the codes and intent records survive being written out and read back. The
 * retry test sweeps the whole grid of rejections, triggers and attempts against a model made of
 * small sets, so a case added to the name tables is expected to be terminal until it is listed
 * here. The intent tests go through toJSON and fromJSON and compare whole values, which makes them
 * depend on equality looking at the fields.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "CorvaneCore/autotile/RestrictedCandidateRetryPolicy.hpp"
#include "CorvaneCore/layout/AutomaticEnrollmentIntent.hpp"

namespace corvane {
namespace {

using Kind = ManagedWindowEventKind;
using Rejection = RestrictedCandidateRejection;
using Outcome = AutomaticCandidateOutcome;

TEST(RestrictedCandidateRetryPolicy, retriesOnlyWhatAMomentCanMendWithOneGraceForAppearingWindows) {
    // These rejections give a transient outcome for each trigger and attempt tried, even the
    // sixth, so the outcome itself puts no cap on the number of tries.
    const std::set<Rejection> transient{Rejection::activeSpaceUnavailable, Rejection::explicitOperation,     Rejection::focusTransition,
                                        Rejection::profileUninitialized,   Rejection::windowServerMissing,   Rejection::axFrameUnavailable,
                                        Rejection::geometryMismatch,       Rejection::membershipUnavailable, Rejection::processEpochUnavailable,
                                        Rejection::observerNotReady,       Rejection::ruleMetadataPending};
    // These two are transient only on attempt 1 of an appearing trigger. For example, noCandidate
    // after windowCreated is transient at attempt 1 and terminal at attempt 2, while after
    // windowMoved it is terminal at once.
    const std::set<Rejection> graced{Rejection::noCandidate, Rejection::alreadyTracked};
    const std::set<Kind> appearing{Kind::windowCreated, Kind::focusedWindowChanged};
    // The index is cast to the enum, so the sweep relies on the cases being numbered from zero
    // without gaps, in step with the names.
    for (std::size_t code = 0; code < CaseNames<Rejection>::names.size(); ++code) {
        const auto rejection = static_cast<Rejection>(code);
        for (std::size_t kind = 0; kind < CaseNames<Kind>::names.size(); ++kind) {
            const auto trigger = static_cast<Kind>(kind);
            // Attempts count from 1; 2 is the first one past the grace and 6 stands in for a late
            // one.
            for (const std::int64_t attempt : {1, 2, 6}) {
                SCOPED_TRACE(std::string(caseName(rejection)) + " " + std::string(caseName(trigger)) + " attempt " + std::to_string(attempt));
                const bool grace = attempt == 1 && graced.contains(rejection) && appearing.contains(trigger);
                EXPECT_EQ(RestrictedCandidateRetryPolicy::isMaterializationGrace(rejection, trigger, attempt), grace);
                EXPECT_EQ(RestrictedCandidateRetryPolicy::outcome(rejection, trigger, attempt),
                          grace || transient.contains(rejection) ? Outcome::transient : Outcome::terminal);
            }
        }
    }
}

TEST(CandidateCodes, onlyTheExactCaseNamesParse) {
    EXPECT_EQ(automaticCandidateOutcome("timedOut"), Outcome::timedOut);
    EXPECT_FALSE(automaticCandidateOutcome("TimedOut"));
    EXPECT_FALSE(automaticCandidateOutcome("timedout"));
    // Going from name to case and back catches two names that parse to the same case.
    for (const std::string_view name : CaseNames<Rejection>::names) EXPECT_EQ(caseName(*restrictedCandidateRejection(name)), name);
    EXPECT_FALSE(restrictedCandidateRejection("ObserverNotReady"));
    EXPECT_FALSE(restrictedCandidateRejection("stability"));
}

// Leaves the window key, launch date, launch session and destination revision unset, which the
// round-trip test counts on. Each call makes new UUIDs, so a test that compares intents must copy
// one result rather than call again.
AutomaticEnrollmentIntent provisionalIntent() {
    AutomaticEnrollmentIntent intent;
    intent.id = RandomUuidGenerator().makeUuid();
    intent.profileID = "display:main|space-uuid:A";
    intent.activeSpaceID = 12;
    intent.displayIdentifier = "main";
    intent.spaceGeneration = 3;
    intent.pid = 40;
    intent.destinationWorkAreaID = 2;
    intent.evidence = {AutomaticEnrollmentIntentEvidence::VerifiedTrackedFocus{RandomUuidGenerator().makeUuid()}};
    intent.triggerKind = Kind::windowCreated;
    intent.firstObservedAtUptime = 1.5;
    return intent;
}

TEST(AutomaticEnrollmentIntentCoding, aProvisionalIntentRoundTripsWithoutItsAbsentKeys) {
    const AutomaticEnrollmentIntent intent = provisionalIntent();
    const nlohmann::json json = intent.toJSON();
    // An unset field must be left out altogether: a key written with a null value would still
    // count as contained.
    for (const char* absent : {"windowKey", "processLaunchDate", "launchSessionID", "launchDestinationRevision"}) EXPECT_FALSE(json.contains(absent));
    EXPECT_EQ(json["triggerKind"], "windowCreated");
    EXPECT_EQ(AutomaticEnrollmentIntent::fromJSON(JSONValueReader(json)), intent);

    AutomaticEnrollmentIntent bound = intent;
    bound.windowKey = AutomaticWindowKey{40, 8};
    bound.launchSessionID = RandomUuidGenerator().makeUuid();
    EXPECT_EQ(AutomaticEnrollmentIntent::fromJSON(JSONValueReader(bound.toJSON())), bound);

    AutomaticEnrollmentIntent focused = intent;
    focused.wasFocusedWhenResolved = true;
    // Equality has to see this flag, or the round-trip checks above could pass with it lost.
    EXPECT_NE(focused, intent);
}

TEST(AutomaticEnrollmentIntentCoding, evidenceNeedsExactlyOneCaseKey) {
    const std::vector<std::pair<const char*, nlohmann::json>> invalid{
        {"none", nlohmann::json::object()},
        {"two", {{"selectedWorkArea", nlohmann::json::object()}, {"logicalLaunchDestination", nlohmann::json::object()}}},
    };
    for (const auto& [name, json] : invalid) {
        SCOPED_TRACE(name);
        try {
            AutomaticEnrollmentIntentEvidence::fromJSON(JSONValueReader(json));
            // Reached only when decoding returns normally. An exception of another type passes the
            // handler below and fails the test through the framework.
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
            EXPECT_EQ(error.debugDescription(), "Invalid number of keys found, expected one.");
        }
    }
    // Unknown keys inside the one case are ignored, and the result equals default-built evidence,
    // so selectedWorkArea is also the default case.
    const nlohmann::json extra{{"selectedWorkArea", {{"ignored", 1}}}};
    EXPECT_EQ(AutomaticEnrollmentIntentEvidence::fromJSON(JSONValueReader(extra)), AutomaticEnrollmentIntentEvidence{});
}

}  // namespace
}  // namespace corvane
