/*
 * Checks when a visible window that another record already claims is offered back to the selected
 * Desktop, and with which work area. The claim may come from another Desktop's model or from a
 * stale record tracked on this one. OwnershipWorld opens one window on the selected Space; a test
 * then adds what Accessibility sees and who holds the window, and recoveries() passes both to the
 * enrollment together with fresh window server snapshots. A window that was opened but not passed
 * to see() takes no part as a visible window.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/AutomaticWindowOwnershipRecovery.hpp"
#include "EnrollmentLayoutWorld.hpp"
#include "CorvaneCore/enrollment/AutomaticWorkspaceCapture.hpp"
#include "CorvaneCore/enrollment/VisibleSnapshotIndex.hpp"
#include "CorvaneCore/enrollment/AutomaticWindowOwnershipRecovery.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"

namespace corvane::testing {
namespace {

// Used both for the window server's row and for the Accessibility frame in see(), so the two sides
// agree and geometry is no reason to refuse a window.
const Rect kOwnedFrame(100, 100, 400, 300);

// Another Accessibility record of the window's process bound to the same
// window number, under its own element.
std::shared_ptr<ManagedWindow> otherElementOf(const ManagedWindow& window, std::uint32_t number) {
    // Only the element and the tracking ID differ from the given window; number 62, for example,
    // gives element 9062. Process, launch date and window number stay equal, so both records share
    // one key. Numbers must differ within a test, or two records would be the same one.
    return ManagedWindow::make({.element = AXElement::uiObject(window.pid(), 9000 + number), .appElement = window.appElement(), .pid = window.pid(),
                                .appName = window.appName(), .bundleIdentifier = window.bundleIdentifier(), .title = window.title(),
                                .role = "AXWindow", .subrole = "AXStandardWindow", .windowID = window.windowID(),
                                .windowIDEvidence = CGWindowBindingEvidence::axWindowNumber, .processLaunchDate = window.processLaunchDate(),
                                .trackingID = trackingIDNumber(number)});
}

struct OwnershipWorld : EnrollmentLayoutWorld {
    OwnershipWorld() {
        layout(halves());
        window = open("Mail", "Inbox", kOwnedFrame);
        // On the selected Space and no other, the one membership under which a claimed window may
        // come back.
        membership->spacesByWindow[windowNumbers.at("Inbox")] = {space.id64};
        // A second Desktop on the same display, taken from the runtime's own profile store so that
        // the enrollment can come across its claim.
        home = modelRuntime->components().profileStore->profile(nativeSpace(2, "SPACE-2", displayIdentifier));
    }
    // A visible window needs its frame and its manageability in the capture too, both keyed by
    // tracking ID, so the three are always added together.
    void see(const std::shared_ptr<ManagedWindow>& visible) {
        visibleWindows.push_back(visible);
        capture.axFramesByTrackingID[visible->trackingID()] = kOwnedFrame;
        capture.manageabilityByTrackingID[visible->trackingID()] = WindowManageability::manageable();
    }
    // Another Desktop's model holds the window in its WorkArea 1.
    void heldElsewhere(const DesktopWorkAreaConfiguration& homeLayout) {
        // The layout comes first so that WorkArea 1 exists when the record is assigned to it. The
        // record is a separate one with the same window number, as another Desktop would hold it,
        // not the visible object itself.
        shape(*home, homeLayout);
        home->setPlacement(WindowPlacement::assigned(home->nativeSpaceID(), 1), recordOf(*window, 60, window->windowID()));
    }
    std::vector<AutomaticWindowOwnershipRecovery> recoveries(const LayoutManager::Windows& tracked = {}) {
        // The list and its index come from one reading of the window server, so a lookup cannot
        // disagree with the rows passed beside it.
        const auto snapshots = DebugWindows::snapshots(*platform.windowServer);
        return manager->enrollment().automaticWindowOwnershipRecoveries(*profile, tracked, visibleWindows, snapshots, VisibleSnapshotIndex(snapshots), capture);
    }

    std::shared_ptr<ManagedWindow> window;
    std::shared_ptr<DesktopProfile> home;
    LayoutManager::Windows visibleWindows;
    AutomaticWorkspaceCapture capture;
};

TEST(OwnershipRecovery, AWindowOfAnotherDesktopComesBackToTheSameShapedWorkAreaOnly) {
    // The other Desktop holds the window in its WorkArea 1. With halves on both sides that place
    // carries over as 1; with rows over there the window is still recovered, but without a
    // preferred work area.
    for (const bool sameShape : {true, false}) {
        OwnershipWorld world;
        world.see(world.window);
        world.heldElsewhere(sameShape ? halves() : rows());

        const auto recoveries = world.recoveries();

        ASSERT_EQ(recoveries.size(), 1u) << sameShape;
        EXPECT_EQ(recoveries.front().observedWindow, world.window);
        EXPECT_EQ(recoveries.front().key, (AutomaticWindowKey{world.window->pid(), world.window->windowID()}));
        EXPECT_FALSE(recoveries.front().requiresIdentityBinding);
        EXPECT_EQ(recoveries.front().foreignConflicts.size(), 1u);
        EXPECT_EQ(recoveries.front().preferredWorkAreaID, sameShape ? std::optional<std::int64_t>(1) : std::nullopt);
    }
}

// Only a window on the selected Space alone comes back; and since asking a
// window's Spaces is a call to the window server, only a window another
// record claims is asked, not every visible one.
TEST(OwnershipRecovery, OnlyAClaimedWindowOnTheSelectedSpaceAloneComesBackAndOnlyItIsAskedItsSpaces) {
    // Spaces of the claimed window: the selected one (0), another (77).
    struct Case {
        const char* name;
        std::optional<std::set<std::uint64_t>> spaces;
        bool recovered;
    };
    const Case cases[] = {
        {"the selected Space", std::set<std::uint64_t>{0}, true},
        {"no answer", std::nullopt, false},
        {"another Space", std::set<std::uint64_t>{77}, false},
        {"the selected Space and another", std::set<std::uint64_t>{0, 77}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        OwnershipWorld world;
        // It has the same frame as the claimed window and is just as visible, so the missing claim
        // is what sets it apart.
        const auto unclaimed = world.open("Notes", "Errands", kOwnedFrame);
        world.see(world.window);
        world.see(unclaimed);
        world.heldElsewhere(halves());
        const std::int64_t claimed = world.windowNumbers.at("Inbox");
        // Drops the entry the constructor made; otherwise the case without an answer would still
        // find the window on the selected Space.
        world.membership->spacesByWindow.clear();
        if (testCase.spaces) {
            // The real ID is known only once the world exists, so 0 is swapped for it here: {0,
            // 77} becomes the selected Space and 77.
            for (const auto space : *testCase.spaces) world.membership->spacesByWindow[claimed].insert(space == 0 ? world.space.id64 : space);
        }

        const auto recoveries = world.recoveries();

        EXPECT_EQ(recoveries.size(), testCase.recovered ? 1u : 0u);
        // The list must hold the claimed number once and nothing else, also in the cases that
        // recover no window.
        EXPECT_EQ(world.membership->asked, std::vector<std::int64_t>{claimed});
    }
}

TEST(OwnershipRecovery, TwoAccessibilityWindowsOnOneKeyGiveNone) {
    OwnershipWorld world;
    world.see(world.window);
    world.see(otherElementOf(*world.window, 61));
    world.heldElsewhere(halves());

    // Both visible records answer to the same process and window number. Nothing decides which of
    // them should take over, so neither is offered.
    EXPECT_TRUE(world.recoveries().empty());
}

TEST(OwnershipRecovery, ACurrentConflictsWorkAreaUnlessTheWindowRefusedItsFrame) {
    for (const bool refused : {false, true}) {
        OwnershipWorld world;
        world.see(world.window);
        const auto stale = otherElementOf(*world.window, 62);  // the same window under an element of an earlier run
        world.stack(2, {stale});
        if (refused) {
            // The refused frame has to be the one WorkArea 2 really gives on this display, so it
            // is computed by the applier rather than written out. The retry time lies far ahead,
            // which keeps the refusal in force during the test.
            const Rect target = world.applier().accessibilityFrameForWorkArea(*world.workArea(2), world.profile->displayIdentifier());
            world.enrollmentController().setFrameRejections(
                {AutomaticFrameRejection{.window = world.window, .targetFrame = target, .retryAfterUptime = 1e9}});
        }

        const auto recoveries = world.recoveries({stale});

        if (refused) {
            // The only work area the stale record could hand on is the one whose frame the window
            // refused, so no recovery is left.
            EXPECT_TRUE(recoveries.empty());
        } else {
            ASSERT_EQ(recoveries.size(), 1u);
            EXPECT_EQ(recoveries.front().currentConflicts, std::vector{stale});
            EXPECT_EQ(recoveries.front().preferredWorkAreaID, 2);
        }
    }
}

TEST(OwnershipRecovery, OnlyHeldRecordsOfTheSameWindowConflictInTheOrderTheyAreHeld) {
    OwnershipWorld world;
    world.see(world.window);
    const auto unrelated = world.open("Notes", "Draft", Rect(600, 100, 300, 200));
    // Tracked but in no work area, while the next record sits in WorkArea 2. Both name the visible
    // window; Draft is tracked too but is another window, so it must not appear among the
    // conflicts.
    const auto unplaced = otherElementOf(*world.window, 62);
    const auto placed = otherElementOf(*world.window, 63);
    world.stack(1, {unrelated});
    world.stack(2, {placed});

    const auto recoveries = world.recoveries({unrelated, unplaced, placed});

    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries.front().currentConflicts, (std::vector{unplaced, placed}));
    // The unplaced record comes first but has no place to offer, so the preference comes from the
    // second one.
    EXPECT_EQ(recoveries.front().preferredWorkAreaID, 2);
}

}  // namespace
}  // namespace corvane::testing
