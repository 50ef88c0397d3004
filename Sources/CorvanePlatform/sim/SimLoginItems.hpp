#pragma once

// A login item a test scripts: its status, what registering and removing it
// do to that status, and the errors they throw.

#include <optional>
#include <string>

#include "CorvanePlatform/LoginItems.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class SimLoginItems final : public LoginItemService {
public:
    struct Script {
        LoginItemStatus status = LoginItemStatus::notRegistered;
        // The status that a register or unregister call leaves; absent: the
        // call changes nothing.
        std::optional<LoginItemStatus> statusAfterRegister = LoginItemStatus::enabled;
        std::optional<LoginItemStatus> statusAfterUnregister = LoginItemStatus::notRegistered;
        // Thrown (after the status change) when set.
        std::optional<std::string> registerError;
        std::optional<std::string> unregisterError;
        int registerCalls = 0;
        int unregisterCalls = 0;
        std::string settingsURL = "file:///sim/autostart";
    };

    LoginItemStatus status() override;
    void registerItem() override;
    void unregisterItem() override;
    std::string settingsURL() override;

    void setStatus(LoginItemStatus status);
    template <class F>
    void edit(F&& change) {
        script_.withLock([&](Script& script) { change(script); });
    }
    Script script() const { return script_.snapshot(); }

private:
    StateLocked<Script> script_{Script{}, "sim.login-items"};
};

}  // namespace corvane
