#include "CorvaneCore/shell/CorvaneApp.hpp"

namespace corvane {

void CorvaneApp::activateExistingInstance(ApplicationWorkspace& workspace, std::optional<ProcessID> ownerPID, ProcessID ownPID,
                                          const std::string& ownBundleIdentifier) {
    // The lock file is only a hint, and its id may have been reused by an
    // unrelated process: activate it only when it is one of ours.
    if (ownerPID && *ownerPID != ownPID) {
        const auto owner = workspace.application(*ownerPID);
        if (owner && owner->bundleIdentifier() == ownBundleIdentifier) {
            owner->activate();
            return;
        }
    }
    for (const auto& application : workspace.applications(ownBundleIdentifier)) {
        if (application->processIdentifier() == ownPID || application->isTerminated()) continue;
        application->activate();
        return;
    }
}

}  // namespace corvane
