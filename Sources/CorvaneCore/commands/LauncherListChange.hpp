#pragma once

// A change of the launcher list (adding apps, removing launchers, resetting
// the list), run as one exclusive explicit operation: whatever the change's
// outcome, management is safety-paused exactly while the launchers file is
// unreadable, the windows of the launchers the store now holds are
// detached, and an automatic update is asked for; only then is a failed
// change's error thrown.

#include <functional>
#include <memory>

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/system/LauncherStore.hpp"

namespace corvane {

class ManagementStateController;

struct LauncherListChangeCollaborators {
    ExplicitLayoutController& gate;
    Mutex& automaticTransactionLock;
    ExplicitWorkspaceModelAdapter& model;
    ManagementStateController& managementState;
    std::shared_ptr<DispatchQueue> modelQueue;
    // Read on the model queue; none while no automatic updates are taken.
    std::function<std::function<void(WorkspaceEventKind)>()> automaticUpdateRequestHandler;
};

// The number of windows detached.
int changeLaunchers(const LauncherListChangeCollaborators& collaborators, LauncherStore& store,
                    const std::function<void(LauncherStore&)>& change);

}  // namespace corvane
