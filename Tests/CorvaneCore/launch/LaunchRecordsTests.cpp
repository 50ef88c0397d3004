// The launch records' own rules: the event context's JSON form, the text
// form of a session's provenance, whose process an authorization names,
// whole-value lease equality, and the coordinator screening unusable times.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "CorvaneCore/autotile/WorkAreaLaunchClaimLease.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchCoordinator.hpp"
#include "CorvaneCore/layout/WorkAreaLayoutSignature.hpp"
#include "LaunchTestRecords.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"

namespace corvane::testing {
namespace {

TEST(LaunchRecords, anEventContextWithoutDeadlineLeavesTheKeyOutAndDecodesEqual) {
    const WorkAreaLaunchEventContext reservation{.sessionID = launchUuid(1),
                                                 .destinationRevision = launchUuid(2),
                                                 .sessionStartedAtUptime = 10.25,
                                                 .sessionDeadlineUptime = std::nullopt,
                                                 .eventObservedAtUptime = 10.5};
    const nlohmann::json encoded = reservation.toJSON();
    EXPECT_FALSE(encoded.contains("sessionDeadlineUptime"));
    EXPECT_EQ(encoded.at("sessionID"), "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(WorkAreaLaunchEventContext::fromJSON(JSONValueReader(nlohmann::json::parse(encoded.dump()))), reservation);

    WorkAreaLaunchEventContext session = reservation;
    session.sessionDeadlineUptime = 13.25;
    EXPECT_EQ(WorkAreaLaunchEventContext::fromJSON(JSONValueReader(session.toJSON())), session);
}

TEST(LaunchRecords, aLayoutSignatureRoundTripsInTheStandardRectangleForm) {
    const WorkAreaLayoutSignature signature{.areas = {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}, .destinationFrame = Rect(720, 25, 720, 875)};
    const nlohmann::json encoded = signature.toJSON();
    EXPECT_EQ(encoded.at("destinationFrame"), nlohmann::json::parse("[[720, 25], [720, 875]]"));
    EXPECT_EQ(encoded.at("areas").at(1).at("xRatio"), 0.5);
    EXPECT_EQ(WorkAreaLayoutSignature::fromJSON(JSONValueReader(encoded)), signature);
    EXPECT_THROW(WorkAreaLayoutSignature::fromJSON(JSONValueReader(nlohmann::json::parse(R"({"areas": [], "destinationFrame": [[1, 2]]})"))),
                 DecodingError);
}

TEST(LaunchRecords, provenanceTextIsTheExactCaseName) {
    EXPECT_EQ(workAreaLauncherSessionProvenanceFromRawValue("launcherClick"), WorkAreaLauncherSessionProvenance::launcherClick);
    EXPECT_EQ(workAreaLauncherSessionProvenanceFromRawValue("LauncherClick"), std::nullopt);
    EXPECT_EQ(workAreaLauncherSessionProvenanceFromRawValue(""), std::nullopt);
    EXPECT_EQ(rawValue(WorkAreaLauncherSessionProvenance::windowCreation), "windowCreation");
    EXPECT_TRUE(isProvenNonactivatingLauncherInput(WorkAreaLauncherSessionProvenance::launcherReturn));
    EXPECT_FALSE(isProvenNonactivatingLauncherInput(WorkAreaLauncherSessionProvenance::launcherActivation));
}

TEST(LaunchRecords, anAuthorizationNamesTheProcessWhoseNewWindowMayClaim) {
    const NativeWindowIdentity sibling = launchWindow(50, 3);
    const ProcessInstanceIdentity helper = launchProcess(51);
    EXPECT_EQ(WorkAreaLaunchAuthorization::existingSibling(sibling, helper).processIdentity(), helper);
    EXPECT_EQ(WorkAreaLaunchAuthorization::directWindow(sibling).processIdentity(), sibling.process);
    EXPECT_EQ(WorkAreaLaunchAuthorization::nonactivatingSourceWindow(sibling).processIdentity(), sibling.process);
}

TEST(LaunchRecords, leasesAndCandidatesAreEqualOnlyWhenEveryFieldIs) {
    const WorkAreaLaunchClaimLease lease{.id = launchUuid(1), .sessionID = launchUuid(2), .destination = launchDestination(launchUuid(3), 4)};
    WorkAreaLaunchClaimLease older = lease;
    older.stateRevision = lease.stateRevision + 1;
    EXPECT_NE(older, lease);

    WorkAreaLaunchCandidateEvidence candidate{.sessionID = launchUuid(2), .destinationRevision = launchUuid(3), .stagedAtUptime = 5};
    WorkAreaLaunchCandidateEvidence restaged = candidate;
    restaged.stagedAtUptime = 5.01;
    EXPECT_NE(restaged, candidate);
}

TEST(LaunchRecords, theCoordinatorAnswersUnusableTimesWithoutAskingTheArbiter) {
    const auto arbiter = std::make_shared<RecordingLaunchArbiter>();
    arbiter->pendingCreation = launchWindow(40, 8);
    arbiter->retainsForDestroyedCreation = true;
    const WorkAreaLaunchCoordinator coordinator{arbiter};
    const NativeWindowIdentity source = launchWindow(40, 7);
    for (const double unusable : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(unusable);
        EXPECT_EQ(coordinator.pendingCreationFocusRecoveryIdentity(unusable), std::nullopt);
        EXPECT_FALSE(coordinator.shouldRetainDestinationForPotentialDestroyedCreationFallback(source, source, unusable, 1, 3, 3));
        EXPECT_FALSE(coordinator.shouldRetainDestinationForPotentialDestroyedCreationFallback(source, source, 1, unusable, 3, 3));
    }
    EXPECT_FALSE(coordinator.shouldRetainDestinationForPotentialDestroyedCreationFallback(std::nullopt, source, 1, 1, 3, 3));
    EXPECT_TRUE(arbiter->retainQuestions.empty());

    EXPECT_EQ(coordinator.pendingCreationFocusRecoveryIdentity(1), launchWindow(40, 8));
    EXPECT_TRUE(coordinator.shouldRetainDestinationForPotentialDestroyedCreationFallback(source, source, 1, 1, 3, 3));
    EXPECT_EQ(arbiter->retainQuestions.size(), 1u);
}

}  // namespace
}  // namespace corvane::testing
