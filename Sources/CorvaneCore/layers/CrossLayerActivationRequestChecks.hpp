#pragma once

// The two checks that keep a cross-layer activation request honest when it
// is carried out after the model may have moved on. Both run on the model
// queue and change nothing.

#include <optional>

#include "CorvaneCore/focus/CrossLayerActivationRequest.hpp"

namespace corvane {

class DesktopProfile;

class CrossLayerActivationRequestChecks {
public:
    virtual ~CrossLayerActivationRequestChecks() = default;

    // Throws DesktopLayerError::staleActivationRequest unless the request
    // still describes the Desktop and its focused window.
    virtual void validateCrossLayerRequest(const CrossLayerActivationRequest& request, const DesktopProfile& profile) const = 0;
    // The request at the Desktop's current revision when only the revision
    // moved on and the copy passes validation; none otherwise.
    virtual std::optional<CrossLayerActivationRequest> refreshedCrossLayerRequest(const CrossLayerActivationRequest& request) const = 0;
};

}  // namespace corvane
