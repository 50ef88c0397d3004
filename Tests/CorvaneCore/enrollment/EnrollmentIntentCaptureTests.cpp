/*
 * Drives automatic enrollment intents through their life over a simulated desktop. An event is
 * captured into a provisional intent, filed by process ID, and promotion ties that intent to one
 * exact window. Retention then hands it back or drops it, and rebasing swaps it for a fresh one
 * when the Space generation has moved on. The tests judge each step by the returned intent, by
 * what the enrollment controller still holds and by the traces written. Table rows change one
 * condition each, so a failing name points at one rule.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/WindowCandidateHint.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchDestination.hpp"
#include "EnrollmentLayoutWorld.hpp"
#include "CorvaneCore/layout/AutomaticEnrollmentIntent.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"

namespace corvane::testing {
namespace {

const Rect kIntentLeftFrame(100, 100, 400, 300);
const Rect kIntentRightFrame(800, 200, 400, 300);

// The shown Desktop modelled in halves (1 left, 2 right), 1 selected.
struct IntentWorld : EnrollmentLayoutWorld {
    IntentWorld() {
        layout(halves());
        profile->setSelectedWorkAreaID(1);
        profile->setInitialized(true);
    }

    // The fixed pid 4242 matters beyond the event: the tests look up provisional intents under
    // that same number. The uptime is read at the call, so advancing the runtime afterwards makes
    // the event older.
    ManagedWindowEvent event(ManagedWindowEventKind kind = ManagedWindowEventKind::windowCreated) {
        ManagedWindowEvent event;
        event.kind = kind;
        event.pid = 4242;
        event.observedAtUptime = now();
        return event;
    }
    // The shown Desktop's WorkArea, with the launch arbiter proving it.
    WorkAreaLaunchEventContext launchFrom(std::int64_t workAreaID) {
        // The ID numbered 800 goes into both the arbiter's destination and the context's
        // destinationRevision, so the event and the arbiter speak of the same destination. The
        // WorkArea ID is not checked here, which lets a case pass 9 although the halves layout has
        // only 1 and 2.
        launchArbiter->destination = WorkAreaLaunchDestination{trackingIDNumber(800), profile->nativeSpaceID(), displayIdentifier, workAreaID, std::nullopt, std::nullopt};
        return WorkAreaLaunchEventContext{.sessionID = trackingIDNumber(801), .destinationRevision = trackingIDNumber(800),
                                          .sessionStartedAtUptime = now(), .sessionDeadlineUptime = std::nullopt, .eventObservedAtUptime = now()};
    }
    // The model's focused window is the system's focused window, in WorkArea 2.
    void focusTrackedWindowOnTheRight() {
        // The window must be opened and stacked in WorkArea 2 before focus is committed to it
        // there, and the system focus follows last so that both sides name the same window. A
        // failed assertion leaves only this helper; the calling test carries on.
        const auto window = open("Mail", "Inbox", kIntentRightFrame);
        stack(2, {window});
        ASSERT_TRUE(modelRuntime->components().workspaceStateStore->commitFocus(*window, 2, profile, true, true, false));
        world().focusWindow(windowNumbers.at("Inbox"));
    }
};

// Tests two alternatives and gives the launch name to whatever remains, so an evidence alternative
// added later would also be reported as logicalLaunchDestination until it gets its own line.
std::string evidenceName(const AutomaticEnrollmentIntent& intent) {
    if (std::holds_alternative<AutomaticEnrollmentIntentEvidence::VerifiedTrackedFocus>(intent.evidence.value)) return "verifiedTrackedFocus";
    if (std::holds_alternative<AutomaticEnrollmentIntentEvidence::SelectedWorkArea>(intent.evidence.value)) return "selectedWorkArea";
    return "logicalLaunchDestination";
}

// One row of the evidence table. The launchFields flag is separate from the evidence name because
// an intent can keep its launch session and revision while its WorkArea comes from another source.
// The last flag has a default, so rows that do not need it leave it out.
struct CaptureCase {
    std::string name;
    std::optional<std::int64_t> launchWorkArea;
    bool trackedFocus;
    std::string evidence;
    std::int64_t workArea;
    bool launchFields;
    // The focus is the window manager's pick against the empty-WorkArea panel.
    bool focusIsNoUserChoice = false;
};

class IntentCapture : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(IntentCapture, TakesTheBestEvidenceInOrder) {
    const auto& c = GetParam();
    IntentWorld world;
    if (c.trackedFocus) world.focusTrackedWindowOnTheRight();
    if (c.focusIsNoUserChoice) {
        // The user went on to WorkArea 1, whose panel holds the keyboard.
        world.profile->setSelectedWorkAreaID(1);
        world.manager->setEnrollmentServices({.systemFocusIsNoUserChoice = [] { return true; }});
    }
    auto event = world.event();
    // Without a launch WorkArea the event carries no launch context at all, which is how the later
    // kinds of evidence get their turn.
    if (c.launchWorkArea) event.launchContext = world.launchFrom(*c.launchWorkArea);

    const auto intent = world.manager->enrollment().captureAutomaticEnrollmentIntentUnlocked(event);

    ASSERT_TRUE(intent);
    EXPECT_EQ(evidenceName(*intent), c.evidence);
    EXPECT_EQ(intent->destinationWorkAreaID, c.workArea);
    EXPECT_EQ(intent->launchSessionID.has_value(), c.launchFields);
    EXPECT_EQ(intent->launchDestinationRevision.has_value(), c.launchFields);
    EXPECT_EQ(intent->profileID, world.profile->nativeSpaceID());
    EXPECT_EQ(intent->spaceGeneration, 1u);
    // A captured intent names no window yet. It is found by process ID and intent ID until
    // promotion gives it a window key.
    EXPECT_FALSE(intent->windowKey);
    // Capturing does two things, returning the intent and recording it with the controller, so the
    // record is checked as well as the result.
    EXPECT_TRUE(world.enrollmentController().provisionalIntent(intent->id, 4242, std::nullopt, std::nullopt));
    ASSERT_EQ(world.traces("autotile.intent.captured").size(), 1u);
}

// The rows walk down the order of evidence. With launch WorkArea 1 and tracked focus in 2, the
// launch wins and gives 1. Without the launch the focus gives 2, and without either the selection
// gives 1. Launch WorkArea 9 does not exist in the halves, so the focus decides and gives 2, yet
// the launch session and revision stay on the intent.
INSTANTIATE_TEST_SUITE_P(Cases, IntentCapture,
                         ::testing::Values(CaptureCase{"LaunchDestinationFirst", 1, true, "logicalLaunchDestination", 1, true},
                                           CaptureCase{"VerifiedTrackedFocusNext", std::nullopt, true, "verifiedTrackedFocus", 2, false},
                                           CaptureCase{"SelectedWorkAreaLast", std::nullopt, false, "selectedWorkArea", 1, false},
                                           CaptureCase{"AFocusNoUserChoseIsPassedOver", std::nullopt, true, "selectedWorkArea", 1, false, true},
                                           CaptureCase{"RemovedLaunchWorkAreaKeepsItsSession", 9, true, "verifiedTrackedFocus", 2, true}),
                         [](const auto& info) { return info.param.name; });

// A launch whose Desktop cannot be matched to exactly one current Space loses its session as well,
// unlike a launch whose WorkArea is merely gone. The parameterised suite runs under the prefix
// Cases/, so this plain test can use the same suite name.
TEST(IntentCapture, ALaunchDesktopCurrentOnNoneOrTwoDisplaysIsNotProven) {
    for (const bool twoDisplays : {false, true}) {
        IntentWorld world;
            auto event = world.event();
        event.launchContext = world.launchFrom(2);
        if (twoDisplays) {
            auto snapshot = world.spaces->spaceSnapshot();
            auto sameDisplayUpperCase = world.space;
            // The copy differs from the first entry only in letter case, so it has to be counted
            // as a second match for the same Desktop. The cast to unsigned char is needed because
            // std::toupper is undefined for negative values other than EOF.
            for (auto& letter : sameDisplayUpperCase.displayIdentifier) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
            snapshot.currentSpaces.push_back(sameDisplayUpperCase);
            world.spaces->setSnapshot(snapshot);
        } else {
            // Has to follow launchFrom, which sets the arbiter's destination. The new Space ID
            // matches no current Space, giving the case of no display.
            world.launchArbiter->destination->nativeSpaceID = "display:any|space-uuid:ELSEWHERE";
        }

        const auto intent = world.manager->enrollment().captureAutomaticEnrollmentIntentUnlocked(event);

        ASSERT_TRUE(intent) << twoDisplays;
        EXPECT_EQ(evidenceName(*intent), "selectedWorkArea");
        EXPECT_FALSE(intent->launchSessionID);
    }
}

TEST(IntentCapture, OtherKindsPruneButRecordNothingAndAStaleAsynchronousCaptureTouchesNothing) {
    IntentWorld world;
    AutomaticEnrollmentIntent old;
    old.id = trackingIDNumber(900);
    old.pid = 4242;
    // Thirty seconds old, which is past the age that pruning tolerates, so whether this intent is
    // still held shows whether a call pruned.
    old.firstObservedAtUptime = world.now() - 30;
    world.enrollmentController().addProvisionalIntent(old);

    // The outer optional tells whether the completion ran and the inner one is the result it was
    // given. A single optional could not tell a refused capture from a callback that never came.
    std::optional<std::optional<AutomaticEnrollmentIntent>> stale;
    // The world stands at Space generation 1, so 7 can never match and the capture counts as
    // stale. The completion arrives through the runtime, hence the run until idle before anything
    // is checked.
    world.manager->enrollment().captureAutomaticEnrollmentIntentAsync(world.event(), 7, [&](auto intent) { stale = intent; });
    world.runtime.runUntilIdle();
    ASSERT_TRUE(stale);
    EXPECT_FALSE(*stale);
    EXPECT_TRUE(world.enrollmentController().hasProvisionalIntents(4242, std::nullopt)) << "a stale capture prunes nothing";

    EXPECT_FALSE(world.manager->enrollment().captureAutomaticEnrollmentIntentUnlocked(world.event(ManagedWindowEventKind::windowMoved)));
    EXPECT_FALSE(world.enrollmentController().hasProvisionalIntents(4242, std::nullopt)) << "but a window move does";

    std::optional<std::optional<AutomaticEnrollmentIntent>> current;
    world.manager->enrollment().captureAutomaticEnrollmentIntentAsync(world.event(), 1, [&](auto intent) { current = intent; });
    world.runtime.runUntilIdle();
    ASSERT_TRUE(current);
    EXPECT_TRUE(*current);
}

// The change edits the intent before it is recorded. Returned and kept are separate expectations
// because an intent can be withheld from the caller and still stay in the controller.
struct RetentionCase {
    std::string name;
    std::function<void(AutomaticEnrollmentIntent&)> change;
    bool undatedWindow = false;
    bool returned = false;
    bool kept = false;
};

class IntentRetention : public ::testing::TestWithParam<RetentionCase> {};

TEST_P(IntentRetention, ReturnsOnlyAValidExactIntent) {
    const auto& c = GetParam();
    IntentWorld world;
    const auto window = world.open("Mail", "Inbox");
    const AutomaticWindowKey key{window->pid(), window->windowID()};
    // The baseline intent agrees with the world on Desktop, Space, generation 1 and an existing
    // WorkArea. Each row then breaks a single one of these, so a refusal has one cause.
    AutomaticEnrollmentIntent intent;
    intent.id = trackingIDNumber(901);
    intent.pid = window->pid();
    intent.profileID = world.profile->nativeSpaceID();
    intent.activeSpaceID = world.space.id64;
    intent.spaceGeneration = 1;
    intent.destinationWorkAreaID = 2;
    intent.firstObservedAtUptime = world.now();
    // The Valid row has an empty function, and calling that would throw std::bad_function_call.
    if (c.change) c.change(intent);
    world.enrollmentController().addProvisionalIntent(intent);
    // Promotion finds the intent by its ID among the provisional ones, so it has to be added
    // first. Afterwards it is held under the window key, which is where retention looks.
    ASSERT_TRUE(world.enrollmentController().promoteIntent(key, std::nullopt, false, intent.id, std::nullopt));
    const auto subject = c.undatedWindow ? recordOf(*window, 77) : window;
    std::shared_ptr<ManagedWindow> undated;
    if (c.undatedWindow) {
        // Same process, window ID and elements as the opened window, so the key still fits. What
        // matters is the absent launch date: an intent dated 5 cannot be shown to belong to this
        // process.
        undated = ManagedWindow::make({.element = window->element(), .appElement = window->appElement(), .pid = window->pid(),
                                       .appName = window->appName(), .bundleIdentifier = window->bundleIdentifier(), .title = window->title(),
                                       .role = "AXWindow", .subrole = "AXStandardWindow", .windowID = window->windowID(),
                                       .windowIDEvidence = CGWindowBindingEvidence::axWindowNumber, .processLaunchDate = std::nullopt,
                                       .trackingID = trackingIDNumber(78)});
    }

    const auto retained = world.manager->enrollment().retainedEnrollmentIntent(key, undated ? *undated : *subject, *world.profile, world.space);

    EXPECT_EQ(retained.has_value(), c.returned);
    EXPECT_EQ(world.enrollmentController().snapshot().exactIntentsByWindowKey.contains(key), c.kept);
    EXPECT_EQ(world.traces("autotile.intent.reused").size(), c.returned ? 1u : 0u);
}

// Only the intent of another Desktop is withheld but left in place. An older generation, another
// Space, a missing WorkArea or a date that cannot be matched removes it, for example generation 0
// against the world's 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntentRetention,
    ::testing::Values(RetentionCase{"Valid", {}, false, true, true},
                      RetentionCase{"AnotherDesktopsIntentIsLeft", [](auto& intent) { intent.profileID = "display:any|space-uuid:OTHER"; }, false,
                                    false, true},
                      RetentionCase{"AnOlderGenerationGoes", [](auto& intent) { intent.spaceGeneration = 0; }, false, false, false},
                      RetentionCase{"AnotherSpaceGoes", [](auto& intent) { intent.activeSpaceID = 99; }, false, false, false},
                      RetentionCase{"AMissingWorkAreaGoes", [](auto& intent) { intent.destinationWorkAreaID = 9; }, false, false, false},
                      RetentionCase{"ADatedIntentForAnUndatedWindowGoes", [](auto& intent) { intent.processLaunchDate = Date{5}; }, true, false,
                                    false}),
    [](const auto& info) { return info.param.name; });

// A new window "Draft", focused and frontmost, whose creation intent was
// captured under Space generation 1 before the generation moved on to 2.
struct RebaseWorld : IntentWorld {
    RebaseWorld() {
        window = open("Notes", "Draft", kIntentLeftFrame);
        world().focusWindow(windowNumbers.at("Draft"));
        const auto identity = window->nativeWindowIdentity();
        EXPECT_TRUE(identity);
        hint.event = event();
        hint.event.pid = window->pid();
        hint.event.routingHint = WindowCandidateRoutingHint{.pid = window->pid(), .process = identity->process,
                                                            .address = WindowServerAddress{window->pid(), identity->windowID},
                                                            .evidence = WindowCandidateRoutingEvidence::axWindowNumber};
        // Captured before the generation moves, so the intent and the hint both say 1. Were the
        // layer change noted first, there would be nothing to rebase.
        old = manager->enrollment().captureAutomaticEnrollmentIntentUnlocked(hint.event);
        EXPECT_TRUE(old);
        hint.spaceGeneration = old->spaceGeneration;
        hint.operationGeneration = operations.currentGeneration();
        hint.enrollmentIntentID = old->id;
        // Moves the Space generation from 1 to 2 and so makes the hint outdated. The operation
        // generation in the hint was read just before and is meant to be still current.
        spaceOwnership->noteActiveLayerDidChange();
    }

    // Flattens the intents of all processes into one list, so a stray intent filed under another
    // pid would show up too.
    std::vector<Uuid> provisionalIntentIDs() const {
        std::vector<Uuid> ids;
        for (const auto& [pid, intents] : enrollmentController().snapshot().provisionalIntentsByPID) {
            for (const auto& intent : intents) ids.push_back(intent.id);
        }
        return ids;
    }

    std::shared_ptr<ManagedWindow> window;
    std::optional<AutomaticEnrollmentIntent> old;
    WindowCandidateHint hint;
};

TEST(IntentRebase, ExactlyAtTheFreshnessLimitTheFreshIntentReplacesTheOld) {
    RebaseWorld world;
    // Advancing by 1.5 is still accepted while the refusal table uses 1.75, so the limit itself
    // counts as fresh. Both numbers are exact in binary, which keeps rounding out of the
    // comparison.
    world.runtime.advance(1.5);

    const auto fresh = world.manager->enrollment().rebaseFocusedWindowCreationIntent(world.hint);

    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->spaceGeneration, 2u);
    // Draft is focused but not tracked in a WorkArea, so its focus gives no destination and the
    // selected WorkArea 1 does.
    EXPECT_EQ(fresh->destinationWorkAreaID, 1);
    // The list holds the fresh ID alone: the old intent must be removed, not just joined by the
    // new one.
    EXPECT_EQ(world.provisionalIntentIDs(), std::vector<Uuid>{fresh->id});
}

struct RebaseRefusalCase {
    std::string name;
    std::function<void(RebaseWorld&)> change;
};

class IntentRebaseRefusal : public ::testing::TestWithParam<RebaseRefusalCase> {};

TEST_P(IntentRebaseRefusal, GivesNoneAndKeepsOnlyTheOldIntent) {
    RebaseWorld world;
    GetParam().change(world);

    EXPECT_FALSE(world.manager->enrollment().rebaseFocusedWindowCreationIntent(world.hint));
    // Guards against a half-finished rebase. Even when a fresh intent was captured before the
    // refusal, it must not stay recorded and the old one must survive.
    EXPECT_EQ(world.provisionalIntentIDs(), std::vector<Uuid>{world.old->id});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntentRebaseRefusal,
    ::testing::Values(
        RebaseRefusalCase{"AnIntentOfTheCurrentGeneration", [](auto& world) { world.hint.spaceGeneration = world.spaceOwnership->currentGeneration(); }},
        RebaseRefusalCase{"AnEventOlderThanTheLimit", [](auto& world) { world.runtime.advance(1.75); }},
        RebaseRefusalCase{"AnExplicitOperationIsActive",
                          [](auto& world) {
                              ASSERT_TRUE(world.operations.beginExplicitOperation());
                              // The hint takes over the new operation generation, so the refusal
                              // comes from the operation being active and not from a generation
                              // mismatch.
                              world.hint.operationGeneration = world.operations.currentGeneration();
                          }},
        RebaseRefusalCase{"AnotherWindowHasFocus",
                          [](auto& world) {
                              world.open("Notes", "Other");
                              world.world().focusWindow(world.windowNumbers.at("Other"));
                          }},
        RebaseRefusalCase{"TheWindowIsAlreadyTracked", [](auto& world) { world.stack(1, {world.window}); }},
        RebaseRefusalCase{"TheSelectionMovedOn", [](auto& world) { world.profile->setSelectedWorkAreaID(2); }},
        // The user switches to another Desktop, whose selected WorkArea is
        // the right one, between the check and the fresh capture.
        RebaseRefusalCase{"TheFreshCaptureLandsInAnotherWorkArea",
                          [](auto& world) {
                              const auto elsewhere = nativeSpace(2, "SPACE-2", world.displayIdentifier);
                              const auto other = world.modelRuntime->components().profileStore->profile(elsewhere);
                              shape(*other, halves());
                              other->setSelectedWorkAreaID(2);
                              other->setInitialized(true);
                              // One more snapshot still shows the first Desktop, which lets the
                              // check pass. Later ones show the other Desktop with WorkArea 2
                              // selected, so the fresh capture gives 2 where the old intent had 1.
                              world.spaces->switchAfter(world.spaces->snapshotCount() + 1,
                                                        NativeSpaceSnapshot{{elsewhere}, {elsewhere}, elsewhere});
                          }}),
    [](const auto& info) { return info.param.name; });

TEST(NewWindowDestination, AnIntentOfThisDesktopElseTheSelectedWorkAreaWithATrace) {
    IntentWorld world;
    AutomaticEnrollmentIntent intent;
    intent.profileID = world.profile->nativeSpaceID();
    intent.destinationWorkAreaID = 2;

    // The intent points at WorkArea 2 while 1 is selected, so the result shows which source was
    // used. A trace is written only for the fallback to the selection.
    EXPECT_EQ(world.manager->enrollment().newWindowDestinationWorkArea(intent, *world.profile), world.workArea(2));
    EXPECT_TRUE(world.traces("autotile.destination.selected").empty());
    intent.profileID = "display:any|space-uuid:OTHER";
    EXPECT_EQ(world.manager->enrollment().newWindowDestinationWorkArea(intent, *world.profile), world.workArea(1));
    EXPECT_EQ(world.traces("autotile.destination.selected").size(), 1u);
}

// The row and the window agree on window ID 7 and pid 50, so the outcomes depend only on the
// number of rows and on the kind of evidence. A number from axPrivateDirect needs a row to back
// it, while axWindowNumber stands by itself.
TEST(WindowServerRows, VisibleRowAndBindingEligibility) {
    const auto bound = [](CGWindowBindingEvidence evidence) {
        return ManagedWindow::make({.element = AXElement::uiObject(50, 1), .appElement = AXElement::application(50), .pid = 50, .appName = "Mail",
                                    .bundleIdentifier = "", .title = "Inbox", .role = "AXWindow", .subrole = "AXStandardWindow", .windowID = 7,
                                    .windowIDEvidence = evidence, .processLaunchDate = Date{1}, .trackingID = trackingIDNumber(1)});
    };
    const DebugWindowSnapshot row{.order = 0, .windowID = 7, .ownerPID = 50, .ownerName = "Mail", .name = "Inbox", .layer = 0, .bounds = {0, 0, 10, 10}};
    const CGWindowBinding binding{7, CGWindowBindingEvidence::axWindowNumber};

    EXPECT_TRUE(LayoutManagerEnrollment::visibleSnapshot(binding, 50, {row}));
    EXPECT_FALSE(LayoutManagerEnrollment::visibleSnapshot(binding, 50, {row, row})) << "two rows of the window";
    EXPECT_TRUE(LayoutManagerEnrollment::exactBindingIsEligibleForAutomaticEnrollment(*bound(CGWindowBindingEvidence::axWindowNumber), {}))
        << "an AX number missing from the list";
    EXPECT_FALSE(LayoutManagerEnrollment::exactBindingIsEligibleForAutomaticEnrollment(*bound(CGWindowBindingEvidence::axPrivateDirect), {}))
        << "a private number missing from the list";
    EXPECT_TRUE(LayoutManagerEnrollment::exactBindingIsEligibleForAutomaticEnrollment(*bound(CGWindowBindingEvidence::axPrivateDirect), {row}));
}

}  // namespace
}  // namespace corvane::testing
