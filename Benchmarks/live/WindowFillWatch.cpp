// When windows reach a size, seen from the X server's own notices (a tool of
// scripts/bench-live, not a test). A look at the whole window tree takes
// 1.5 s with 500 terminals open, so a script polling it measures its own
// looks as much as the window manager; this watcher hears each window's
// resize as it happens instead.
//
//   window_fill_watch PREFIX COUNT MIN_WIDTH MIN_HEIGHT TIMEOUT_SECONDS
//
// Watches the managed windows (the root's _NET_CLIENT_LIST) whose name
// starts with PREFIX. Prints "watching" once it listens, then a line
// "filled NAME APPEARED FILLED" for each window the first time it is at
// least MIN_WIDTH by MIN_HEIGHT, in seconds since "watching" (APPEARED is 0
// for a window listed then), and "all FILLED" once COUNT windows did. Ends
// then, or after TIMEOUT_SECONDS with "timeout FILLED_COUNT", status 1.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Watched {
    std::string name;
    double appeared = 0;
    bool filled = false;
};

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

class FillWatch {
public:
    FillWatch(xcb_connection_t* connection, std::string prefix, int count, int minWidth, int minHeight)
        : connection_(connection), prefix_(std::move(prefix)), count_(count), minWidth_(minWidth), minHeight_(minHeight) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        clientList_ = atom("_NET_CLIENT_LIST");
        const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootEvents);
        xcb_flush(connection_);
        start_ = Clock::now();
        std::printf("watching\n");
        std::fflush(stdout);
        takeInNewClients();
    }

    bool isDone() const { return filledCount_ >= count_; }
    int filledCount() const { return filledCount_; }
    double secondsSinceStart() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    void handle(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY: {
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                if (notify.window == root_ && notify.atom == clientList_) takeInNewClients();
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                const auto& notify = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
                noteSize(notify.window, notify.width, notify.height);
                break;
            }
            default: break;
        }
    }

private:
    xcb_atom_t atom(const char* name) {
        const ReplyPointer<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : XCB_ATOM_NONE;
    }

    std::vector<xcb_window_t> clients() {
        const ReplyPointer<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, root_, clientList_, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr));
        if (!reply || reply->format != 32) return {};
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        return {ids, ids + xcb_get_property_value_length(reply.get()) / 4};
    }

    // Each window newly listed: its resizes are heard from now on, then its
    // name and its size are read, all asked at once and answered after.
    void takeInNewClients() {
        const double now = secondsSinceStart();
        std::vector<xcb_window_t> fresh;
        for (const xcb_window_t window : clients()) {
            if (seen_.insert(window).second) fresh.push_back(window);
        }
        const std::uint32_t clientEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        std::vector<xcb_get_property_cookie_t> names;
        std::vector<xcb_get_geometry_cookie_t> sizes;
        for (const xcb_window_t window : fresh) {
            xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &clientEvents);
            names.push_back(xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256));
            sizes.push_back(xcb_get_geometry(connection_, window));
        }
        for (std::size_t index = 0; index < fresh.size(); ++index) {
            const ReplyPointer<xcb_get_property_reply_t> name(xcb_get_property_reply(connection_, names[index], nullptr));
            const ReplyPointer<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(connection_, sizes[index], nullptr));
            if (!name || !size) continue;
            const std::string text(static_cast<const char*>(xcb_get_property_value(name.get())),
                                   static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
            if (text.rfind(prefix_, 0) != 0) continue;
            watched_[fresh[index]] = Watched{text, isFirstLook_ ? 0 : now};
            noteSize(fresh[index], size->width, size->height);
        }
        isFirstLook_ = false;
    }

    void noteSize(xcb_window_t window, int width, int height) {
        const auto found = watched_.find(window);
        if (found == watched_.end() || found->second.filled || width < minWidth_ || height < minHeight_) return;
        found->second.filled = true;
        ++filledCount_;
        const double now = secondsSinceStart();
        std::printf("filled %s %.3f %.3f\n", found->second.name.c_str(), found->second.appeared, now);
        if (isDone()) std::printf("all %.3f\n", now);
        std::fflush(stdout);
    }

    xcb_connection_t* connection_;
    std::string prefix_;
    int count_;
    int minWidth_;
    int minHeight_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t clientList_ = XCB_ATOM_NONE;
    Clock::time_point start_;
    std::set<xcb_window_t> seen_;
    std::map<xcb_window_t, Watched> watched_;
    int filledCount_ = 0;
    bool isFirstLook_ = true;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: window_fill_watch PREFIX COUNT MIN_WIDTH MIN_HEIGHT TIMEOUT_SECONDS\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "window_fill_watch: cannot reach the display\n");
        return 2;
    }
    const double timeout = std::atof(argv[5]);
    FillWatch watch(connection, argv[1], std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    pollfd server{.fd = xcb_get_file_descriptor(connection), .events = POLLIN, .revents = 0};
    while (!watch.isDone()) {
        const double left = timeout - watch.secondsSinceStart();
        if (left <= 0) break;
        while (const ReplyPointer<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) watch.handle(*event);
        if (watch.isDone()) break;
        if (xcb_connection_has_error(connection) != 0) break;
        poll(&server, 1, static_cast<int>(left * 1000) + 1);
    }
    const bool done = watch.isDone();
    if (!done) std::printf("timeout %d\n", watch.filledCount());
    std::fflush(stdout);
    xcb_disconnect(connection);
    return done ? 0 : 1;
}
