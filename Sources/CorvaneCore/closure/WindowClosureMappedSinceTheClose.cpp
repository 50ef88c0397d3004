#include "CorvaneCore/closure/WindowClosureMappedSinceTheClose.hpp"

namespace corvane {

bool focusesAWindowMappedSinceTheClose(const WindowClosureLease& lease, const NativeWindowIdentity& focused,
                                       const std::optional<NativeWindowIdentity>& freshGlobal, std::optional<std::int32_t> freshFrontmostPID) {
    const auto& known = lease.windowsAtClose;
    // A record that does not even hold the closed window tells nothing.
    if (!known || !known->contains(lease.destroyedNativeIdentity)) return false;
    return freshGlobal == focused && freshFrontmostPID == focused.process.pid && focused != lease.destroyedNativeIdentity && !known->contains(focused);
}

bool keyboardIsWithAWindowMappedSinceTheClose(const WindowClosureLease& lease, const std::optional<NativeWindowIdentity>& focused,
                                              std::optional<std::int32_t> frontmostPID) {
    return focused && focusesAWindowMappedSinceTheClose(lease, *focused, focused, frontmostPID);
}

}  // namespace corvane
