#pragma once

// The notification observers the start-up routine registered with the
// shared workspace's centre and with the default centre, removed together at
// shutdown.

#include <memory>
#include <vector>

#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class WorkspaceObserverLifecycle {
public:
    WorkspaceObserverLifecycle(std::shared_ptr<NotificationCenter> workspaceCenter, std::shared_ptr<NotificationCenter> defaultCenter);

    void addWorkspaceToken(NotificationObserverToken token);
    void addApplicationToken(NotificationObserverToken token);

    // Removes every observer from its centre and forgets it; a second call
    // does nothing.
    void stop();

private:
    struct Tokens {
        std::vector<NotificationObserverToken> workspaceTokens;
        std::vector<NotificationObserverToken> applicationTokens;
    };

    std::shared_ptr<NotificationCenter> workspaceCenter_;
    std::shared_ptr<NotificationCenter> defaultCenter_;
    StateLocked<Tokens> tokens_{Tokens{}, "workspace-observer-lifecycle"};
};

}  // namespace corvane
