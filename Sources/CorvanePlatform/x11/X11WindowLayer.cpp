/*
 * Sorts a window into a window-list layer from its snapshot alone, using atoms copied once out of
 * the EWMH connection, so the sorting itself asks the server nothing.
 */
#include "CorvanePlatform/x11/X11WindowLayer.hpp"

#include <algorithm>

namespace corvane {

X11LayerAtoms X11LayerAtoms::of(const xcb_ewmh_connection_t& ewmh) {
    return X11LayerAtoms{
        .desktopType = ewmh._NET_WM_WINDOW_TYPE_DESKTOP,
        .dockType = ewmh._NET_WM_WINDOW_TYPE_DOCK,
        .aboveState = ewmh._NET_WM_STATE_ABOVE,
        .skipTaskbarState = ewmh._NET_WM_STATE_SKIP_TASKBAR,
        .transientTypes = {ewmh._NET_WM_WINDOW_TYPE_DROPDOWN_MENU, ewmh._NET_WM_WINDOW_TYPE_POPUP_MENU, ewmh._NET_WM_WINDOW_TYPE_MENU,
                           ewmh._NET_WM_WINDOW_TYPE_TOOLTIP, ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION, ewmh._NET_WM_WINDOW_TYPE_COMBO,
                           ewmh._NET_WM_WINDOW_TYPE_DND},
    };
}

// An override-redirect window with no type counts as a panel, since no transient type matches; one
// typed as a tooltip does not.
bool x11IsOverrideRedirectPanel(const X11WindowSnapshot& snapshot, const X11LayerAtoms& atoms) {
    if (!snapshot.overrideRedirect) return false;
    return std::ranges::none_of(atoms.transientTypes, [&](xcb_atom_t type) { return snapshot.hasType(type); });
}

// The first match wins, so override-redirect outranks the type: such a window typed as a dock gets
// the panel layer.
std::int64_t x11WindowListLayer(const X11WindowSnapshot& snapshot, const X11LayerAtoms& atoms) {
    if (snapshot.overrideRedirect) return x11IsOverrideRedirectPanel(snapshot, atoms) ? kX11PanelLayer : kX11PopUpMenuLayer;
    if (snapshot.hasType(atoms.desktopType)) return kX11DesktopLayer;
    if (snapshot.hasType(atoms.dockType)) return kX11DockLayer;
    // Both states are needed: a window merely kept above stays in the normal layer.
    if (snapshot.hasState(atoms.aboveState) && snapshot.hasState(atoms.skipTaskbarState)) return kX11PanelLayer;
    return kX11NormalLayer;
}

}  // namespace corvane
