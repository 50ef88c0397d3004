// A focus command before automatic enrollment placed the newly focused
// window: the window is enrolled into its intent's WorkArea first, placed
// and focused in one explicit transaction; a candidate that does not
// qualify leaves everything alone, and a frame written for a commit that
// goes stale is written back.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CorvaneCore/layout/AutomaticEnrollmentIntent.hpp"
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/focus/LayoutManagerPendingFocusedEnrollment.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"

namespace corvane::testing {
namespace {

// Desktop 1 in halves with "Editor - Draft" in the left half; Editor has
// just opened "Notes", which has focus, and its intent points at WorkArea 2.
struct PendingWorld : LayoutWorld {
    // The order matters: Notes must be open before its number can be focused, its Space scripted,
    // or intent() read its pid and launch date. Draft is stacked in WorkArea 1 while Notes stays
    // untracked, which is the state adoption starts from.
    PendingWorld() {
        spaces->setSnapshot({.allSpaces = {space}, .currentSpaces = {space}, .selectedSpace = space});
        layout(halves());
        profile->setInitialized(true);
        draft = open("Editor", "Draft", Rect(40, 40, 600, 800));
        stack(1, {draft});
        notes = open("Editor", "Notes", Rect(200, 200, 500, 400));
        world().focusWindow(windowNumbers.at("Notes"));
        // Scripts exactly one Space for Notes, the active one. Adoption needs this: a case below
        // adds a second Space and the window is then left alone.
        membership->spacesByWindow[*notes->windowID()] = {space.id64};
        LayoutManager::EnrollmentServices services{};
        services.windowSpaceMembershipProvider = membership;
        manager->setEnrollmentServices(std::move(services));
        enrollmentController().addProvisionalIntent(intent());
        transition = makeFocusTransitionCurrent(1);
        modelRuntime->setAutomaticUpdateRequestHandler([this](WorkspaceEventKind kind) { updateRequests.push_back(kind); });
        // Drops traces from the setup, so the counts in the tests cover only what adopt() logs.
        systemLog.clear();
    }

    // Built afresh on each call but always with the same id, so a test can remove the stored
    // intent through intent().id and add a changed copy. The windowKey stays empty, so the intent
    // identifies its process by pid and launch date and names no particular window.
    AutomaticEnrollmentIntent intent() {
        return {.id = Uuid::fromString("00000000-0000-0000-0000-0000000001A1").value(),
                .profileID = profile->nativeSpaceID(),
                .activeSpaceID = space.id64,
                .displayIdentifier = displayIdentifier,
                .spaceGeneration = spaceOwnership->currentGeneration(),
                .pid = notes->pid(),
                .windowKey = std::nullopt,
                .processLaunchDate = notes->processLaunchDate(),
                .destinationWorkAreaID = 2,
                .evidence = {},
                .triggerKind = {},
                .firstObservedAtUptime = now()};
    }
    // Inside an explicit operation on the model queue, as a focus command
    // runs it; an error becomes its text after "error: ".
    std::string adopt() {
        // Filled inside two nested callbacks and read after both return. The exception is caught
        // within the queue block and turned into text, so a test can tell a refusal ("false") from
        // a thrown error.
        std::string outcome;
        explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            outcome = modelRuntime->queue()->syncResult([&] {
                try {
                    return std::string(adoption.adoptPendingFocusedEnrollmentBeforeExplicitFocus(profile, transition, capability) ? "true" : "false");
                } catch (const std::exception& error) {
                    return std::string("error: ") + error.what();
                }
            });
        });
        return outcome;
    }
    Rect workAreaFrame(std::int64_t id) const { return applier().accessibilityFrameForWorkArea(*workArea(id), displayIdentifier); }
    // Takes everything after "reason=" (7 characters) to the end of the line, spaces included. A
    // line without that marker yields an empty string, so the result still has one entry per
    // withheld trace.
    std::vector<std::string> withheldReasons() const {
        std::vector<std::string> reasons;
        for (const auto& line : traces("autotile.explicit-preflight.withheld")) {
            const auto start = line.find("reason=");
            reasons.push_back(start == std::string::npos ? "" : line.substr(start + 7));
        }
        return reasons;
    }
    // Compares native identities instead of pointers, so Notes is found even if the profile tracks
    // it through another ManagedWindow object.
    bool notesTracked() const {
        for (const auto& window : profile->allWindows()) {
            if (window->nativeWindowIdentity() == notes->nativeWindowIdentity()) return true;
        }
        return false;
    }

    LayoutManagerPendingFocusedEnrollment adoption{manager};
    std::shared_ptr<ScriptedWindowSpaceMembership> membership = std::make_shared<ScriptedWindowSpaceMembership>();
    std::shared_ptr<ManagedWindow> draft;
    std::shared_ptr<ManagedWindow> notes;
    FocusTransitionID transition{};
    std::vector<WorkspaceEventKind> updateRequests;
};

TEST(PendingFocusedEnrollment, TheFocusedWindowIsPlacedAndFocusedInItsIntentsWorkArea) {
    PendingWorld world;
    // Taken before adopting, since the test compares its sequence with the one after the commit.
    const auto revision = world.profile->revision();

    EXPECT_EQ(world.adopt(), "true");

    // Has to be a fatal assertion, because the next lines index the first window.
    ASSERT_EQ(world.workArea(2)->windows().size(), 1u);
    EXPECT_EQ(world.workArea(2)->windows()[0]->nativeWindowIdentity(), world.notes->nativeWindowIdentity());
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.workArea(2)->windows()[0]->trackingID());
    EXPECT_GT(world.profile->revision().sequence, revision.sequence);
    EXPECT_TRUE(LayoutManager::approximatelySameFrame(world.frameOf("Notes"), world.workAreaFrame(2), 3));
    EXPECT_EQ(world.traces("autotile.explicit-preflight.committed").size(), 1u);
    EXPECT_TRUE(world.traces("autotile.explicit-preflight.withheld").empty());
    // The provisional intent carried no window key, so this looks it up under the pid and window
    // number of Notes to show that nothing remains bound to the window.
    EXPECT_FALSE(world.enrollmentController().exactIntent(AutomaticWindowKey{world.notes->pid(), *world.notes->windowID()})) << "intent cleared";
}

// Each case breaks one condition of an otherwise adoptable world. The refusal is silent: neither a
// withheld nor a committed trace appears, unlike a commit that fails after the frame was written.
TEST(PendingFocusedEnrollment, AWindowFailingOneCandidateTestIsLeftAlone) {
    const struct {
        const char* name;
        std::function<void(PendingWorld&)> change;
    } cases[] = {
        {"no Space membership can be read",
         [](auto& w) { w.manager->setEnrollmentServices(LayoutManager::EnrollmentServices{}); }},
        {"the window lies on two Spaces", [](auto& w) { w.membership->spacesByWindow[*w.notes->windowID()] = {w.space.id64, 77}; }},
        {"a Desktop already tracks it", [](auto& w) { w.stack(2, {w.notes}); }},
        {"no intent is pending",
         [](auto& w) { w.enrollmentController().removeProvisionalIntent(w.intent().id); }},
        {"the intent belongs to an older Space generation",
         [](auto& w) {
             // The constructor's intent has to go first. Left in place, it would still qualify the
             // window, and the case would not show that the changed copy is refused.
             w.enrollmentController().removeProvisionalIntent(w.intent().id);
             auto stale = w.intent();
             stale.spaceGeneration += 1;
             w.enrollmentController().addProvisionalIntent(stale);
         }},
        {"the intent names a WorkArea the layer lacks",
         [](auto& w) {
             w.enrollmentController().removeProvisionalIntent(w.intent().id);
             auto elsewhere = w.intent();
             // The halves layout is used here with WorkAreas 1 and 2, so 9 finds no destination.
             elsewhere.destinationWorkAreaID = 9;
             w.enrollmentController().addProvisionalIntent(elsewhere);
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PendingWorld world;
        testCase.change(world);
        // Read after the change, because stacking Notes in WorkArea 2 may itself alter its frame.
        const Rect before = world.frameOf("Notes");

        EXPECT_EQ(world.adopt(), "false");

        EXPECT_TRUE(world.traces("autotile.explicit-preflight.withheld").empty());
        EXPECT_TRUE(world.traces("autotile.explicit-preflight.committed").empty());
        EXPECT_EQ(world.frameOf("Notes"), before);
    }
}

TEST(PendingFocusedEnrollment, AFrameWithinTwoPointsOfTheTargetIsNotWritten) {
    for (const double offset : {1.5, 3.0}) {
        SCOPED_TRACE(offset);
        PendingWorld world;
        const Rect target = world.workAreaFrame(2);
        // Only x is shifted, so the offset is the entire difference from the target. The recorded
        // effects are then cleared, leaving writeOrder() to report just what adopt() writes.
        world.world().moveWindow(world.windowNumbers.at("Notes"), Rect(target.minX() + offset, target.minY(), target.width(), target.height()));
        world.world().clearEffects();

        EXPECT_EQ(world.adopt(), "true");

        // At 1.5 the frame counts as already in place and no write is expected; at 3.0 one is.
        // Adoption succeeds both times, so skipping the write does not skip the enrollment.
        EXPECT_EQ(world.writeOrder().empty(), offset < 2.0);
    }
}

TEST(PendingFocusedEnrollment, ACommitRefusedAfterTheWriteWritesTheFrameBack) {
    PendingWorld world;
    const Rect observed = world.frameOf("Notes");
    // The focus moves on once the frame is written: the commit's preflight fails.
    world.desktopTracking->beforeLeaseCheck = [&](int count) {
        // Acts on the second lease check only and does not throw, so the checks that follow can
        // still pass and the rollback is able to restore the frame.
        if (count == 2) world.world().focusWindow(world.windowNumbers.at("Draft"));
    };

    EXPECT_EQ(world.adopt(), "false");

    EXPECT_TRUE(LayoutManager::approximatelySameFrame(world.frameOf("Notes"), observed, 1));
    EXPECT_FALSE(world.notesTracked());
    ASSERT_EQ(world.withheldReasons().size(), 1u);
    EXPECT_NE(world.withheldReasons()[0].find("superseded this operation"), std::string::npos) << world.withheldReasons()[0];
    // The frame was restored, so no automatic update is needed to repair it.
    EXPECT_TRUE(world.updateRequests.empty());
}

TEST(PendingFocusedEnrollment, ASpaceChangeAfterTheWriteLeavesTheFrameToAnAutomaticUpdate) {
    PendingWorld world;
    world.desktopTracking->beforeLeaseCheck = [](int count) {
        // Throws from the second check onwards, not just once. The rollback's own check therefore
        // fails too, and the written frame cannot be taken back.
        if (count >= 2) throw DesktopProfileError::activeSpaceChangedDuringObservation();
    };

    EXPECT_EQ(world.adopt(), "false");

    EXPECT_TRUE(LayoutManager::approximatelySameFrame(world.frameOf("Notes"), world.workAreaFrame(2), 3)) << "left where it was written";
    EXPECT_FALSE(world.notesTracked());
    const auto reasons = world.withheldReasons();
    // Two traces are expected: the abandoned rollback logs its reason first, and a second withheld
    // line follows it.
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_EQ(reasons[0], "rollback-lease-or-space-changed");
    // Exactly one request is made, handing the window left at the target frame over to the
    // automatic update.
    EXPECT_EQ(world.updateRequests, std::vector<WorkspaceEventKind>{WorkspaceEventKind::windowServer});
}

TEST(PendingFocusedEnrollment, AStaleTransitionIsAnError) {
    PendingWorld world;
    world.endCurrentFocusTransition();
    // Searching backwards from position 0 can match only at the very start, so 0 means the outcome
    // begins with "error: ". An ended transition throws, whereas an unsuitable window merely gives
    // "false".
    EXPECT_EQ(world.adopt().rfind("error: ", 0), 0u);
    EXPECT_FALSE(world.notesTracked());
}

}  // namespace
}  // namespace corvane::testing
