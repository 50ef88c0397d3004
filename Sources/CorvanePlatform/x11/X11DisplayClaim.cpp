#include "CorvanePlatform/x11/X11DisplayClaim.hpp"

#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <utility>

namespace corvane {

namespace {

xcb_atom_t x11ClaimSelection(X11Connection& connection) {
    const std::string name = "_CORVANE_S" + std::to_string(connection.screenNumber());
    auto reply = connection.reply(xcb_intern_atom_reply, xcb_intern_atom(connection.raw(), 0, static_cast<std::uint16_t>(name.size()), name.data()));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

X11DisplayClaim::X11DisplayClaim(std::shared_ptr<X11Desktop> desktop, std::string displayName)
    : desktop_(std::move(desktop)), displayName_(std::move(displayName)) {}

std::optional<DisplayClaimRefusal> X11DisplayClaim::claim() {
    auto& connection = desktop_->connection();
    auto* raw = connection.raw();
    const xcb_atom_t selection = x11ClaimSelection(connection);
    const xcb_window_t own = connection.ownWindow();
    const auto pid = static_cast<std::uint32_t>(desktop_->ownPID());
    xcb_change_property(raw, XCB_PROP_MODE_REPLACE, own, connection.ewmh()._NET_WM_PID, XCB_ATOM_CARDINAL, 32, 1, &pid);
    // Two started at once: with the server grabbed between the look and the
    // take, only one of them finds the selection free.
    xcb_grab_server(raw);
    const auto owner = connection.reply(xcb_get_selection_owner_reply, xcb_get_selection_owner(raw, selection));
    const xcb_window_t holder = owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
    if (holder == XCB_WINDOW_NONE) xcb_set_selection_owner(raw, own, selection, XCB_CURRENT_TIME);
    xcb_ungrab_server(raw);
    connection.flush();
    if (holder == XCB_WINDOW_NONE || holder == own) return std::nullopt;
    const ProcessID holderPID = x11WindowPIDs(connection, {holder}).front();
    return DisplayClaimRefusal{displayName_, holderPID > 0 ? std::optional(holderPID) : std::nullopt};
}

}  // namespace corvane
