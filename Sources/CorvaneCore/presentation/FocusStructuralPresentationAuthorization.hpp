#pragma once

// The focus baseline a structural redraw of a Desktop was made against,
// and the right to apply it: in the presentation application gate, only
// while the coordinator's claim (operation generation and baseline still
// current) is granted.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/presentation/FocusPresentationApplicationGate.hpp"

namespace corvane {

struct FocusStructuralPresentationBaseline {
    struct Focused {
        NativeWindowIdentity identity{};
        std::int64_t workAreaID = 0;
        friend bool operator==(const Focused&, const Focused&) = default;
    };
    struct Clear {
        friend bool operator==(const Clear&, const Clear&) = default;
    };
    using AcceptedFocus = std::variant<Focused, Clear>;

    std::string profileID;
    WorkspaceProfileRevision profileRevision{};
    std::uint64_t knownIntentRevision = 0;
    std::uint64_t operationGeneration = 0;
    std::uint64_t focusEpoch = 0;
    AcceptedFocus acceptedFocus = Clear{};

    friend bool operator==(const FocusStructuralPresentationBaseline&, const FocusStructuralPresentationBaseline&) = default;
};

struct FocusStructuralPresentationAuthorization {
    FocusStructuralPresentationBaseline baseline;
    std::shared_ptr<FocusPresentationApplicationGate> gate;
    std::function<bool()> applicationClaim;

    // In the gate: runs the body when the claim is granted.
    bool apply(const std::function<void()>& body) const {
        return gate->withCriticalSection([&] {
            if (!applicationClaim || !applicationClaim()) return false;
            body();
            return true;
        });
    }
    // The same for a body that must run on the main thread: a call from
    // elsewhere is a programming error and runs nothing.
    bool applyOnMain(const std::function<void()>& body) const {
        if (!gate->callerIsOnMainThread()) throw std::logic_error("a structural presentation is applied on the main thread only");
        return apply(body);
    }
};

}  // namespace corvane
