#include "CorvanePlatform/x11/X11Monitors.hpp"

#include "CorvanePlatform/Digests.hpp"
#include "CorvanePlatform/x11/X11Properties.hpp"

#include <xcb/randr.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace corvane {

namespace {

std::string x11UUIDFromBytes(const std::string& identity) {
    const Sha256Digest digest = sha256Digest(identity);
    std::string text;
    for (int index = 0; index < 16; ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10) text += '-';
        std::array<char, 3> hex{};
        std::snprintf(hex.data(), hex.size(), "%02X", digest[static_cast<std::size_t>(index)]);
        text += hex.data();
    }
    return text;
}

std::string x11AtomName(X11Connection& connection, xcb_atom_t atom) {
    auto reply = connection.reply(xcb_get_atom_name_reply, xcb_get_atom_name(connection.raw(), atom));
    if (!reply) return {};
    return std::string(xcb_get_atom_name_name(reply.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

// The output's name followed by its EDID bytes.
std::string x11OutputIdentity(X11Connection& connection, xcb_randr_output_t output) {
    auto* raw = connection.raw();
    std::string identity;
    auto info = connection.reply(xcb_randr_get_output_info_reply, xcb_randr_get_output_info(raw, output, XCB_CURRENT_TIME));
    if (info) {
        identity.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                        static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
    }
    auto edid = connection.reply(xcb_randr_get_output_property_reply,
                                 xcb_randr_get_output_property(raw, output, connection.atoms().edid, XCB_ATOM_INTEGER, 0, 256, 0, 0));
    if (edid && edid->format == 8) {
        identity.append(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(edid.get())),
                        static_cast<std::size_t>(xcb_randr_get_output_property_data_length(edid.get())));
    }
    return identity;
}

X11Monitor x11WholeScreen(X11Connection& connection) {
    auto geometry = connection.reply(xcb_get_geometry_reply, xcb_get_geometry(connection.raw(), connection.root()));
    X11Monitor monitor;
    monitor.id = 1;
    monitor.uuid = x11UUIDFromBytes("screen");
    monitor.isPrimary = true;
    if (geometry) monitor.bounds = Rect(0, 0, geometry->width, geometry->height);
    return monitor;
}

}  // namespace

std::vector<X11Monitor> x11Monitors(X11Connection& connection) {
    auto* raw = connection.raw();
    const auto* randr = xcb_get_extension_data(raw, &xcb_randr_id);
    std::vector<X11Monitor> monitors;
    if (randr != nullptr && randr->present != 0) {
        auto reply = connection.reply(xcb_randr_get_monitors_reply, xcb_randr_get_monitors(raw, connection.root(), 1));
        if (reply) {
            for (auto iterator = xcb_randr_get_monitors_monitors_iterator(reply.get()); iterator.rem > 0; xcb_randr_monitor_info_next(&iterator)) {
                const auto* info = iterator.data;
                X11Monitor monitor;
                monitor.bounds = Rect(info->x, info->y, info->width, info->height);
                monitor.isPrimary = info->primary != 0;
                if (xcb_randr_monitor_info_outputs_length(info) > 0) {
                    const auto output = xcb_randr_monitor_info_outputs(info)[0];
                    monitor.id = output;
                    monitor.uuid = x11UUIDFromBytes(x11OutputIdentity(connection, output));
                } else {
                    monitor.id = info->name;
                    monitor.uuid = x11UUIDFromBytes(x11AtomName(connection, info->name));
                }
                monitors.push_back(std::move(monitor));
            }
        }
    }
    if (monitors.empty()) monitors.push_back(x11WholeScreen(connection));
    // The primary monitor is the main display; without one, the first stays first.
    std::ranges::stable_partition(monitors, [](const X11Monitor& monitor) { return monitor.isPrimary; });
    return monitors;
}

std::size_t x11MonitorHolding(const std::vector<X11Monitor>& monitors, const Rect& frame) {
    const auto overlap = [&](const Rect& bounds) {
        const double width = std::min(bounds.maxX(), frame.maxX()) - std::max(bounds.minX(), frame.minX());
        const double height = std::min(bounds.maxY(), frame.maxY()) - std::max(bounds.minY(), frame.minY());
        return width > 0 && height > 0 ? width * height : 0.0;
    };
    std::size_t holding = 0;
    double most = 0;
    for (std::size_t index = 0; index < monitors.size(); ++index) {
        if (const double area = overlap(monitors[index].bounds); area > most) {
            holding = index;
            most = area;
        }
    }
    return holding;
}

std::optional<Rect> x11WorkArea(const xcb_get_property_reply_t* workAreas, std::uint32_t desktop) {
    auto areas = x11Items32(workAreas, XCB_ATOM_CARDINAL, 4);
    if (!areas) return std::nullopt;
    const std::size_t first = areas->size() >= (desktop + 1) * 4 ? desktop * 4 : 0;
    const auto& items = *areas;
    return Rect(static_cast<std::int32_t>(items[first]), static_cast<std::int32_t>(items[first + 1]), items[first + 2], items[first + 3]);
}

Rect x11VisibleFrame(const Rect& bounds, const std::optional<Rect>& workArea) {
    if (!workArea) return bounds;
    const double minX = std::max(bounds.minX(), workArea->minX());
    const double minY = std::max(bounds.minY(), workArea->minY());
    const double maxX = std::min(bounds.maxX(), workArea->maxX());
    const double maxY = std::min(bounds.maxY(), workArea->maxY());
    if (maxX <= minX || maxY <= minY) return bounds;
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

bool x11CoversAMonitor(const std::vector<X11Monitor>& monitors, const Rect& frame) {
    return std::ranges::any_of(monitors, [&](const X11Monitor& monitor) {
        const Rect& bounds = monitor.bounds;
        return frame.minX() <= bounds.minX() && frame.minY() <= bounds.minY() && frame.maxX() >= bounds.maxX() && frame.maxY() >= bounds.maxY();
    });
}

}  // namespace corvane
