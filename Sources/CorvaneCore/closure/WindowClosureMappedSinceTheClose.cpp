/*
 * Decides whether the focused window is one that was not yet tracked when another was seen
 * closing. The lease and keyboard forms both reduce to the first function, which checks a focus
 * report against the system's own readings and the record taken at the close.
 */
#include "CorvaneCore/closure/WindowClosureMappedSinceTheClose.hpp"

namespace corvane {

bool focusesAWindowMappedSinceTheClose(const std::optional<std::unordered_set<NativeWindowIdentity>>& windowsAtClose,
                                       const NativeWindowIdentity& destroyed, const NativeWindowIdentity& focused,
                                       const std::optional<NativeWindowIdentity>& freshGlobal, std::optional<std::int32_t> freshFrontmostPID) {
    // A record that does not even hold the closed window tells nothing.
    if (!windowsAtClose || !windowsAtClose->contains(destroyed)) return false;
    // Both fresh readings must agree with the report; a reading that is absent equals no window or
    // process, so the answer is then false.
    return freshGlobal == focused && freshFrontmostPID == focused.process.pid && focused != destroyed && !windowsAtClose->contains(focused);
}

bool focusesAWindowMappedSinceTheClose(const WindowClosureLease& lease, const NativeWindowIdentity& focused,
                                       const std::optional<NativeWindowIdentity>& freshGlobal, std::optional<std::int32_t> freshFrontmostPID) {
    return focusesAWindowMappedSinceTheClose(lease.windowsAtClose, lease.destroyedNativeIdentity, focused, freshGlobal, freshFrontmostPID);
}

bool keyboardIsWithAWindowMappedSinceTheClose(const WindowClosureLease& lease, const std::optional<NativeWindowIdentity>& focused,
                                              std::optional<std::int32_t> frontmostPID) {
    // The one reading serves as report and as fresh focus, so the front process and the record
    // decide.
    return focused && focusesAWindowMappedSinceTheClose(lease, *focused, focused, frontmostPID);
}

}  // namespace corvane
