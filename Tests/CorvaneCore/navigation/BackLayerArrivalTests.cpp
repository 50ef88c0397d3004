/*
 * Checks what happens between choosing a window on another Desktop and that Desktop being shown.
 * stageDesktopArrival either notes a pending switch to a back layer, under the Desktop's
 * nativeSpaceID and with a deadline, or commits the selection right away for a window in the
 * active layer. consumePendingBackLayerArrival spends the note when the matching Desktop shows up,
 * and a later check deals with a window whose Desktop did not. ArrivalWorld runs on simulated
 * time, so tests can step to either side of each limit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/layers/LayersTestWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/navigation/LayoutManagerBackLayerArrival.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The Desktop with layers Main and "Back", both in halves; the arrival's
// layer switches are recorded instead of run.
struct ArrivalWorld : LayersWorld {
    ArrivalWorld() {
        mail = open("Mail", "Inbox", Rect(0, 0, 500, 800));
        notes = open("Notes", "Today", Rect(0, 0, 500, 800));
        editor = open("Editor", "Draft", Rect(0, 0, 500, 800));
        calendar = open("Calendar", "Week", Rect(0, 0, 500, 800));
        // Editor is third in the stack, which gives the focused index 2 expected after staging it.
        stack(2, {mail, notes, editor});
        stackIn(*back, 1, {calendar});
        arrival = LayoutManagerBackLayerArrival::make({
            .layoutManager = manager,
            .runtime = modelRuntime,
            .accessibility = windows,
            .managementState = managementState,
            .activateBackLayer =
                [this](const Uuid& layerID, const std::string& nativeSpaceID, const Uuid& trackingID, const std::string& failureEvent) {
                    // Joins the four arguments into one line, in the form switchTo builds for
                    // comparison.
                    switches.push_back(layerID.uuidString() + " " + nativeSpaceID + " " + trackingID.uuidString() + " " + failureEvent);
                },
            .log = log,
        });
    }

    // Names WorkArea 1 of the back layer, where the constructor puts Calendar.
    CrossDesktopWindowTarget backTarget(const std::shared_ptr<ManagedWindow>& window) const {
        return {.nativeSpaceID = profile->nativeSpaceID(), .desktopNumber = 1, .trackingID = window->trackingID(), .pid = window->pid(),
                .layerID = back->id(), .workAreaID = 1, .isInActiveLayer = false};
    }
    // The WorkArea is the caller's claim and is not looked up, so a test can name one the window
    // is not in.
    CrossDesktopWindowTarget activeTarget(const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID) const {
        return {.nativeSpaceID = profile->nativeSpaceID(), .desktopNumber = 1, .trackingID = window->trackingID(), .pid = window->pid(),
                .layerID = profile->activeLayerID(), .workAreaID = workAreaID, .isInActiveLayer = true};
    }
    std::string switchTo(const std::shared_ptr<ManagedWindow>& window) const {
        return back->id().uuidString() + " " + profile->nativeSpaceID() + " " + window->trackingID().uuidString() + " find-windows.back-layer-arrival-failed";
    }
    // Another Desktop takes the display: this one is no longer shown.
    void leaveDesktop() { spaces->show(nativeSpace(2, "SPACE-2", displayIdentifier)); }

    std::shared_ptr<ManagedWindow> mail, notes, editor, calendar;
    std::shared_ptr<LayoutManagerBackLayerArrival> arrival;
    std::vector<std::string> switches;
};

TEST(BackLayerArrival, aSpaceChangeWithinTheDeadlineSwitchesToTheLayerOnce) {
    ArrivalWorld world;
    const std::string key = world.profile->nativeSpaceID();
    world.arrival->stageDesktopArrival(world.backTarget(world.calendar));
    world.runtime.advance(1);

    // Neither an unknown Desktop nor another Desktop's key may match, and consuming under the
    // wrong key must leave the note in place for the right one.
    EXPECT_FALSE(world.arrival->hasPendingBackLayerArrival(std::nullopt));
    EXPECT_FALSE(world.arrival->hasPendingBackLayerArrival(std::string("display:any|space-uuid:OTHER")));
    world.arrival->consumePendingBackLayerArrival(std::string("display:any|space-uuid:OTHER"));
    EXPECT_TRUE(world.switches.empty());
    EXPECT_TRUE(world.arrival->hasPendingBackLayerArrival(key));

    world.arrival->consumePendingBackLayerArrival(key);
    // Repeats the space change: the first call has already used up the note, so one switch is
    // recorded.
    world.arrival->consumePendingBackLayerArrival(key);
    EXPECT_THAT(world.switches, ElementsAre(world.switchTo(world.calendar)));
    EXPECT_FALSE(world.arrival->hasPendingBackLayerArrival(key));
}

TEST(BackLayerArrival, anArrivalAfterTheDeadlineFindsNothing) {
    ArrivalWorld world;
    const std::string key = world.profile->nativeSpaceID();
    world.arrival->stageDesktopArrival(world.backTarget(world.calendar));
    // Staged at 0, the arrival is still pending at 3.5 s and gone at 4.0 s.
    world.runtime.advance(3.5);
    EXPECT_TRUE(world.arrival->hasPendingBackLayerArrival(key));
    world.runtime.advance(0.5);

    EXPECT_FALSE(world.arrival->hasPendingBackLayerArrival(key));
    world.arrival->consumePendingBackLayerArrival(key);
    EXPECT_TRUE(world.switches.empty());
}

TEST(BackLayerArrival, theUnarrivedCheckMinimisesAgainOnlyAWindowHiddenByItsLayerThatCameBack) {
    struct Case {
        const char* name;
        bool hiddenByLayer;
        bool desktopShown;
        bool paused;
        bool minimisedAgain;
    };
    // The first case meets every condition for minimising again; each of the others breaks one of
    // them.
    for (const auto& testCase : {Case{"hidden by its layer, un-minimised, Desktop not shown", true, false, false, true},
                                 Case{"not hidden by its layer", false, false, false, false}, Case{"the Desktop is shown", true, true, false, false},
                                 Case{"management paused", true, false, true, false}}) {
        SCOPED_TRACE(testCase.name);
        ArrivalWorld world;
        // Marks the window as hidden by its layer while it stays un-minimised on the simulated
        // screen, the state of a window that came back.
        if (testCase.hiddenByLayer) world.markHidden(world.calendar);
        if (!testCase.desktopShown) world.leaveDesktop();
        if (testCase.paused) world.managementState->setPaused(true);
        world.arrival->stageDesktopArrival(world.backTarget(world.calendar));

        // The check falls between 3.69 s and 3.71 s after staging, later than the 3.5 s at which
        // an arrival is still pending, so it does not compete with a late but valid space change.
        world.runtime.advance(3.69);
        EXPECT_FALSE(world.isMinimized("Week"));
        world.runtime.advance(0.02);
        EXPECT_EQ(world.isMinimized("Week"), testCase.minimisedAgain);
        const auto minimised = world.traces("layer.minimize");
        if (testCase.minimisedAgain) {
            ASSERT_EQ(minimised.size(), 1u);
            EXPECT_THAT(minimised.front(), HasSubstr("cause=find-windows-unarrived"));
        } else {
            EXPECT_TRUE(minimised.empty());
        }
    }
}

TEST(BackLayerArrival, stagingAnActiveLayerWindowCommitsItsSelectionAndFocusedEntryAtOnce) {
    ArrivalWorld world;
    // Plants an earlier pending switch to show that staging an active-layer window clears it; left
    // in place, it could still lead to the back layer on arrival.
    world.modelRuntime->setPendingBackLayerArrival(PendingBackLayerArrival{world.profile->nativeSpaceID(), world.back->id(), world.calendar->trackingID(),
                                                                           world.calendar->pid(), world.now() + 3.5});
    // Starts from WorkArea 1 so that the change to 2 is visible, and reads the revision afterwards
    // so this setup does not count.
    world.profile->activeLayer()->setSelectedWorkAreaID(1);
    const auto before = world.profile->revision();

    world.arrival->stageDesktopArrival(world.activeTarget(world.editor, 2));

    EXPECT_EQ(world.profile->activeWorkAreaID(), 2);
    EXPECT_EQ(world.workArea(2)->focusedIndex(), 2);
    // Selection and focused entry go in as a single commit; two commits would raise the sequence
    // by 2.
    EXPECT_EQ(world.profile->revision().sequence, before.sequence + 1);
    EXPECT_FALSE(world.arrival->hasPendingBackLayerArrival(world.profile->nativeSpaceID()));
    EXPECT_THAT(world.traces("find-windows.arrival-staged"),
                ElementsAre("event=find-windows.arrival-staged nativeSpaceID=\"" + world.profile->nativeSpaceID() + "\" workArea=2"));
}

TEST(BackLayerArrival, stagingAWindowThatLeftItsWorkAreaChangesNothingAndKeepsTheEarlierArrival) {
    ArrivalWorld world;
    world.arrival->stageDesktopArrival(world.backTarget(world.calendar));
    world.profile->activeLayer()->setSelectedWorkAreaID(1);
    const auto before = world.profile->revision();

    // Editor is in WorkArea 2, so a target naming WorkArea 1 is out of date and must touch neither
    // the profile nor the pending arrival.
    world.arrival->stageDesktopArrival(world.activeTarget(world.editor, 1));

    EXPECT_EQ(world.profile->activeWorkAreaID(), 1);
    EXPECT_EQ(world.profile->revision(), before);
    EXPECT_TRUE(world.arrival->hasPendingBackLayerArrival(world.profile->nativeSpaceID()));
    EXPECT_TRUE(world.traces("find-windows.arrival-staged").empty());
}

}  // namespace
}  // namespace corvane::testing
