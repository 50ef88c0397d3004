#include <gtest/gtest.h>

#include <string>

#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "PlannedUpdateWorld.hpp"

namespace corvane::testing {
namespace {

using M = AutomaticMutation;

bool containsText(const std::string& line, const std::string& text) { return line.find(text) != std::string::npos; }

AppConfiguration legacyIdentity() {
    AppConfiguration configuration;
    configuration.canonicalIdentityEnabled = false;
    return configuration;
}

// Mail's model holds one record of a window since closed ("Old"), and Mail
// shows two new windows, "A" and "B", at one frame and without a window
// number of their own: the window list cannot tell them apart, so their
// identity stays unresolved. Two visible, one tracked: one slot. Identities
// come from the windows' own numbers: in canonical mode unresolved windows
// are never planned.
struct UnresolvedCohortWorld : PlannedUpdateWorld {
    UnresolvedCohortWorld() : PlannedUpdateWorld(legacyIdentity()) {
        stackedWindow("Old", 2, 0);
        world().closeWindow(windowNumbers.at("Old"));
        openOnDesktop("A", shared);
        openOnDesktop("B", shared);
        capturing->adjust = [this](AutomaticWorkspaceCapture& capture) {
            for (const auto& visible : capture.visibleWindows) {
                if (!isNew(*visible)) continue;
                visible->restoreIdentityEvidence(std::nullopt, visible->title() == special ? mismatch : std::nullopt);
                if (visible->title() != special || !zeroWidth) continue;
                capture.axFramesByTrackingID[visible->trackingID()] = Rect(shared.minX(), shared.minY(), 0, shared.height());
            }
        };
    }
    bool isNew(const ManagedWindow& window) const { return window.title() == "A" || window.title() == "B"; }
    // The new windows the proposal enrols by tracking id.
    std::vector<std::string> enrolledTitles() const {
        std::vector<std::string> titles;
        for (const auto& mutation : proposed()) {
            const auto* placed = std::get_if<M::PlaceTracked>(&mutation.value);
            if (!placed) continue;
            for (const auto& title : {"A", "B"}) {
                if (trackedID(title) == placed->trackingID) titles.emplace_back(title);
            }
        }
        return titles;
    }
    std::optional<Uuid> trackedID(const std::string& title) const {
        for (const auto& window : profile->allWindows()) {
            if (window->title() == title) return window->trackingID();
        }
        return std::nullopt;
    }

    const Rect shared{300, 200, 400, 300};
    // "B" reads a zero-width frame, or carries a recorded identity mismatch.
    std::string special;
    bool zeroWidth = false;
    std::optional<CGWindowIdentityMismatch> mismatch;
};

// Two unresolved windows of one process and one slot: an ordinary update
// leaves both for later and says why; the start-up bootstrap enrols both.
TEST(PlannedUpdateUnresolvedCohorts, AGroupLargerThanItsProcessesRoomIsDeferredOutsideTheBootstrap) {
    for (const auto kind : {WorkspaceEventKind::windowServer, WorkspaceEventKind::startup}) {
        UnresolvedCohortWorld world;

        world.update(kind);

        const auto deferred = world.traces("identity.unresolved-cohort-deferred");
        if (kind == WorkspaceEventKind::startup) {
            EXPECT_TRUE(deferred.empty());
            EXPECT_EQ(world.enrolledTitles(), (std::vector<std::string>{"A", "B"}));
            EXPECT_EQ(world.proposedCount<M::WriteTrackedFrame>(), 2u);
            continue;
        }
        ASSERT_EQ(deferred.size(), 1u);
        for (const auto& detail : {"pid=" + std::to_string(world.mail()), std::string("visibleCount=2"), std::string("trackedCount=1"),
                                   std::string("plannedEnrollments=0"), std::string("plannedRemovals=0"), std::string("projectedTrackedCount=1"),
                                   std::string("availableSlots=1"), std::string("unresolvedCandidates=2")}) {
            EXPECT_TRUE(containsText(deferred[0], detail)) << detail << " in " << deferred[0];
        }
        EXPECT_EQ(world.proposedCount<M::PlaceTracked>(), 0u);
        EXPECT_EQ(world.assignedWorkArea(*world.record(world.windowNumbers.at("A"))), std::nullopt);
    }
}

// A window without a usable frame or with a recorded identity mismatch
// never joins a group: it neither takes a slot nor is enrolled, so "A"
// alone fits the one slot. (A window without width is not even a
// candidate; a mismatched one is, and only the grouping leaves it out.)
TEST(PlannedUpdateUnresolvedCohorts, AWindowWithoutWidthOrWithAnIdentityMismatchIsNeverGrouped) {
    for (const bool zeroWidth : {true, false}) {
        UnresolvedCohortWorld world;
        world.special = "B";
        world.zeroWidth = zeroWidth;
        if (!zeroWidth) world.mismatch = CGWindowIdentityMismatch{world.windowNumbers.at("B"), 9999};

        world.update();

        EXPECT_TRUE(world.traces("identity.unresolved-cohort-deferred").empty()) << zeroWidth;
        EXPECT_EQ(world.enrolledTitles(), std::vector<std::string>{"A"}) << zeroWidth;
        EXPECT_EQ(world.assignedWorkArea(*world.record(world.windowNumbers.at("B"))), std::nullopt);
    }
}

// A window carried over from Desktop 2 is a rehome, which no cohort room
// holds back; but Desktop 1's model still holds a record of a closed Mail
// window, so Mail would end up with two tracked windows while it shows one.
// An ordinary update ends there without a trace of its proposal; the
// start-up bootstrap does not check the projection and rehomes it.
TEST(PlannedUpdateUnresolvedCohorts, AProjectionBeyondWhatTheProcessShowsEndsTheUpdateOutsideTheBootstrap) {
    for (const auto kind : {WorkspaceEventKind::windowServer, WorkspaceEventKind::startup}) {
        PlannedUpdateWorld world;
        auto desktop2 = world.modelRuntime->components().profileStore->profile(nativeSpace(2, "SPACE-2", world.displayIdentifier));
        shape(*desktop2, halves());
        desktop2->setInitialized(true);
        world.stackedWindow("Old", 2, 0);
        world.world().closeWindow(world.windowNumbers.at("Old"));
        world.openOnDesktop("Carried", Rect(200, 150, 500, 400));
        const auto held = world.record(world.windowNumbers.at("Carried"));
        desktop2->runtimeWindowRegistry()->replaceStack({held}, 0, {}, 1, desktop2->nativeSpaceID());
        const Rect before = world.frameOf("Carried");

        const auto message = world.update(kind);

        const bool bootstrap = kind == WorkspaceEventKind::startup;
        const auto violated = world.traces("identity.projected-cohort-invariant-violated");
        const auto stillHeld = std::ranges::any_of(desktop2->allWindows(), [&](const auto& w) { return w->trackingID() == held->trackingID(); });
        if (bootstrap) {
            EXPECT_TRUE(violated.empty());
            EXPECT_TRUE(message.has_value());
            EXPECT_FALSE(stillHeld);
            continue;
        }
        ASSERT_EQ(violated.size(), 1u);
        EXPECT_TRUE(containsText(violated[0], "pid=" + std::to_string(world.mail()))) << violated[0];
        EXPECT_EQ(message, std::nullopt);
        EXPECT_FALSE(world.automatic->details()) << "nothing is recorded";
        EXPECT_TRUE(stillHeld);
        EXPECT_EQ(world.frameOf("Carried"), before);
    }
}

}  // namespace
}  // namespace corvane::testing
