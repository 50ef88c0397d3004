/*
 * Checks which windows the discovery proposes for the Desktop a display shows, and when it
 * proposes none. A test opens windows, files them in a Desktop's registry or leaves them out, and
 * compares the candidates, each made of a window identity, a Space key and a display identifier. A
 * pass runs in a fixed order: the tracked windows are read on the model queue, a broad capture is
 * taken with them, and the candidates are computed on the queue from that capture and the Space
 * and operation generations. If either generation has moved on by then, the pass yields nothing.
 * The last test puts a related question to the same model, whether a Desktop has a transfer
 * pending.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "CorvaneCore/autotile/SpaceTransferDiscoveryCandidate.hpp"
#include "CorvaneCore/desktops/LayoutManagerPendingVisibleSpaceTransfers.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceTransferDiscovery.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateWorld.hpp"
#include "CorvaneCore/model/SystemDisplayGeometryProvider.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"

namespace corvane::testing {
namespace {

// The shown Desktop 1 (halves) and Desktop 2 (halves, not shown); windows
// opened with `openOnDesktop` belong to Desktop 1's Space.
struct DiscoveryWorld : RestrictedCandidateWorld {
    DiscoveryWorld() { shape(*other, halves()); }

    template <class F>
    auto onModel(F&& body) {
        return modelRuntime->queue()->syncResult(std::forward<F>(body));
    }
    // A broad capture over the tracked windows of the shown Desktops, then
    // the candidates at the current generations.
    std::vector<SpaceTransferDiscoveryCandidate> candidates(const std::function<void(AutomaticWorkspaceCapture&)>& adjust = {}) {
        // The capture needs the tracked windows first, and it is taken outside the model queue.
        // `adjust` has to run before the candidates are computed, as it is the one chance to
        // change what the capture saw.
        const auto tracked = onModel([&] { return manager->spaceTransferDiscovery().automaticTrackedWindowsForSpaceTransferDiscovery(); });
        auto capture = capturing->captureBroad(workspaceEvent(), tracked);
        if (adjust) adjust(capture);
        const auto spaceGeneration = spaceOwnership->currentGeneration();
        const auto operationGeneration = operations.currentGeneration();
        return onModel(
            [&] { return manager->spaceTransferDiscovery().automaticSpaceTransferDiscoveryCandidates(capture, spaceGeneration, operationGeneration); });
    }
    NativeWindowIdentity identityOf(const ManagedWindow& window) const { return *window.nativeWindowIdentity(); }
    SpaceTransferDiscoveryCandidate onShownDesktop(const ManagedWindow& window) const { return {identityOf(window), space.key(), space.displayIdentifier}; }

    NativeSpaceInfo otherSpace = nativeSpace(2, "SPACE-2", displayIdentifier);
    std::shared_ptr<DesktopProfile> other = modelRuntime->components().profileStore->profile(otherSpace);
};

TEST(SpaceTransferDiscoveryCandidates, windowsTheModelsDoNotHoldHereAreProposedForTheShownDesktop) {
    DiscoveryWorld world;
    // Untracked anywhere.
    const auto untracked = world.openOnDesktop("Untracked");
    // Tracked on Desktop 2, shown now on Desktop 1.
    const auto carried = world.openOnDesktop("Carried", Rect(720, 24, 720, 876), "Notes");
    // The model files the window under Desktop 2 while its Space on screen is Desktop 1's; the
    // Space on screen wins.
    world.other->runtimeWindowRegistry()->replaceStack({carried}, 0, {}, 1, world.other->nativeSpaceID());
    // Tracked here, at its WorkArea's frame: in place.
    const auto placed = world.openOnDesktop("Placed", world.target(2), "Terminal");
    world.stack(2, std::vector<std::shared_ptr<ManagedWindow>>{placed});
    // The recorded focus matches the window, so focus gives no reason to propose it: one focused
    // on screen but not in the model is proposed even at its own frame.
    world.onModel([&] {
        world.profile->setFocusedWorkAreaID(2);
        world.profile->setFocusedWindowTrackingID(placed->trackingID());
        return 0;
    });

    const auto found = world.candidates();
    std::vector<SpaceTransferDiscoveryCandidate> expected{world.onShownDesktop(*untracked), world.onShownDesktop(*carried)};
    // The result comes ordered by process ID, then window ID, and vectors compare element by
    // element, so the expected list is sorted alike instead of relying on the order of opening.
    std::ranges::sort(expected, [](const auto& a, const auto& b) {
        return std::pair{a.nativeIdentity.process.pid, a.nativeIdentity.windowID} < std::pair{b.nativeIdentity.process.pid, b.nativeIdentity.windowID};
    });
    EXPECT_EQ(found, expected);
}

TEST(SpaceTransferDiscoveryCandidates, aPlacedWindowIsProposedOnlyWhenDrawnAwayFromItsWorkAreaOrFocusedUnrecorded) {
    struct Case {
        const char* name;
        double offset;
        bool focusedInModel;
        bool focusedOnScreen;
        bool proposed;
    };
    // The first two rows record the focus in the model, so the distance decides: 2 pt still counts
    // as in place, 30 pt does not. The last two use an offset of 0, so the focus decides: a window
    // focused on screen but not recorded is proposed, one focused in neither is not.
    const std::vector<Case> cases{
        {"within 2 pt", 2, true, true, false},
        {"30 pt off", 30, true, true, true},
        {"focused, model records another focus", 0, false, true, true},
        {"not focused, model records none", 0, false, false, false},
    };
    for (const Case& testCase : cases) {
        DiscoveryWorld world;
        const Rect target = world.target(1);
        const auto placed = world.openOnDesktop("Placed", Rect(target.minX() + testCase.offset, target.minY(), target.size.width, target.size.height));
        world.stack(1, std::vector<std::shared_ptr<ManagedWindow>>{placed});
        if (testCase.focusedInModel) {
            world.onModel([&] {
                world.profile->setFocusedWorkAreaID(1);
                world.profile->setFocusedWindowTrackingID(placed->trackingID());
                return 0;
            });
        }
        const auto found = world.candidates([&](AutomaticWorkspaceCapture& capture) {
            // Cleared first so that no focus the capture found itself can leak into a row. The
            // replacement is taken from the captured windows, so it is one the pass also sees as
            // visible.
            capture.focusedWindow = nullptr;
            if (!testCase.focusedOnScreen) return;
            for (const auto& visible : capture.visibleWindows) {
                if (visible->windowID() == world.windowNumbers.at("Placed")) capture.focusedWindow = visible;
            }
        });
        EXPECT_EQ(found.size(), testCase.proposed ? 1u : 0u) << testCase.name;
    }
}

TEST(SpaceTransferDiscoveryCandidates, aWindowIsProposedOnlyWhenItsSpaceAndVisibilityAreUnambiguous) {
    struct Case {
        const char* name;
        Rect frame;
        // The Space IDs the system reports for the window: 1 is the shown Desktop, 2 the one
        // behind it. There must be exactly one and a display must show it, so {1, 2} is refused
        // although it contains the shown Space.
        std::set<std::uint64_t> spaces;
        bool proposed;
    };
    // The display is 1440 pt wide: 80 of 400 pt on it is 20 %, 76 is 19 %.
    const std::vector<Case> cases{
        {"one Space, on screen", Rect(100, 100, 400, 300), {1}, true},
        {"a fifth on the display", Rect(1360, 100, 400, 300), {1}, true},
        {"19 % on the display", Rect(1364, 100, 400, 300), {1}, false},
        {"on two Spaces", Rect(100, 100, 400, 300), {1, 2}, false},
        {"on a Space no display shows", Rect(100, 100, 400, 300), {2}, false},
        {"on no Space", Rect(100, 100, 400, 300), {}, false},
    };
    for (const Case& testCase : cases) {
        DiscoveryWorld world;
        world.openOnDesktop("Window", testCase.frame);
        // Set after opening, because opening already puts the window on Desktop 1's Space. The
        // window is in no registry, so its placement and focus play no part.
        world.membership->spacesByWindow[world.windowNumbers.at("Window")] = testCase.spaces;
        EXPECT_EQ(world.candidates().size(), testCase.proposed ? 1u : 0u) << testCase.name;
    }
}

TEST(SpaceTransferDiscoveryCandidates, aWindowOnASecondDisplaysDesktopIsProposedForThatDesktop) {
    DiscoveryWorld world;
    world.desktop.display(Rect(1440, 0, 1440, 900), 1);
    const std::string secondDisplay = SystemDisplayGeometryProvider::displayIdentifier(*world.platform.windowServer, world.desktop.displayID(1));
    const NativeSpaceInfo secondSpace = nativeSpace(3, "SPACE-3", secondDisplay);
    // The snapshot is a copy, so it has to be set again after the edit. The new Space is appended
    // to the current ones, leaving Desktop 1 shown on its display while the second display shows
    // Desktop 3.
    auto snapshot = world.spaces->spaceSnapshot();
    snapshot.currentSpaces.push_back(secondSpace);
    snapshot.allSpaces = {world.space, world.otherSpace, secondSpace};
    world.spaces->setSnapshot(snapshot);
    const auto moved = world.openOnDesktop("Moved", Rect(1600, 100, 400, 300));
    world.membership->spacesByWindow[world.windowNumbers.at("Moved")] = {secondSpace.id64};
    // The model still files the window under Desktop 1, but its frame spans x 1600 to 2000, wholly
    // on the second display's 1440 to 2880, and its Space is the one shown there.
    world.stack(1, std::vector<std::shared_ptr<ManagedWindow>>{moved});

    EXPECT_EQ(world.candidates(), (std::vector<SpaceTransferDiscoveryCandidate>{{world.identityOf(*moved), secondSpace.key(), secondDisplay}}));
}

TEST(SpaceTransferDiscoveryCandidates, aPlacedWindowWithANewElementIsProposedAgain) {
    DiscoveryWorld world;
    const auto placed = world.openOnDesktop("Placed", world.target(1));
    // The model holds the window through an element the application no longer hands out.
    world.stack(1, std::vector<std::shared_ptr<ManagedWindow>>{otherWrapperOf(*placed, 60)});

    // The frame is exactly the WorkArea's, so distance is no reason here. The expected value is
    // built from the window now on screen, and a candidate carries the native identity, not the
    // element.
    EXPECT_EQ(world.candidates(), std::vector<SpaceTransferDiscoveryCandidate>{world.onShownDesktop(*placed)});
}

TEST(SpaceTransferDiscoveryCandidates, aStaleOrPausedPassProposesNothing) {
    struct Case {
        const char* name;
        std::function<void(DiscoveryWorld&)> change;
    };
    // Each change comes after the capture and after both generations were read, which is why the
    // steps of `candidates()` are spelled out below. The untracked window would be proposed
    // otherwise, as the first test shows, so an empty result is due to the change.
    const std::vector<Case> cases{
        {"explicit operation begun since", [](DiscoveryWorld& world) { world.operations.beginExplicitOperation(); }},
        {"Space ownership moved on", [](DiscoveryWorld& world) { world.spaceOwnership->noteActiveLayerDidChange(); }},
        {"user pause", [](DiscoveryWorld& world) { world.managementState->setPaused(true); }},
        {"focus transition current", [](DiscoveryWorld& world) { world.makeFocusTransitionCurrent(1); }},
    };
    for (const Case& testCase : cases) {
        DiscoveryWorld world;
        world.openOnDesktop("Untracked");
        const auto tracked =
            world.onModel([&] { return world.manager->spaceTransferDiscovery().automaticTrackedWindowsForSpaceTransferDiscovery(); });
        const auto capture = world.capturing->captureBroad(world.workspaceEvent(), tracked);
        const auto spaceGeneration = world.spaceOwnership->currentGeneration();
        const auto operationGeneration = world.operations.currentGeneration();
        testCase.change(world);
        const auto found = world.onModel(
            [&] { return world.manager->spaceTransferDiscovery().automaticSpaceTransferDiscoveryCandidates(capture, spaceGeneration, operationGeneration); });
        EXPECT_TRUE(found.empty()) << testCase.name;
    }
}

TEST(SpaceTransferDiscoveryCandidates, aPendingVisibleTransferIsSeenOnlyOnTheShownDesktop) {
    DiscoveryWorld world;
    const auto carried = world.openOnDesktop("Carried");
    world.other->runtimeWindowRegistry()->replaceStack({carried}, 0, {}, 1, world.other->nativeSpaceID());
    const LayoutManagerPendingVisibleSpaceTransfers transfers(world.manager);
    EXPECT_TRUE(world.onModel([&] { return transfers.hasPendingVisibleSpaceTransfer(*world.profile); }));
    // Desktop 2 is not shown on any display.
    EXPECT_FALSE(world.onModel([&] { return transfers.hasPendingVisibleSpaceTransfer(*world.other); }));
    // On two Spaces: no transfer.
    world.membership->spacesByWindow[world.windowNumbers.at("Carried")] = {1, 2};
    // The window and both registries are as before; only the second Space is new, and it alone
    // ends the transfer.
    EXPECT_FALSE(world.onModel([&] { return transfers.hasPendingVisibleSpaceTransfer(*world.profile); }));
    // With an empty weak pointer there is no manager to ask, and the answer must be false rather
    // than a crash.
    EXPECT_FALSE(LayoutManagerPendingVisibleSpaceTransfers(std::weak_ptr<LayoutManager>{}).hasPendingVisibleSpaceTransfer(*world.profile));
}

}  // namespace
}  // namespace corvane::testing
