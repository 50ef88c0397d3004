#pragma once

// The layout manager over a simulated desktop (LayoutWorld) with the
// enrollment's services of other subsystems as fakes a test sets.

#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "Support/focus/FakeFocusedWindowLocating.hpp"
#include "Support/layers/FakeDesktopLayerEnrollmentOperations.hpp"
#include "Support/restore/FakeRestartRestore.hpp"
#include "Support/retirement/FakeWindowPlacementMemory.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"

namespace corvane::testing {

// The code of the Desktop error the body throws; a test failure when it
// throws none.
inline DesktopProfileError::Code desktopProfileErrorCode(const std::function<void()>& body) {
    try {
        body();
    } catch (const DesktopProfileError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no DesktopProfileError was thrown";
    return DesktopProfileError::Code::unknownCurrentDesktopProfile;
}

struct EnrollmentLayoutWorld : LayoutWorld {
    explicit EnrollmentLayoutWorld(AppConfiguration configuration = {}, bool withMembership = true, std::uint64_t seed = 0)
        : LayoutWorld(std::move(configuration), seed) {
        // Space generation 1, so that an intent of generation 0 is an older one.
        spaceOwnership->noteActiveLayerDidChange();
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

    std::shared_ptr<ScriptedWindowSpaceMembership> membership = std::make_shared<ScriptedWindowSpaceMembership>();
    std::shared_ptr<FakeWindowPlacementMemory> placementMemory = std::make_shared<FakeWindowPlacementMemory>();
    std::shared_ptr<FakeDesktopLayerEnrollmentOperations> layers = std::make_shared<FakeDesktopLayerEnrollmentOperations>();
    std::shared_ptr<FakeRestartRestore> restartRestore = std::make_shared<FakeRestartRestore>();
    std::shared_ptr<FakeFocusedWindowLocating> focusLocation = std::make_shared<FakeFocusedWindowLocating>();
    std::shared_ptr<SeededUuidGenerator> intentUuids = std::make_shared<SeededUuidGenerator>(11);
    int lifecycleRefreshes = 0;
};

}  // namespace corvane::testing
