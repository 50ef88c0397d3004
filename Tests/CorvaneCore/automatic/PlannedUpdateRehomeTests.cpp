#include <gtest/gtest.h>

#include <string>

#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "PlannedUpdateWorld.hpp"

namespace corvane::testing {
namespace {

using M = AutomaticMutation;

// A window the user carried from Desktop 2 (or 2 and 3) to the shown
// Desktop 1, whose records those Desktops' models still hold in WorkArea 1.
struct RehomeWorld : PlannedUpdateWorld {
    explicit RehomeWorld(AppConfiguration configuration = {}) : PlannedUpdateWorld(std::move(configuration)) {
        for (std::uint64_t id : {2, 3}) {
            auto desktop = modelRuntime->components().profileStore->profile(nativeSpace(id, "SPACE-" + std::to_string(id), displayIdentifier));
            shape(*desktop, halves());
            desktop->setInitialized(true);
            others.push_back(desktop);
        }
        carried = openOnDesktop("Carried", Rect(200, 150, 500, 400));
    }
    // A record of the carried window under its own tracking id, stacked in
    // WorkArea 1 of the other Desktop `index` (0: Desktop 2, 1: Desktop 3).
    std::shared_ptr<ManagedWindow> holdOn(std::size_t index, std::shared_ptr<ManagedWindow> held = nullptr) {
        if (!held) held = record(windowNumbers.at("Carried"));
        const auto& desktop = others.at(index);
        desktop->runtimeWindowRegistry()->replaceStack({held}, 0, {}, 1, desktop->nativeSpaceID());
        return held;
    }
    bool holds(const DesktopProfile& desktop, const Uuid& trackingID) const {
        return std::ranges::any_of(desktop.allWindows(), [&](const auto& window) { return window->trackingID() == trackingID; });
    }
    std::vector<std::string> removedFrom() const {
        std::vector<std::string> profiles;
        for (const auto& mutation : proposed()) {
            if (const auto* removal = std::get_if<M::RemoveTrackedFromProfile>(&mutation.value)) profiles.push_back(removal->profileID);
        }
        return profiles;
    }

    std::vector<std::shared_ptr<DesktopProfile>> others;
    std::shared_ptr<ManagedWindow> carried;
};

TEST(PlannedUpdateRehome, AWindowAnotherDesktopStillHoldsMovesIntoTheShownDesktopOnce) {
    RehomeWorld world;
    const auto held = world.holdOn(0);

    world.update();

    EXPECT_EQ(world.removedFrom(), std::vector<std::string>{world.others[0]->nativeSpaceID()});
    const auto planned = world.traces("ownership.rehome.planned");
    ASSERT_EQ(planned.size(), 1u) << ::testing::PrintToString(world.traces("automatic.proposal.withheld"));
    EXPECT_NE(planned[0].find("sourceProfile=\"" + world.others[0]->nativeSpaceID() + "\""), std::string::npos) << planned[0];
    EXPECT_NE(planned[0].find("trackingID=" + held->trackingID().uuidString()), std::string::npos) << planned[0];
    EXPECT_FALSE(world.holds(*world.others[0], held->trackingID()));
    EXPECT_EQ(world.assignedWorkArea(*world.carried), 1);
    EXPECT_EQ(world.frameOf("Carried"), world.target(1)) << "placed where Desktop 2 had it";
}

// Two foreign records under one tracking id are one conflict: one removal, one trace.
TEST(PlannedUpdateRehome, TwoForeignConflictsOfOneIdAreRemovedAndTracedOnce) {
    RehomeWorld world;
    const auto held = world.holdOn(0);
    world.holdOn(1, held);

    world.update();

    EXPECT_EQ(world.removedFrom().size(), 1u);
    EXPECT_EQ(world.traces("ownership.rehome.planned").size(), 1u);
}

// With canonical identity and no registry entry, the kept record is the
// foreign record whose id sorts first, so repeated updates agree.
TEST(PlannedUpdateRehome, CanonicalModeKeepsTheSmallestForeignTrackingID) {
    AppConfiguration configuration;
    configuration.canonicalIdentityEnabled = true;
    RehomeWorld world(configuration);
    const auto first = world.holdOn(0);
    const auto second = world.holdOn(1);
    const Uuid smallest = first->trackingID().uuidString() < second->trackingID().uuidString() ? first->trackingID() : second->trackingID();

    world.update();

    EXPECT_EQ(world.removedFrom().size(), 2u);
    EXPECT_TRUE(world.holds(*world.profile, smallest)) << ::testing::PrintToString(world.traces("ownership.rehome.planned"));
    EXPECT_FALSE(world.holds(*world.others[0], first->trackingID()));
    EXPECT_FALSE(world.holds(*world.others[1], second->trackingID()));
}

// A window shown on two Spaces belongs to neither alone: nothing is taken from Desktop 2.
TEST(PlannedUpdateRehome, AWindowOnTwoSpacesIsNeverRehomed) {
    RehomeWorld world;
    const auto held = world.holdOn(0);
    world.membership->spacesByWindow[world.windowNumbers.at("Carried")] = {world.space.id64, 2};

    world.update();

    EXPECT_TRUE(world.removedFrom().empty());
    EXPECT_TRUE(world.traces("ownership.rehome.planned").empty());
    EXPECT_TRUE(world.holds(*world.others[0], held->trackingID()));
}

// The model holds the shown "Inbox" only under a stale Accessibility
// wrapper, and "Draft" as it should be: Mail shows as many windows as the
// model tracks. The recovery replaces the stale record with the live
// wrapper, which adds no tracked window: in legacy mode the stale record is
// removed, in canonical mode the live wrapper takes over its tracking id.
TEST(PlannedUpdateRecovery, AStaleWrapperOfAShownWindowIsReplacedWithoutGrowingItsProcess) {
    for (const bool canonical : {false, true}) {
        AppConfiguration configuration;
        configuration.canonicalIdentityEnabled = canonical;
        PlannedUpdateWorld world(configuration);
        world.openOnDesktop("Inbox", world.target(1));
        const auto live = world.record(world.windowNumbers.at("Inbox"));
        const auto stale = otherWrapperOf(*live, 50);
        world.stack(1, {stale});
        world.stackedWindow("Draft", 2, 0);

        const auto message = world.update();

        EXPECT_TRUE(world.traces("identity.projected-cohort-invariant-violated").empty()) << canonical;
        EXPECT_TRUE(message.has_value()) << canonical;
        EXPECT_EQ(world.proposedCount<M::PlaceTracked>() + world.proposedCount<M::Place>(), 1u) << "placed once: " << message.value_or("");
        std::vector<std::shared_ptr<ManagedWindow>> inbox;
        for (const auto& window : world.profile->allWindows()) {
            if (window->windowID() == world.windowNumbers.at("Inbox")) inbox.push_back(window);
        }
        ASSERT_EQ(inbox.size(), 1u) << canonical;
        EXPECT_EQ(inbox[0]->element(), live->element()) << "the live wrapper is tracked";
        EXPECT_EQ(inbox[0]->trackingID() == stale->trackingID(), canonical);
        EXPECT_EQ(world.assignedWorkArea(*live), 1);
    }
}

}  // namespace
}  // namespace corvane::testing
