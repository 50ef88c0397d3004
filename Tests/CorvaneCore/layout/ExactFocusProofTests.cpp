#include <gtest/gtest.h>

#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"
#include "Support/navigation/RecordingDirectionalVisibleTopology.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"

namespace corvane {
namespace {

// "Editor - Draft" alone in WorkArea 1 of the shown, initialised Desktop,
// focused by a click, on that Desktop's Space only; every source of the
// proof agrees until a case changes one.
struct ExactFocusProofWorld : testing::LayoutWorld {
    explicit ExactFocusProofWorld(bool canonical) : LayoutWorld(configurationFor(canonical)) {
        layout(testing::halves());
        draft = open("Editor", "Draft");
        stack(1, {draft});
        profile->setInitialized(true);
        world().focusWindow(windowNumbers.at("Draft"));
        membership->spacesByWindow[draft->nativeWindowIdentity()->windowID] = {space.id64};
        LayoutManager::EnrollmentServices services{};
        services.windowSpaceMembershipProvider = membership;
        manager->setEnrollmentServices(std::move(services));
        manager->exactFocusProof().setExactFocusProofServices({.visibleTopology = topology});
    }
    static AppConfiguration configurationFor(bool canonical) {
        AppConfiguration configuration;
        configuration.canonicalIdentityEnabled = canonical;
        return configuration;
    }
    bool prove() { return manager->exactFocusProof().exactFocusedWindowCommitProof(draft->pid(), *draft->nativeWindowIdentity()); }

    std::shared_ptr<testing::ScriptedWindowSpaceMembership> membership = std::make_shared<testing::ScriptedWindowSpaceMembership>();
    std::shared_ptr<RecordingDirectionalVisibleTopology> topology = std::make_shared<RecordingDirectionalVisibleTopology>();
    std::shared_ptr<ManagedWindow> draft;
};

TEST(ExactFocusProof, HoldsOnlyWhenEverySourceNamesTheWindowOnOneVisibleDesktop) {
    const struct {
        const char* name;
        bool canonical;
        std::function<void(ExactFocusProofWorld&)> change;
        bool proven;
    } cases[] = {
        {"every source agrees, canonical identity on", true, [](auto&) {}, true},
        {"every source agrees, canonical identity off", false, [](auto&) {}, true},
        {"no Space-membership provider", true, [](auto& w) { w.manager->setEnrollmentServices(LayoutManager::EnrollmentServices{}); }, false},
        {"no visible-topology test", true, [](auto& w) { w.manager->exactFocusProof().setExactFocusProofServices({}); }, false},
        {"the topology is refused", true, [](auto& w) { w.topology->setValid(false); }, false},
        {"the window's liveness is unknown (its element answers for another process)",
         true,
         [](auto& w) {
             w.world().configureWindow(w.windowNumbers.at("Draft"), [&](SimWindow& window) { window.reportedPID = w.draft->pid() + 1000; });
             ASSERT_EQ(w.windows.liveness(*w.draft), WindowLiveness::unknown);
         },
         false},
        {"the window is on two Spaces", true, [](auto& w) { w.membership->spacesByWindow.begin()->second = {w.space.id64, 2}; }, false},
        {"the window's Space is not shown", true, [](auto& w) { w.membership->spacesByWindow.begin()->second = {2}; }, false},
        {"the window's Space membership is unknown", true, [](auto& w) { w.membership->spacesByWindow.clear(); }, false},
        {"the Desktop's model is not initialised", true, [](auto& w) { w.profile->setInitialized(false); }, false},
        {"another application is frontmost",
         true,
         [](auto& w) {
             w.open("Mail", "Inbox");
             w.world().focusWindow(w.windowNumbers.at("Inbox"));
         },
         false},
        {"the stack entry where the window is located is another window",
         false,
         [](auto& w) { w.stack(1, {testing::recordOf(*w.draft, 9, w.draft->nativeWindowIdentity()->windowID + 100)}); },
         false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ExactFocusProofWorld world(testCase.canonical);
        testCase.change(world);
        EXPECT_EQ(world.prove(), testCase.proven);
    }
}

TEST(ExactFocusProof, AnotherWindowOfTheFocusedApplicationIsNotProven) {
    ExactFocusProofWorld world(true);
    auto other = *world.draft->nativeWindowIdentity();
    other.windowID += 1;
    EXPECT_FALSE(world.manager->exactFocusProof().exactFocusedWindowCommitProof(world.draft->pid(), other));
    EXPECT_FALSE(world.manager->exactFocusProof().exactFocusedWindowCommitProof(world.draft->pid() + 1, *world.draft->nativeWindowIdentity()));
}

}  // namespace
}  // namespace corvane
