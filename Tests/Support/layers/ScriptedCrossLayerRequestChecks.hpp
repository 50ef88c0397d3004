#pragma once

// Request checks that answer as a test scripts them and record each call.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layers/CrossLayerActivationRequestChecks.hpp"
#include "CorvaneCore/model/DesktopLayerError.hpp"

namespace corvane::testing {

class ScriptedCrossLayerRequestChecks final : public CrossLayerActivationRequestChecks {
public:
    void validateCrossLayerRequest(const CrossLayerActivationRequest& request, const DesktopProfile&) const override {
        validated.push_back(request);
        if (staleValidations > 0) {
            --staleValidations;
            throw DesktopLayerError::staleActivationRequest();
        }
    }
    std::optional<CrossLayerActivationRequest> refreshedCrossLayerRequest(const CrossLayerActivationRequest& request) const override {
        refreshed.push_back(request);
        if (!refreshes) return std::nullopt;
        auto copy = request;
        copy.profileRevision.sequence += 1;
        return copy;
    }

    // How many validations still throw the stale error.
    mutable int staleValidations = 0;
    // Whether a refresh gives a copy at the next revision.
    bool refreshes = false;
    mutable std::vector<CrossLayerActivationRequest> validated;
    mutable std::vector<CrossLayerActivationRequest> refreshed;
};

}  // namespace corvane::testing
