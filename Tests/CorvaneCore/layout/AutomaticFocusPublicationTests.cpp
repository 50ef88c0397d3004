/*
 * Checks two operations of the automatic focus publication: normalisation, which drops a focus
 * that yields no baseline, and the publishing of a focused enrollment, which needs a series of
 * checks to pass. PublicationWorld starts in a state where publishing succeeds, and each table
 * case breaks one thing, so the reason found in the trace belongs to that one change. The caller's
 * authority callback is asked twice, and the tests use the second call to change the world in the
 * middle of a publication. Each case gets a new world, because traces and recorded presentations
 * add up.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layout/FocusModelTestWorld.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/AutomaticFocusPublication.hpp"

namespace corvane {
namespace {

using testing::FocusModelWorld;

// Focus counts as a whole here: the focused window, the focused WorkArea and the verifiedFocused
// mark are either all kept or all dropped with the baseline.
TEST(AutomaticFocusNormalization, ClearsExactlyTheFocusThatCanCarryNoBaseline) {
    const struct {
        const char* name;
        std::function<void(FocusModelWorld&)> focus;
        bool keeps;
    } cases[] = {
        {"a focused window with an identity", [](auto& w) { w.focusInModel(1, 1); }, true},
        {"a focused window registered only on a back layer",
         [](auto& w) {
             const auto back = w.profile->makeLayer("Back", *w.profile->activeLayer());
             w.profile->installLayers({w.profile->activeLayer(), back}, w.profile->activeLayerID());
             // Window 5 enters only the back layer's registry while the active layer stays the
             // same, so the focus set next names a window that the active layer does not hold.
             back->runtimeWindowRegistry()->replaceUnassigned({w.pool(5)});
             w.focusInModel(5, 1);
         },
         false},
        {"a focused WorkArea without a focused window", [](auto& w) { w.profile->setFocusedWorkAreaID(1); }, false},
        {"a focused window that is not bound yet",
         [](auto& w) {
             // The window is placed in WorkArea 1 like an ordinary one but has no window number,
             // so the missing binding alone decides this case.
             w.pool.add({.number = 8, .windowID = std::nullopt});
             testing::fill(*w.profile->activeLayer(), w.pool, 1, {8});
             w.focusInModel(8, 1);
         },
         false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FocusModelWorld world;
        testing::fill(*world.profile->activeLayer(), world.pool, 1, {1});
        testing::fill(*world.profile->activeLayer(), world.pool, 2, {2});
        world.profile->setRestorationState(WorkAreaRestorationState::verifiedFocused, 1);
        world.profile->setRestorationState(WorkAreaRestorationState::empty, 2);
        testCase.focus(world);
        // Read after the case has set its focus, so the later comparisons show what normalisation
        // changed and not what the case changed.
        const auto selected = world.profile->activeWorkAreaID();
        const auto registry = world.profile->runtimeWindowRegistry()->snapshot();

        const auto baseline = world.model->automaticFocusPublication().normalizeAutomaticFocusForAtomicPublication(*world.profile);

        EXPECT_EQ(baseline.has_value(), testCase.keeps);
        EXPECT_EQ(world.profile->focusedWindowTrackingID().has_value(), testCase.keeps);
        EXPECT_EQ(world.profile->focusedWorkAreaID().has_value(), testCase.keeps);
        // Losing the focus also takes verifiedFocused from WorkArea 1, which would otherwise claim
        // a focus the profile no longer has.
        EXPECT_EQ(world.profile->restorationState(1),
                  testCase.keeps ? WorkAreaRestorationState::verifiedFocused : WorkAreaRestorationState::none);
        EXPECT_EQ(world.profile->restorationState(2), WorkAreaRestorationState::empty) << "other WorkAreas keep their state";
        EXPECT_EQ(world.profile->activeWorkAreaID(), selected);
        // Dropping the focus must not drop windows or change the selected WorkArea; only focus
        // state may differ afterwards.
        EXPECT_EQ(world.profile->runtimeWindowRegistry()->snapshot(), registry);
    }
}

// "Editor - Draft" enrolled and focused in WorkArea 1 of the shown Desktop,
// on its Space alone, focused by the system, with the arbiter holding its
// baseline; every check of the publication passes until a case changes one.
struct PublicationWorld : FocusModelWorld {
    PublicationWorld() {
        draft = open("Editor", "Draft");
        notes = open("Editor", "Notes");
        // The first window is the front one. The case that swaps the two fails because draft is
        // then no longer in front.
        stack(1, {draft, notes});
        stack(2, {});
        profile->setInitialized(true);
        profile->setFocusedWorkAreaID(1);
        profile->setFocusedWindowTrackingID(draft->trackingID());
        world().focusWindow(windowNumbers.at("Draft"));
        // The Space cases overwrite begin()->second, so draft's entry must stay the first in this
        // map.
        membership->spacesByWindow[*draft->windowID()] = {space.id64};
        LayoutManager::EnrollmentServices services{};
        services.windowSpaceMembershipProvider = membership;
        model->setEnrollmentServices(std::move(services));
        // Comes last because the baseline is computed from the profile's focus as set above.
        recordBaseline();
    }
    // Copies the model's present baseline into the arbiter's state. The two match until a case
    // changes either side.
    void recordBaseline() {
        const auto baseline = model->focusBaselines().currentFocusBaselineSnapshot(*profile);
        closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) { state.focusBaseline = baseline; });
    }
    // Runs the publication on the model queue and counts the authority calls from 1. With
    // failingAuthorityCall = 2, call 1 returns true and call 2 returns false, so the first group
    // of checks passes and the later look fails.
    bool publish() {
        int calls = 0;
        return onModelQueue([&] {
            return model->automaticFocusPublication().publishAutomaticFocusedEnrollmentBaselineIfCurrent(draft->trackingID(), 1, profile, 77, "automatic-restricted-enrollment", {}, 5, [&] {
                ++calls;
                // The hook runs before this call answers, so its change lands after the first look
                // and the callback itself can still return true.
                if (duringSecondAuthorityCheck && calls == 2) duringSecondAuthorityCheck();
                return !failingAuthorityCall || calls != *failingAuthorityCall;
            });
        });
    }
    // Returns the text between "reason=" and the next space, so "reason=abc x=1" gives "abc". When
    // the reason ends the line, find returns npos, the length becomes huge and substr stops at the
    // end of the line. Zero lines give "none" and more than one give "several", so a publication
    // that traces its refusal twice fails the comparison too.
    std::string withheldReason() const {
        const auto lines = traces("model.focus.baseline-withheld");
        if (lines.size() != 1) return lines.empty() ? "none" : "several";
        const auto at = lines[0].find("reason=");
        return at == std::string::npos ? lines[0] : lines[0].substr(at + 7, lines[0].find(' ', at + 7) - at - 7);
    }

    std::shared_ptr<ManagedWindow> draft;
    std::shared_ptr<ManagedWindow> notes;
    std::shared_ptr<testing::ScriptedWindowSpaceMembership> membership = std::make_shared<testing::ScriptedWindowSpaceMembership>();
    // Empty means that the authority holds on every call.
    std::optional<int> failingAuthorityCall;
    std::function<void()> duringSecondAuthorityCheck;
};

// The cases are grouped by expected reason. Several make the same change at two different moments,
// which shows that the state is looked at again after the first checks.
TEST(AutomaticFocusPublication, EachFailingCheckWithholdsWithItsGroupsReason) {
    const std::string model = "model-or-authority-changed";
    const std::string unproven = "identity-liveness-or-space-unproven";
    const std::string fresh = "fresh-global-focus-or-authority-changed";
    const NativeSpaceInfo elsewhere = testing::nativeSpace(2, "SPACE-2", "D2");
    const struct {
        const char* name;
        std::function<void(PublicationWorld&)> change;
        std::string reason;
    } cases[] = {
        {"the caller's authority is gone", [](auto& w) { w.failingAuthorityCall = 1; }, model},
        {"a focus transition is current", [](auto& w) { w.makeFocusTransitionCurrent(1); }, model},
        {"the Desktop focuses another window", [](auto& w) { w.profile->setFocusedWindowTrackingID(w.notes->trackingID()); }, model},
        {"the layer focuses another WorkArea", [](auto& w) { w.profile->setFocusedWorkAreaID(2); }, model},
        {"the WorkArea's front is another window", [](auto& w) { w.stack(1, {w.notes, w.draft}); }, model},
        {"the placement is pending",
         [](auto& w) { w.profile->runtimeWindowRegistry()->setPlacement(WindowPlacement::pending(PendingReason::stability, 3), w.draft); }, model},
        {"the placement names another Desktop",
         [](auto& w) { w.profile->runtimeWindowRegistry()->setPlacement(WindowPlacement::assigned("elsewhere", 1), w.draft); }, model},
        {"the registry binds another window number", [](auto& w) {
             // The twin carries draft's tracking ID, so binding window number 999 to that ID makes
             // the registry disagree with the number draft itself holds.
             const auto twin = testing::recordOf(*w.draft, 90)->adoptingTrackingID(w.draft->trackingID());
             w.registry->registerNewWindow(twin, w.profile->nativeSpaceID(), 0);
             w.registry->bindNativeIdentity(NativeWindowIdentity{*w.draft->processInstanceIdentity(), 999}, w.draft->trackingID(), std::nullopt, 0);
         }, model},
        {"the window's liveness is unknown",
         [](auto& w) { w.world().configureWindow(w.windowNumbers.at("Draft"), [&](SimWindow& window) { window.reportedPID = w.draft->pid() + 1000; }); },
         unproven},
        {"the Desktop's Space is not current", [&](auto& w) { w.spaces->setSnapshot({{w.space, elsewhere}, {elsewhere}, elsewhere}); }, unproven},
        {"the Space is on another display", [](auto& w) { w.profile->setDisplayIdentifier("another-display"); }, unproven},
        {"no Space-membership provider", [](auto& w) { w.model->setEnrollmentServices(LayoutManager::EnrollmentServices{}); }, unproven},
        {"the window is on two Spaces", [](auto& w) { w.membership->spacesByWindow.begin()->second = {w.space.id64, 2}; }, unproven},
        {"the window is on another Space", [](auto& w) { w.membership->spacesByWindow.begin()->second = {2}; }, unproven},
        {"the system focuses another window", [](auto& w) { w.world().focusWindow(w.windowNumbers.at("Notes")); }, fresh},
        {"the caller's authority is gone on the second look", [](auto& w) { w.failingAuthorityCall = 2; }, fresh},
        {"a transition begins while the focus is read", [](auto& w) { w.duringSecondAuthorityCheck = [&w] { w.makeFocusTransitionCurrent(1); }; }, fresh},
        {"the Space changes between the two looks", [&](auto& w) { w.duringSecondAuthorityCheck = [&w, elsewhere] { w.spaces->setSnapshot({{w.space, elsewhere}, {elsewhere}, elsewhere}); }; }, fresh},
        {"the arbiter holds another baseline",
         [](auto& w) { w.closure.state().withLock([](WindowClosureFocusCoordinator::State& state) { state.focusBaseline.reset(); }); },
         "atomic-focus-baseline-not-current"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PublicationWorld world;
        testCase.change(world);
        EXPECT_FALSE(world.publish());
        EXPECT_EQ(world.withheldReason(), testCase.reason);
        // A withheld publication must leave nothing half done: no commit trace and no presentation
        // request.
        EXPECT_TRUE(world.traces("model.focus.committed").empty());
        EXPECT_TRUE(world.presentation->automatic.empty());
    }
}

TEST(AutomaticFocusPublication, DisplayIdentifiersCompareIgnoringCase) {
    PublicationWorld world;
    std::string upper = world.profile->displayIdentifier();
    // Going through unsigned char matters because std::toupper is undefined for negative values
    // other than EOF.
    std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    world.profile->setDisplayIdentifier(upper);
    EXPECT_TRUE(world.publish());
}

// The commit decides the result. A refused presentation adds one enrollment-withheld trace but
// neither undoes the commit nor turns the return value false.
TEST(AutomaticFocusPublication, AcceptsAndPresentsAndStaysAcceptedWhenThePresentationIsRefused) {
    for (const bool presentationAccepts : {true, false}) {
        SCOPED_TRACE(presentationAccepts);
        PublicationWorld world;
        world.presentation->acceptsAutomatic = presentationAccepts;
        EXPECT_TRUE(world.publish());
        EXPECT_EQ(world.traces("model.focus.committed").size(), 1u);
        // The presentation is recorded as "automatic-focused-enrollment", not as the
        // "automatic-restricted-enrollment" text handed to publish(). It is recorded even when it
        // is refused.
        EXPECT_EQ(world.presentation->automatic, std::vector<std::string>{world.draft->trackingID().uuidString() + " in 1 automatic-focused-enrollment"});
        EXPECT_EQ(world.traces("focus.presentation.enrollment-withheld").size(), presentationAccepts ? 0u : 1u);
        EXPECT_TRUE(world.traces("model.focus.baseline-withheld").empty());
    }
}

}  // namespace
}  // namespace corvane
