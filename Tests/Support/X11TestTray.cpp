/*
 * Plays the desktop panel's side of the tray protocol over an X connection of its own. The
 * constructor creates and maps the strip, claims the tray selection with it, then announces it on
 * the root window. No thread or callback runs afterwards: dock requests wait in the connection's
 * queue until dockedIconOf drains them, and each one passes through takeInRequests to dock. The
 * list of docked icons serves both to place the next icon and to search by process, so a test has
 * to ask repeatedly until its icon appears.
 */
#include "Support/X11TestTray.hpp"

#include "CorvanePlatform/XcbClientMessage.hpp"
#include "Support/X11Reply.hpp"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace corvane::testing {

namespace {

// Icons are square, side by side in the strip with a margin around each.
constexpr int kIconSize = 24;
constexpr int kIconMargin = 4;
// Room for four icons with a margin on both sides of each: 4 * (24 + 4) + 4 = 116 pixels.
constexpr int kStripWidth = 4 * (kIconSize + kIconMargin) + kIconMargin;
constexpr int kStripHeight = kIconSize + 2 * kIconMargin;
// A dark panel: the icon's light outline shows on it.
constexpr std::uint32_t kStripColour = 0x303030;

// The tray protocol's opcode for an icon asking to be docked, and the
// embedding protocol's message telling a client it was embedded.
constexpr std::uint32_t kRequestDock = 0;
constexpr std::uint32_t kEmbeddedNotify = 0;

void sendClientMessage(xcb_connection_t* connection, xcb_window_t destination, std::uint32_t eventMask, xcb_window_t window, xcb_atom_t type,
                       const std::vector<std::uint32_t>& data) {
    const xcb_client_message_event_t message = xcbClientMessage(window, type, data);
    xcb_send_event(connection, 0, destination, eventMask, reinterpret_cast<const char*>(&message));
}

}  // namespace

X11TestTray::X11TestTray(const std::string& displayName) {
    connection_ = xcb_connect(displayName.c_str(), nullptr);
    if (xcb_connection_has_error(connection_) != 0) {
        // A failed xcb connection is still an object that has to be released, and the destructor
        // does not run when the constructor throws.
        xcb_disconnect(connection_);
        throw std::runtime_error("the tray cannot connect to " + displayName);
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
    strip_ = xcb_generate_id(connection_);
    // Override-redirect: the window manager neither frames it nor reserves room for it.
    const std::uint32_t values[] = {kStripColour, 1};
    // The values follow the ascending order of the mask bits, background first. On a 1280 pixel
    // wide screen the strip starts at x = 1280 - 116 = 1164.
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, strip_, root_, static_cast<std::int16_t>(screen->width_in_pixels - kStripWidth), 0,
                      kStripWidth, kStripHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const std::uint32_t horizontal = 0;
    // Set before the selection is claimed, so a client that finds the owner can already read the
    // orientation.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, strip_, atom("_NET_SYSTEM_TRAY_ORIENTATION"), XCB_ATOM_CARDINAL, 32, 1, &horizontal);
    xcb_map_window(connection_, strip_);

    const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
    xcb_set_selection_owner(connection_, strip_, selection, XCB_CURRENT_TIME);
    // Claiming a selection has no reply, so the owner is read back; a missing reply counts as
    // failure too.
    X11Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr));
    if (!owner || owner->owner != strip_) {
        xcb_disconnect(connection_);
        throw std::runtime_error("another client owns the system tray of " + displayName);
    }
    // Clients that started before the tray learn of it from this message.
    sendClientMessage(connection_, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, root_, atom("MANAGER"), {XCB_CURRENT_TIME, selection, strip_});
    xcb_flush(connection_);
}

X11TestTray::~X11TestTray() {
    // The selection goes with the window that owns it.
    xcb_destroy_window(connection_, strip_);
    xcb_disconnect(connection_);
}

xcb_atom_t X11TestTray::atom(const std::string& name) const {
    X11Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    // The atom is created if the server does not know it yet; NONE means that no reply came.
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void X11TestTray::takeInRequests() {
    // Polling never blocks, so this handles what has arrived and returns; each event is freed
    // here.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The mask removes the flag the server sets on events sent by clients, which dock requests
        // carry.
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->type == opcode_ && message->format == 32 && message->data.data32[1] == kRequestDock) dock(message->data.data32[2]);
        }
        std::free(event);
    }
}

void X11TestTray::dock(xcb_window_t icon) {
    // Counts the icons docked before this one, so it must run before the push below: x is 4 for
    // the first, 32 for the second.
    const int x = kIconMargin + static_cast<int>(icons_.size()) * (kIconSize + kIconMargin);
    xcb_reparent_window(connection_, icon, strip_, static_cast<std::int16_t>(x), kIconMargin);
    const std::uint32_t size[] = {kIconSize, kIconSize};
    xcb_configure_window(connection_, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    sendClientMessage(connection_, icon, XCB_EVENT_MASK_NO_EVENT, icon, atom("_XEMBED"), {XCB_CURRENT_TIME, kEmbeddedNotify, 0, strip_});
    xcb_map_window(connection_, icon);
    xcb_flush(connection_);
    icons_.push_back(icon);
}

xcb_window_t X11TestTray::dockedIconOf(ProcessID pid) {
    takeInRequests();
    // Above the windows mapped since, as a panel stays.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    // The strip is override-redirect, so the server restacks it without asking the window manager.
    xcb_configure_window(connection_, strip_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(connection_);
    const xcb_atom_t pidProperty = atom("_NET_WM_PID");
    for (const xcb_window_t icon : icons_) {
        X11Reply<xcb_get_property_reply_t> named(
            xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, icon, pidProperty, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        // An icon that is gone gives no reply and one without the property gives format 0; both
        // are skipped. The first docked match wins.
        if (named && named->format == 32 && xcb_get_property_value_length(named.get()) == 4 &&
            static_cast<ProcessID>(*static_cast<const std::uint32_t*>(xcb_get_property_value(named.get()))) == pid) {
            return icon;
        }
    }
    return 0;
}

}  // namespace corvane::testing
