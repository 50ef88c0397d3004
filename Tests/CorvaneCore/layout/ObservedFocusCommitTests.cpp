/*
 * Checks the commit stage of an observed focus: what can still refuse a report whose transition
 * has begun, and what a commit does to closure work, click evidence and the launch destination.
 * Each test changes one source of the world (the simulated system, the closure coordinator, the
 * launch arbiter or the Space membership), reports Draft and then reads the model, the traces and
 * the closure record. Inbox is focused at the start, so it is also the window that a commit
 * displaces. Refusals differ in their traces, with a reason, without one or with no rejection line
 * at all, and the tests keep these apart.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layout/ObservedFocusTestWorld.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"
#include "CorvaneCore/layout/WindowClosureObservationHandoff.hpp"
#include "CorvaneCore/focus/LayoutManagerMouseFocusIntent.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"

namespace corvane {
namespace {

using testing::ObservedWorld;

std::string detailOf(const std::string& trace, const std::string& key) {
    const auto start = trace.find(" " + key + "=");
    if (start == std::string::npos) return "<none>";
    const auto value = start + key.size() + 2;
    return trace.substr(value, trace.find(' ', value) - value);
}

// The first case changes what the system has in front, the next two how Draft answers a read of
// its role, and the last the closure verdict at commit time.
TEST(ObservedFocusCommit, OnlyAFocusEverySourceAgreesOnIsCommitted) {
    const struct {
        const char* name;
        std::function<void(ObservedWorld&)> change;
        bool reconciled;
    } cases[] = {
        {"another application is in front", [](auto& w) { w.world().focusWindow(w.windowNumbers.at("Inbox")); }, false},
        {"the application's window is destroyed",
         [](auto& w) {
             // An invalid element is taken as proof that the window is gone, so the commit is
             // refused.
             w.world().injectWindowFault(w.windowNumbers.at("Draft"),
                                         SimAXFault{.call = AXCall::read, .name = "AXRole", .error = AXError::invalidUIElement});
         },
         false},
        {"the application's window cannot tell whether it lives",
         [](auto& w) {
             // The same read fails, but this error says only that no answer came. Doubt about
             // whether the window lives must not block the commit, unlike proof that it is gone.
             w.world().injectWindowFault(w.windowNumbers.at("Draft"),
                                         SimAXFault{.call = AXCall::read, .name = "AXRole", .error = AXError::cannotComplete});
         },
         true},
        {"the window-closure focus vetoes the commit",
         [](auto& w) {
             // Answers at the commit, not at the entry, so the transition has already begun when
             // the veto falls and a rejected line is traced.
             w.closureCallbacks->setAnswers({.atCommit = WindowClosureFocusCallbackDisposition::of(WindowClosureFocusCallbackDisposition::Kind::stale)});
         },
         false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ObservedWorld world;
        testCase.change(world);

        EXPECT_EQ(world.report(), testCase.reconciled);

        EXPECT_EQ(world.focusedInModel(world.draft), testCase.reconciled);
        const auto rejected = world.traces("workspace.focused-window-change.commit-rejected");
        EXPECT_EQ(rejected.size(), testCase.reconciled ? 0u : 1u);
        if (!rejected.empty()) {
            // These refusals carry no reason field; the ones for a window outside the active
            // stacks do.
            EXPECT_EQ(detailOf(rejected[0], "reason"), "<none>");
        }
    }
}

TEST(ObservedFocusCommit, AWindowOutsideTheActiveLayersStacksIsRejectedWithItsReason) {
    for (const bool inBackLayer : {true, false}) {
        SCOPED_TRACE(inBackLayer ? "back layer" : "unmanaged");
        ObservedWorld world;
        // Empties the stack of work area 1, which held Draft, so the reported window is in no
        // stack of the active layer.
        world.stack(1, {});
        // One layer: the entry asks for no switch, so the commit finds it.
        if (inBackLayer) world.backLayerRequest = CrossLayerActivationRequest{.nativeSpaceID = world.profile->nativeSpaceID(),
                                                                              .trackingID = world.draft->trackingID(),
                                                                              .nativeIdentity = world.draftIdentity()};

        EXPECT_FALSE(world.report());

        const auto rejected = world.traces("workspace.focused-window-change.commit-rejected");
        ASSERT_EQ(rejected.size(), 1u);
        // The same empty stack gives two reasons: a window known to a back layer is named as such,
        // while an unmanaged one falls under the general mismatch.
        EXPECT_EQ(detailOf(rejected[0], "reason"), inBackLayer ? "back-layer-window" : "global-focus-or-frontmost-mismatch");
        EXPECT_EQ(world.scheduledSwitches.size(), inBackLayer ? 1u : 0u) << "the switch is handed back and scheduled after the transition";
        // Both refusals still complete the transition, and the back-layer switch has to wait for
        // that.
        EXPECT_EQ(world.traces("transition.completed").size(), 1u);
    }
}

TEST(ObservedFocusCommit, UnprovenSpaceMembershipReturnsWithoutATrace) {
    ObservedWorld world;
    auto membership = std::make_shared<testing::ScriptedWindowSpaceMembership>();
    // Puts Draft in two Spaces at once, the world's own and 9, so its membership does not single
    // out one Space.
    membership->spacesByWindow[*world.draft->windowID()] = {world.space.id64, 9};
    LayoutManager::EnrollmentServices services{};
    services.windowSpaceMembershipProvider = membership;
    world.model->setEnrollmentServices(std::move(services));

    EXPECT_FALSE(world.report());

    // Neither outcome is traced here, so the false result and the unchanged model are the only
    // signs of this refusal.
    EXPECT_TRUE(world.traces("workspace.focused-window-change.commit-rejected").empty());
    EXPECT_TRUE(world.traces("workspace.focused-window-change.reconciled").empty());
    EXPECT_TRUE(world.focusedInModel(world.inbox));
}

// The order of precedence is closure hand-off, then click, then ordinary observation. The first
// case has both a hand-off and a matching click, and the click must not rescue a hand-off that was
// refused.
TEST(ObservedFocusCommit, AClosureHandOffOwnsTheCommitBeforeAClickAndAnOrdinaryObservation) {
    const Uuid handoffID = Uuid::fromString("00000000-0000-0000-0000-00000000AD01").value();
    const struct {
        const char* name;
        bool handoff;
        bool handoffFiled;
        bool click;
        bool reconciled;
    } cases[] = {
        {"a hand-off closure work no longer files is refused, though a click matches", true, false, true, false},
        {"a filed hand-off commits", true, true, false, true},
        {"a click commits and its evidence is consumed", false, false, true, true},
        {"an ordinary observation commits", false, false, false, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ObservedWorld world;
        if (testCase.handoff) {
            world.closure.setObservedFocusClosureWork({.handoff = WindowClosureObservationHandoff{.id = handoffID, .profileID = {}, .nativeSpaceID = {}}});
            // Filing means that the ID is among the current closure authorities. Without this line
            // the hand-off is still attached to the report but has lost its authority, and the
            // commit is refused.
            if (testCase.handoffFiled) world.closure.setCurrentClosureAuthorityIDs({handoffID});
        }
        if (testCase.click) {
            // A left press at Draft's centre, stamped with the current time, so that it matches
            // the reported window.
            world.model->mouseFocusIntent().noteMouseFocusIntentEvidence({.eventType = 1, .buttonNumber = 0, .location = world.draftCentre(),
                                                       .eventTimestampUptime = world.now(), .callbackReceivedAtUptime = world.now()});
            // Makes sure the evidence was stored; otherwise its absence after the report would
            // prove nothing about consumption.
            ASSERT_TRUE(world.model->mouseFocusIntent().mouseFocusIntentEvidence().snapshot().pending);
        }

        EXPECT_EQ(world.report(world.hintFor(world.draftIdentity())), testCase.reconciled);

        const auto record = world.closure.observedFocusClosureRecord();
        if (testCase.handoff) {
            // The hand-off is completed once on either path, and the flag passes on whether the
            // commit succeeded.
            EXPECT_EQ(record.completedHandoffs, (std::vector<std::pair<Uuid, bool>>{{handoffID, testCase.reconciled}}));
        } else {
            EXPECT_TRUE(record.completedHandoffs.empty());
        }
        if (testCase.click) {
            // Only a commit uses the click up. After the refused hand-off it is still pending.
            EXPECT_EQ(world.model->mouseFocusIntent().mouseFocusIntentEvidence().snapshot().pending.has_value(), !testCase.reconciled);
        }
    }
}

// Focus that fell to Draft because a window closed was not the user's choice. The model follows
// it, but neither the activation order nor the launch destination may be rewritten by it.
TEST(ObservedFocusCommit, AnInvoluntaryFallbackKeepsTheActivationOrderAndTheLaunchDestination) {
    ObservedWorld world;
    world.closure.setObservedFocusClosureWork({.preservesActivationRecency = true});
    // Points at work area 2 while Draft is in work area 1, so republishing for the focused window
    // would move the destination.
    world.launchArbiter->destination = WorkAreaLaunchDestination{.revision = Uuid::fromString("00000000-0000-0000-0000-00000000DE57").value(),
                                                                 .nativeSpaceID = world.profile->nativeSpaceID(),
                                                                 .workAreaID = 2};
    int published = 0;
    world.model->setFocusModelServices({.presentation = world.presentation,
                                        .executor = world.executor,
                                        .clearAllDirectionalIntent = {},
                                        .publishActiveWorkAreaLaunchDestination = [&](const DesktopProfile&, std::int64_t,
                                                                                      const std::shared_ptr<ManagedWindow>&) { ++published; }});

    EXPECT_TRUE(world.report(world.hintFor(world.draftIdentity())));

    EXPECT_TRUE(world.focusedInModel(world.draft));
    const auto reconciled = world.traces("workspace.focused-window-change.reconciled");
    ASSERT_EQ(reconciled.size(), 1u);
    EXPECT_EQ(detailOf(reconciled[0], "activationRecency"), "preserved-involuntary-fallback");
    const auto preserved = world.traces("workspace.logical-launch-handoff.destination-preserved");
    ASSERT_EQ(preserved.size(), 1u);
    EXPECT_EQ(detailOf(preserved[0], "reason"), "involuntary-window-closure-fallback");
    EXPECT_EQ(published, 0) << "the destination is kept, not republished";
    const auto record = world.closure.observedFocusClosureRecord();
    ASSERT_EQ(record.displacements.size(), 1u);
    // The displacement names the window that lost focus, Inbox, not the one that gained it; the
    // two lists checked below use the same ID.
    EXPECT_EQ(record.displacements[0].previousTrackingID, world.inbox->trackingID());
    EXPECT_EQ(record.reconciledDisplacements, std::vector<Uuid>{world.inbox->trackingID()});
    EXPECT_EQ(record.armReevaluations, std::vector<Uuid>{world.inbox->trackingID()}) << "re-armed once the transition ended";
}

// The counterpart of the fallback above: without closure work, the commit records the activation
// and publishes the destination once, for Draft's work area.
TEST(ObservedFocusCommit, AnOrdinaryFocusRepublishesTheLaunchDestination) {
    ObservedWorld world;
    std::vector<std::int64_t> published;
    world.model->setFocusModelServices({.presentation = world.presentation,
                                        .executor = world.executor,
                                        .clearAllDirectionalIntent = {},
                                        .publishActiveWorkAreaLaunchDestination = [&](const DesktopProfile&, std::int64_t workAreaID,
                                                                                      const std::shared_ptr<ManagedWindow>&) {
                                            published.push_back(workAreaID);
                                        }});

    EXPECT_TRUE(world.report());

    EXPECT_EQ(published, std::vector<std::int64_t>{1});
    EXPECT_EQ(detailOf(world.traces("workspace.focused-window-change.reconciled").at(0), "activationRecency"), "recorded");
}

TEST(ObservedFocusCommit, AWithheldFallbackOfAVanishedLaunchWindowChangesNoModel) {
    ObservedWorld world;
    // The awaited window belongs to Draft's process but has its own number, 9999, so the reported
    // Draft is a fallback within the same application and not the window the launch is waiting
    // for.
    world.launchArbiter->pendingCreation = NativeWindowIdentity{world.draftIdentity().process, 9999};
    world.launchArbiter->retainsForDestroyedCreation = true;
    // Says that the fallback window was there before the launch. Together with the retained launch
    // this withholds the commit.
    world.closure.setObservedFocusClosureWork({.fallbackWasInBaseline = true});
    const auto revision = world.profile->revision();

    EXPECT_FALSE(world.report(world.hintFor(world.draftIdentity())));

    const auto withheld = world.traces("workspace.window-closure.pending-launch-fallback-withheld");
    ASSERT_EQ(withheld.size(), 1u);
    EXPECT_EQ(detailOf(withheld[0], "pendingWindowID"), "9999");
    // The source is the window that was focused before, Inbox, which also stays focused.
    EXPECT_EQ(detailOf(withheld[0], "sourceTrackingID"), world.inbox->trackingID().uuidString());
    EXPECT_TRUE(world.focusedInModel(world.inbox));
    EXPECT_EQ(world.profile->revision(), revision);
    const auto record = world.closure.observedFocusClosureRecord();
    // The displacement is noted although the model does not change, but it is neither marked as
    // reconciled nor armed for another evaluation, as it is after a commit.
    EXPECT_EQ(record.displacements.size(), 1u);
    EXPECT_TRUE(record.reconciledDisplacements.empty()) << "recorded, not accepted as ordinary focus";
    EXPECT_TRUE(record.armReevaluations.empty());
}

}  // namespace
}  // namespace corvane
