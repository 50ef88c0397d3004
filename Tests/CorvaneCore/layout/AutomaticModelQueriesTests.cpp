/*
 * Checks queries about lease currency, tracked windows and captured window identity. The query
 * object works on the world's own Space, management and profile stores, so a test changes the
 * world and asks again to see the answer change.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/automatic/AutomaticModelQueries.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "LayoutTestWorld.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;

struct QueriesWorld : LayoutWorld {
    // The base class is constructed first, so the stores dereferenced here already exist.
    AutomaticModelQueries queries{*spaces, *managementStore, *modelRuntime->components().profileStore};
};

TEST(AutomaticModelQueries, ALeaseIsCurrentOnlyOnItsOwnDesktop) {
    QueriesWorld world;
    const auto lease = world.managementStore->acquireManagedLease(*world.space.desktopManagementKey());
    ASSERT_TRUE(lease);
    EXPECT_TRUE(world.queries.automaticDesktopManagementLeaseIsCurrent(*lease, false));
    // The full-screen Space is on the same display and the management store is untouched, so the
    // lease lapses only because another Space is shown.
    auto fullScreen = testing::nativeSpace(9, "FULL-9", world.space.displayIdentifier);
    fullScreen.kind = NativeSpaceKind::fullScreen();
    world.spaces->show(fullScreen);
    EXPECT_FALSE(world.queries.automaticDesktopManagementLeaseIsCurrent(*lease, false));
}

TEST(AutomaticModelQueries, TrackedWindowsNeedASelectedSpace) {
    QueriesWorld world;
    const auto window = world.open("Mail", "Inbox");
    world.stack(1, {window});
    EXPECT_EQ(world.queries.automaticTrackedWindows(), (std::vector<std::shared_ptr<ManagedWindow>>{window}));
    // Without a selected Space the query must throw; an empty list would read as a Desktop without
    // windows.
    world.spaces->setSnapshot({});
    try {
        world.queries.automaticTrackedWindows();
        ADD_FAILURE() << "no selected Space must fail";
    } catch (const DesktopProfileError& error) {
        EXPECT_EQ(error.code(), DesktopProfileError::Code::unknownCurrentDesktopProfile);
        EXPECT_EQ(error.cachedProfileID(), 0);
    }
}

TEST(AutomaticModelQueries, CapturedIdentityComesFromAWindowNumberOfAtLeastOne) {
    LayoutWorld world;
    const auto opened = world.open("Mail", "Inbox");
    // This record knows its process but has no window number, so 42 completes it to that process
    // with window 42. Zero or no number gives no identity.
    const auto unbound = testing::recordOf(*opened, 60);
    ASSERT_FALSE(unbound->nativeWindowIdentity());
    ASSERT_TRUE(unbound->processInstanceIdentity());
    const auto identity = capturedNativeIdentity(*unbound, 42);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->windowID, 42);
    EXPECT_EQ(identity->process, *unbound->processInstanceIdentity());
    EXPECT_EQ(capturedNativeIdentity(*unbound, 0), std::nullopt);
    EXPECT_EQ(capturedNativeIdentity(*unbound, std::nullopt), std::nullopt);

    const auto bound = testing::recordOf(*opened, 61, 777);
    ASSERT_TRUE(bound->nativeWindowIdentity());
    // An identity the record already has wins: the 42 passed in does not replace it.
    EXPECT_EQ(capturedNativeIdentity(*bound, 42), bound->nativeWindowIdentity());
}

}  // namespace
}  // namespace corvane
