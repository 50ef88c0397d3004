#pragma once

// An explicit operation binding itself to a known intent: its workspace
// authority and the known-intent revision it read before it began. The
// closure focus arbiter makes it the stored explicit authority while that
// revision is still the current one.

#include <cstdint>
#include <functional>
#include <optional>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

struct KnownIntentBinding {
    ExplicitWorkspaceOperationAuthority workspaceAuthority{};
    std::uint64_t expectedKnownIntentRevision = 0;
    // Reads the window that has the keyboard as the operation begins; asked
    // only while a closed window's reservation is in flight, so the window
    // manager's own pick in its place is not taken as the user's.
    std::function<std::optional<NativeWindowIdentity>()> systemFocusedWindow{};
};

}  // namespace corvane
