/*
 * Plays a login item from a locked script: each register or unregister call is counted, applies
 * its scripted status and then throws its scripted error, if one is set.
 */
#include "CorvanePlatform/sim/SimLoginItems.hpp"

#include <stdexcept>

namespace corvane {

LoginItemStatus SimLoginItems::status() { return script_.withLock([](const Script& script) { return script.status; }); }

void SimLoginItems::registerItem() {
    // The error is copied out so that the throw happens after the lock is released. A failing call
    // still counts and still changes the status.
    const auto error = script_.withLock([](Script& script) {
        ++script.registerCalls;
        if (script.statusAfterRegister) script.status = *script.statusAfterRegister;
        return script.registerError;
    });
    if (error) throw std::runtime_error(*error);
}

void SimLoginItems::unregisterItem() {
    const auto error = script_.withLock([](Script& script) {
        ++script.unregisterCalls;
        if (script.statusAfterUnregister) script.status = *script.statusAfterUnregister;
        return script.unregisterError;
    });
    if (error) throw std::runtime_error(*error);
}

std::string SimLoginItems::settingsURL() { return script_.withLock([](const Script& script) { return script.settingsURL; }); }

void SimLoginItems::setStatus(LoginItemStatus status) {
    script_.withLock([&](Script& script) { script.status = status; });
}

}  // namespace corvane
