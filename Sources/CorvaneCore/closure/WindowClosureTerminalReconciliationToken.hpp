#pragma once

// The right of one finished window closure to reconcile the focus it left:
// the Desktop and revision it reconciles, the generation and known intent it
// runs under, and the successor window it expects, when it knows one.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosureTerminalReconciliationToken {
    Uuid id{};
    std::string profileID;
    WorkspaceProfileRevision sourceProfileRevision{};
    std::uint64_t operationGeneration = 0;
    std::uint64_t knownIntentRevision = 0;
    std::optional<NativeWindowIdentity> successorNativeIdentity{};
    std::optional<Uuid> successorTrackingID{};

    friend bool operator==(const WindowClosureTerminalReconciliationToken&, const WindowClosureTerminalReconciliationToken&) = default;
};

}  // namespace corvane
