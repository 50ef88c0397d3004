#pragma once

// The accepted focus of one Desktop at one revision, as the closure focus
// arbiter records it after each published model commit.

#include <optional>
#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosureFocusBaselineSnapshot {
    // The Desktop's native Space id.
    std::string profileID;
    WorkspaceProfileRevision profileRevision{};
    std::optional<Uuid> focusedTrackingID{};
    std::optional<NativeWindowIdentity> focusedNativeIdentity{};

    friend bool operator==(const WindowClosureFocusBaselineSnapshot&, const WindowClosureFocusBaselineSnapshot&) = default;
};

}  // namespace corvane
