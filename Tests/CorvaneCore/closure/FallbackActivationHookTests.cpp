// The activation intake's two closure checks: the system's fallback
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
#include "CorvaneCore/navigation/LogicalWorkAreaFocusClearing.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class OwningCoordinator final : public WindowClosureFocusCoordinator {
public:
    using WindowClosureFocusCoordinator::WindowClosureFocusCoordinator;

    bool ownsFallbackActivation(const NativeWindowIdentity& identity, FocusTransitionID transitionID, std::uint64_t generation) const override {
        if (onAsked) onAsked();
        return fallback && *fallback == identity && ownedTransition == transitionID && generation == ownedGeneration;
    }
    bool ownsFocusActivation(const ProcessInstanceIdentity& process, FocusTransitionID transitionID) const override {
        if (onAsked) onAsked();
        return activated && *activated == process && ownedTransition == transitionID;
    }

    std::optional<NativeWindowIdentity> fallback;
    std::optional<ProcessInstanceIdentity> activated;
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

FocusTransitionSnapshot closureTransition(std::uint64_t id, std::int32_t targetPID = 501) {
    return {.id = FocusTransitionID{id}, .cause = FocusTransitionCause::windowClosure, .target = FocusTransitionTarget::process(targetPID)};
}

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
    EXPECT_THAT(world.traces("workspace.window-closure.fallback-activation-withheld"),
                ElementsAre("event=workspace.window-closure.fallback-activation-withheld transaction=7 pid=501 windowID=10"));
}

TEST(FallbackActivationHooks, AnActivationTheClosureDoesNotOwnIsNotWithheld) {
    struct Case {
        const char* name;
        std::function<void(HookWorld&)> arrange;
        ProcessInstanceIdentity activated;
    };
    const ProcessInstanceIdentity relaunched{501, Date::fromSecondsSinceReferenceDate(99)};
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
    world.transition = closureTransition(7, 501);

    EXPECT_EQ(world.hooks.preserveLaunchDestinationForOwnedWindowClosureFocusActivation(window(30, 777).process), std::nullopt);
    EXPECT_THAT(world.clearing->clears, IsEmpty());
}

// The clear moves the transition on, as a new focus change beginning at that moment would.
class ReplacingFocusClearing final : public LogicalWorkAreaFocusClearing {
public:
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

    EXPECT_EQ(hooks.preserveLaunchDestinationForOwnedWindowClosureFocusActivation(window(9).process), std::nullopt);
    EXPECT_THAT(replacing->clears, ElementsAre(std::pair<std::string, bool>{"window-closure-focus-activation", true}));
}

}  // namespace
}  // namespace corvane::testing
