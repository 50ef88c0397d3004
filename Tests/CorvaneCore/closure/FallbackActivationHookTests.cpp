// The activation intake's closure checks: the system's fallback
// activation that a closing window's transaction withholds, and the
// closure's own activation of its successor, which clears the logical
// WorkArea focus but keeps the launch destination.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ClosureCoordinatorWorld.hpp"
#include "CorvaneCore/closure/WindowClosureFallbackActivationHooks.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusClearing.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Answers the hooks' ownership questions from fields a test sets, while everything else keeps the
// real coordinator's behaviour. An unset fallback, activated or closedFocused gives the matching
// question a negative answer, so a test only fills in the part it is about.
class OwningCoordinator final : public WindowClosureFocusCoordinator {
public:
    using WindowClosureFocusCoordinator::WindowClosureFocusCoordinator;

    // Ownership needs all three to match: window, transition and operation generation. onAsked
    // runs before the comparison, which lets a test change the world between the hook's question
    // and its use of the answer.
    bool ownsFallbackActivation(const NativeWindowIdentity& identity, FocusTransitionID transitionID, std::uint64_t generation) const override {
        if (onAsked) onAsked();
        return fallback && *fallback == identity && ownedTransition == transitionID && generation == ownedGeneration;
    }
    bool ownsFocusActivation(const ProcessInstanceIdentity& process, FocusTransitionID transitionID) const override {
        if (onAsked) onAsked();
        return activated && *activated == process && ownedTransition == transitionID;
    }

    // The time comparison is strict: with closedAt = 5 an activation at 4 came before the close,
    // while one at exactly 5 did not. Only the pid is compared, so the start time in the process
    // identity plays no part here.
    std::optional<NativeWindowIdentity> focusedWindowClosedAfter(std::int32_t pid, double activatedAtUptime) const override {
        if (closedFocused && closedFocused->process.pid == pid && activatedAtUptime < closedAt) return closedFocused;
        return std::nullopt;
    }

    std::optional<NativeWindowIdentity> fallback;
    std::optional<ProcessInstanceIdentity> activated;
    std::optional<NativeWindowIdentity> closedFocused;
    double closedAt = 0;
    // Transition 7 and generation 0 agree with what HookWorld starts with, so a case makes
    // ownership fail by changing a single value on either side.
    FocusTransitionID ownedTransition{7};
    std::uint64_t ownedGeneration = 0;
    std::function<void()> onAsked;
};

class RecordingFocusClearing final : public LogicalWorkAreaFocusClearing {
public:
    bool clearLogicalWorkAreaFocus(const std::string& reason, bool preservingLaunchHandoff) override {
        clears.emplace_back(reason, preservingLaunchHandoff);
        return true;
    }
    std::vector<std::pair<std::string, bool>> clears;
};

// The default pid 501 is that of window(10), as the traces below show, so a mismatch between
// transition and process has to be asked for explicitly.
FocusTransitionSnapshot closureTransition(std::uint64_t id, std::int32_t targetPID = 501) {
    return {.id = FocusTransitionID{id}, .cause = FocusTransitionCause::windowClosure, .target = FocusTransitionTarget::process(targetPID)};
}

// Wires the hooks to replaceable parts. The lambdas read transition and focused through this at
// each call, so changes made after construction take effect. hooks is declared last because
// members are initialised in order of declaration and it takes the others as arguments; moving it
// up would hand it members not yet constructed. The captured this also ties the hooks to this one
// world object.
struct HookWorld : ClosureCoordinatorWorld {
    std::shared_ptr<OwningCoordinator> owning = std::make_shared<OwningCoordinator>(
        runtime, std::make_shared<WindowClosureExplicitEffectApplicationGate>(runtime, log), std::make_shared<FocusPresentationApplicationGate>(runtime, log),
        std::make_shared<SeededUuidGenerator>(5), Coordinator::Configuration{});
    WorkspaceOperationCoordinator operations;
    std::optional<FocusTransitionSnapshot> transition = closureTransition(7);
    std::function<std::optional<NativeWindowIdentity>()> focused = [] { return std::optional(window(10)); };
    std::shared_ptr<RecordingFocusClearing> clearing = std::make_shared<RecordingFocusClearing>();
    WindowClosureFallbackActivationHooks hooks{{.currentTransition = [this] { return transition; },
                                                .focusedWindowIdentity = [this] { return focused(); },
                                                .operations = operations,
                                                .closureFocus = owning,
                                                .logicalFocus = clearing,
                                                .log = log}};
};

TEST(FallbackActivationHooks, TheClosuresWithheldFallbackIsWithheldAndTraced) {
    HookWorld world;
    world.owning->fallback = window(10);

    EXPECT_TRUE(world.hooks.shouldWithholdWindowClosureFallbackActivation(window(10).process));
    // The trace's transaction field carries the focus transition's ID, 7, and not the UUID of a
    // closure transaction.
    EXPECT_THAT(world.traces("workspace.window-closure.fallback-activation-withheld"),
                ElementsAre("event=workspace.window-closure.fallback-activation-withheld transaction=7 pid=501 windowID=10"));
}

TEST(FallbackActivationHooks, AnActivationTheClosureDoesNotOwnIsNotWithheld) {
    struct Case {
        const char* name;
        std::function<void(HookWorld&)> arrange;
        ProcessInstanceIdentity activated;
    };
    // Same pid as window(10) but another start time, as when the system reuses a pid; comparing
    // pids alone would take the two for one process.
    const ProcessInstanceIdentity relaunched{501, Date::fromSecondsSinceReferenceDate(99)};
    // Each case changes one thing in an arrangement that would otherwise be withheld, as in the
    // test above. The last one replaces transition 7 by 8 from within the question: the fake still
    // answers yes for 7, so the hook has to look at the current transition again before it acts on
    // the answer. A focus read that throws counts as no evidence and must not escape the hook.
    const std::vector<Case> cases{
        {"no transition", [](HookWorld& w) { w.transition.reset(); }, window(10).process},
        {"a transition of another cause",
         [](HookWorld& w) { w.transition->cause = FocusTransitionCause::workAreaSelection; }, window(10).process},
        {"another launch of the same pid", [](HookWorld&) {}, relaunched},
        {"focus cannot be read", [](HookWorld& w) { w.focused = []() -> std::optional<NativeWindowIdentity> { throw std::runtime_error("untrusted"); }; },
         window(10).process},
        {"displacement of another transition", [](HookWorld& w) { w.owning->ownedTransition = FocusTransitionID{8}; }, window(10).process},
        {"another intent's generation", [](HookWorld& w) { w.owning->ownedGeneration = 3; }, window(10).process},
        {"the transition ended while asked", [](HookWorld& w) { w.owning->onAsked = [&w] { w.transition = closureTransition(8); }; },
         window(10).process},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookWorld world;
        world.owning->fallback = window(10);
        c.arrange(world);

        EXPECT_FALSE(world.hooks.shouldWithholdWindowClosureFallbackActivation(c.activated));
        EXPECT_THAT(world.traces("workspace.window-closure.fallback-activation-withheld"), IsEmpty());
    }
}

TEST(FallbackActivationHooks, TheClosuresOwnActivationKeepsTheLaunchDestination) {
    HookWorld world;
    world.owning->activated = window(9).process;

    EXPECT_EQ(world.hooks.preserveLaunchDestinationForOwnedWindowClosureFocusActivation(window(9).process), FocusTransitionID{7});
    EXPECT_THAT(world.clearing->clears, ElementsAre(std::pair<std::string, bool>{"window-closure-focus-activation", true}));
}

TEST(FallbackActivationHooks, AnotherProcessesActivationLeavesTheLogicalFocusAlone) {
    HookWorld world;
    world.owning->activated = window(30, 777).process;
    // The closure claims process 777, but the current transition targets pid 501. Ownership alone
    // is not enough: without the target check the logical focus would be cleared for an activation
    // the transition was not aimed at.
    world.transition = closureTransition(7, 501);

    EXPECT_EQ(world.hooks.preserveLaunchDestinationForOwnedWindowClosureFocusActivation(window(30, 777).process), std::nullopt);
    EXPECT_THAT(world.clearing->clears, IsEmpty());
}

// The clear moves the transition on, as a new focus change beginning at that moment would.
class ReplacingFocusClearing final : public LogicalWorkAreaFocusClearing {
public:
    // Holds a reference, not a copy, so that the assignment inside the clear changes the very
    // transition the hooks read next; the referenced optional must outlive this object.
    explicit ReplacingFocusClearing(std::optional<FocusTransitionSnapshot>& transition) : transition_(transition) {}
    bool clearLogicalWorkAreaFocus(const std::string& reason, bool preservingLaunchHandoff) override {
        clears.emplace_back(reason, preservingLaunchHandoff);
        transition_ = closureTransition(8);
        return true;
    }
    std::vector<std::pair<std::string, bool>> clears;

private:
    std::optional<FocusTransitionSnapshot>& transition_;
};

TEST(FallbackActivationHooks, ATransitionReplacedAfterTheClearOwnsNothingButTheClearStays) {
    HookWorld world;
    world.owning->activated = window(9).process;
    auto replacing = std::make_shared<ReplacingFocusClearing>(world.transition);
    WindowClosureFallbackActivationHooks hooks{{.currentTransition = [&world] { return world.transition; },
                                                .focusedWindowIdentity = [] { return std::optional(window(9)); },
                                                .operations = world.operations,
                                                .closureFocus = world.owning,
                                                .logicalFocus = replacing,
                                                .log = world.log}};

    // The transition is 7 when the clear starts and 8 when it returns, so the hook has to read it
    // again before reporting ownership. The clear has already happened by then and stays recorded.
    EXPECT_EQ(hooks.preserveLaunchDestinationForOwnedWindowClosureFocusActivation(window(9).process), std::nullopt);
    EXPECT_THAT(replacing->clears, ElementsAre(std::pair<std::string, bool>{"window-closure-focus-activation", true}));
}

// The real coordinator, counting the user's presses, behind the hooks: the
// closed window 20 was focused on Desktop A beside windows 10 (A) and 30
// (another Desktop's, known to the model).
struct WindowManagersFallbackWorld : ClosureCoordinatorWorld {
    // Puts the closed window 20 and its neighbour 11 in WorkArea 1, window 10 in WorkArea 2, and
    // window 30 of process 777 on Desktop B, so the cases can tell a known window of another
    // Desktop from one of the closing Desktop. The baseline goes straight into the state and must
    // be there before reserveClosed, because claimTransaction reads it from the resulting claim.
    WindowManagersFallbackWorld() {
        auto baseline = focusBaseline(kDesktopA, revision(1), 20, {window(10), window(11)});
        baseline.knownCanonicalNativeIdentities.insert(window(30, 777));
        for (const std::int64_t member : {10, 11, 20}) baseline.fallbackRestorationStates[window(member)] = {.workAreaID = member == 10 ? 2 : 1};
        baseline.fallbackRestorationStates[window(30, 777)] = {.workAreaID = 1, .profileID = kDesktopB};
        counting->state().withLock([&](CoordinatorState& state) { state.focusBaseline = baseline; });
    }
    WindowClosureReservationClaim reserveClosed() {
        return counting->reserveDestruction(window(20), false, now(), 4, std::nullopt, [] {}, {});
    }
    // The reservation's transaction, its transition 7 current, with window 11 as successor.
    void claimTransaction(const WindowClosureReservationClaim& claim) {
        const auto baseline = *claim.reservation.baseline;
        const auto lease = counting->claimLeaseInternal({.profileID = kDesktopA,
                                                         .workAreaID = 1,
                                                         .operationGeneration = 4,
                                                         .reservation = claim.reservation,
                                                         .destroyedTrackingID = tracking(20),
                                                         .destroyedNativeIdentity = window(20),
                                                         .fallbackRestorationStates = baseline.fallbackRestorationStates,
                                                         .startedAtUptime = now()});
        // A failed ASSERT returns from this helper only, and the calling test goes on; gtest
        // allows it here because the function returns void.
        ASSERT_TRUE(lease);
        ASSERT_TRUE(counting->registerTransaction(*lease, FocusTransitionID{7}, [](WindowClosureTerminalReason) {}));
        counting->setSuccessor(lease->transactionID, tracking(11), window(11), 501, ClosureSuccessorReadinessProof::exactWindowServerPresence);
    }

    // The last argument lets the coordinator ask for the user's input when it needs it, so presses
    // made after construction are seen.
    std::shared_ptr<Coordinator> counting = std::make_shared<Coordinator>(
        runtime, std::make_shared<WindowClosureExplicitEffectApplicationGate>(runtime, log), std::make_shared<FocusPresentationApplicationGate>(runtime, log),
        std::make_shared<SeededUuidGenerator>(5), Coordinator::Configuration{}, [this] { return userInput; });
    WorkspaceOperationCoordinator operations;
    std::optional<FocusTransitionSnapshot> transition;
    NativeWindowIdentity focused = window(10);
    WindowClosureFallbackActivationHooks hooks{{.currentTransition = [this] { return transition; },
                                                .focusedWindowIdentity = [this] { return std::optional(focused); },
                                                .operations = operations,
                                                .closureFocus = counting,
                                                .logicalFocus = std::make_shared<RecordingFocusClearing>(),
                                                .log = log}};
};

TEST(FallbackActivationHooks, TheWindowManagersActivationDuringAClosureIsWithheldOnlyWithoutUserInputOnTheClosingDesktop) {
    struct Case {
        const char* name;
        bool duringTransaction;
        NativeWindowIdentity activated;
        // When a press counted after the close happened, from the close.
        std::optional<double> pressedSecondsAfterClose;
        double secondsAfterClose;
        bool withheld;
    };
    // A press counts as the user's only when its own time is beyond the 0.05 s ordering tolerance
    // after the close: 0.1 is, while 0.05 and -0.01 are not and leave the activation withheld. At
    // 1.6 s the reservation's 1.5 s life is over, so nothing is withheld any more. Once claimed,
    // window 11 passes because it is the successor, while window 10 is still held back.
    const std::vector<Case> cases{
        {"reserved, another window of the Desktop", false, window(10), std::nullopt, 0.2, true},
        {"reserved, a key or button pressed since the close", false, window(10), 0.1, 0.2, false},
        {"reserved, the press that closed the window taken in after the close", false, window(10), -0.01, 0.2, true},
        {"reserved, a press taken in late within the ordering tolerance", false, window(10), 0.05, 0.2, true},
        {"reserved, a window of another Desktop", false, window(30, 777), std::nullopt, 0.2, false},
        {"the reservation has ended", false, window(10), std::nullopt, 1.6, false},
        {"claimed, another window of the Desktop", true, window(10), std::nullopt, 0.2, true},
        {"claimed, the transaction's successor", true, window(11), std::nullopt, 0.2, false},
        {"claimed, a key or button pressed since the close", true, window(10), 0.1, 0.2, false},
        {"claimed, the press that closed the window taken in after the close", true, window(10), -0.01, 0.2, true},
        {"claimed, a window of another Desktop", true, window(30, 777), std::nullopt, 0.2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowManagersFallbackWorld world;
        const auto claim = world.reserveClosed();
        ASSERT_TRUE(claim.isOwner);
        if (c.duringTransaction) {
            world.claimTransaction(claim);
            world.transition = closureTransition(7);
        }
        // The clock has not moved since reserveClosed, so this is also the destruction time that
        // presses are measured against.
        const double closedAt = world.now();
        world.runtime.advance(c.secondsAfterClose);
        // The press is recorded after the clock has advanced but with its own earlier time, so the
        // count rises after the close even for a press made before it. A check on the count alone
        // would let the activation through in the -0.01 cases.
        if (c.pressedSecondsAfterClose) world.press(closedAt + *c.pressedSecondsAfterClose);
        world.focused = c.activated;

        EXPECT_EQ(world.hooks.shouldWithholdWindowClosureFallbackActivation(c.activated.process), c.withheld);
        const auto traced = world.traces("workspace.window-closure.fallback-activation-withheld");
        if (!c.withheld) {
            EXPECT_THAT(traced, IsEmpty());
            continue;
        }
        // A bare reservation has no focus transition, so its trace leaves the transaction field
        // out; after the claim transition 7 appears.
        const std::string transaction = c.duringTransaction ? " transaction=7" : "";
        EXPECT_THAT(traced, ElementsAre("event=workspace.window-closure.fallback-activation-withheld" + transaction +
                                        " pid=501 reason=no-user-input-since-close windowID=10"));
    }
}

// An activation heard before its process's focused window closed is the
// closure's, clicked or not; a click on another window of that process
// since is the user's choice all the same.
TEST(FallbackActivationHooks, AnActivationHeardBeforeItsFocusedWindowClosedIsWithheldUnlessAnotherWindowWasClicked) {
    struct Case {
        const char* name;
        double heardAt;
        std::optional<NativeWindowIdentity> clicked;
        bool withheld;
    };
    // The focused window 8 closes at 5.0. Heard at 4.0, the activation precedes that and is
    // withheld unless window 9 was clicked; a click on window 8 itself landed on the window that
    // closed and expresses no choice of another. Heard at 6.0, the activation follows the close
    // and this check lets it pass.
    const Case cases[] = {
        {"heard before the close", 4.0, std::nullopt, true},
        {"a click on the closed window before the close", 4.0, window(8), true},
        {"a click on another window of its process", 4.0, window(9), false},
        {"heard after the close", 6.0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HookWorld world;
        world.owning->closedFocused = window(8);
        world.owning->closedAt = 5.0;

        EXPECT_EQ(world.hooks.shouldWithholdActivationHeardBeforeWindowClosure(window(8).process, c.heardAt, c.clicked), c.withheld);
        EXPECT_EQ(world.traces("workspace.window-closure.earlier-activation-withheld").size(), c.withheld ? 1u : 0u);
    }
}

}  // namespace
}  // namespace corvane::testing
