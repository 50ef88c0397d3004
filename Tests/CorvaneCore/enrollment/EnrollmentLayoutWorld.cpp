/*
 * Wires the fakes into the layout manager through one setEnrollmentServices call and keeps a
 * shared pointer to each, so a test can script a fake after construction and the manager sees the
 * change. It also holds a helper that turns a thrown Desktop error into its code.
 */
#include "CorvaneCore/enrollment/EnrollmentLayoutWorld.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/focus/FakeFocusedWindowLocating.hpp"
#include "Support/layers/FakeDesktopLayerEnrollmentOperations.hpp"
#include "Support/restore/FakeRestartRestore.hpp"
#include "Support/retirement/FakeWindowPlacementMemory.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"

namespace corvane::testing {

DesktopProfileError::Code desktopProfileErrorCode(const std::function<void()>& body) {
    try {
        body();
    } catch (const DesktopProfileError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no DesktopProfileError was thrown";
    // Reached only when nothing was thrown. The failure is already recorded, and this value merely
    // lets the calling test go on.
    return DesktopProfileError::Code::unknownCurrentDesktopProfile;
}

EnrollmentLayoutWorld::EnrollmentLayoutWorld(AppConfiguration configuration, bool withMembership, std::uint64_t seed)
    : LayoutWorld(std::move(configuration), seed),
      membership(std::make_shared<ScriptedWindowSpaceMembership>()),
      placementMemory(std::make_shared<FakeWindowPlacementMemory>()),
      layers(std::make_shared<FakeDesktopLayerEnrollmentOperations>()),
      restartRestore(std::make_shared<FakeRestartRestore>()),
      focusLocation(std::make_shared<FakeFocusedWindowLocating>()),
      intentUuids(std::make_shared<SeededUuidGenerator>(11)) {
    // Space generation 1, so that an intent of generation 0 is an older one.
    spaceOwnership->noteActiveLayerDidChange();
    // Without membership the manager gets a null provider, though the membership member still
    // exists. The refresh callback captures this, so the world must stay at its address while the
    // manager can call it.
    manager->setEnrollmentServices({
        .windowSpaceMembershipProvider = withMembership ? membership : nullptr,
        .placementMemory = placementMemory,
        .layers = layers,
        .restartRestore = restartRestore,
        .focusLocation = focusLocation,
        .requestLifecycleRefresh = [this] { ++lifecycleRefreshes; },
        .uuids = intentUuids,
    });
}

EnrollmentLayoutWorld::~EnrollmentLayoutWorld() = default;

}  // namespace corvane::testing
