#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "AutoTileWorld.hpp"

namespace corvane::testing {
namespace {

using Kind = ManagedWindowEventKind;
using Result = RestrictedCandidateExecutionResult;

std::size_t positionOf(const std::vector<std::string>& lines, const std::string& event) {
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (lines[index].find("event=" + event + " ") != std::string::npos) return index;
    }
    return lines.size();
}

TEST(AutoTileCandidateAttempts, anAttemptOutsideEventDrivenModeIsSupersededWithoutRunning) {
    AutoTileWorld world;
    world.configuration.eventDrivenAutoTileEnabled = false;
    world.started();
    world.controller->candidateScheduler().submit(WindowCandidateHint{autoTileEvent(Kind::windowCreated, 40, 0.0), std::nullopt, 1, 1, std::nullopt});
    world.run(1);
    EXPECT_TRUE(world.coordinator->recorded().empty());
    const auto finished = world.traces("autotile.candidate.finished");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_NE(finished[0].find("outcome=superseded"), std::string::npos);
    EXPECT_EQ(world.controller->candidateScheduler().inspect().reason, "event-driven mode stopped");
}

// A window mapped while an explicit operation runs (New Layer, and the
// selection of the new layer's empty WorkArea after it) is not left to the
// next automatic pass: its creation is taken up again, once, under the
// operation generation now in force, with an intent of its own.
TEST(AutoTileCandidateAttempts, aCreationAnExplicitOperationSupersedesIsTakenUpAgainUnderTheNewOperation) {
    AutoTileWorld world;
    world.model->holdsIntents = true;
    world.started();
    world.submit(autoTileEvent(Kind::windowCreated, 40, 0.0, 8));
    world.model->operationGeneration = 2;
    world.model->releaseIntents();
    world.run(1);

    const auto recorded = world.coordinator->recorded();
    ASSERT_FALSE(recorded.empty()) << "the renewed chain runs";
    EXPECT_TRUE(std::ranges::all_of(recorded, [](const auto& record) { return record.hint.operationGeneration == 2; }))
        << "the stale chain never runs";
    EXPECT_TRUE(recorded[0].hint.enrollmentIntentID.has_value());
    EXPECT_EQ(world.traces("autotile.creation.resubmitted").size(), 1u);
    EXPECT_EQ(world.model->count("rebaseFocusedWindowCreationIntent"), 0u) << "the activation belongs to the operation that ended";
    const auto finished = world.traces("autotile.candidate.finished");
    ASSERT_FALSE(finished.empty());
    EXPECT_EQ(traceDetail(finished[0], "outcome"), "superseded");
}

// A pass, or the window manager's activation of the next window of a burst,
// moves the Space generation on under a new window's event still waiting,
// whose retries a loaded machine stretched to a second each. The window's
// age counts from when its chain began: one taken up at once keeps its own
// event after the retries outlast the age bound; one taken up only after
// the bound has passed is left to the pass, and says why. A process's launch
// announces a new window as its creation does (a window that maps before
// its process is observed has no other event); an activation does not.
TEST(AutoTileCandidateAttempts, aSupersededNewWindowIsSubmittedAgainWhenItWasYoungAsItsChainBegan) {
    struct Case {
        const char* name;
        Kind kind;
        double takenUpAt;
        double supersededAt;
        bool resubmitted;
        const char* declinedBecause;
    };
    const Case cases[] = {
        {"creation taken up at once, superseded after the age bound", Kind::windowCreated, 0.0, 3.5, true, nullptr},
        {"creation taken up after the age bound", Kind::windowCreated, 3.5, 4.0, false, "windowNoLongerNew"},
        {"launch taken up at once", Kind::applicationLaunched, 0.0, 0.5, true, nullptr},
        {"launch taken up after the age bound", Kind::applicationLaunched, 3.5, 4.0, false, "windowNoLongerNew"},
        {"activation", Kind::applicationActivated, 0.0, 0.5, false, nullptr},
    };
    for (const Case& c : cases) {
        AutoTileWorld world;
        world.configuration.candidateSchedulerConfiguration.stabilityConfirmationDelay = 1.0;
        world.coordinator->answer({Result::CandidateEligible{RestrictedWindowCandidate{{40, 8}}}});
        world.started();
        world.runtime.advance(c.takenUpAt);
        world.submit(c.kind == Kind::windowCreated ? autoTileEvent(c.kind, 40, 0.0, 8) : autoTileEvent(c.kind, 40, 0.0));
        world.run(c.supersededAt - world.runtime.uptime());
        world.model->spaceGeneration = 2;
        world.run(1.5);

        const auto finished = world.traces("autotile.candidate.finished");
        ASSERT_FALSE(finished.empty()) << c.name;
        EXPECT_EQ(traceDetail(finished[0], "outcome"), "superseded") << c.name;
        EXPECT_EQ(world.traces("autotile.creation.resubmitted").size(), c.resubmitted ? 1u : 0u) << c.name;
        const auto recorded = world.coordinator->recorded();
        const bool triedUnderNewGeneration =
            std::any_of(recorded.begin(), recorded.end(), [](const auto& record) { return record.hint.spaceGeneration == 2; });
        EXPECT_EQ(triedUnderNewGeneration, c.resubmitted) << c.name;
        const auto declined = world.traces("autotile.creation.renewal-declined");
        if (c.declinedBecause) {
            ASSERT_EQ(declined.size(), 1u) << c.name;
            EXPECT_EQ(traceDetail(declined[0], "cause"), c.declinedBecause) << c.name;
        } else {
            EXPECT_TRUE(declined.empty()) << c.name;
        }
    }
}

// Each renewal names an intent of the generation it runs under: a renewal
// without one left every attempt to promote another intent of the superseded
// generations, dropped as stale at the next, so that no two sightings agreed.
// The intent the superseded chain named is given up.
TEST(AutoTileCandidateAttempts, aResubmittedCreationNamesAnIntentOfTheNewGenerationAndGivesUpTheOldOne) {
    AutoTileWorld world;
    world.configuration.candidateSchedulerConfiguration.stabilityConfirmationDelay = 1.0;
    world.coordinator->answer({Result::CandidateEligible{RestrictedWindowCandidate{{40, 8}}}});
    world.started();
    world.submit(autoTileEvent(Kind::windowCreated, 40, 0.0, 8));
    world.run(0.5);
    for (const std::uint64_t generation : {2u, 3u}) {
        world.model->spaceGeneration = generation;
        world.run(1.0);
    }

    std::vector<std::optional<Uuid>> namedByGeneration(4);
    for (const auto& record : world.coordinator->recorded()) namedByGeneration.at(record.hint.spaceGeneration) = record.hint.enrollmentIntentID;
    for (const std::uint64_t generation : {1u, 2u, 3u}) ASSERT_TRUE(namedByGeneration[generation].has_value()) << generation;
    EXPECT_NE(namedByGeneration[2], namedByGeneration[1]);
    EXPECT_NE(namedByGeneration[3], namedByGeneration[2]);
    EXPECT_EQ(world.model->liveIntents, std::vector<Uuid>{*namedByGeneration[3]}) << "the superseded chains' intents are given up";
}

// A burst of new windows, each activated by the window manager as it maps:
// every activation supersedes the creations still waiting, and a window
// renewed at once each time was renewed once for every window after it. A
// window is renewed at once the first time (unless a focus transition runs,
// which its renewal would only wait behind); after that its renewal waits
// until the generations stand still, or for a bounded time should they never
// settle, and every waiting window is then renewed once.
TEST(AutoTileCandidateAttempts, aBurstOfNewWindowsCostsAFewRenewalsAWindowAndEachIsTriedUnderTheLastActivation) {
    constexpr std::size_t kBurst = 8;
    struct Case {
        const char* name;
        bool focusTransition;
        // Activations go on this long after the burst.
        double activationsGoOnFor;
        std::size_t renewedDuringBurst;
        // Renewals by this long after the burst.
        double renewedBy;
        std::size_t renewedInAll;
    };
    const Case cases[] = {
        {"renewed at once the first time", false, 0, kBurst, 0.3, 2 * kBurst - 1},
        {"a focus transition runs", true, 0, 0, 0.3, kBurst},
        {"the activations never settle", false, 2.0, kBurst, 1.2, 2 * kBurst - 1},
    };
    for (const Case& c : cases) {
        AutoTileWorld world;
        world.coordinator->answer({Result::Rejected{RestrictedCandidateRejection::focusTransition}});
        world.started();
        if (c.focusTransition) world.model->focusTransition = FocusTransitionSnapshot{};
        const auto activate = [&world] {
            world.model->spaceGeneration += 1;
            world.controller->candidateScheduler().invalidate(world.model->spaceGeneration, std::nullopt);
        };
        for (std::size_t index = 0; index < kBurst; ++index) {
            world.submit(autoTileEvent(Kind::windowCreated, 40 + static_cast<std::int32_t>(index), world.runtime.uptime(), 8 + index));
            world.run(0.005);
            activate();
            world.run(0.005);
        }
        const double burstEnd = world.runtime.uptime();
        EXPECT_EQ(world.traces("autotile.creation.resubmitted").size(), c.renewedDuringBurst) << c.name;
        while (world.runtime.uptime() < burstEnd + c.renewedBy) {
            world.run(0.02);
            if (world.runtime.uptime() < burstEnd + c.activationsGoOnFor) activate();
        }

        EXPECT_GE(world.traces("autotile.creation.resubmitted").size(), c.renewedInAll) << c.name << ": every waiting window is renewed";
        if (c.activationsGoOnFor == 0) {
            EXPECT_EQ(world.traces("autotile.creation.resubmitted").size(), c.renewedInAll) << c.name;
            std::set<std::int32_t> triedUnderLast;
            for (const auto& record : world.coordinator->recorded()) {
                if (record.hint.spaceGeneration == world.model->spaceGeneration) triedUnderLast.insert(record.hint.event.pid);
            }
            EXPECT_EQ(triedUnderLast.size(), kBurst) << c.name << ": every window is tried under the last activation";
        }
        EXPECT_TRUE(world.traces("autotile.creation.renewal-declined").empty()) << c.name;
    }
}

// The window manager's focus change names the new window before its
// creation is taken up, under an older generation: the focus change's chain
// holds the window, so the creation's claim is refused and its chain ends;
// the focus change's chain is then superseded by the generation that moved
// on and, not being a new window's, is not renewed. The creation is renewed
// once that chain has ended, and the window is placed on its own event
// rather than left to the next automatic pass.
TEST(AutoTileCandidateAttempts, aCreationRefusedItsWindowByAFocusChangeIsRenewedOnceThatChainEnds) {
    AutoTileWorld world;
    world.coordinator->setScript([](const WindowCandidateHint& hint, const ClaimExactWindow& claim) -> Result {
        const RestrictedWindowCandidate candidate{{40, 8}};
        if (!claim({40, 8}, hint.event.routingHint->nativeIdentity())) return {Result::Superseded{}};
        if (hint.event.kind == Kind::windowCreated) return {Result::Committed{candidate, "Enrolled window 8."}};
        return {Result::CandidateEligible{candidate}};
    });
    world.started();
    world.submit(autoTileEvent(Kind::focusedWindowChanged, 40, 0.0, 8));
    world.run(0.005);
    world.model->spaceGeneration = 2;
    world.submit(autoTileEvent(Kind::windowCreated, 40, 0.0, 8));
    world.run(1);

    const auto committed = world.traces("autotile.candidate.committed");
    ASSERT_EQ(committed.size(), 1u) << "the window is left to the next automatic pass";
    EXPECT_EQ(traceDetail(committed[0], "triggerKind"), "windowCreated");
    EXPECT_EQ(world.traces("autotile.creation.resubmitted").size(), 1u);
    const auto deferred = world.traces("autotile.creation.renewal-deferred");
    ASSERT_EQ(deferred.size(), 1u);
    EXPECT_EQ(traceDetail(deferred[0], "cause"), "windowClaimed");
}

TEST(AutoTileCandidateAttempts, anEligibleCandidateIsConfirmedAgainAndNothingIsPublished) {
    AutoTileWorld world;
    world.coordinator->answer({Result::CandidateEligible{RestrictedWindowCandidate{{40, 8}}}});
    world.started();
    world.submit(autoTileEvent(Kind::windowCreated, 40, 0.0, 8));
    world.run(0.05);
    const auto recorded = world.coordinator->recorded();
    ASSERT_GE(recorded.size(), 2u);
    EXPECT_EQ(world.traces("autotile.candidate.eligible").size(), recorded.size());
    EXPECT_NE(world.traces("autotile.candidate.eligible")[0].find("triggerToFirstEligibleLatencyMs=0"), std::string::npos);
    EXPECT_TRUE(world.autoTileLines().empty());
    EXPECT_TRUE(world.feedback->shown().empty());
    EXPECT_EQ(world.controller->state().lastCandidateWindowID, 8);
}

TEST(AutoTileCandidateAttempts, aCommitIsPublishedAndEndsTheChain) {
    AutoTileWorld world;
    world.coordinator->answer({Result::Committed{RestrictedWindowCandidate{{40, 8}}, "Enrolled window 8."}});
    world.started();
    world.submit(autoTileEvent(Kind::windowCreated, 40, 0.0, 8));
    world.run(1);
    EXPECT_EQ(world.coordinator->recorded().size(), 1u);
    EXPECT_EQ(world.autoTileLines(), (std::vector<std::string>{"[autotile] Enrolled window 8."}));
    EXPECT_EQ(world.controller->state().lastCandidateOutcome, AutomaticCandidateOutcome::committed);
    EXPECT_EQ(world.traces("autotile.candidate.committed").size(), 1u);
}

// Windows the window manager settles all at once (at start above all) are
// each repaired on an event of their own: the log tells the burst in one
// line with its count, once it is over, while other commits keep their own.
TEST(AutoTileCandidateAttempts, theFrameRepairsOfABurstAreLoggedInOneLineWithTheirCount) {
    AutoTileWorld world;
    world.coordinator->setScript([](const WindowCandidateHint& hint, const ClaimExactWindow&) -> Result {
        const std::int64_t windowID = hint.event.routingHint->address->windowID;
        RestrictedWindowCandidate candidate{{40, windowID}};
        const std::string window = std::to_string(windowID);
        if (windowID == 11) return {Result::Committed{candidate, "Committed event-driven enrollment for window 11 on Desktop 1.", 1}};
        candidate.commitClassification = RestrictedCandidateCommitClassification::frameRepair;
        return {Result::Committed{candidate, "Repaired frame drift for window " + window + " on Desktop 1.", 1}};
    });
    world.started();
    for (const std::int64_t window : {8, 9, 10, 11}) world.submit(autoTileEvent(Kind::windowCreated, 40, 0.0, window));
    world.run(0.2);
    EXPECT_EQ(world.autoTileLines(), (std::vector<std::string>{"[autotile] Committed event-driven enrollment for window 11 on Desktop 1."}));
    EXPECT_EQ(world.feedback->shown().size(), 4u) << "each repair is shown as it is made";
    world.run(1);
    EXPECT_EQ(world.autoTileLines(), (std::vector<std::string>{"[autotile] Committed event-driven enrollment for window 11 on Desktop 1.",
                                                               "[autotile] Repaired frame drift for 3 window(s) on Desktop 1."}));
}

TEST(AutoTileCandidateAttempts, anObserverNotReadyRefusalIsTracedBeforeTheRejection) {
    AutoTileWorld world;
    world.coordinator->answer({Result::Rejected{RestrictedCandidateRejection::observerNotReady}});
    world.started();
    world.submit(autoTileEvent(Kind::windowCreated, 40, 0.0, 8));
    world.run(0.01);
    const std::vector<std::string> lines = world.systemLog.traceLines();
    const std::size_t notReady = positionOf(lines, "autotile.candidate.observer-not-ready");
    ASSERT_LT(notReady, lines.size());
    EXPECT_LT(notReady, positionOf(lines, "autotile.candidate.rejected"));
    EXPECT_NE(lines[notReady].find("reason=observerNotReady"), std::string::npos);
}

TEST(AutoTileCandidateAttempts, aFailingExecutionIsRetriedAndLoggedOnce) {
    AutoTileWorld world;
    world.coordinator->setScript([](const WindowCandidateHint&, const ClaimExactWindow&) -> Result {
        throw std::runtime_error("event-driven enrollment is not available in this build.");
    });
    world.started();
    world.submit(autoTileEvent(Kind::windowCreated, 40, 0.0, 8));
    world.run(3);
    EXPECT_EQ(world.coordinator->recorded().size(), 6u) << "each failure is transient";
    EXPECT_EQ(world.autoTileLines(), (std::vector<std::string>{"[autotile] event-driven enrollment is not available in this build."}));
    EXPECT_EQ(world.traces("autotile.candidate.failed").size(), 6u);
    EXPECT_EQ(world.controller->state().lastCandidateOutcome, AutomaticCandidateOutcome::timedOut);
}

TEST(AutoTileCandidateAttempts, aTerminalRefusalRemovesTheWindowsIntent) {
    AutoTileWorld world;
    world.coordinator->answer({Result::Rejected{RestrictedCandidateRejection::excluded}});
    world.started();
    world.submit(autoTileEvent(Kind::windowCreated, 40, 0.0, 8));
    world.run(1);
    EXPECT_EQ(world.model->count("removeIntent"), 1u);
    EXPECT_TRUE(world.model->liveIntents.empty());
    const auto finished = world.traces("autotile.candidate.finished");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_NE(finished[0].find("rejectionCode=excluded"), std::string::npos);
}

TEST(AutoTileCandidateAttempts, aClaimOfAnotherWindowForgetsWhatOwnershipRememberedOfTheFirst) {
    AutoTileWorld world;
    world.coordinator->setScript([](const WindowCandidateHint&, const ClaimExactWindow& claim) -> Result {
        EXPECT_TRUE(claim({40, 8}, std::nullopt));
        EXPECT_FALSE(claim({40, 9}, std::nullopt));
        return {Result::Superseded{}};
    });
    world.started();
    world.submit(autoTileEvent(Kind::windowCreated, 40, 0.0));
    world.run(1);
    EXPECT_EQ(world.model->count("forgetRestrictedCandidate 40:8"), 1u);
    EXPECT_EQ(world.controller->candidateScheduler().inspect().liveAttempts, 0u);
}

TEST(AutoTileCandidateDiagnostics, equalRejectionsInABurstMakeOneLineAndTheNextCountsThem) {
    AutoTileWorld world;
    world.configuration.candidateSchedulerConfiguration.retryDelays = {0, 0.2, 0.2, 0.3, 0.3, 0.3};
    world.coordinator->answer({Result::Rejected{RestrictedCandidateRejection::geometryMismatch}});
    world.started();
    world.submit(autoTileEvent(Kind::windowCreated, 40, 0.0, 8));
    world.run(0.75);
    const auto rejected = world.traces("autotile.candidate.rejected");
    ASSERT_EQ(rejected.size(), 2u) << "attempts at 0, 0.2 and 0.4 s make one line, the one at 0.7 s another";
    EXPECT_EQ(rejected[0].find("suppressedCount"), std::string::npos);
    EXPECT_NE(rejected[1].find("suppressedCount=2"), std::string::npos);
    EXPECT_NE(rejected[1].find("elapsedMs=700"), std::string::npos);
}

}  // namespace
}  // namespace corvane::testing
