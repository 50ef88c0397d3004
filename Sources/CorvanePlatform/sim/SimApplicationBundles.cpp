/*
 * Looks up an installed bundle by path in the simulated desktop, and finds nothing for an unknown
 * path or once the desktop is gone.
 */
#include "CorvanePlatform/sim/SimApplicationBundles.hpp"

#include "CorvanePlatform/sim/SimDesktop.hpp"

namespace corvane {

std::optional<ApplicationBundleInfo> SimApplicationBundles::bundle(const std::filesystem::path& location) {
    const auto world = world_.lock();
    if (!world) return std::nullopt;
    return world->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> std::optional<ApplicationBundleInfo> {
        // Must use the same normal form as installApplicationBundle.
        const auto found = state.applicationBundles.find(location.lexically_normal().string());
        if (found == state.applicationBundles.end()) return std::nullopt;
        return found->second;
    });
}

}  // namespace corvane
