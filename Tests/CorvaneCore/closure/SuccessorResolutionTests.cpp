#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CorvaneCore/closure/WindowClosureSuccessorChoice.hpp"
#include "CorvaneCore/closure/WindowClosureSuccessorReadiness.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/ControllerTestWorld.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"

namespace corvane::testing {
namespace {

Uuid successorID(int n) {
    Uuid::Bytes bytes{};
    bytes[0] = 0x5C;
    bytes[15] = static_cast<std::uint8_t>(n);
    return makeVersion4Uuid(bytes);
}

TEST(WindowClosureSuccessorChoice, returnCandidatesThenTheFocusedWindowThenTheStackFromTheFocusedPosition) {
    struct Case {
        std::string name;
        WindowClosureSuccessorChoiceInput input;
        std::optional<std::size_t> expected;
    };
    const std::vector<Uuid> four{successorID(1), successorID(2), successorID(3), successorID(4)};
    const std::vector<Case> cases{
        {"a skipped first return candidate: the second, even with another focused",
         {four, {successorID(3), successorID(2)}, successorID(4), 3, successorID(9), {successorID(3)}},
         1},
        {"a return candidate no longer in the WorkArea is passed over",
         {four, {successorID(7), successorID(2)}, std::nullopt, 0, successorID(9), {}},
         1},
        {"no return candidate: the focused window", {four, {}, successorID(4), 3, successorID(9), {}}, 3},
        {"the focused window is the closed one: the stack decides", {four, {}, successorID(3), 2, successorID(3), {}}, 2},
        {"focused position 2 of 4, nothing skipped", {four, {}, std::nullopt, 2, successorID(9), {}}, 2},
        {"focused position 2 of 4 with 2 and 3 skipped", {four, {}, std::nullopt, 2, successorID(9), {successorID(3), successorID(4)}}, 0},
        {"a focused position past the end: plain stack order", {four, {}, std::nullopt, 9, successorID(9), {successorID(1)}}, 1},
        {"everything skipped",
         {four, {successorID(1)}, successorID(2), 1, successorID(9), {successorID(1), successorID(2), successorID(3), successorID(4)}},
         std::nullopt},
        {"an empty WorkArea", {{}, {successorID(1)}, std::nullopt, 0, successorID(9), {}}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseWindowClosureSuccessor(c.input), c.expected) << c.name;
}

// Notes with one window, "Draft", on the simulated desktop.
struct ReadinessWorld : ControllerWorld {
    ReadinessWorld() {
        desktop.app("Notes").window("Draft", {0, 30, 700, 500});
        desktop.frontmost("Notes");
        makeController();
        draft = record(desktop.windowNumber("Draft"));
    }
    WindowClosureSuccessorReadiness::Result readiness(const std::optional<VisibleDesktopTargetEvidence>& target = std::nullopt) {
        WindowClosureSuccessorReadiness readiness({.accessibility = *controller,
                                                   .processes = *platform.processServices,
                                                   .spaceMembership = membership,
                                                   .spaceSnapshot = [this] { return snapshot; },
                                                   .snapshots = [this] { return DebugWindows::snapshots(*windowServer); }});
        return readiness.workAreaReturnCandidateReadiness(*draft, target);
    }
    std::int64_t draftNumber() const { return draft->nativeWindowIdentity()->windowID; }

    std::shared_ptr<ManagedWindow> draft;
    std::shared_ptr<ScriptedWindowSpaceMembership> membership = std::make_shared<ScriptedWindowSpaceMembership>();
    NativeSpaceSnapshot snapshot{};
};

TEST(WindowClosureSuccessorReadiness, aLiveListedWindowIsReadyAndItsSpacesDecideFirst) {
    using Proof = ClosureSuccessorReadinessProof;
    using Code = WindowClosureFailureCode;
    ReadinessWorld world;
    const std::int64_t number = world.draftNumber();
    EXPECT_EQ(world.readiness(), WindowClosureSuccessorReadiness::Result(Proof::exactWindowServerPresence)) << "no membership answer";
    world.membership->spacesByWindow[number] = {};
    EXPECT_EQ(world.readiness(), WindowClosureSuccessorReadiness::Result(Proof::exactWindowServerPresence)) << "an empty set: the list decides";

    world.membership->spacesByWindow[number] = {5, 6};
    EXPECT_EQ(world.readiness(), WindowClosureSuccessorReadiness::Result(Code::successorMultiSpace)) << "even though the server lists it";

    world.membership->spacesByWindow[number] = {5};
    EXPECT_EQ(world.readiness(), WindowClosureSuccessorReadiness::Result(Code::successorForeignSpace)) << "no target, no selected Space";
    VisibleDesktopTargetEvidence target;
    target.space.id64 = 4;
    target.space.managedSpaceID = 5;
    EXPECT_EQ(world.readiness(target), WindowClosureSuccessorReadiness::Result(Proof::singularActiveSpaceMembership));
    target.space.managedSpaceID = 4;
    EXPECT_EQ(world.readiness(target), WindowClosureSuccessorReadiness::Result(Code::successorForeignSpace));
    NativeSpaceInfo selected;
    selected.id64 = 5;
    world.snapshot.selectedSpace = selected;
    EXPECT_EQ(world.readiness(), WindowClosureSuccessorReadiness::Result(Proof::singularActiveSpaceMembership)) << "the selected Space";
}

TEST(WindowClosureSuccessorReadiness, aWindowThatIsGoneOrWhoseProcessQuitIsUnavailable) {
    ReadinessWorld closed;
    closed.world().detachWindowBacking(closed.desktop.windowNumber("Draft"));
    EXPECT_EQ(closed.readiness(), WindowClosureSuccessorReadiness::Result(WindowClosureFailureCode::successorUnavailable));

    ReadinessWorld quit;
    quit.world().quitApplication(quit.desktop.pid("Notes"));
    EXPECT_EQ(quit.readiness(), WindowClosureSuccessorReadiness::Result(WindowClosureFailureCode::successorUnavailable));
}

}  // namespace
}  // namespace corvane::testing
