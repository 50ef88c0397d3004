#pragma once

// The layout manager over a simulated desktop (LayoutWorld) with the
// enrollment's services of other subsystems as fakes a test sets.

#include <cstdint>
#include <functional>
#include <memory>

#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"

namespace corvane::testing {

class FakeDesktopLayerEnrollmentOperations;
class FakeFocusedWindowLocating;
class FakeRestartRestore;
class FakeWindowPlacementMemory;
class ScriptedWindowSpaceMembership;

// The code of the Desktop error the body throws; a test failure when it
// throws none.
DesktopProfileError::Code desktopProfileErrorCode(const std::function<void()>& body);

struct EnrollmentLayoutWorld : LayoutWorld {
    explicit EnrollmentLayoutWorld(AppConfiguration configuration = {}, bool withMembership = true, std::uint64_t seed = 0);
    ~EnrollmentLayoutWorld();

    std::shared_ptr<ScriptedWindowSpaceMembership> membership;
    std::shared_ptr<FakeWindowPlacementMemory> placementMemory;
    std::shared_ptr<FakeDesktopLayerEnrollmentOperations> layers;
    std::shared_ptr<FakeRestartRestore> restartRestore;
    std::shared_ptr<FakeFocusedWindowLocating> focusLocation;
    std::shared_ptr<SeededUuidGenerator> intentUuids;
    int lifecycleRefreshes = 0;
};

}  // namespace corvane::testing
