#include "CorvaneCore/overlays/OverlayWindow.hpp"

namespace corvane {

OverlayWindowConfiguration overlayWindowConfiguration(OverlayWindowKind kind) {
    OverlayWindowConfiguration configuration{.kind = kind};
    switch (kind) {
        case OverlayWindowKind::background:
            // Below application windows, so they cover the empty-WorkArea marks.
            configuration.level = kOverlayBelowNormalWindowLevel;
            break;
        case OverlayWindowKind::interactionPanel:
            // The one overlay window that takes clicks and drags.
            configuration.ignoresMouseEvents = false;
            break;
        case OverlayWindowKind::dropTarget:
            // Drag sessions reach it wherever the destination WorkArea is shown.
            configuration.level = kOverlayDropTargetWindowLevel;
            configuration.collectionBehavior = overlay_collection_behavior::kAllDesktops;
            configuration.ignoresMouseEvents = false;
            break;
        case OverlayWindowKind::tooltip:
            configuration.level = kOverlayTooltipWindowLevel;
            configuration.collectionBehavior = overlay_collection_behavior::kAllDesktops;
            break;
        case OverlayWindowKind::persistent:
        case OverlayWindowKind::layoutPreview:
        case OverlayWindowKind::notice:
            break;
    }
    return configuration;
}

}  // namespace corvane
