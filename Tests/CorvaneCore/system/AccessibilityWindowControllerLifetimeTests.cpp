// The controller's end: its deferred focus work holds it weakly, and its end
// waits for a block that already took it, except once the runtime stopped,
// when no block is left to wait for.

#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/ControllerTestWorld.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace corvane {
namespace {

// Components released after the runtime stopped (the last reference held
// by work the runtime's end dropped) end the controller then: that ends the
// process in order, not in a fault thrown from its destructor.
TEST(AccessibilityWindowControllerLifetime, EndsInOrderAfterTheRuntimeStopped) {
    auto world = std::make_unique<testing::ControllerWorld>();
    world->controllerOrMake();
    std::unique_ptr<AccessibilityWindowController> controller = std::move(world->controller);
    world->runtime.runUntilIdle();
    world.reset();
    controller.reset();
    SUCCEED();
}

}  // namespace
}  // namespace corvane
