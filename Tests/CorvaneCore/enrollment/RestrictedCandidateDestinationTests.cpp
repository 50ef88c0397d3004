/*
 * Checks which WorkArea, frame and intent the decision step picks for a Mail window, and when it
 * turns the window down. The world opens an "Inbox" window, a test arranges competing sources for
 * its destination (another record, a window rule, a launch, an intent, the selected WorkArea), and
 * decide answers with either a candidate or a rejection. Traces and pass requests collected by the
 * world show the side effects that the decision itself does not carry. Tests that loop over cases
 * build a new world for each one, so a promoted intent or a stacked record cannot leak into the
 * next case.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "WindowRuleExamples.hpp"
#include "RestrictedCandidateWorld.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "Support/restore/FakeRestartRestore.hpp"

namespace corvane::testing {
namespace {

using Rejection = RestrictedCandidateRejection;
using Classification = RestrictedCandidateCommitClassification;

// Turns candidate-scoped capture off and leaves the other settings at their defaults. It goes to
// the base constructor, so it is in force before the Inbox window is opened.
AppConfiguration destinationCaptures() {
    AppConfiguration configuration;
    configuration.candidateScopedCaptureEnabled = false;
    return configuration;
}

struct DestinationWorld : RestrictedCandidateWorld {
    DestinationWorld() : RestrictedCandidateWorld(destinationCaptures()) { window = openOnDesktop("Inbox"); }

    // A provisional intent of Mail for the WorkArea, as a window creation captures it.
    Uuid intentFor(std::int64_t workAreaID, AutomaticEnrollmentIntentEvidence evidence = {}, std::uint32_t idNumber = 0) {
        AutomaticEnrollmentIntent intent;
        // Without an explicit number the ID follows the WorkArea: WorkArea 1 gives 901 and
        // WorkArea 2 gives 902. Two intents for the same WorkArea in one world therefore need
        // their own numbers, or they would share an ID.
        intent.id = trackingIDNumber(idNumber != 0 ? idNumber : static_cast<std::uint32_t>(900 + workAreaID));
        intent.profileID = profile->nativeSpaceID();
        intent.activeSpaceID = space.id64;
        intent.displayIdentifier = space.displayIdentifier;
        // The generation is read at the moment of the call. An intent added before the active
        // layer changes keeps the older generation and counts as stale afterwards.
        intent.spaceGeneration = spaceOwnership->currentGeneration();
        intent.pid = mail();
        intent.processLaunchDate = window->processLaunchDate();
        intent.destinationWorkAreaID = workAreaID;
        intent.evidence = evidence;
        intent.firstObservedAtUptime = now();
        return enrollmentController().addProvisionalIntent(intent);
    }
    // The capture with the window's record bound only by its frame, so it
    // counts as new even beside another record of it.
    AutomaticWorkspaceCapture uniqueFrameCapture() {
        // Works on a copy of a fresh capture, so the world's own records stay as they are.
        auto captured = capture();
        for (auto& record : captured.visibleWindows) {
            if (record->title() != "Inbox") continue;
            const auto unique = recordOf(*record, 77, windowNumbers.at("Inbox"), CGWindowBindingEvidence::uniqueFrame);
            // Frames and manageability are looked up by tracking ID, and the new record has a
            // different one from the record it replaces. Without these two entries the capture
            // would list a window that has no frame and no manageability.
            captured.axFramesByTrackingID[unique->trackingID()] = captured.axFramesByTrackingID.at(record->trackingID());
            captured.manageabilityByTrackingID[unique->trackingID()] = WindowManageability::manageable();
            // The loop variable is a reference, so this swaps the record inside the capture's
            // list.
            record = unique;
        }
        return captured;
    }

    std::shared_ptr<ManagedWindow> window;
};

// The intent names WorkArea 1 in both rounds. With another record of the window in WorkArea 2 the
// destination is 2, and without it the intent decides and the destination is 1. The intent is
// promoted and named by the candidate either way, so its ID alone does not tell where the window
// goes.
TEST(RestrictedCandidateDestination, AWorkAreaAnotherRecordHoldsKeepsTheWindowEvenWhenAnIntentIsPromoted) {
    for (const bool heldInTwo : {true, false}) {
        DestinationWorld world;
        if (heldInTwo) {
            world.stack(2, {otherWrapperOf(*world.record(world.windowNumbers.at("Inbox")), 60)});
            world.stack(1, {});
        }
        const Uuid intent = world.intentFor(1);

        const auto decision = world.decide(world.windowEvent(), world.uniqueFrameCapture());

        // The streamed text is evaluated only when the assertion fails, so the rejection is
        // dereferenced only when there is no candidate.
        ASSERT_TRUE(decision.candidate()) << heldInTwo << " " << caseName(*decision.rejection());
        EXPECT_EQ(decision.candidate()->enrollmentIntentID, intent) << heldInTwo;
        EXPECT_EQ(decision.candidate()->destinationWorkAreaID, heldInTwo ? 2 : 1) << heldInTwo;
        EXPECT_EQ(decision.candidate()->targetFrame, world.target(heldInTwo ? 2 : 1)) << heldInTwo;
        EXPECT_EQ(world.traces("autotile.intent.promoted").size(), 1u) << heldInTwo;
    }
}

// In a burst every activation moves the Space generation on and leaves the
// intents of the process captured before it. A decision promotes one of
// those and the next drops it as stale; a hint naming an intent of the
// generation in force keeps the candidate, and so its signature, the same
// from one sighting to the next.
TEST(RestrictedCandidateDestination, AHintNamingACurrentIntentKeepsTheCandidateTheSameBesideIntentsOfAnOlderGeneration) {
    DestinationWorld world;
    // Both intents are for WorkArea 1 and need distinct IDs, since the default would be 901 for
    // each.
    world.intentFor(1, {}, 801);
    world.intentFor(1, {}, 802);
    // Has to come between the older intents and the current one: it makes 801 and 802 stale and
    // leaves 803 as the one captured in the generation in force.
    world.spaceOwnership->noteActiveLayerDidChange();
    const Uuid current = world.intentFor(1, {}, 803);
    auto hint = world.hintFor(world.windowEvent());
    hint.enrollmentIntentID = current;

    std::vector<std::string> signatures;
    for (int sighting = 0; sighting < 3; ++sighting) {
        // Each sighting takes a new capture but reuses the same event and hint, so a signature
        // that differs would have to come from the decision or the capture.
        const auto decision = world.decide(hint.event, world.capture(), hint);
        ASSERT_TRUE(decision.candidate()) << sighting << " " << caseName(*decision.rejection());
        EXPECT_EQ(decision.candidate()->enrollmentIntentID, current) << sighting;
        signatures.push_back(restrictedWindowCandidateSignature(*decision.candidate()));
    }
    EXPECT_EQ(signatures[1], signatures[0]);
    EXPECT_EQ(signatures[2], signatures[0]);
    EXPECT_TRUE(world.traces("autotile.intent.promoted").empty()) << "no intent of the older generation is taken up";
}

// A rule that sends Mail's "Inbox" to WorkArea 2; a launch made from WorkArea 1.
struct RuleDestinationWorld : DestinationWorld {
    RuleDestinationWorld() {
        auto store = std::make_shared<WindowRuleFileStore>(runtime, log.app(), platform.defaultNotifications, std::nullopt);
        store->replaceAll({placementRule("Inbox", 2, std::nullopt, 2, profile->nativeSpaceID())}, false, std::nullopt);
        manager->windowRules().startWindowRules({store, platform.defaultNotifications, membership});
        // The launch points at WorkArea 1 and the rule at WorkArea 2, so the destination shows
        // which of the two won.
        launchArbiter->destination = WorkAreaLaunchDestination{.nativeSpaceID = profile->nativeSpaceID(), .displayIdentifier = displayIdentifier,
                                                               .workAreaID = 1};
        event = windowEvent();
        // The session starts at the current uptime, so the launch counts as fresh.
        event.launchContext = WorkAreaLaunchEventContext{.sessionStartedAtUptime = now()};
        // Names the window by process and window number, tying the event to the Inbox window
        // itself and not just to Mail.
        event.routingHint = WindowCandidateRoutingHint{.pid = mail(), .process = window->processInstanceIdentity(),
                                                       .address = WindowServerAddress{mail(), windowNumbers.at("Inbox")},
                                                       .evidence = WindowCandidateRoutingEvidence::axWindowNumber};
    }
    ManagedWindowEvent event;
};

TEST(RestrictedCandidateDestination, ARuleBeatsALaunchButNotAWorkAreaTheWindowHoldsAndNotAnotherDesktopsRecord) {
    struct Case {
        const char* name;
        std::function<void(RuleDestinationWorld&)> arrange;
        std::int64_t destination;
    };
    const std::vector<Case> cases{
        {"the rule's WorkArea over the launch's", [](auto&) {}, 2},
        {"the launch's WorkArea without the rule",
         [](auto& w) { w.manager->windowRules().replaceWindowRules({}, false, std::nullopt); }, 1},
        {"the WorkArea another record of the window holds",
         [](auto& w) { w.stack(1, {otherWrapperOf(*w.record(w.windowNumbers.at("Inbox")), 60)}); }, 1},
        {"the selected WorkArea, not the rule's or the launch's, when another Desktop holds the window",
         [](auto& w) {
             // The Desktop of Space 2 on the same display holds the Inbox window in its WorkArea
             // 2, under a record with a tracking number of its own.
             const auto home = w.modelRuntime->components().profileStore->profile(nativeSpace(2, "SPACE-2", w.displayIdentifier));
             shape(*home, halves());
             home->setPlacement(WindowPlacement::assigned(home->nativeSpaceID(), 2), recordOf(*w.window, 61, w.windowNumbers.at("Inbox")));
             // Moves the launch to WorkArea 2 as well. Rule, launch and the other Desktop's
             // placement now all say 2, so the expected 1 can come only from the selected
             // WorkArea.
             w.launchArbiter->destination->workAreaID = 2;
         },
         1},
    };
    for (const auto& c : cases) {
        RuleDestinationWorld world;
        // Runs after the rule and the launch are set up, so a case can remove or alter either
        // before the decision is made.
        c.arrange(world);

        const auto decision = world.decide(world.event, world.capture(), world.hintFor(world.event));

        ASSERT_TRUE(decision.candidate()) << c.name << ": " << caseName(*decision.rejection());
        EXPECT_EQ(decision.candidate()->destinationWorkAreaID, c.destination) << c.name;
    }
}

TEST(RestrictedCandidateDestination, AWindowRestartRestoreKeepsIsLeftToABroadPassOnce) {
    DestinationWorld world;
    // Restart restore claims the window by its window number. The decision then has no destination
    // to offer and leaves the window to a broad pass.
    world.restartRestore->held = {world.windowNumbers.at("Inbox")};

    EXPECT_EQ(world.decide().rejection(), Rejection::destinationUnavailable);
    // Lets queued work finish before the traces and pass requests are read.
    world.runtime.runUntilIdle();

    const auto traces = world.traces("layer.enrollment.back-layer-deferred-to-broad-pass");
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("windowID=" + std::to_string(world.windowNumbers.at("Inbox"))), std::string::npos) << traces[0];
    EXPECT_EQ(world.passRequests, std::vector{WorkspaceEventKind::windowServer});
}

TEST(RestrictedCandidateDestination, AnUnroutedLaunchWaitsForItsBindingThenEnrollsByIntent) {
    for (const double age : {0.8, 2.0}) {
        DestinationWorld world;
        const Uuid intent = world.intentFor(2, {AutomaticEnrollmentIntentEvidence::LogicalLaunchDestination{}});
        // Proven for the session but not for this Desktop: no validated destination.
        world.launchArbiter->destination = WorkAreaLaunchDestination{.nativeSpaceID = "display:any|space-uuid:ELSEWHERE", .workAreaID = 1};
        auto event = world.windowEvent();
        event.launchContext = WorkAreaLaunchEventContext{.sessionStartedAtUptime = world.now() - age};
        auto hint = world.hintFor(event);
        hint.enrollmentIntentID = intent;

        const auto decision = world.decide(event, world.capture(), hint);

        // The 1.5 here merely tells the two sampled ages apart; the test does not pin down the
        // exact limit.
        if (age < 1.5) {
            EXPECT_EQ(decision.rejection(), Rejection::processEpochUnavailable);
            EXPECT_TRUE(world.traces("workspace.logical-launch-handoff.unbound-enrolled-by-intent").empty());
        } else {
            ASSERT_TRUE(decision.candidate());
            EXPECT_EQ(decision.candidate()->destinationWorkAreaID, 2);
            const auto traces = world.traces("workspace.logical-launch-handoff.unbound-enrolled-by-intent");
            ASSERT_EQ(traces.size(), 1u);
            EXPECT_NE(traces[0].find("sessionLive=true"), std::string::npos) << traces[0];
        }
    }
}

TEST(RestrictedCandidateDestination, AFrameRepairIsNeededOnlyBeyondTwoPoints) {
    for (const double offset : {1.5, 2.5}) {
        DestinationWorld world;
        // The window's own record already sits in WorkArea 1, so the one thing left to decide is
        // whether its frame has drifted.
        world.stack(1, {world.record(world.windowNumbers.at("Inbox"))});
        const Rect target = world.target(1);
        // Shifts the window sideways and keeps its size. An offset of 1.5 leaves it tracked with
        // nothing to do, and 2.5 makes it a frame repair; exactly 2 is not covered.
        world.world().moveWindow(world.windowNumbers.at("Inbox"), Rect(target.minX() + offset, target.minY(), target.width(), target.height()));

        const auto decision = world.decide(ManagedWindowEventKind::manualFrameSettled);

        if (offset < 2) {
            EXPECT_EQ(decision.rejection(), Rejection::alreadyTracked);
        } else {
            ASSERT_TRUE(decision.candidate()) << caseName(*decision.rejection());
            EXPECT_EQ(decision.candidate()->commitClassification, Classification::frameRepair);
        }
    }
}

TEST(RestrictedCandidateDestination, ATargetPastTheDisplayIsInvalid) {
    DestinationWorld world;
    // No rule, launch or intent is arranged, so the target comes from the selected WorkArea.
    world.profile->setSelectedWorkAreaID(2);
    // The third rectangle ends at x = 1000 while the others are 1440 wide, so a target laid out in
    // the wider ones can reach past it.
    world.geometry->fixed = DisplayGeometry{world.displayIdentifier, Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 876), Rect(0, 0, 1000, 900),
                                            Rect(0, 24, 1440, 876)};

    EXPECT_EQ(world.decide().rejection(), Rejection::targetFrameInvalid);
}

}  // namespace
}  // namespace corvane::testing
