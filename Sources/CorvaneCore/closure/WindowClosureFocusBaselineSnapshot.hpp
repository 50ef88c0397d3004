#pragma once

// The accepted focus of one Desktop at one revision, as the closure focus
// arbiter records it after each published model commit.

#include <cstdint>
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
    // The focused window's WorkArea.
    std::int64_t workAreaID = 0;

    friend bool operator==(const WindowClosureFocusBaselineSnapshot&, const WindowClosureFocusBaselineSnapshot&) = default;
};

}  // namespace corvane
