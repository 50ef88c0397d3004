#pragma once

// One planned application activation: the route the router computed and
// its shared route storage as planning left it, committed once the launch
// arbiter's activation policy has answered.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "CorvaneCore/events/ActiveDesktopInput.hpp"
#include "CorvaneCore/events/ExternalActivationIntent.hpp"
#include "CorvaneCore/launch/WorkspaceFocusRoute.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"

namespace corvane {

// The router's shared route storage as one record.
struct WorkspaceFocusActivationCommitState {
    std::optional<Uuid> deferredSpaceToken{};
    std::optional<Uuid> deferredActivationToken{};
    std::optional<ActiveDesktopSelection> acknowledgedSelection{};
    std::optional<ExternalActivationIntent> preSpaceActivationIntent{};
    std::map<Uuid, AutomaticActivationToken> activationTokensByIntentID{};
    // Activation token id to intent id: the inverse of the map above.
    std::map<Uuid, Uuid> intentIDsByActivationID{};

    friend bool operator==(const WorkspaceFocusActivationCommitState&, const WorkspaceFocusActivationCommitState&) = default;
};

struct WorkspaceFocusActivationPlan {
    WorkspaceFocusRoute route{};
    std::int32_t processIdentifier = 0;
    std::string bundleIdentifier{};
    std::optional<ActiveDesktopSelection> activeSelection{};
    std::optional<AutomaticActivationToken> activationToken{};
    // Set only for an activation the program itself requested.
    std::optional<Uuid> internalActivationOperationToken{};
    std::optional<ProcessInstanceIdentity> internalActivationProcessIdentity{};
    WorkspaceFocusActivationCommitState commitState{};
};

}  // namespace corvane
