/*
 * Reads the native Space capability, passes its unavailable message to the management state as
 * that source's safety pause, and returns the same reading to the caller.
 */
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

NativeSpaceCapability LayoutManager::refreshNativeSpaceCapability() {
    const NativeSpaceCapability capability = collaborators_.runtime->components().profileStore->spaceProvider().capability();
    collaborators_.managementState->setSafetyPause(safety_pause_source::kNativeSpace, capability.unavailableMessage());
    return capability;
}

}  // namespace corvane
