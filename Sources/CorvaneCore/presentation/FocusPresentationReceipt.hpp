#pragma once

// An epoch-numbered permission to change the focus overlay once: show the
// highlight on one window, or remove the highlight when it still belongs
// to a given Desktop (and window). Issued by the closure focus coordinator
// with every focus presentation.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct FocusPresentationReceipt {
    struct PublishAccepted {
        NativeWindowIdentity identity{};
        friend bool operator==(const PublishAccepted&, const PublishAccepted&) = default;
    };
    struct ClearIfPresentedOwnerMatches {
        std::string profileID;
        // Absent: whatever window of that Desktop is highlighted.
        std::optional<NativeWindowIdentity> identity;
        friend bool operator==(const ClearIfPresentedOwnerMatches&, const ClearIfPresentedOwnerMatches&) = default;
    };
    using Action = std::variant<PublishAccepted, ClearIfPresentedOwnerMatches>;

    Uuid id{};
    std::uint64_t focusEpoch = 0;
    // The Desktop profile's native Space id.
    std::string profileID;
    WorkspaceProfileRevision profileRevision{};
    std::uint64_t knownIntentRevision = 0;
    std::uint64_t operationGeneration = 0;
    Action action = PublishAccepted{};

    friend bool operator==(const FocusPresentationReceipt&, const FocusPresentationReceipt&) = default;
};

}  // namespace corvane
