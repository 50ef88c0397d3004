#pragma once

#include "CorvanePlatform/ApplicationBundles.hpp"

#include <memory>

namespace corvane {

class SimDesktop;

// The bundles installed in the simulated world, by their path.
class SimApplicationBundles final : public ApplicationBundles {
public:
    explicit SimApplicationBundles(std::weak_ptr<SimDesktop> world) : world_(std::move(world)) {}
    std::optional<ApplicationBundleInfo> bundle(const std::filesystem::path& location) override;

private:
    std::weak_ptr<SimDesktop> world_;
};

}  // namespace corvane
