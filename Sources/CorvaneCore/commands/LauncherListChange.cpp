/*
 * Holds a change's error back until the follow-up work is done, first inside the exclusive
 * operation and then on the model queue.
 */
#include "CorvaneCore/commands/LauncherListChange.hpp"

#include <exception>

#include "CorvaneCore/model/ManagementStateController.hpp"

namespace corvane {

int changeLaunchers(const LauncherListChangeCollaborators& collaborators, LauncherStore& store,
                    const std::function<void(LauncherStore&)>& change) {
    std::exception_ptr changeError;
    int detached = 0;
    collaborators.gate.performExclusive(collaborators.automaticTransactionLock, [&](const ExplicitWorkspaceOperationCapability& capability) {
        try {
            change(store);
        } catch (...) {
            // Caught here so that the two steps below still run, with whatever the store holds
            // after the failure.
            changeError = std::current_exception();
        }
        collaborators.managementState.setSafetyPause(safety_pause_source::kLaunchers, store.unavailableWarning());
        detached = collaborators.model.explicitApplyUserAppExclusions(store.userBundleIdentifiers(), capability);
    });
    // The handler is fetched and called in the same block on the model queue; an empty one is
    // skipped.
    collaborators.modelQueue->sync([&] {
        if (const auto handler = collaborators.automaticUpdateRequestHandler()) handler(WorkspaceEventKind::windowServer);
    });
    // A failed change therefore yields no count, even if windows were detached.
    if (changeError) std::rethrow_exception(changeError);
    return detached;
}

}  // namespace corvane
