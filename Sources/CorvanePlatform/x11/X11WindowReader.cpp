#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <xcb/res.h>

#include <algorithm>
#include <array>

namespace corvane {

namespace {

struct X11WindowCookies {
    xcb_get_property_cookie_t netName;
    xcb_get_property_cookie_t name;
    xcb_get_property_cookie_t types;
    xcb_get_property_cookie_t states;
    xcb_get_property_cookie_t desktop;
    xcb_get_property_cookie_t extents;
    xcb_get_property_cookie_t windowClass;
    xcb_get_property_cookie_t clientShadow;
    xcb_get_property_cookie_t transientFor;
    xcb_get_property_cookie_t sizeHints;
    xcb_get_property_cookie_t wmState;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_window_attributes_cookie_t attributes;
};

// The properties asked for are those x11SnapshotReadsProperty names.
X11WindowCookies x11RequestWindow(X11Connection& connection, xcb_window_t window) {
    auto* raw = connection.raw();
    auto& ewmh = connection.ewmh();
    return X11WindowCookies{
        x11RequestProperty(raw, window, ewmh._NET_WM_NAME),
        x11RequestProperty(raw, window, XCB_ATOM_WM_NAME),
        x11RequestProperty(raw, window, ewmh._NET_WM_WINDOW_TYPE),
        x11RequestProperty(raw, window, ewmh._NET_WM_STATE),
        x11RequestProperty(raw, window, ewmh._NET_WM_DESKTOP),
        x11RequestProperty(raw, window, ewmh._NET_FRAME_EXTENTS),
        x11RequestProperty(raw, window, XCB_ATOM_WM_CLASS),
        x11RequestProperty(raw, window, connection.atoms().gtkFrameExtents),
        x11RequestProperty(raw, window, XCB_ATOM_WM_TRANSIENT_FOR),
        x11RequestProperty(raw, window, XCB_ATOM_WM_NORMAL_HINTS),
        x11RequestProperty(raw, window, connection.atoms().wmState),
        xcb_get_geometry(raw, window),
        xcb_translate_coordinates(raw, window, connection.root(), 0, 0),
        xcb_get_window_attributes(raw, window),
    };
}

// Four CARDINALs: left, right, top, bottom; none when malformed.
X11FrameExtents x11Margins(const xcb_get_property_reply_t* reply) {
    auto value = x11Items32(reply, XCB_ATOM_CARDINAL, 4);
    if (!value) return {};
    return X11FrameExtents{double((*value)[0]), double((*value)[1]), double((*value)[2]), double((*value)[3])};
}

// A shadow that would leave nothing of the window is no shadow: the client
// wrote margins for another size, and the whole area is taken as seen.
X11FrameExtents x11ClientShadow(const xcb_get_property_reply_t* reply, Size client) {
    const X11FrameExtents shadow = x11Margins(reply);
    if (shadow.left + shadow.right >= client.width || shadow.top + shadow.bottom >= client.height) return {};
    return shadow;
}

// _NET_WM_NAME in UTF-8 first, else WM_NAME in Latin-1 or UTF-8.
std::optional<std::string> x11TitleOf(const xcb_get_property_reply_t* netName, const xcb_get_property_reply_t* name, xcb_atom_t utf8) {
    auto title = x11Text(netName, utf8);
    if (!title) title = x11Text(name, XCB_ATOM_STRING);
    if (!title) title = x11Text(name, utf8);
    return title;
}

std::optional<X11WindowSnapshot> x11CollectWindow(X11Connection& connection, xcb_window_t window, const X11WindowCookies& cookies) {
    auto& ewmh = connection.ewmh();
    auto netName = x11PropertyReply(connection, cookies.netName);
    auto name = x11PropertyReply(connection, cookies.name);
    auto types = x11PropertyReply(connection, cookies.types);
    auto states = x11PropertyReply(connection, cookies.states);
    auto desktop = x11PropertyReply(connection, cookies.desktop);
    auto extents = x11PropertyReply(connection, cookies.extents);
    auto windowClass = x11PropertyReply(connection, cookies.windowClass);
    auto clientShadow = x11PropertyReply(connection, cookies.clientShadow);
    auto transientFor = x11PropertyReply(connection, cookies.transientFor);
    auto sizeHints = x11PropertyReply(connection, cookies.sizeHints);
    auto wmState = x11PropertyReply(connection, cookies.wmState);
    auto geometry = connection.reply(xcb_get_geometry_reply, cookies.geometry);
    auto origin = connection.reply(xcb_translate_coordinates_reply, cookies.origin);
    auto attributes = connection.reply(xcb_get_window_attributes_reply, cookies.attributes);
    if (!geometry || !origin || !attributes) return std::nullopt;

    X11WindowSnapshot snapshot;
    snapshot.id = window;
    snapshot.title = x11TitleOf(netName.get(), name.get(), ewmh.UTF8_STRING);
    snapshot.titleFromNetWMName = x11Text(netName.get(), ewmh.UTF8_STRING).has_value();
    snapshot.types = x11Items32(types.get(), XCB_ATOM_ATOM, 0).value_or(std::vector<std::uint32_t>{});
    snapshot.states = x11Items32(states.get(), XCB_ATOM_ATOM, 0).value_or(std::vector<std::uint32_t>{});
    if (auto value = x11Items32(desktop.get(), XCB_ATOM_CARDINAL, 1)) snapshot.desktop = value->front();
    snapshot.extents = x11Margins(extents.get());
    snapshot.windowClass = x11WindowClass(windowClass.get());
    snapshot.transientFor = x11FirstItem32(transientFor.get(), XCB_ATOM_WINDOW);
    // Transient for nothing or for the root: a window of no other window.
    if (snapshot.transientFor == XCB_WINDOW_NONE || snapshot.transientFor == connection.root()) snapshot.transientFor.reset();
    snapshot.sizeHints = x11SizeHints(sizeHints.get());
    snapshot.isIconic = x11FirstItem32(wmState.get(), connection.atoms().wmState) == kX11IconicState;
    snapshot.clientFrame = Rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    snapshot.clientShadow = x11ClientShadow(clientShadow.get(), snapshot.clientFrame.size);
    snapshot.isViewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    snapshot.overrideRedirect = attributes->override_redirect != 0;
    snapshot.isInputOnly = attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
    return snapshot;
}

}  // namespace

bool X11WindowSnapshot::hasState(xcb_atom_t state) const { return std::ranges::find(states, state) != states.end(); }
bool X11WindowSnapshot::hasType(xcb_atom_t type) const { return std::ranges::find(types, type) != types.end(); }

std::vector<std::optional<X11WindowSnapshot>> x11ReadWindows(X11Connection& connection, const std::vector<xcb_window_t>& windows) {
    std::vector<X11WindowCookies> cookies;
    cookies.reserve(windows.size());
    for (auto window : windows) cookies.push_back(x11RequestWindow(connection, window));
    std::vector<std::optional<X11WindowSnapshot>> snapshots;
    snapshots.reserve(windows.size());
    for (std::size_t index = 0; index < windows.size(); ++index) snapshots.push_back(x11CollectWindow(connection, windows[index], cookies[index]));
    return snapshots;
}

std::optional<X11WindowSnapshot> x11ReadWindow(X11Connection& connection, xcb_window_t window) {
    return x11ReadWindows(connection, {window}).front();
}

bool x11IsTitleProperty(X11Connection& connection, xcb_atom_t atom) { return atom == connection.ewmh()._NET_WM_NAME || atom == XCB_ATOM_WM_NAME; }

bool x11SnapshotReadsProperty(X11Connection& connection, xcb_atom_t atom) {
    auto& ewmh = connection.ewmh();
    const std::array<xcb_atom_t, 11> read{ewmh._NET_WM_NAME,      XCB_ATOM_WM_NAME,          ewmh._NET_WM_WINDOW_TYPE,           ewmh._NET_WM_STATE,
                                          ewmh._NET_WM_DESKTOP,   ewmh._NET_FRAME_EXTENTS,   XCB_ATOM_WM_CLASS,                  connection.atoms().gtkFrameExtents,
                                          XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WM_NORMAL_HINTS, connection.atoms().wmState};
    return std::ranges::find(read, atom) != read.end();
}

std::vector<ProcessID> x11WindowPIDs(X11Connection& connection, const std::vector<xcb_window_t>& windows) {
    auto* raw = connection.raw();
    std::vector<xcb_res_query_client_ids_cookie_t> resourceCookies;
    std::vector<xcb_get_property_cookie_t> propertyCookies;
    for (auto window : windows) {
        xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        resourceCookies.push_back(xcb_res_query_client_ids(raw, 1, &spec));
        propertyCookies.push_back(x11RequestProperty(raw, window, connection.ewmh()._NET_WM_PID));
    }
    std::vector<ProcessID> pids;
    for (std::size_t index = 0; index < windows.size(); ++index) {
        ProcessID pid = 0;
        auto reply = connection.reply(xcb_res_query_client_ids_reply, resourceCookies[index]);
        if (reply) {
            for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0; xcb_res_client_id_value_next(&ids)) {
                if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 && xcb_res_client_id_value_value_length(ids.data) == 1) {
                    pid = static_cast<ProcessID>(*xcb_res_client_id_value_value(ids.data));
                }
            }
        }
        auto property = x11PropertyReply(connection, propertyCookies[index]);
        if (pid <= 0) {
            if (auto value = x11Items32(property.get(), XCB_ATOM_CARDINAL, 1)) pid = static_cast<ProcessID>(value->front());
        }
        pids.push_back(pid > 0 ? pid : 0);
    }
    return pids;
}

std::vector<xcb_window_t> x11TopLevelAncestors(X11Connection& connection, const std::vector<xcb_window_t>& windows) {
    // Window managers nest a client a level or two deep; beyond that, none.
    constexpr int kDeepestNesting = 8;
    auto* raw = connection.raw();
    std::vector<xcb_window_t> ancestors(windows.size(), XCB_WINDOW_NONE);
    std::vector<xcb_window_t> current = windows;
    std::vector<std::size_t> climbing(windows.size());
    for (std::size_t index = 0; index < windows.size(); ++index) climbing[index] = index;
    for (int level = 0; level < kDeepestNesting && !climbing.empty(); ++level) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (const auto index : climbing) cookies.push_back(xcb_query_tree(raw, current[index]));
        std::vector<std::size_t> higher;
        for (std::size_t position = 0; position < climbing.size(); ++position) {
            const auto index = climbing[position];
            auto reply = connection.reply(xcb_query_tree_reply, cookies[position]);
            if (!reply || reply->parent == XCB_WINDOW_NONE) continue;
            if (reply->parent == connection.root()) {
                ancestors[index] = current[index];
            } else {
                current[index] = reply->parent;
                higher.push_back(index);
            }
        }
        climbing = std::move(higher);
    }
    return ancestors;
}

std::vector<xcb_window_t> x11RootWindowList(X11Connection& connection, xcb_atom_t property) {
    auto reply = x11ReadProperty(connection, connection.root(), property);
    return x11Items32(reply.get(), XCB_ATOM_WINDOW, 0).value_or(std::vector<std::uint32_t>{});
}

std::optional<std::uint32_t> x11RootCardinal(X11Connection& connection, xcb_atom_t property) {
    auto reply = x11ReadProperty(connection, connection.root(), property);
    auto items = x11Items32(reply.get(), XCB_ATOM_CARDINAL, 1);
    if (!items) return std::nullopt;
    return items->front();
}

xcb_window_t x11ActiveWindow(X11Connection& connection) {
    auto reply = x11ReadProperty(connection, connection.root(), connection.ewmh()._NET_ACTIVE_WINDOW);
    auto items = x11Items32(reply.get(), XCB_ATOM_WINDOW, 1);
    return items ? items->front() : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace corvane
