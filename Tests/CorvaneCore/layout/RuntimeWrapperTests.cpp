/*
 * Checks how the model's window wrappers follow an application that hands out a new accessibility
 * element for a window it already has. The world tracks one window and can reissue its element,
 * which leaves the wrapper in the model with a stale one. Tests then call exactFocusProof() to
 * refresh the whole profile, to adopt a single focused wrapper or to compare an observed window
 * with the tracked one. They look at the registry, the WorkArea stack and the profile revision,
 * which should either move together or stay as they were. A refresh runs inside the transition
 * begun by the constructor and throws once that is superseded.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStoreCommitError.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"

namespace corvane {
namespace {

// "Editor - Draft" tracked in WorkArea 1 of the shown Desktop (canonical
// identity on unless said), inside a focus transition of its own.
struct RuntimeWrapperWorld : testing::LayoutWorld {
    // The identity mode goes to the base constructor, so it is fixed before any window is opened
    // or tracked.
    explicit RuntimeWrapperWorld(bool canonical = true) : LayoutWorld(configurationFor(canonical)) {
        layout(testing::halves());
        draft = open("Editor", "Draft");
        stack(1, {draft});
        transition = focusTransitions.begin(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, {}, {}).id;
    }
    // Static because it runs while the arguments of the base constructor are evaluated, when no
    // member of this object exists yet.
    static AppConfiguration configurationFor(bool canonical) {
        AppConfiguration configuration;
        configuration.canonicalIdentityEnabled = canonical;
        return configuration;
    }
    std::vector<DebugWindowSnapshot> rows() { return DebugWindows::snapshots(*platform.windowServer); }
    // Looks up by tracking ID, which a replacement keeps, so the old wrapper still leads to
    // whichever wrapper the model holds now.
    std::shared_ptr<ManagedWindow> modelWrapper() const { return profile->runtimeWindowRegistry()->runtimeWindow(draft->trackingID()); }
    // The application hands out a new element for Draft.
    void reissue() { world().reissueElement(windowNumbers.at("Draft")); }

    // Stays the wrapper opened at the start, even after the model has replaced its own. Tests
    // compare against it to see whether a replacement took place.
    std::shared_ptr<ManagedWindow> draft;
    FocusTransitionID transition{0};
};

TEST(RuntimeWrappers, ARefreshTakesTheReissuedElementUnderTheSameTrackingIDWithoutARevision) {
    RuntimeWrapperWorld world;
    // Read before the reissue, to compare with the element of the new wrapper.
    const AXElement stale = world.draft->element();
    world.reissue();
    // Taken after the reissue, so a difference later could only come from the refresh.
    const auto revision = world.profile->revision();

    world.manager->exactFocusProof().refreshCanonicalRuntimeWrappers(world.profile, world.rows(), world.transition);

    const auto wrapper = world.modelWrapper();
    ASSERT_TRUE(wrapper);
    EXPECT_NE(wrapper, world.draft);
    EXPECT_NE(wrapper->element(), stale);
    EXPECT_EQ(wrapper->trackingID(), world.draft->trackingID());
    EXPECT_EQ(wrapper->nativeWindowIdentity(), world.draft->nativeWindowIdentity());
    // The stack must hold the new wrapper too. Replacing it in the registry alone would leave the
    // WorkArea with the stale element.
    EXPECT_EQ(world.workArea(1)->windows(), std::vector{wrapper});
    EXPECT_EQ(world.profile->revision(), revision);

    // The model now holds the element the application hands out: nothing more to replace.
    world.manager->exactFocusProof().refreshCanonicalRuntimeWrappers(world.profile, world.rows(), world.transition);
    EXPECT_EQ(world.modelWrapper(), wrapper);
    EXPECT_EQ(world.profile->revision(), revision);
}

// Both cases must end with the original wrapper in place, whether the refresh stops before or
// after it has replaced anything.
TEST(RuntimeWrappers, ARefreshSupersededByANewTransitionLeavesTheModelUnchanged) {
    // The Space lease is checked after each transition check: once before
    // the window read, once after it and once after the replacements.
    const struct {
        const char* name;
        // Counts from 1. A transition begun at check 1 comes after the first transition check, so
        // the next one finds it, before any replacement. At check 3 the replacements are already
        // made, so the refresh has to put the old wrappers back.
        int leaseCheck;
        std::function<void(RuntimeWrapperWorld&)> supersede;
    } cases[] = {
        {"a transition begun during the window read", 1,
         [](RuntimeWrapperWorld& w) { w.focusTransitions.begin(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, {}, {}); }},
        {"the Space lease superseded after the replacements", 3,
         [](RuntimeWrapperWorld& w) { w.desktopTracking->supersededTransactions.insert(w.transition.rawValue); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RuntimeWrapperWorld world;
        world.reissue();
        const auto revision = world.profile->revision();
        // Installed after the setup, so the supersession happens in the middle of the refresh and
        // not before it starts.
        world.desktopTracking->beforeLeaseCheck = [&](int check) {
            if (check == testCase.leaseCheck) testCase.supersede(world);
        };
        try {
            world.manager->exactFocusProof().refreshCanonicalRuntimeWrappers(world.profile, world.rows(), world.transition);
            // Reached only if nothing was thrown. The try block is used instead of EXPECT_THROW so
            // that the message can be checked as well.
            ADD_FAILURE() << "the refresh went on under a superseded transition";
        } catch (const DesktopProfileError& error) {
            EXPECT_EQ(std::string(error.what()), "A newer focus transition superseded this operation.");
        }
        // Compares the wrapper objects themselves: the original must be back, not another wrapper
        // with the same tracking ID.
        EXPECT_EQ(world.modelWrapper(), world.draft);
        EXPECT_EQ(world.workArea(1)->windows(), std::vector{world.draft});
        EXPECT_EQ(world.profile->revision(), revision);
    }
}

TEST(RuntimeWrappers, ARefreshDoesNothingWithCanonicalIdentityOff) {
    RuntimeWrapperWorld world(false);
    world.reissue();
    // A refresh that got as far as a lease check would throw here. Not throwing therefore shows
    // that it returned before checking the transition's lease.
    world.desktopTracking->supersededTransactions.insert(world.transition.rawValue);
    EXPECT_NO_THROW(world.manager->exactFocusProof().refreshCanonicalRuntimeWrappers(world.profile, world.rows(), world.transition));
    EXPECT_EQ(world.modelWrapper(), world.draft);
}

TEST(RuntimeWrappers, AdoptingTheFocusedWrapperReplacesTheModelsOnlyForTheSameWindow) {
    {
        RuntimeWrapperWorld world;
        // Observed and tracked are the same object, so there is nothing to replace and that object
        // is returned.
        EXPECT_EQ(world.manager->exactFocusProof().adoptFocusedCanonicalRuntimeWrapperIfNeeded(world.draft, world.draft, true, world.profile), world.draft);
    }
    for (const bool publishes : {false, true}) {
        SCOPED_TRACE(publishes);
        RuntimeWrapperWorld world;
        world.reissue();
        // Recorded after the reissue, so it carries the new element while the model still holds
        // the old one.
        const auto observed = world.record(world.windowNumbers.at("Draft"));
        const auto revision = world.profile->revision();
        const auto adopted = world.manager->exactFocusProof().adoptFocusedCanonicalRuntimeWrapperIfNeeded(observed, world.draft, publishes, world.profile);
        // The result is the wrapper the model now holds: the element comes from the observed
        // window, the tracking ID from the tracked one. Callers should go on with this result and
        // not with what they passed in.
        EXPECT_EQ(adopted, world.modelWrapper());
        EXPECT_EQ(adopted->element(), observed->element());
        EXPECT_EQ(adopted->trackingID(), world.draft->trackingID());
        // The replacement happens in both runs, but the revision moves only when the caller asks
        // for it to be published.
        EXPECT_EQ(world.profile->revision() != revision, publishes);
    }
}

TEST(RuntimeWrappers, AnAdoptionThatCannotProveOneWindowIsRefusedByName) {
    const struct {
        const char* name;
        // Builds the observed window from a fresh record of Draft. The first case leaves out the
        // native identity; the second gives a window number one higher, so it names a different
        // window.
        std::function<std::shared_ptr<ManagedWindow>(const ManagedWindow& fresh)> observed;
    } cases[] = {
        {"no window-server binding", [](const ManagedWindow& fresh) { return testing::recordOf(fresh, 7); }},
        {"another window number", [](const ManagedWindow& fresh) { return testing::recordOf(fresh, 7, fresh.nativeWindowIdentity()->windowID + 1); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RuntimeWrapperWorld world;
        world.reissue();
        const auto observed = testCase.observed(*world.record(world.windowNumbers.at("Draft")));
        try {
            world.manager->exactFocusProof().adoptFocusedCanonicalRuntimeWrapperIfNeeded(observed, world.draft, true, world.profile);
            ADD_FAILURE() << "adopted";
        } catch (const WindowError& error) {
            EXPECT_EQ(std::string(error.what()), "Could not safely resolve the focused window in the tracked stack: Editor - Draft.");
        }
        // The refusal must come before any replacement, so the model still holds the original
        // wrapper.
        EXPECT_EQ(world.modelWrapper(), world.draft);
    }
}

TEST(RuntimeWrappers, AnAdoptionWhoseWrapperIsGoneAfterTheCommitSaysSo) {
    RuntimeWrapperWorld world;
    world.reissue();
    const auto observed = world.record(world.windowNumbers.at("Draft"));
    // Whoever hears of the published change drops the window at once.
    world.profile->setOnPublishedMutation([&] { world.profile->runtimeWindowRegistry()->removeWindow(world.draft->trackingID()); });
    try {
        world.manager->exactFocusProof().adoptFocusedCanonicalRuntimeWrapperIfNeeded(observed, world.draft, true, world.profile);
        ADD_FAILURE() << "adopted";
    } catch (const WorkspaceStateStoreCommitError& error) {
        EXPECT_EQ(error, WorkspaceStateStoreCommitError::canonicalIdentityFailure("focused-runtime-wrapper-missing"));
    }
}

// The same element without a native identity is refused in canonical mode and accepted in plain
// mode. Canonical mode needs the window-server identity to match, while plain mode can go by the
// element.
TEST(RuntimeWrappers, AnObservedFocusedWindowIsTheTrackedOneByTheIdentityModeInForce) {
    const struct {
        const char* name;
        bool canonical;
        std::function<std::shared_ptr<ManagedWindow>(RuntimeWrapperWorld&)> observed;
        bool same;
    } cases[] = {
        {"canonical: the tracked object itself", true, [](auto& w) { return w.draft; }, true},
        {"canonical: a fresh wrapper of the same window", true, [](auto& w) { return w.record(w.windowNumbers.at("Draft")); }, true},
        {"canonical: the same element without a native identity", true, [](auto& w) { return testing::recordOf(*w.draft, 7); }, false},
        {"canonical: another window", true,
         [](auto& w) {
             // The other window belongs to the same application name, Editor, so matching the
             // application alone would give the wrong answer.
             const auto notes = w.open("Editor", "Notes");
             w.stack(2, {notes});
             return notes;
         },
         false},
        {"plain: the same element without a native identity", false, [](auto& w) { return testing::recordOf(*w.draft, 7); }, true},
        {"plain: another window", false,
         [](auto& w) {
             const auto notes = w.open("Editor", "Notes", Rect(900, 100, 400, 300));
             w.stack(2, {notes});
             return notes;
         },
         false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RuntimeWrapperWorld world(testCase.canonical);
        // Built before rows() is read below, so the rows include a window that the case has just
        // opened.
        const auto observed = testCase.observed(world);
        EXPECT_EQ(world.manager->exactFocusProof().isObservedFocusedWindow(observed, world.draft, *world.profile, world.rows()), testCase.same);
    }
}

}  // namespace
}  // namespace corvane
