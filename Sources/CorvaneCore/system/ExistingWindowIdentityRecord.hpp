#pragma once

// A tracked window that may continue into a cohort of one process's
// windows, as the identity resolution is handed it.

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

// A tracked window that may continue into the cohort.
struct ExistingWindowIdentityRecord {
    Uuid trackingID{};
    // The Desktop profile that tracks it; carried for the caller.
    std::string profileID{};
    std::shared_ptr<ManagedWindow> runtimeWindow;
    std::optional<NativeWindowIdentity> nativeIdentity{};
};

}  // namespace corvane
