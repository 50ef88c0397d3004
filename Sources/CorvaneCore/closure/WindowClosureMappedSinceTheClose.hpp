#pragma once

// A window that has the keyboard and stands in front although Corvane did
// not track it when the close was seen was mapped since: the user's latest
// action (a program they started). The closure leaves it the keyboard,
// whether its successor's focus was verified yet or not, where the window
// manager's fallback to a window tracked at the close is still taken back.

#include <cstdint>
#include <optional>
#include <unordered_set>

#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

// A focus report naming `focused` while the system shows `freshGlobal`
// focused and `freshFrontmostPID` in front; `windowsAtClose` are the windows
// tracked when `destroyed` was seen closing (none: nothing is known).
bool focusesAWindowMappedSinceTheClose(const std::optional<std::unordered_set<NativeWindowIdentity>>& windowsAtClose,
                                       const NativeWindowIdentity& destroyed, const NativeWindowIdentity& focused,
                                       const std::optional<NativeWindowIdentity>& freshGlobal, std::optional<std::int32_t> freshFrontmostPID);
// The same for a closure transaction's lease.
bool focusesAWindowMappedSinceTheClose(const WindowClosureLease& lease, const NativeWindowIdentity& focused,
                                       const std::optional<NativeWindowIdentity>& freshGlobal, std::optional<std::int32_t> freshFrontmostPID);
// The system's focus and front process as read now.
bool keyboardIsWithAWindowMappedSinceTheClose(const WindowClosureLease& lease, const std::optional<NativeWindowIdentity>& focused,
                                              std::optional<std::int32_t> frontmostPID);

}  // namespace corvane
