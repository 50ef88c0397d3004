/*
 * Follows the owner of the screen's compositing-manager selection. watch() must run first on the
 * connection whose events are later passed to isOwnerChange(); until then, or without XFixes, that
 * test answers false. isRunning() needs no such preparation and waits for a reply from the server.
 */
#include "CorvanePlatform/x11/X11CompositingManagerWatch.hpp"

#include <xcb/xfixes.h>

namespace corvane {

void X11CompositingManagerWatch::watch(X11Connection& connection) {
    auto* raw = connection.raw();
    selection_ = connection.ewmh()._NET_WM_CM_Sn[connection.screenNumber()];
    const auto* extension = xcb_get_extension_data(raw, &xcb_xfixes_id);
    hasXFixes_ = extension != nullptr && extension->present != 0;
    if (!hasXFixes_) return;
    // Extension event numbers are assigned by the server at run time, so isOwnerChange() adds the
    // event's offset to this base.
    eventBase_ = extension->first_event;
    // The extension answers nothing before a client has told its version.
    hasXFixes_ = connection.reply(xcb_xfixes_query_version_reply, xcb_xfixes_query_version(raw, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION)) != nullptr;
    if (!hasXFixes_) return;
    xcb_xfixes_select_selection_input(raw, connection.root(), selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    connection.flush();
}

bool X11CompositingManagerWatch::isOwnerChange(const xcb_generic_event_t& event) const {
    // The top bit only marks events sent by another client, so it is masked off before the
    // comparison.
    if (!hasXFixes_ || (event.response_type & 0x7f) != eventBase_ + XCB_XFIXES_SELECTION_NOTIFY) return false;
    return reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event).selection == selection_;
}

bool X11CompositingManagerWatch::isRunning(X11Connection& connection) {
    auto& ewmh = connection.ewmh();
    const auto reply = connection.reply(xcb_get_selection_owner_reply, xcb_ewmh_get_wm_cm_owner(&ewmh, connection.screenNumber()));
    // A failed request counts as no manager running.
    return reply && reply->owner != XCB_WINDOW_NONE;
}

}  // namespace corvane
