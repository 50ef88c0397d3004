/*
 * Asks the manager, in a simulated desktop, whether one activation of a process yields an
 * enrollment candidate or a rejection reason. The fixture focuses a window and then notes the
 * activation; a test disturbs part of that world and asks again with the same activation token, so
 * what changed in between is what gets judged. Destination choice is tested through provisional
 * intents and placement rules, which can steer or block the result. The last tests take an
 * accepted candidate further, into a signature string and into checks repeated after the window or
 * the focus has moved, and then ask for the fast path's abort reason.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"
#include "CorvaneCore/autotile/FastEnrollmentRejection.hpp"
#include "CorvaneCore/layout/AutomaticEnrollmentIntent.hpp"
#include "CorvaneCore/desktops/LayoutManagerFastEnrollment.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateWorld.hpp"
#include "CorvaneCore/enrollment/WindowRuleExamples.hpp"
#include "Support/restore/FakeRestartRestore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"

namespace corvane::testing {
namespace {

// The shown Desktop 1 (halves, initialised) with Mail's focused window
// "Inbox" on it, and an activation of Mail noted there.
struct FastWorld : RestrictedCandidateWorld {
    // The activation is noted last, with Inbox already open and focused. Whatever a test changes
    // afterwards therefore happens after the activation, which is what the staleness cases rely
    // on.
    FastWorld() {
        inbox = openOnDesktop("Inbox", Rect(100, 100, 400, 300));
        world().focusWindow(windowNumbers.at("Inbox"));
        activation = *spaceOwnership->noteApplicationActivation(space, runtime.uptime());
    }

    // A pid of 0 stands for Mail. Any other value asks about a process that does not own the
    // focused window, while the activation stays Mail's.
    FastEnrollmentCandidateResult candidate(std::int32_t pid = 0) {
        return manager->fastEnrollment().confirmedEnrollmentCandidate(activation, pid == 0 ? mail() : pid);
    }
    // Turns the result round so that an accepted candidate reads as nullopt. A test can then
    // compare with one optional, and an expected nullopt means "not refused".
    std::optional<FastEnrollmentRejection> rejection(std::int32_t pid = 0) {
        const auto result = candidate(pid);
        if (const auto* rejected = std::get_if<FastEnrollmentRejection>(&result)) return *rejected;
        return std::nullopt;
    }
    // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. On a
    // refusal it reports the reason and hands back a default candidate, so the calling test goes
    // on and its own expectations fail too.
    ConfirmedEnrollmentCandidate eligible() {
        const auto result = candidate();
        EXPECT_TRUE(std::holds_alternative<ConfirmedEnrollmentCandidate>(result))
            << caseName(std::get_if<FastEnrollmentRejection>(&result) ? *std::get_if<FastEnrollmentRejection>(&result) : FastEnrollmentRejection{});
        return std::holds_alternative<ConfirmedEnrollmentCandidate>(result) ? std::get<ConfirmedEnrollmentCandidate>(result) : ConfirmedEnrollmentCandidate{};
    }

    std::int64_t inboxNumber() const { return windowNumbers.at("Inbox"); }
    // Neither window-number witness answers: the focused window has no binding.
    void unbind() {
        world().configureWindow(inboxNumber(), [](SimWindow& window) {
            // An override holding an error makes the read fail, but the window itself stays in the
            // simulated window list. It can still be found there by its frame, which the tests of
            // unbound windows depend on.
            window.attributeOverrides.insert_or_assign("AXWindowNumber", std::unexpected(AXError::noValue));
            window.privateNumberOverride = AXPrivateWindowNumberAnswer{AXError::failure, 0};
        });
    }
    // A provisional intent of Mail for the WorkArea, as a window creation records it.
    void addIntent(std::int64_t workAreaID) {
        AutomaticEnrollmentIntent intent;
        // The number is derived from the WorkArea, so intents for WorkAreas 1 and 2 get 901 and
        // 902 and count as two separate intents.
        intent.id = trackingIDNumber(static_cast<std::uint32_t>(900 + workAreaID));
        intent.profileID = profile->nativeSpaceID();
        // The Space, display and generation are read from the fixture as they are now. Call this
        // before anything changes the Space ownership, or the intent will describe a different
        // generation from the activation.
        intent.activeSpaceID = space.id64;
        intent.displayIdentifier = space.displayIdentifier;
        intent.spaceGeneration = spaceOwnership->currentGeneration();
        intent.pid = mail();
        // The launch date goes with the pid, and the controller is later asked for provisional
        // intents by that same pair.
        intent.processLaunchDate = inbox->processLaunchDate();
        intent.destinationWorkAreaID = workAreaID;
        intent.firstObservedAtUptime = now();
        enrollmentController().addProvisionalIntent(intent);
    }
    // A rule placing "Inbox" in the WorkArea of the layer (the first one when none).
    void placeByRule(std::int64_t workAreaID, std::optional<Uuid> layerID) {
        auto store = std::make_shared<WindowRuleFileStore>(runtime, log.app(), platform.defaultNotifications, std::nullopt);
        // The store is filled before it is handed to the manager, so the rule is already there
        // when the window rules start.
        store->replaceAll({placementRule("Inbox", workAreaID, layerID, 2, profile->nativeSpaceID())}, false, std::nullopt);
        manager->windowRules().startWindowRules({store, platform.defaultNotifications, membership});
    }
    // The display's Accessibility frame ends `beyond` points before the
    // right edge of the selected WorkArea's frame.
    void shrinkDisplayToTarget(double beyond) {
        // Works on a copy of the geometry and installs it as an override. Only the Accessibility
        // frame changes; the other fields keep their values.
        auto display = *geometry->geometry(displayIdentifier);
        const Rect target = this->target(profile->activeWorkAreaID());
        // The width is the wanted right edge minus the left edge. With a left edge of 0, a target
        // ending at 700 and `beyond` 1, the display becomes 699 wide and the target sticks out by
        // 1 point.
        display.accessibilityFrame = Rect(display.accessibilityFrame.minX(), display.accessibilityFrame.minY(),
                                          target.maxX() - beyond - display.accessibilityFrame.minX(), display.accessibilityFrame.height());
        geometry->overrides[displayIdentifier] = display;
    }

    std::shared_ptr<ManagedWindow> inbox;
    // Noted once in the constructor and passed to each later question, never renewed.
    AutomaticActivationToken activation;
};

TEST(FastEnrollmentCandidate, theFocusedWindowOfTheActivatedProcessGoesToTheSelectedWorkArea) {
    FastWorld world;
    const auto candidate = world.eligible();
    EXPECT_EQ(candidate.key, (AutomaticWindowKey{world.mail(), world.windowNumbers.at("Inbox")}));
    EXPECT_EQ(candidate.activationID, world.activation.id);
    EXPECT_EQ(candidate.sourceSpaceDescriptor, world.space.key());
    EXPECT_EQ(candidate.destinationWorkAreaID, world.profile->activeWorkAreaID());
    // The candidate is a proposal: this is where the window would go, while the observed frame
    // checked below is still the one it was opened with.
    EXPECT_EQ(candidate.targetFrame, world.target(world.profile->activeWorkAreaID()));
    EXPECT_EQ(candidate.membershipSpaceIDs, (std::set<std::uint64_t>{1}));
    EXPECT_EQ(candidate.observedAXFrame, Rect(100, 100, 400, 300));
    // Must stop the test here, because the next line dereferences the identity.
    ASSERT_TRUE(candidate.nativeIdentity);
    EXPECT_EQ(candidate.nativeIdentity->windowID, world.windowNumbers.at("Inbox"));
    ASSERT_TRUE(candidate.window);
}

TEST(FastEnrollmentCandidate, eachRefusalHasItsOneReasonInTheOrderOfTheChecks) {
    // The unchanged world is accepted, as the test above shows, so the single change or the
    // foreign pid of a case is what causes its refusal.
    struct Case {
        const char* name;
        std::function<void(FastWorld&)> change;
        FastEnrollmentRejection expected;
        std::int32_t pid = 0;
    };
    using R = FastEnrollmentRejection;
    // `focusChanged` is the auto-tile controller's own finding, never the model's.
    const std::vector<Case> cases{
        {"Space ownership moved on", [](FastWorld& w) { w.spaceOwnership->noteActiveLayerDidChange(); }, R::staleActivation},
        {"user pause", [](FastWorld& w) { w.managementState->setPaused(true); }, R::managementUnavailable},
        {"uninitialised Desktop", [](FastWorld& w) { w.profile->setInitialized(false); }, R::profileUninitialized},
        {"explicit operation", [](FastWorld& w) { w.operations.beginExplicitOperation(); }, R::explicitOperationActive},
        {"focus transition", [](FastWorld& w) { w.makeFocusTransitionCurrent(1); }, R::focusTransitionActive},
        {"no focused window", [](FastWorld& w) { w.world().closeWindow(w.inboxNumber()); }, R::focusedWindowUnavailable},
        {"another process", [](FastWorld&) {}, R::targetPIDMismatch, 4242},
        {"no layer-0 row", [](FastWorld& w) { w.world().configureWindow(w.inboxNumber(), [](SimWindow& window) { window.layer = 3; }); },
         R::windowServerWindowMissing},
        {"unbound, two rows of its frame",
         [](FastWorld& w) {
             // With its window number readable, Inbox would be identified directly and the twin
             // would not matter. Unbound, it can only be matched by frame, and two rows have the
             // same one.
             w.unbind();
             w.openOnDesktop("Twin", Rect(100, 100, 400, 300));
             // Focus is put back on Inbox explicitly, so the case does not depend on whether
             // opening a window also focuses it.
             w.world().focusWindow(w.inboxNumber());
         },
         R::windowServerWindowAmbiguous},
        {"conflicting provisional intents",
         [](FastWorld& w) {
             // The two intents disagree about the WorkArea. One intent alone is no obstacle, as
             // the promotion test below shows.
             w.addIntent(1);
             w.addIntent(2);
         },
         R::identityAmbiguous},
        {"dead element",
         [](FastWorld& w) { w.world().injectWindowFault(w.inboxNumber(), SimAXFault{.call = AXCall::pid, .error = AXError::invalidUIElement}); },
         R::invalidLiveness},
        {"no Accessibility size",
         [](FastWorld& w) {
             // Only the size fails to read. The position is left alone, so half a frame is enough
             // for this refusal.
             w.world().configureWindow(w.inboxNumber(), [](SimWindow& window) { window.attributeOverrides.insert_or_assign("AXSize", std::unexpected(AXError::noValue)); });
         },
         R::axFrameUnavailable},
        {"frames 30 pt apart",
         [](FastWorld& w) { w.world().configureWindow(w.inboxNumber(), [](SimWindow& window) { window.axOffset = SimFrameOffset{.dx = 30}; }); },
         R::axWindowServerMismatch},
        {"process start time unreadable",
         [](FastWorld& w) { w.world().configure([pid = w.mail()](SimDesktopState& state) { state.processes.at(pid).alive = false; }); },
         R::processEpochUnavailable},
        {"already tracked", [](FastWorld& w) { w.stack(1, std::vector<std::shared_ptr<ManagedWindow>>{w.inbox}); }, R::alreadyTracked},
        {"not a standard window", [](FastWorld& w) { w.world().setWindowSubrole(w.inboxNumber(), "AXUnknown"); }, R::unmanageable},
        // `displayUnavailable` needs the selected display's geometry gone, which
        // the manageability check before it already refuses as unmanageable.
        {"drawn 15 % on the display, its Accessibility frame 20 %",
         [](FastWorld& w) {
             // The window is 400 wide and its Accessibility frame starts at 1378 - 18 = 1360, so
             // that frame shows 18 / 400 = 4.5 percentage points more of itself. The gap is small
             // enough not to be reported as a mismatch, unlike the 30 points above.
             w.world().configureWindow(w.inboxNumber(), [](SimWindow& window) {
                 window.frame = Rect(1378, 100, 400, 300);
                 window.axOffset = SimFrameOffset{.dx = -18};
             });
         },
         R::notVisible},
        {"no Space membership", [](FastWorld& w) { w.membership->spacesByWindow.erase(w.inboxNumber()); }, R::membershipUnavailable},
        {"on two Spaces", [](FastWorld& w) { w.membership->spacesByWindow[w.inboxNumber()] = {1, 2}; }, R::membershipAmbiguous},
        {"on another Space", [](FastWorld& w) { w.membership->spacesByWindow[w.inboxNumber()] = {2}; }, R::membershipMismatch},
        {"restart restore holds it", [](FastWorld& w) { w.restartRestore->held.insert(w.inboxNumber()); }, R::destinationUnavailable},
        {"target 1 pt beyond the display", [](FastWorld& w) { w.shrinkDisplayToTarget(1); }, R::targetFrameInvalid},
    };
    for (const Case& testCase : cases) {
        // A new world for each case, since the changes are not undone and an earlier one would
        // otherwise hide the reason of a later one.
        FastWorld world;
        testCase.change(world);
        EXPECT_EQ(world.rejection(testCase.pid), testCase.expected) << testCase.name;
    }
    // The display ending exactly at the target frame still holds it.
    FastWorld fitting;
    // Together with the 1 point case of the table this fixes the limit: sharing the right edge
    // counts as inside, one point more does not.
    fitting.shrinkDisplayToTarget(0);
    EXPECT_EQ(fitting.rejection(), std::nullopt);
}

TEST(FastEnrollmentCandidate, anUnboundWindowMatchesTheRowItsFrameAgreesWithWithin18Points) {
    struct Case {
        double offset;
        std::optional<FastEnrollmentRejection> expected;
    };
    // The two values enclose the limit: a difference of exactly 18 still matches, half a point
    // more leaves no matching row and the window counts as missing.
    for (const Case& testCase : {Case{18, std::nullopt}, Case{18.5, FastEnrollmentRejection::windowServerWindowMissing}}) {
        FastWorld world;
        world.unbind();
        world.world().configureWindow(world.inboxNumber(), [&](SimWindow& window) {
            // All four fields get the same amount, so none of them agrees better than the others
            // and the limit is tested on all at once.
            window.axOffset = SimFrameOffset{testCase.offset, testCase.offset, testCase.offset, testCase.offset};
        });
        EXPECT_EQ(world.rejection(), testCase.expected) << testCase.offset;
        // A refused case has no candidate to look at.
        if (testCase.expected) continue;
        const auto candidate = world.eligible();
        // The candidate is usable but marked: its number comes from the row that matched by frame,
        // because neither number source of the window answers.
        EXPECT_TRUE(candidate.requiresIdentityBinding);
        EXPECT_EQ(candidate.key.windowID, world.inboxNumber());
        // The offset applies to the Accessibility side only, so the window server still reports
        // the frame the window was opened with.
        EXPECT_EQ(candidate.observedWindowServerFrame, Rect(100, 100, 400, 300));
        EXPECT_NE(LayoutManagerFastEnrollment::confirmedEnrollmentSignature(candidate, world.activation).find("|binding-required:true|"), std::string::npos);
    }
}

TEST(FastEnrollmentCandidate, aSingleProvisionalIntentIsPromotedAndConflictingOnesAreLeftAlone) {
    FastWorld promoted;
    promoted.addIntent(2);
    // The intent's WorkArea 2 becomes the destination. Asking for the candidate is also what
    // promotes the intent, so the question has a side effect, seen as a single trace after a
    // single call.
    EXPECT_EQ(promoted.eligible().destinationWorkAreaID, 2);
    EXPECT_EQ(promoted.traces("autotile.intent.promoted").size(), 1u);

    FastWorld conflicting;
    conflicting.addIntent(1);
    conflicting.addIntent(2);
    EXPECT_EQ(conflicting.rejection(), FastEnrollmentRejection::identityAmbiguous);
    EXPECT_TRUE(conflicting.traces("autotile.intent.promoted").empty());
    // The refusal consumes nothing: the conflicting intents are still stored and still
    // provisional.
    EXPECT_TRUE(conflicting.enrollmentController().hasProvisionalIntents(conflicting.mail(), conflicting.inbox->processLaunchDate()));
}

TEST(FastEnrollmentCandidate, aRuleIntoTheActiveLayerBeatsTheIntentAndOneIntoABackLayerLeavesNoDestination) {
    FastWorld active;
    // The intent says 1 and the rule says 2, so the resulting destination shows which of them won.
    active.addIntent(1);
    active.placeByRule(2, std::nullopt);
    EXPECT_EQ(active.eligible().destinationWorkAreaID, 2);

    FastWorld back;
    auto layer = back.profile->makeLayer("Work", *back.profile->activeLayer());
    // The new layer is appended to a copy of the list and installed with the active layer's id
    // unchanged, which makes "Work" a back layer.
    auto layers = back.profile->layers();
    layers.push_back(layer);
    back.profile->installLayers(layers, back.profile->activeLayerID());
    back.placeByRule(2, layer->id());
    // WorkArea 2 would be a valid number in the active layer, but the rule's layer decides. There
    // is no fallback to the selected WorkArea either.
    EXPECT_EQ(back.rejection(), FastEnrollmentRejection::destinationUnavailable);
}

TEST(FastEnrollmentCandidate, anActivationWhoseSpaceWasLeftIsStaleOnEveryLaterLook) {
    FastWorld world;
    world.spaces->show(nativeSpace(2, "SPACE-2", world.displayIdentifier));
    EXPECT_EQ(world.rejection(), FastEnrollmentRejection::staleActivation);
    // The original Space is shown again, yet the answer stays the same. Comparing the activation's
    // Space with the shown one is therefore not enough; leaving it once must end the activation.
    world.spaces->show(world.space);
    EXPECT_EQ(world.rejection(), FastEnrollmentRejection::staleActivation);
}

TEST(FastEnrollmentCandidate, theSignatureIsStableAndFollowsEveryPoint) {
    FastWorld world;
    const auto candidate = world.eligible();
    const std::string signature = LayoutManagerFastEnrollment::confirmedEnrollmentSignature(candidate, world.activation);
    // The second candidate is worked out afresh from an unchanged world, so equal signatures mean
    // that nothing in the text varies from one call to the next.
    EXPECT_EQ(signature, LayoutManagerFastEnrollment::confirmedEnrollmentSignature(world.eligible(), world.activation));
    // Pins the order and the number format of these fields: both observed frames are written with
    // whole points and no decimals.
    EXPECT_NE(signature.find("|{{100, 100}, {400, 300}}|{{100, 100}, {400, 300}}|1|binding-required:false|focused-window|"), std::string::npos)
        << signature;
    auto moved = candidate;
    // A shift of one point in one frame is enough for a different signature. The edit is made to a
    // copy, so the world and the first candidate stay as they were.
    moved.observedAXFrame = Rect(101, 100, 400, 300);
    EXPECT_NE(LayoutManagerFastEnrollment::confirmedEnrollmentSignature(moved, world.activation), signature);
    auto unknown = candidate;
    // A missing identity is written as a word of its own instead of leaving the field out.
    unknown.nativeIdentity.reset();
    EXPECT_NE(LayoutManagerFastEnrollment::confirmedEnrollmentSignature(unknown, world.activation).find("|native:unknown|"), std::string::npos);
}

TEST(FastEnrollmentCandidate, theBoundariesHoldUntilTheWindowMovesOrFocusLeaves) {
    FastWorld world;
    const auto candidate = world.eligible();
    // The calls ending in `Unlocked` are made on the model's queue through this helper, which
    // waits and returns their result. The other calls are made directly from the test.
    const auto onModel = [&](auto body) { return world.modelRuntime->queue()->syncResult(body); };
    EXPECT_TRUE(onModel([&] { return world.manager->fastEnrollment().confirmedEnrollmentPreWriteBoundaryIsCurrentUnlocked(world.activation, candidate, world.mail()); }));
    EXPECT_TRUE(world.manager->fastEnrollment().confirmedFocusedWindowMatchesFastCandidate(candidate, world.mail()));
    // Taken while Inbox has the focus and kept, so that it can be tested again after the focus has
    // gone elsewhere.
    const auto anchor = world.manager->fastEnrollment().automaticFastFocusAnchor(world.mail());
    ASSERT_TRUE(anchor);
    EXPECT_TRUE(world.manager->fastEnrollment().automaticFastFocusAnchorIsCurrent(*anchor, world.mail()));

    // Moved by 30 pt: the identity still holds, the frame does not.
    world.world().moveWindow(world.windowNumbers.at("Inbox"), Rect(130, 100, 400, 300));
    EXPECT_TRUE(onModel([&] { return world.manager->fastEnrollment().confirmedEnrollmentIdentityBoundaryIsCurrentUnlocked(world.activation, candidate, world.mail()); }));
    EXPECT_FALSE(onModel([&] { return world.manager->fastEnrollment().confirmedEnrollmentPreWriteBoundaryIsCurrentUnlocked(world.activation, candidate, world.mail()); }));

    // Focus moved to another window of the process.
    world.openOnDesktop("Draft", Rect(600, 100, 400, 300));
    world.world().focusWindow(world.windowNumbers.at("Draft"));
    // Draft belongs to the same process and the pid passed is unchanged, so these checks must
    // compare the window and not just its process.
    EXPECT_FALSE(world.manager->fastEnrollment().confirmedFocusedWindowMatchesFastCandidate(candidate, world.mail()));
    EXPECT_FALSE(world.manager->fastEnrollment().automaticFastFocusAnchorIsCurrent(*anchor, world.mail()));
    // This check survived the move above but fails now: the focus is part of the identity, the
    // frame is not.
    EXPECT_FALSE(onModel([&] { return world.manager->fastEnrollment().confirmedEnrollmentIdentityBoundaryIsCurrentUnlocked(world.activation, candidate, world.mail()); }));
}

// The causes are added one by one and none is cleared, so each new reason shows that it outranks
// those before it. From strongest to weakest: shutdown, explicit operation, focus transition,
// pause.
TEST(FastEnrollmentCandidate, theAbortReasonNamesTheFirstCauseThatHolds) {
    FastWorld world;
    EXPECT_FALSE(world.manager->fastEnrollment().automaticFastPathShouldAbort());
    world.managementState->setPaused(true);
    EXPECT_TRUE(world.manager->fastEnrollment().automaticFastPathShouldAbort());
    EXPECT_EQ(world.manager->fastEnrollment().automaticFastPathAbortReason(), FastEnrollmentRejection::managementUnavailable);
    world.makeFocusTransitionCurrent(1);
    EXPECT_EQ(world.manager->fastEnrollment().automaticFastPathAbortReason(), FastEnrollmentRejection::focusTransitionActive);
    world.operations.beginExplicitOperation();
    EXPECT_EQ(world.manager->fastEnrollment().automaticFastPathAbortReason(), FastEnrollmentRejection::explicitOperationActive);
    // Shutdown has no reason of its own here and is reported as a stale activation.
    world.modelRuntime->beginShutdown();
    EXPECT_EQ(world.manager->fastEnrollment().automaticFastPathAbortReason(), FastEnrollmentRejection::staleActivation);
}

}  // namespace
}  // namespace corvane::testing
