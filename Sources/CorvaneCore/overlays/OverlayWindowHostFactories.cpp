/*
 * Builds the three overlay host factories as closures that each hold their own copy of the
 * environment, so they stay usable after the caller's copy is gone.
 */
#include "CorvaneCore/overlays/OverlayWindowHostFactories.hpp"

#include <string>

#include "CorvaneCore/overlays/OverlayLayoutPreviewHost.hpp"
#include "CorvaneCore/overlays/OverlayNoticeHost.hpp"

namespace corvane {

OverlayHostFactories makeOverlayWindowHostFactories(OverlayHostEnvironment environment) {
    // Must run before the closures copy the environment. The counter sits behind a shared_ptr, so
    // every copy of the generator advances the same count: "stack-hud-drag-1", then
    // "stack-hud-drag-2", whichever host asks.
    if (!environment.makeDragToken) {
        // Tokens only tell this process's drag sessions apart.
        environment.makeDragToken = [next = std::make_shared<std::uint64_t>(0)] { return "stack-hud-drag-" + std::to_string(++*next); };
    }
    return {[environment] { return std::shared_ptr<OverlayPersistentHosting>(std::make_shared<OverlayPersistentHost>(environment)); },
            [environment] {
                return std::shared_ptr<OverlayLayoutPreviewHosting>(std::make_shared<OverlayLayoutPreviewHost>(environment.mainQueue, environment.windows));
            },
            [environment] { return std::shared_ptr<OverlayNoticeHosting>(std::make_shared<OverlayNoticeHost>(environment.mainQueue, environment.windows)); }};
}

}  // namespace corvane
