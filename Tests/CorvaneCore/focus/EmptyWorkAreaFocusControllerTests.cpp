#include "CorvaneCore/focus/EmptyWorkAreaFocusController.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/focus/FakeEmptyWorkAreaFocusModel.hpp"
#include "Support/focus/FakeEmptyWorkAreaPanelHost.hpp"

namespace corvane {
namespace {

using testing::traceEvents;

// Numbered as its id unless a test says otherwise.
EmptyWorkAreaFocusTarget emptyTarget(std::int64_t workAreaID, Rect frame = {100, 50, 800, 600}, std::optional<int> displayNumber = std::nullopt) {
    LogicalWorkAreaFocus focus{.nativeSpaceID = "display:D1|space-uuid:S1", .displayIdentifier = "D1", .workAreaID = workAreaID,
                               .spaceGeneration = 2, .geometryGeneration = 5};
    return {.focus = focus,
            .profileRevision = {},
            .frame = frame,
            .displayNumber = displayNumber.value_or(static_cast<int>(workAreaID)),
            .authorization = {.nativeSpaceID = focus.nativeSpaceID, .scope = DesktopPresentationScope::ActiveDesktop{}}};
}

struct PanelWorld {
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    std::shared_ptr<FakeEmptyWorkAreaFocusModel> model = std::make_shared<FakeEmptyWorkAreaFocusModel>();
    std::shared_ptr<FakeEmptyWorkAreaPanelHost> host = std::make_shared<FakeEmptyWorkAreaPanelHost>();
    std::shared_ptr<EmptyWorkAreaFocusController> controller = EmptyWorkAreaFocusController::make(
        {runtime, log, model, host, std::make_shared<SeededUuidGenerator>(7),
         [this](const ApplicationActivationRequestEvent& event) {
             EXPECT_EQ(event.kind, ApplicationActivationRequestEvent::Kind::willRequest);
             EXPECT_EQ(event.processIdentifier, 4242);
             host->calls.push_back("activationRequest");
         }});

    void settle() { runtime.runUntilIdle(0); }
    std::vector<std::string> presentedTraces() const { return traceEvents(systemLog, "workspace.empty-focus.presented"); }
    std::vector<std::string> droppedTraces() const { return traceEvents(systemLog, "workspace.empty-focus.activation-dropped"); }
};

TEST(EmptyWorkAreaFocusController, AnEmptyFocusedWorkAreaShowsTheKeyPanelOnceAndRequestsActivationBeforeActivating) {
    PanelWorld world;
    world.model->focusEmptyWorkArea(emptyTarget(3));
    world.settle();

    ASSERT_TRUE(world.host->panel);
    EXPECT_EQ(world.host->calls, (std::vector<std::string>{"makePanel", "orderFront", "activationRequest", "activate"}));
    EXPECT_EQ(world.host->panel->title(), "WorkArea 3 \u00B7 empty");
    EXPECT_EQ(world.host->panel->frame(), (Rect{100, 50, 800, 600}));
    EXPECT_TRUE(world.host->panel->isKeyWindow());
    EXPECT_EQ(world.presentedTraces(),
              std::vector<std::string>{"event=workspace.empty-focus.presented activationRequestAccepted=true display=D1 keyWindow=true workAreaID=3"});
    EXPECT_EQ(world.controller->panelWindowNumbers(), std::set<WindowNumber>{900});

    // The same focus again, now frontmost: nothing more.
    world.host->calls.clear();
    world.controller->refresh();
    world.settle();
    EXPECT_TRUE(world.host->calls.empty());
    EXPECT_EQ(world.presentedTraces().size(), 1U);

    // Another WorkArea of the same Desktop reuses the panel, without a new activation.
    world.model->focusEmptyWorkArea(emptyTarget(4, {900, 50, 800, 600}));
    world.settle();
    EXPECT_EQ(world.host->calls, (std::vector<std::string>{"setFrame", "orderFront"})) << "dismissed while key: hidden only later";
    EXPECT_EQ(world.host->panel->title(), "WorkArea 4 \u00B7 empty");
    EXPECT_EQ(world.presentedTraces().size(), 2U);

    // The title carries the number users see there, not the layout's id.
    world.model->focusEmptyWorkArea(emptyTarget(7, {100, 650, 800, 300}, 1));
    world.settle();
    EXPECT_EQ(world.host->panel->title(), "WorkArea 1 \u00B7 empty");
}

TEST(EmptyWorkAreaFocusController, NothingIsPresentedWhenTheTargetFailsOrTheApplicationsOtherWindowIsKey) {
    struct Case {
        const char* name;
        bool hasTarget;
        bool targetIsCurrent;
        bool otherWindowIsKey;
        Rect frame;
    };
    for (const Case& c : {Case{"WorkArea holds a window", false, true, false, {0, 0, 100, 100}},
                          Case{"target stale on the main thread", true, false, false, {0, 0, 100, 100}},
                          Case{"settings window is key", true, true, true, {0, 0, 100, 100}},
                          Case{"empty frame", true, true, false, {0, 0, 0, 100}}}) {
        SCOPED_TRACE(c.name);
        PanelWorld world;
        world.host->otherWindowIsKey = c.otherWindowIsKey;
        world.model->state.withLock([&](FakeEmptyWorkAreaFocusModel::State& s) { s.targetIsCurrent = c.targetIsCurrent; });
        auto target = emptyTarget(3, c.frame);
        world.model->focusEmptyWorkArea(target);
        if (!c.hasTarget) world.model->state.withLock([](FakeEmptyWorkAreaFocusModel::State& s) { s.target.reset(); });
        world.settle();
        EXPECT_FALSE(world.host->panel);
        EXPECT_TRUE(world.presentedTraces().empty());
        EXPECT_FALSE(world.controller->presentedFocus());
    }
}

// A window is taken into the empty WorkArea while the panel's refresh is on
// its way, before or after it computed its target, or after the panel was
// shown: the refresh finds no target, and the keyboard that was meant for
// the panel is still the panel's to hand to that window, unless the user's
// click hid the panel or another window of this application is key.
TEST(EmptyWorkAreaFocusController, AWorkAreaFilledWhileThePanelIsOnItsWayKeepsTheKeyboardMeantForIt) {
    struct Case {
        const char* name;
        bool shownFirst;
        bool filledAfterTheTargetWasComputed;
        bool hiddenByTheUsersClick;
        bool otherWindowIsKey;
        bool holds;
    };
    for (const Case& c : {Case{"filled before the target was computed", false, false, false, false, true},
                          Case{"filled after the target was computed", false, true, false, false, true},
                          Case{"filled after the panel was shown", true, true, false, false, true},
                          Case{"the user's click hid the panel", true, true, true, false, false},
                          Case{"Settings is key", false, false, false, true, false}}) {
        SCOPED_TRACE(c.name);
        PanelWorld world;
        const auto target = emptyTarget(3);
        if (c.shownFirst) {
            world.model->focusEmptyWorkArea(target);
            world.settle();
            ASSERT_TRUE(world.host->panel && world.host->panel->isKeyWindow());
            if (c.hiddenByTheUsersClick) world.host->panel->resignKey();
        } else {
            world.model->state.withLock([&](FakeEmptyWorkAreaFocusModel::State& s) {
                s.focus = target.focus;
                s.target = target;
            });
        }
        world.host->otherWindowIsKey = c.otherWindowIsKey;
        world.model->state.withLock([&](FakeEmptyWorkAreaFocusModel::State& s) {
            if (c.filledAfterTheTargetWasComputed) {
                s.targetIsCurrent = false;
            } else {
                s.target.reset();
            }
        });
        world.controller->refresh();
        EXPECT_EQ(world.controller->holdsKeyboardFor(target.focus), c.holds) << "while the refresh is on its way";
        world.settle();
        EXPECT_EQ(world.controller->holdsKeyboardFor(target.focus), c.holds) << "once the refresh found the WorkArea filled";
        EXPECT_FALSE(world.controller->presentedFocus());
        EXPECT_FALSE(world.controller->holdsKeyboardFor(emptyTarget(4).focus));

        // The focus leaves the WorkArea: nothing is meant for it any more.
        world.model->state.withLock([](FakeEmptyWorkAreaFocusModel::State& s) {
            s.focus.reset();
            ++s.focusGeneration;
        });
        world.controller->refresh();
        world.settle();
        EXPECT_FALSE(world.controller->holdsKeyboardFor(target.focus));
    }
}

TEST(EmptyWorkAreaFocusController, ARefreshBegunBeforeADismissalNeverPresents) {
    PanelWorld world;
    world.model->state.withLock([](FakeEmptyWorkAreaFocusModel::State& s) {
        s.target = emptyTarget(3);
        s.focus = s.target->focus;
    });
    world.controller->refresh();
    world.controller->dismiss();
    world.settle();
    EXPECT_EQ(world.model->state.withLock([](const FakeEmptyWorkAreaFocusModel::State& s) { return s.targetComputations; }), 1);
    EXPECT_FALSE(world.host->panel);
    EXPECT_TRUE(world.presentedTraces().empty());
}

TEST(EmptyWorkAreaFocusController, ADismissalWhileKeyKeepsThePanelHalfASecondUnlessPresentedAgain) {
    PanelWorld world;
    world.model->focusEmptyWorkArea(emptyTarget(3));
    world.settle();
    auto& panel = *world.host->panel;

    world.controller->dismiss();
    world.runtime.runMainLoopFor(0.49);
    EXPECT_TRUE(panel.isVisible());
    world.runtime.runMainLoopFor(0.02);
    EXPECT_FALSE(panel.isVisible());

    // Dismissed and presented again within the half second: it stays.
    world.controller->refresh();
    world.settle();
    ASSERT_TRUE(panel.isVisible());
    world.controller->dismiss();
    world.controller->refresh();
    world.settle();
    world.runtime.runMainLoopFor(1.0);
    EXPECT_TRUE(panel.isVisible());

    // Not key (or not active): hidden at once.
    world.host->active = false;
    world.controller->dismiss();
    EXPECT_FALSE(panel.isVisible());
}

// Chosen again, as a Desktop visit back to it or a focus key chooses it,
// the same focus shows the panel again: the keyboard is not left with
// nobody, nor with a window of another WorkArea.
TEST(EmptyWorkAreaFocusController, AfterTheUserClicksAnotherApplicationThePanelStaysHiddenUntilTheFocusIsChosenAgain) {
    for (const bool sameWorkArea : {false, true}) {
        SCOPED_TRACE(sameWorkArea ? "the same WorkArea chosen again" : "another WorkArea chosen");
        PanelWorld world;
        world.model->focusEmptyWorkArea(emptyTarget(3));
        world.settle();
        auto& panel = *world.host->panel;
        panel.resignKey();
        EXPECT_FALSE(panel.isVisible());

        world.controller->refresh();
        world.settle();
        EXPECT_FALSE(panel.isVisible()) << "same logical focus";
        EXPECT_EQ(world.presentedTraces().size(), 1U);

        world.model->focusEmptyWorkArea(emptyTarget(sameWorkArea ? 3 : 5));
        world.settle();
        EXPECT_TRUE(panel.isVisible());
        EXPECT_TRUE(panel.isKeyWindow());
        EXPECT_EQ(world.presentedTraces().size(), 2U);
    }
}

// A panel whose keyboard hold reads counters the test sets, with the input
// taps' barrier held: each call waits, in order, until the taps catch up.
struct HeldPanelWorld {
    HeldPanelWorld() {
        const auto afterInputSeen = [this](std::function<void()> passed) { waitingForInput.push_back(std::move(passed)); };
        hold = std::make_shared<EmptyWorkAreaPanelKeyboardHold>(EmptyWorkAreaPanelKeyboardHold::Sources{
            .userInputRevision = [this] { return inputRevision; },
            .logicalFocus = [this] { return logicalFocus; },
            .modelFocusEpoch = [this] { return focusEpoch; },
            .requestedActivationRevision = [this] { return requestedActivations; },
            .afterInputSeen = afterInputSeen});
        controller = EmptyWorkAreaFocusController::make({world.runtime, world.log, world.model, world.host, std::make_shared<SeededUuidGenerator>(7), {},
                                                         hold, afterInputSeen, [this] { ++followed; }});
    }
    // The focus comes to empty WorkArea 3 and its panel takes the keyboard.
    FakeEmptyWorkAreaPanel& present() {
        const auto target = emptyTarget(3);
        logicalFocus = target.focus;
        world.model->focusEmptyWorkArea(target);
        world.settle();
        return *world.host->panel;
    }
    void tapsCatchUp() {
        for (auto waiting = std::exchange(waitingForInput, {}); auto& passed : waiting) passed();
    }

    PanelWorld world;
    std::uint64_t inputRevision = 0;
    std::uint64_t focusEpoch = 0;
    std::uint64_t requestedActivations = 0;
    std::optional<LogicalWorkAreaFocus> logicalFocus;
    std::vector<std::function<void()>> waitingForInput;
    int followed = 0;
    std::shared_ptr<EmptyWorkAreaPanelKeyboardHold> hold;
    std::shared_ptr<EmptyWorkAreaFocusController> controller;
};

// The panel loses the keyboard while it stands for the focused empty
// WorkArea. With no key or button pressed since it took the keyboard the
// window manager chose (its focus fallback): the panel takes the keyboard
// back. A press before the loss, or one the input taps report only after it,
// is the user's choice: the panel goes, and in the late case the program
// follows the window that has the keyboard now. The press that brought the
// panel, reported only after the panel took the keyboard, is no choice. A
// focus the model committed meanwhile, or a logical focus gone elsewhere,
// leaves the panel nothing to hold; an activation another program asked for
// is that program's choice.
TEST(EmptyWorkAreaFocusController, AKeyboardLossWithoutUserInputIsTakenBackAndTheUsersChoiceIsFollowed) {
    enum class Input {
        none,
        broughtThePanelSeenLate,
        beforeTheLoss,
        seenAfterTheLoss,
        focusMovedOn,
        windowFocusedMeanwhile,
        activationRequested,
        ownWindowOpened
    };
    struct Case {
        const char* name;
        Input input;
        bool takenBack;
        bool followed;
    };
    const Case cases[] = {
        {"no input: the window manager's fallback", Input::none, true, false},
        {"the focus key's press the taps report after the panel took the keyboard", Input::broughtThePanelSeenLate, true, false},
        {"a press before the loss", Input::beforeTheLoss, false, false},
        {"a press the taps report after the loss", Input::seenAfterTheLoss, false, true},
        {"the logical focus went elsewhere", Input::focusMovedOn, false, false},
        {"the model focused a window meanwhile (one enrolled there)", Input::windowFocusedMeanwhile, false, false},
        {"a program asked for the activation or mapped a new window (a pager, a script, a launch)", Input::activationRequested, false, false},
        // Its chord's press may not be counted (a grab the taps do not see).
        {"the palette took the keyboard", Input::ownWindowOpened, false, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        HeldPanelWorld held;
        auto& panel = held.present();
        ASSERT_TRUE(panel.isKeyWindow());
        if (each.input == Input::broughtThePanelSeenLate) ++held.inputRevision;
        held.tapsCatchUp();

        if (each.input == Input::beforeTheLoss) ++held.inputRevision;
        if (each.input == Input::focusMovedOn) held.logicalFocus = emptyTarget(4).focus;
        if (each.input == Input::windowFocusedMeanwhile) ++held.focusEpoch;
        if (each.input == Input::activationRequested) ++held.requestedActivations;
        if (each.input == Input::ownWindowOpened) held.world.host->otherWindowIsKey = true;
        held.world.host->calls.clear();
        panel.resignKey();
        if (each.input == Input::seenAfterTheLoss) ++held.inputRevision;
        held.tapsCatchUp();
        held.world.settle();

        EXPECT_EQ(panel.isKeyWindow(), each.takenBack);
        EXPECT_EQ(panel.isVisible(), each.takenBack);
        EXPECT_EQ(traceEvents(held.world.systemLog, "workspace.empty-focus.keyboard-taken-back").size(), each.takenBack ? 1U : 0U);
        EXPECT_EQ(held.followed, each.followed ? 1 : 0);
        // The program does not follow the window manager's pick meanwhile.
        EXPECT_EQ(held.hold->keyboardLeftWithoutUserChoice(), each.takenBack);
    }
}

// Keys were typed into the panel; the user goes to another Desktop and back,
// and the visit back chooses the empty WorkArea again: it takes the
// keyboard hold for its focus (a newer Space generation) before the panel
// is shown for it. Meanwhile the panel's refresh of the Desktop left
// dismisses what it showed, and that panel, still key until it is ordered
// out, loses the keyboard to the window manager's pick on arrival. The
// visit's hold stands through both, so the pick is no choice of the user's
// and is not followed; a press or an activation a program asked for after
// the visit is, and so is the pick once the refresh for the visit's focus
// finds a window taken into the WorkArea, with no panel to come.
TEST(EmptyWorkAreaFocusController, ADesktopVisitsHoldOutlastsTheDismissalOfThePanelShownBeforeIt) {
    enum class Interleaving { dismissed, dismissedThenKeyboardLost, keyboardLostWhileShown, refreshFindsAWindow };
    enum class After { nothing, press, activationRequested };
    struct Case {
        const char* name;
        Interleaving interleaving;
        After after;
        bool heldBack;
    };
    const Case cases[] = {
        {"a stale refresh dismisses the panel", Interleaving::dismissed, After::nothing, true},
        {"dismissed, then the panel loses the keyboard to the pick", Interleaving::dismissedThenKeyboardLost, After::nothing, true},
        {"the panel still shown loses the keyboard to the pick", Interleaving::keyboardLostWhileShown, After::nothing, true},
        {"a press after the visit", Interleaving::dismissedThenKeyboardLost, After::press, false},
        {"an activation a program asked for after the visit", Interleaving::dismissedThenKeyboardLost, After::activationRequested, false},
        {"the refresh for the visit's focus finds a window in the WorkArea", Interleaving::refreshFindsAWindow, After::nothing, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        HeldPanelWorld held;
        auto& panel = held.present();
        held.tapsCatchUp();
        ++held.inputRevision;  // keys typed into the panel

        LogicalWorkAreaFocus arrival = emptyTarget(3).focus;
        ++arrival.spaceGeneration;
        held.logicalFocus = arrival;
        held.hold->take(arrival);
        held.tapsCatchUp();
        if (each.interleaving == Interleaving::refreshFindsAWindow) {
            held.world.model->state.withLock([&](FakeEmptyWorkAreaFocusModel::State& state) {
                state.focus = arrival;
                state.target.reset();
            });
            held.controller->refresh();
        } else {
            if (each.interleaving != Interleaving::keyboardLostWhileShown) held.controller->dismiss();
            if (each.interleaving != Interleaving::dismissed) panel.resignKey();
        }
        held.tapsCatchUp();
        held.world.settle();

        if (each.after == After::press) ++held.inputRevision;
        if (each.after == After::activationRequested) ++held.requestedActivations;
        EXPECT_EQ(held.hold->keyboardLeftWithoutUserChoice(), each.heldBack);
        EXPECT_EQ(held.followed, 0);
    }
}

// The user cycles to the very window the panel took the keyboard back from:
// its program is the active one already and no change tells of it, so the
// program follows it itself.
TEST(EmptyWorkAreaFocusController, TheUsersChoiceOfTheWindowThePanelTookTheKeyboardBackFromIsFollowed) {
    HeldPanelWorld held;
    auto& panel = held.present();
    held.tapsCatchUp();
    panel.resignKey();
    held.tapsCatchUp();
    held.world.settle();
    ASSERT_TRUE(panel.isKeyWindow()) << "the window manager's pick is taken back";
    ASSERT_EQ(held.followed, 0);

    ++held.inputRevision;
    panel.resignKey();
    held.tapsCatchUp();
    held.world.settle();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(held.followed, 1);
}

// Before the taps have caught up with the panel's take, the window manager's
// pick is held back, and the loss is decided once they have.
TEST(EmptyWorkAreaFocusController, ALossBeforeTheTapsCaughtUpIsDecidedOnceTheyHave) {
    for (const bool pressMadeAfterThePanelCame : {false, true}) {
        SCOPED_TRACE(pressMadeAfterThePanelCame ? "a click after the panel came" : "only the focus key's press");
        HeldPanelWorld held;
        auto& panel = held.present();
        ++held.inputRevision;  // the focus key's press, not yet seen at the take
        panel.resignKey();
        EXPECT_TRUE(held.hold->keyboardLeftWithoutUserChoice()) << "the pick is held back while undecided";

        // The take's barrier passes first; a click seen after it is a choice.
        ASSERT_EQ(held.waitingForInput.size(), 2U);
        std::exchange(held.waitingForInput[0], {})();
        if (pressMadeAfterThePanelCame) ++held.inputRevision;
        std::exchange(held.waitingForInput[1], {})();
        held.world.settle();

        EXPECT_EQ(panel.isKeyWindow(), !pressMadeAfterThePanelCame);
        EXPECT_EQ(held.followed, pressMadeAfterThePanelCame ? 1 : 0);
    }
}

// A Desktop visit chose the empty WorkArea and took the keyboard hold for
// it; another change of the Desktop's model (an enrollment elsewhere, a
// layout step, the visit's own follow-up) lands between the refresh's
// reading of its target and the check of it, once or on every look but the
// last. The refresh looks again at the model as it is now and shows the
// panel, the hold standing meanwhile so that the window manager's pick is
// not taken for the user's choice. A window taken into the WorkArea, the
// focus gone to another WorkArea or a dismissal before the next look ends
// it.
TEST(EmptyWorkAreaFocusController, ARefreshThatMeetsAMovedRevisionLooksAgainWhileItsFocusStillStands) {
    enum class Meanwhile { nothing, windowTakenIn, focusMoved, dismissed };
    struct Case {
        const char* name;
        int revisionMoves;
        Meanwhile meanwhile;
        bool shown;
    };
    const Case cases[] = {
        {"moved once", 1, Meanwhile::nothing, true},
        {"moved on every look but the last", 4, Meanwhile::nothing, true},
        {"the change took a window into the WorkArea", 1, Meanwhile::windowTakenIn, false},
        {"the focus went to another WorkArea", 1, Meanwhile::focusMoved, false},
        {"dismissed before the next look came back", 1, Meanwhile::dismissed, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        HeldPanelWorld held;
        const auto target = emptyTarget(3);
        held.logicalFocus = target.focus;
        held.hold->take(target.focus);
        held.tapsCatchUp();
        int moves = each.revisionMoves;
        held.world.model->state.withLock([&](FakeEmptyWorkAreaFocusModel::State& s) {
            s.afterComputation = [&moves, meanwhile = each.meanwhile](FakeEmptyWorkAreaFocusModel::State& state) {
                if (moves == 0) return;
                --moves;
                ++state.revision.sequence;
                if (meanwhile == Meanwhile::windowTakenIn) state.target.reset();
                if (meanwhile == Meanwhile::focusMoved) {
                    state.target = emptyTarget(4);
                    state.focus = state.target->focus;
                }
            };
        });
        const auto computations = [&] {
            return held.world.model->state.withLock([](const FakeEmptyWorkAreaFocusModel::State& s) { return s.targetComputations; });
        };
        held.world.model->focusEmptyWorkArea(target);

        EXPECT_TRUE(held.world.runtime.runMainLoopUntil([&] { return computations() >= 2; }, 1.0)) << "the refresh looks again";
        EXPECT_TRUE(held.hold->keyboardLeftWithoutUserChoice()) << "the window manager's pick meanwhile is no choice of the user's";
        EXPECT_TRUE(held.controller->holdsKeyboardFor(target.focus));
        if (each.meanwhile == Meanwhile::dismissed) held.controller->dismiss();
        held.tapsCatchUp();
        held.world.settle();

        EXPECT_EQ(held.controller->presentedFocus() == target.focus, each.shown);
        EXPECT_EQ(held.world.host->panel && held.world.host->panel->isKeyWindow(), each.shown);
        EXPECT_EQ(held.world.presentedTraces().size(), each.shown ? 1U : 0U);
        // A dismissal leaves a visit's hold to the focus that replaces it.
        if (each.meanwhile != Meanwhile::dismissed) EXPECT_EQ(held.hold->keyboardLeftWithoutUserChoice(), each.shown);
    }
}

TEST(EmptyWorkAreaFocusController, AnActivationTheWindowServerAppliesLateStillTakesTheKeyboardWhenNothingChanged) {
    PanelWorld world;
    world.host->showsLate = true;
    world.model->focusEmptyWorkArea(emptyTarget(3));
    world.settle();
    ASSERT_TRUE(world.host->panel);
    EXPECT_FALSE(world.host->panel->isKeyWindow());
    EXPECT_FALSE(world.host->active);

    world.host->windowServerShowsPanel();
    EXPECT_TRUE(world.host->panel->isKeyWindow());
    EXPECT_TRUE(world.host->active);
    EXPECT_TRUE(world.droppedTraces().empty());
}

// Only an application that became active after the focus came to the
// WorkArea takes the keyboard back: not the one active before, even when its
// activation is told again, and not this application itself.
TEST(EmptyWorkAreaFocusController, ALateActivationStandsOverActivationsOfTheAppActiveBeforeAndOfItsOwn) {
    PanelWorld world;
    world.host->showsLate = true;
    world.controller->noteApplicationActivated(55);
    world.controller->noteApplicationActivated(77);
    world.model->focusEmptyWorkArea(emptyTarget(3));
    world.settle();
    ASSERT_TRUE(world.host->panel);

    world.controller->noteApplicationActivated(77);
    world.controller->noteApplicationActivated(4242);
    world.host->windowServerShowsPanel();
    EXPECT_TRUE(world.host->panel->isKeyWindow());
    EXPECT_TRUE(world.droppedTraces().empty());
}

TEST(EmptyWorkAreaFocusController, AnActivationNoLongerCurrentWhenTheWindowServerAppliesItIsDropped) {
    struct Case {
        const char* name;
        std::function<void(PanelWorld&)> meanwhile;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"a window was launched into the WorkArea",
         [](PanelWorld& world) { world.model->state.withLock([](FakeEmptyWorkAreaFocusModel::State& s) { s.target.reset(); }); }, "target-gone"},
        // The refresh the move asks for is still on its way to the main thread.
        {"the focus moved to another WorkArea", [](PanelWorld& world) { world.model->focusEmptyWorkArea(emptyTarget(4, {900, 50, 800, 600})); },
         "target-gone"},
        {"the panel was dismissed", [](PanelWorld& world) { world.controller->dismiss(); }, "superseded"},
        // The model has not taken the launched window in yet.
        {"another application was activated", [](PanelWorld& world) { world.controller->noteApplicationActivated(77); }, "another-application"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelWorld world;
        world.host->showsLate = true;
        world.model->focusEmptyWorkArea(emptyTarget(3));
        world.settle();
        ASSERT_TRUE(world.host->panel);

        c.meanwhile(world);
        world.host->windowServerShowsPanel();
        EXPECT_FALSE(world.host->panel->isKeyWindow());
        EXPECT_FALSE(world.host->active);
        const auto dropped = world.droppedTraces();
        ASSERT_FALSE(dropped.empty());
        for (const auto& line : dropped) {
            EXPECT_EQ(line, std::string("event=workspace.empty-focus.activation-dropped reason=") + c.reason + " workAreaID=3");
        }
    }
}

// Where the platform counts the activations clients ask for, the window
// manager's own pick of another program (its fallback as the windows of a
// new layer or of the Desktop left behind go) does not keep the panel from
// the keyboard; a request, or a window another program maps, does, even
// before that program's activation is told.
TEST(EmptyWorkAreaFocusController, OnlyAnActivationAskedForKeepsALateActivationFromTheKeyboard) {
    struct Case {
        const char* name;
        bool asked;
        bool activationTold;
    };
    for (const Case& c : {Case{"the window manager's own pick", false, true}, Case{"asked for by a client", true, true},
                          Case{"a window another program maps, its activation not told yet", true, false}}) {
        SCOPED_TRACE(c.name);
        const bool asked = c.asked;
        PanelWorld world;
        std::uint64_t requested = 3;
        world.controller = EmptyWorkAreaFocusController::make(
            {world.runtime, world.log, world.model, world.host, std::make_shared<SeededUuidGenerator>(7), {}, {}, {}, {}, {}, [&] { return requested; }});
        world.host->showsLate = true;
        world.controller->noteApplicationActivated(55);
        world.model->focusEmptyWorkArea(emptyTarget(3));
        world.settle();
        ASSERT_TRUE(world.host->panel);

        if (asked) ++requested;
        if (c.activationTold) world.controller->noteApplicationActivated(77);
        world.host->windowServerShowsPanel();
        EXPECT_EQ(world.host->panel->isKeyWindow(), !asked);
        EXPECT_EQ(world.droppedTraces().empty(), !asked);
    }
}

TEST(EmptyWorkAreaFocusController, AKeyPressIsTracedByItsTimeOnly) {
    PanelWorld world;
    traceEmptyWorkAreaKeyReceived(world.log, 1234.5);
    EXPECT_EQ(traceEvents(world.systemLog, "workspace.empty-focus.key-received"),
              std::vector<std::string>{"event=workspace.empty-focus.key-received eventTimestamp=1234.5"});
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Window 77, the only window of WorkArea 3, closed; its reservation's
// empty-focus lease names that WorkArea.
ProvisionalEmptyWorkAreaFocusTarget provisionalTarget(std::shared_ptr<bool> current = std::make_shared<bool>(true)) {
    WindowClosureEmptyFocusLease lease;
    lease.reservation.id = *Uuid::fromString("55555555-5555-4555-8555-555555555555");
    lease.reservation.operationGeneration = 4;
    lease.baseline.focusedNativeIdentity = NativeWindowIdentity{{31, {}}, 77};
    return {.lease = lease,
            .focus = emptyTarget(3).focus,
            .frame = {100, 50, 800, 600},
            .sourceEvidence = {NativeWindowIdentity{{32, {}}, 78}, "org.example.Editor", 0},
            .isCurrent = [current] { return *current; },
            .isVisible = [current] { return *current; }};
}

TEST(EmptyWorkAreaFocusProvisional, aClosuresEmptyFocusShowsThePanelOnceAndTheSettledFocusAdoptsIt) {
    PanelWorld world;
    ASSERT_TRUE(world.model->emptyFocusRequestHandler) << "the controller takes the coordinator's leases";
    world.model->state.withLock([](FakeEmptyWorkAreaFocusModel::State& s) { s.provisionalTarget = provisionalTarget(); });
    world.model->emptyFocusRequestHandler(provisionalTarget().lease);
    world.settle();
    ASSERT_TRUE(world.host->panel);
    EXPECT_TRUE(world.host->panel->isKeyWindow());
    EXPECT_TRUE(world.controller->hasProvisionalTarget());
    EXPECT_EQ(traceEvents(world.systemLog, "workspace.empty-focus.provisional-presented"),
              std::vector<std::string>{"event=workspace.empty-focus.provisional-presented reservationID=55555555-5555-4555-8555-555555555555 windowID=77"});

    world.model->emptyFocusRequestHandler(provisionalTarget().lease);
    world.settle();
    EXPECT_EQ(traceEvents(world.systemLog, "workspace.empty-focus.provisional-presented").size(), 1u) << "one empty focus per reservation";

    // The model retires the window and its logical focus settles there.
    world.host->calls.clear();
    world.model->focusEmptyWorkArea(emptyTarget(3));
    world.runtime.advance(0.03);
    world.settle();
    EXPECT_FALSE(world.controller->hasProvisionalTarget());
    EXPECT_EQ(world.controller->presentedFocus(), emptyTarget(3).focus);
    EXPECT_TRUE(world.host->calls.empty()) << "adopted as it stands";
    EXPECT_EQ(world.presentedTraces().size(), 1u);
}

TEST(EmptyWorkAreaFocusProvisional, thePanelGoesOnceTheReservationNoLongerOwnsTheEmptyFocus) {
    PanelWorld world;
    world.controller->presentProvisional(provisionalTarget());
    ASSERT_TRUE(world.controller->hasProvisionalTarget());
    world.runtime.advance(0.1);
    world.settle();
    EXPECT_TRUE(world.controller->hasProvisionalTarget()) << "still owned";
    world.model->state.withLock([](FakeEmptyWorkAreaFocusModel::State& s) { s.emptyFocusOwned = false; });
    world.runtime.advance(0.03);
    world.settle();
    EXPECT_FALSE(world.controller->hasProvisionalTarget());
    EXPECT_FALSE(world.controller->presentedFocus());
}

// The panel decided to take the keyboard, and the window server applies its
// activation only later; meanwhile the user opened the palette (or Find
// Window, Settings), which the window manager has not made active yet. The
// late activation is dropped, for a settled focus as for a closure's, so the
// palette keeps the keyboard; with nothing opened the panel takes it.
TEST(EmptyWorkAreaFocusProvisional, ThePaletteOpenedWhileThePanelIsOnItsWayKeepsTheKeyboard) {
    struct Case {
        const char* name;
        bool provisional;
        bool paletteOpened;
    };
    for (const Case& c : {Case{"settled, palette opened", false, true}, Case{"settled, nothing opened", false, false},
                          Case{"closure's, palette opened", true, true}, Case{"closure's, nothing opened", true, false}}) {
        SCOPED_TRACE(c.name);
        PanelWorld world;
        world.host->showsLate = true;
        if (c.provisional) {
            world.controller->presentProvisional(provisionalTarget());
        } else {
            world.model->focusEmptyWorkArea(emptyTarget(3));
        }
        world.settle();
        ASSERT_TRUE(world.host->panel);
        ASSERT_FALSE(world.host->panel->isKeyWindow());

        world.host->otherWindowIsKey = c.paletteOpened;
        world.host->windowServerShowsPanel();
        world.settle();
        EXPECT_EQ(world.host->panel->isKeyWindow(), !c.paletteOpened);
        EXPECT_EQ(world.host->active, !c.paletteOpened) << "the panel's activation takes the keyboard from the palette";
        if (!c.provisional) {
            const auto dropped = world.droppedTraces();
            EXPECT_EQ(dropped.empty(), !c.paletteOpened);
            for (const auto& line : dropped) EXPECT_EQ(line, "event=workspace.empty-focus.activation-dropped reason=own-window workAreaID=3");
        }
    }
}

TEST(EmptyWorkAreaFocusProvisional, nothingIsShownWithoutTheCoordinatorsAuthorityOrWhileTheSystemFocusesAnotherWindow) {
    for (const auto& refuse : std::vector<std::function<void(FakeEmptyWorkAreaFocusModel::State&)>>{
             [](FakeEmptyWorkAreaFocusModel::State& s) { s.emptyFocusAuthorized = false; },
             [](FakeEmptyWorkAreaFocusModel::State& s) { s.systemFocusIsAllowed = false; }}) {
        PanelWorld world;
        world.model->state.withLock(refuse);
        world.controller->presentProvisional(provisionalTarget());
        world.settle();
        EXPECT_FALSE(world.host->panel);
        EXPECT_FALSE(world.controller->hasProvisionalTarget());
        EXPECT_TRUE(traceEvents(world.systemLog, "workspace.empty-focus.provisional-presented").empty());
    }
}

}  // namespace
}  // namespace corvane
