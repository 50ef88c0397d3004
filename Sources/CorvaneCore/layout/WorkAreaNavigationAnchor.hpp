#pragma once

// Where the next directional step starts: the WorkArea the last step, a
// rebase or a route landed on, with the Space and geometry generations of
// that moment, behind its own lock. Setting or clearing it advances the
// directional intent generation it shares with the logical WorkArea focus.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CorvaneCore/layout/DirectionalIntentGeneration.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

struct WorkAreaNavigationAnchor {
    std::string nativeSpaceID;
    std::string displayIdentifier;
    std::int64_t workAreaID = 0;
    std::uint64_t spaceGeneration = 0;
    std::uint64_t geometryGeneration = 0;
    friend bool operator==(const WorkAreaNavigationAnchor&, const WorkAreaNavigationAnchor&) = default;
};

class WorkAreaNavigationAnchorStore {
public:
    explicit WorkAreaNavigationAnchorStore(std::shared_ptr<DirectionalIntentGeneration> generation) : generation_(std::move(generation)) {}
    WorkAreaNavigationAnchorStore(const WorkAreaNavigationAnchorStore&) = delete;
    WorkAreaNavigationAnchorStore& operator=(const WorkAreaNavigationAnchorStore&) = delete;

    std::optional<WorkAreaNavigationAnchor> anchor() const { return anchor_.snapshot(); }
    void set(WorkAreaNavigationAnchor anchor) {
        generation_->mutate([&] { replaceWithoutAdvancing(std::move(anchor)); });
    }
    void clear() {
        generation_->mutate([&] { replaceWithoutAdvancing(std::nullopt); });
    }
    // For a caller that already holds the generation's lock and advances it itself.
    void replaceWithoutAdvancing(std::optional<WorkAreaNavigationAnchor> anchor) {
        anchor_.withLock([&](std::optional<WorkAreaNavigationAnchor>& stored) { stored = std::move(anchor); });
    }
    DirectionalIntentGeneration& generation() const { return *generation_; }

private:
    std::shared_ptr<DirectionalIntentGeneration> generation_;
    StateLocked<std::optional<WorkAreaNavigationAnchor>> anchor_{std::nullopt, "workarea-navigation-anchor"};
};

}  // namespace corvane
