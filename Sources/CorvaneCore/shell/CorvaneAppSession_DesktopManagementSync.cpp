// A Desktop switched between managed and unmanaged, from the menu, the
// palette or a settings import: a Desktop waiting to resume is reconciled,
// hot keys are registered only while management may act, the layout comes
// back on a managed Desktop and goes on an unmanaged one, and the menu and
// an open palette show the new state.

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/menubar/MenuBarController.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"

namespace corvane {

// On the main thread.
void CorvaneAppSession::syncDesktopManagementRuntime() {
    Components& c = components_;
    if (!c.layoutManager) return;
    if (c.autoTile) c.autoTile->reconcilePendingDesktopResume();
    const bool available = c.layoutManager->effectiveManagementAvailability().isAvailable();
    if (c.hotKeyManager) {
        try {
            c.hotKeyManager->reconcileRegistration(available);
        } catch (const std::exception&) {
            // The manager keeps what it had; the next change tries again.
        }
    }
    if (available) {
        if (c.autoTile) c.autoTile->restoreManagementPresentationAfterResume(nullptr);
    } else if (c.overlayController) {
        c.overlayController->hide();
    }
    if (c.menuBar) c.menuBar->refreshStatus();
    if (c.commandPalette) c.commandPalette->refreshIfVisible();
}

}  // namespace corvane
