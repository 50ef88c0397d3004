#pragma once

// A visible window of the active Desktop that some other record claims (a
// tracked window of the same Desktop under another Accessibility element,
// or a window in another Desktop's model), and where to take it back.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

class DesktopProfile;

// A window another Desktop's model holds.
struct AutomaticProfileWindowConflict {
    std::shared_ptr<DesktopProfile> profile;
    std::shared_ptr<ManagedWindow> window;
};

struct AutomaticWindowOwnershipRecovery {
    std::shared_ptr<ManagedWindow> observedWindow;
    // The window number is that of the matched row.
    AutomaticWindowKey key{};
    NativeWindowIdentity nativeIdentity{};
    // Unbound, or bound to another number: whoever commits binds it first.
    bool requiresIdentityBinding = false;
    std::vector<std::shared_ptr<ManagedWindow>> currentConflicts{};
    std::vector<AutomaticProfileWindowConflict> foreignConflicts{};
    std::optional<std::int64_t> preferredWorkAreaID{};
};

}  // namespace corvane
