#pragma once

// The layout manager's checks of a cross-layer activation request, as the
// automatic layer switch asks for them. Holds the manager weakly: a request
// carried out after the manager is gone is stale.

#include <memory>
#include <optional>

#include "CorvaneCore/layers/CrossLayerActivationRequestChecks.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/DesktopLayerError.hpp"

namespace corvane {

class LayoutManagerCrossLayerRequestChecks final : public CrossLayerActivationRequestChecks {
public:
    explicit LayoutManagerCrossLayerRequestChecks(std::weak_ptr<LayoutModelAccess> manager) : manager_(std::move(manager)) {}

    void validateCrossLayerRequest(const CrossLayerActivationRequest& request, const DesktopProfile& profile) const override {
        const auto live = manager_.lock();
        if (!live) throw DesktopLayerError::staleActivationRequest();
        live->layers().validateCrossLayerRequest(request, profile);
    }
    std::optional<CrossLayerActivationRequest> refreshedCrossLayerRequest(const CrossLayerActivationRequest& request) const override {
        const auto live = manager_.lock();
        return live ? live->layers().refreshedCrossLayerRequest(request) : std::nullopt;
    }

private:
    std::weak_ptr<LayoutModelAccess> manager_;
};

}  // namespace corvane
