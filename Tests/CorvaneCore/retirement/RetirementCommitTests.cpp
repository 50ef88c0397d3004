/*
 * Drives a retirement coordinator through a simulated world to pin down when an authorisation may
 * be committed and what a commit leaves behind. Authorisations come by two routes: a removal
 * notice followed by an observation pass, or the end of a process. The caller then presents its
 * own evidence beside the authorisation, and the coordinator runs the model change only if that
 * evidence and its own state still agree. Outcomes are read back from trace lines, tombstones and
 * diagnostics, so the order is authorise, commit, then look up.
 */
#include "RetirementTestSupport.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "CorvaneCore/model/JSONValueReader.hpp"

namespace corvane {
namespace {

using testing::editorCapture;
using testing::ObservedWindow;
using testing::RetirementWorld;
using testing::retirementTrackingID;
using testing::windowIdentity;

// Builds evidence that agrees with the authorisation in every field, so that a test can break one
// field and know what caused a refusal. The default capture is the one corroborated() observes
// with; tests on terminated processes pass std::nullopt, since that route needs no capture.
WindowRetirementCommitValidation validationOf(const WindowRetirementAuthorization& authorization,
                                              std::optional<WindowRetirementSnapshotSignature> capture = editorCapture()) {
    return {.authorization = authorization,
            .profileID = authorization.profileID,
            .nativeIdentity = authorization.nativeIdentity,
            .freshWrapperRecovered = false,
            .captureHealth = WindowRetirementCaptureHealth::stableAuthoritative,
            .captureSignature = std::move(capture),
            .targetProcessEvidenceIsPresent = true};
}

// Window 11 of Desktop A authorised at `at` on an observer-confirmed removal.
WindowRetirementAuthorization corroborated(RetirementWorld& world, double at, ObservedWindow window = {.number = 11}) {
    // The notice has to come before the pass, because the pass is what turns it into an
    // authorisation. With corroborated evidence one absence sample is enough, so both steps can
    // share the same time. The result is dereferenced unchecked, so this helper only suits set-ups
    // in which the pass does authorise.
    world.destroyed(window.number, at, WindowDestructionEvidence::corroboratedWindowRemoval);
    world.observeOne(window, at, editorCapture());
    return *testing::authorizationOf(world.last.front());
}

// Needs neither notice nor pass. The window's process is overwritten with the viewer so that it
// belongs to the instance being ended; without a match the returned list would be empty and
// front() invalid.
WindowRetirementAuthorization terminated(RetirementWorld& world, double at, ObservedWindow window = {.number = 21}) {
    window.process = testing::kViewerProcess;
    return world.coordinator.authorizeProcessTermination(testing::kViewerProcess, {testing::observation(window)}, at).front();
}

TEST(RetirementCommits, ACorroboratedAuthorisationIsCurrentForAQuarterSecond) {
    RetirementWorld world;
    const auto authorization = corroborated(world, 100.0);
    // The limit is inclusive: issued at 100.0, the authorisation holds at 100.25 and is gone at
    // 100.2500001. A clock reading before the issue time, 99.9, gives a negative age and still
    // counts as current.
    const std::pair<double, bool> cases[] = {{100.0, true}, {100.25, true}, {100.2500001, false}, {99.9, true}};
    for (const auto& [at, current] : cases) {
        world.uptime = at;
        EXPECT_EQ(world.coordinator.isCurrent(authorization, "A", windowIdentity(11), false), current) << at;
    }
    // At 100.1 the age is 0.1 s, inside the limit, so each refusal below is due to the one
    // argument that differs.
    world.uptime = 100.1;
    EXPECT_FALSE(world.coordinator.isCurrent(authorization, "A", windowIdentity(11), true)) << "the window came back";
    EXPECT_FALSE(world.coordinator.isCurrent(authorization, "B", windowIdentity(11), false)) << "another Desktop";
    EXPECT_FALSE(world.coordinator.isCurrent(authorization, "A", std::nullopt, false)) << "no identity";
}

TEST(RetirementCommits, ATerminationAuthorisationOutlivesPassesButNotSleep) {
    RetirementWorld world;
    const auto authorization = terminated(world, 100.0);
    // Passes run at 101, 104, 107 and 110 with empty captures. Ten seconds is far past the quarter
    // second of the other route, and the single authorised trace shows that no pass issued it
    // again.
    for (double at = 101; at <= 110; at += 3) world.observe({}, at, std::nullopt, WindowRetirementCaptureHealth::empty);
    world.uptime = 110;
    EXPECT_TRUE(world.coordinator.isCurrent(authorization, "A", authorization.nativeIdentity, false));
    EXPECT_EQ(world.traces("window.retirement.authorized").size(), 1u);
    EXPECT_NE(world.traces("window.retirement.authorized")[0].find("eventKind=applicationTerminated"), std::string::npos);

    world.coordinator.enterSleepingQuarantine();
    EXPECT_FALSE(world.coordinator.isCurrent(authorization, "A", authorization.nativeIdentity, false));
}

TEST(RetirementCommits, AnEmptyOrStaleCommitRunsNothing) {
    RetirementWorld world;
    int runs = 0;
    // With no validations there is nothing to prove, so the result is empty and the callable is
    // not run. The counter spans both refused calls in this test.
    EXPECT_FALSE(world.coordinator.commitIfCurrent({}, 100.0, [&] { return ++runs; }));

    const auto authorization = corroborated(world, 100.0);
    // The caller's capture matches the authorisation but the state moved on.
    world.observe({}, 100.05, testing::signature({{700, 12}}));
    // The authorisation is only 0.05 s old here, so its age cannot explain the refusal; the newer
    // pass does.
    EXPECT_FALSE(world.coordinator.commitIfCurrent({validationOf(authorization)}, 100.05, [&] { return ++runs; }));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(world.traces("window.retirement.committed").empty());
}

TEST(RetirementCommits, TheCallersCaptureMustBeTheOneThatProvedTheAbsence) {
    // Each entry spoils one field of a validation that would otherwise match, so every field is
    // shown to be checked by itself.
    const std::vector<std::pair<const char*, std::function<void(WindowRetirementCommitValidation&)>>> cases{
        {"another capture", [](auto& v) { v.captureSignature = testing::signature({{700, 12}}); }},
        {"no capture signature", [](auto& v) { v.captureSignature.reset(); }},
        {"a partial capture", [](auto& v) { v.captureHealth = WindowRetirementCaptureHealth::partial; }},
        {"no process evidence", [](auto& v) { v.targetProcessEvidenceIsPresent = false; }},
    };
    for (const auto& [name, change] : cases) {
        // A fresh world per case keeps a refusal in one from affecting the next.
        RetirementWorld world;
        auto validation = validationOf(corroborated(world, 100.0));
        change(validation);
        EXPECT_FALSE(world.coordinator.commitIfCurrent({validation}, 100.1, [] { return true; })) << name;
    }
}

TEST(RetirementCommits, AThrowingCommitRecordsNothingAndMayBeRetried) {
    RetirementWorld world;
    const auto authorization = terminated(world, 100.0);
    // The lambda states its return type because a body that only throws would deduce void. The
    // exception passes through the coordinator, and since recording follows the callable, the
    // authorisation stays usable and no commit is traced.
    EXPECT_THROW(world.coordinator.commitIfCurrent({validationOf(authorization, std::nullopt)}, 100.1, []() -> int { throw std::runtime_error("model"); }),
                 std::runtime_error);
    EXPECT_TRUE(world.coordinator.currentAuthorization(retirementTrackingID(21)));
    EXPECT_TRUE(world.traces("window.retirement.committed").empty());

    std::vector<int> removed;
    // The callable's return value comes back wrapped in an optional, which is how a caller tells a
    // commit from a refusal.
    EXPECT_EQ(world.coordinator.commitIfCurrent({validationOf(authorization, std::nullopt)}, 100.2, [&] {
        removed.push_back(21);
        return std::string("removed");
    }),
              std::optional<std::string>("removed"));
    EXPECT_EQ(removed, std::vector<int>{21});
    // The first commit used up the authorisation. A termination authorisation does not lapse
    // within 0.3 s, so time plays no part in this refusal.
    EXPECT_FALSE(world.coordinator.commitIfCurrent({validationOf(authorization, std::nullopt)}, 100.3, [] {})) << "a second commit";
    const auto committed = world.traces("window.retirement.committed");
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_NE(committed[0].find("reason=processTerminated"), std::string::npos);
    EXPECT_NE(committed[0].find("workAreaID=1"), std::string::npos);
}

TEST(RetirementCommits, ATerminatedProcessIsRecordedEvenWhenNoWindowMatches) {
    RetirementWorld world;
    // Same pid as the viewer but another launch time, so it stands for a different instance that
    // had the same number. Its window must not be retired when the viewer ends.
    const auto otherInstance = ProcessInstanceIdentity{800, Date::fromSecondsSince1970(1)};
    const auto issued = world.coordinator.authorizeProcessTermination(
        testing::kViewerProcess, {testing::observation({.number = 21, .process = testing::kViewerProcess, .identityProcess = otherInstance})}, 100.0);
    EXPECT_TRUE(issued.empty());
    // The ended instance is remembered although nothing was issued for it, so a window seen later
    // is authorised at once, even with a wrapper that still reports itself valid.
    EXPECT_EQ(world.observeOne({.number = 22, .liveness = WindowLiveness::valid, .process = testing::kViewerProcess}, 100.1, editorCapture()),
              "authorized(processTerminated)");
}

TEST(RetirementCommits, RetiringTheLastPreSleepWindowEndsTheQuarantine) {
    RetirementWorld world;
    world.coordinator.enterSleepingQuarantine();
    // Leaves window 11 as the single unresolved identity, so retiring it empties the set that
    // holds the quarantine open. The log is cleared next to keep sleep and wake lines out of the
    // comparison.
    world.coordinator.reinforceWakeRecovery("A", {retirementTrackingID(11)});
    world.systemLog.clear();
    const auto authorization = corroborated(world, 100.0);
    ASSERT_TRUE(world.coordinator.commitIfCurrent({validationOf(authorization)}, 100.1, [] { return true; }));
    std::vector<std::string> events;
    // Cuts out the event name: "event=" is 6 characters, so in "event=a.b pid=1" the space is at 9
    // and 3 characters from index 6 give "a.b".
    for (const auto& line : world.traces()) events.push_back(line.substr(6, line.find(' ') - 6));
    // The cleared line must come last, because the quarantine ends as a result of the recorded
    // commit.
    EXPECT_EQ(events, (std::vector<std::string>{"window.retirement.suspected", "window.retirement.suspected", "window.retirement.authorized",
                                                "window.retirement.committed", "system.wake.retirement-quarantine-cleared"}));
    EXPECT_EQ(world.coordinator.diagnostics().quarantineState, WindowRetirementQuarantineState::normal);
}

TEST(RetirementTombstones, ARetiredWindowKeepsItsPlaceForFiveSecondsOnItsOwnDesktop) {
    RetirementWorld world(50);
    const auto authorization = terminated(world, 50.0);
    ASSERT_TRUE(world.coordinator.commitIfCurrent({validationOf(authorization, std::nullopt)}, 50.0, [] {}));
    const auto identity = *authorization.nativeIdentity;

    // Asking for the wrong Desktop must not use up the tombstone, which the next lookup still
    // finds.
    EXPECT_FALSE(world.coordinator.tombstone(identity, "B", 54.0)) << "another Desktop";
    const auto tombstone = world.coordinator.tombstone(identity, "A", 54.999);
    ASSERT_TRUE(tombstone);
    EXPECT_EQ(tombstone->workAreaID, 1);
    EXPECT_EQ(tombstone->trackingID, retirementTrackingID(21));
    EXPECT_EQ(tombstone->expiresAtUptime, 55.0);
    // Expiry is 50.0 + 5 = 55.0 and that instant is already too late, while 54.999 was not. The
    // expired entry also drops out of the count.
    EXPECT_FALSE(world.coordinator.tombstone(identity, "A", 55.0));
    EXPECT_EQ(world.coordinator.diagnostics().tombstoneCount, 0);
}

TEST(RetirementTombstones, OnlyAWindowWithAnIdentityAndAWorkAreaLeavesOne) {
    const std::pair<const char*, ObservedWindow> cases[] = {
        {"no WorkArea", {.number = 21, .workAreaID = std::nullopt}},
        {"no identity", {.number = 21, .hasIdentity = false}},
    };
    for (const auto& [name, window] : cases) {
        RetirementWorld world;
        const auto authorization = terminated(world, 100.0, window);
        // The commit itself succeeds in both cases; only the tombstone is left out.
        ASSERT_TRUE(world.coordinator.commitIfCurrent({validationOf(authorization, std::nullopt)}, 100.0, [] {})) << name;
        EXPECT_EQ(world.coordinator.diagnostics().tombstoneCount, 0) << name;
    }
}

TEST(RetirementTombstones, ARestoredTombstoneIsRemovedOnceAndOnlyIfItIsStillTheStoredOne) {
    RetirementWorld world;
    const auto authorization = terminated(world, 100.0);
    world.coordinator.commitIfCurrent({validationOf(authorization, std::nullopt)}, 100.0, [] {});
    const auto tombstone = *world.coordinator.tombstone(*authorization.nativeIdentity, "A", 101.0);

    // Same native identity, other tracking ID: this models a caller holding an entry that is no
    // longer the stored one, and it must not remove what is there.
    auto replaced = tombstone;
    replaced.trackingID = retirementTrackingID(99);
    world.coordinator.tombstoneRestored(replaced);
    EXPECT_TRUE(world.coordinator.tombstone(tombstone.nativeIdentity, "A", 101.0));

    // The second call finds nothing to remove and writes no line, hence exactly one trace below.
    world.coordinator.tombstoneRestored(tombstone);
    world.coordinator.tombstoneRestored(tombstone);
    EXPECT_FALSE(world.coordinator.tombstone(tombstone.nativeIdentity, "A", 101.0));
    EXPECT_EQ(world.traces("window.retirement.tombstone-restored"),
              (std::vector<std::string>{"event=window.retirement.tombstone-restored pid=800 processEpoch=1700000100.0 profileID=A "
                                        "trackingID=00000000-0000-4000-8000-000000000021 windowID=21 workAreaID=1"}));
}

TEST(RetirementDiagnostics, CountsTheStateAndCodesItsSixKeysInOrder) {
    RetirementWorld world;
    EXPECT_EQ(world.coordinator.diagnostics(), WindowRetirementDiagnostics{});

    world.destroyed(11, 100.0);
    world.observe({{.number = 11}, {.number = 13}}, 100.0, editorCapture());
    world.coordinator.enterSleepingQuarantine();
    const auto diagnostics = world.coordinator.diagnostics();
    // One sleep gives generation 1. Windows 11 and 13 both count as stale and suspected, although
    // only 11 had a notice.
    EXPECT_EQ(diagnostics, (WindowRetirementDiagnostics{WindowRetirementQuarantineState::sleeping, 1, 2, 2, 0, 0}));

    const auto json = diagnostics.toJSON();
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"quarantineState", "transitionGeneration", "staleWrapperCount", "suspectedMissingCount",
                                              "unresolvedPreSleepIdentityCount", "tombstoneCount"}));
    // Parsing into a plain json object sorts the keys by name, so this also shows that decoding
    // does not depend on their order.
    const auto plain = nlohmann::json::parse(json.dump());
    EXPECT_EQ(WindowRetirementDiagnostics::fromJSON(JSONValueReader(plain)), diagnostics);

    // Neither an unknown state nor an absent key falls back to a default; both are decoding
    // errors.
    auto unknownState = plain;
    unknownState["quarantineState"] = "dozing";
    EXPECT_THROW(WindowRetirementDiagnostics::fromJSON(JSONValueReader(unknownState)), DecodingError);
    auto missing = plain;
    missing.erase("tombstoneCount");
    EXPECT_THROW(WindowRetirementDiagnostics::fromJSON(JSONValueReader(missing)), DecodingError);
}

}  // namespace
}  // namespace corvane
