/*
 * Opens and closes the display connection, sends requests whose outcome is checked, and posts
 * private messages to the connection's own event stream. open() returns an object only after
 * setUp() has found the screen, interned the atoms and created the hidden window that the private
 * messages are addressed to. Waits for replies and errors go through one mutex, and a broken
 * connection is noticed in hasFailed(), which reports it once.
 */
#include "CorvanePlatform/x11/X11Connection.hpp"

#include "CorvanePlatform/XcbClientMessage.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string_view>

namespace corvane {

namespace {

// The 0 asks the server to create the atom when no client has named it yet. A failed request gives
// XCB_ATOM_NONE.
xcb_atom_t x11InternAtom(X11Connection& connection, std::string_view name) {
    auto reply = connection.reply(xcb_intern_atom_reply, xcb_intern_atom(connection.raw(), 0, static_cast<std::uint16_t>(name.size()), name.data()));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::open(const std::optional<std::string>& displayName) {
    std::unique_ptr<X11Connection> connection(new X11Connection());
    connection->connection_ = xcb_connect(displayName ? displayName->c_str() : nullptr, &connection->screenNumber_);
    // xcb_connect returns a connection object even when it fails, so the error state has to be
    // asked for. On each early return the destructor releases what was set up so far.
    if (connection->connection_ == nullptr || xcb_connection_has_error(connection->connection_) != 0) return nullptr;
    if (!connection->setUp()) return nullptr;
    return connection;
}

bool X11Connection::setUp() {
    // Steps to the screen the display name chose: for number 1, one step from the first root.
    // Running out of roots means the server has no such screen.
    auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int index = 0; iterator.rem > 0 && index < screenNumber_; ++index) xcb_screen_next(&iterator);
    if (iterator.rem == 0) return false;
    screen_ = iterator.data;

    auto* cookies = xcb_ewmh_init_atoms(connection_, &ewmh_);
    // The second call collects the replies to the requests made by the first and frees the
    // cookies. Only after both succeed may the destructor wipe the structure.
    if (cookies == nullptr || xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr) == 0) return false;
    ewmhInitialised_ = true;
    atoms_.wmChangeState = x11InternAtom(*this, "WM_CHANGE_STATE");
    atoms_.wmState = x11InternAtom(*this, "WM_STATE");
    atoms_.edid = x11InternAtom(*this, "EDID");
    atoms_.gtkFrameExtents = x11InternAtom(*this, "_GTK_FRAME_EXTENTS");
    atoms_.openboxConfigFile = x11InternAtom(*this, "_OB_CONFIG_FILE");
    atoms_.stopEventThread = x11InternAtom(*this, "_CORVANE_STOP_EVENTS");
    atoms_.eventBarrier = x11InternAtom(*this, "_CORVANE_EVENT_BARRIER");

    std::random_device entropy;
    for (auto& word : messageSecret_) word = entropy();
    ownWindow_ = xcb_generate_id(connection_);
    // An input-only window must have depth 0, which is the value of the first XCB_COPY_FROM_PARENT
    // here.
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, ownWindow_, screen_->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(connection_);
    return !hasFailed();
}

X11Connection::~X11Connection() {
    if (ewmhInitialised_) xcb_ewmh_connection_wipe(&ewmh_);
    if (connection_ != nullptr) xcb_disconnect(connection_);
}

bool X11Connection::sendRootMessage(xcb_window_t window, xcb_atom_t type, std::span<const std::uint32_t> data, const X11RequestIssued& issued) {
    const xcb_client_message_event_t event = xcbClientMessage(window, type, data);
    std::array<char, 32> bytes{};
    std::memcpy(bytes.data(), &event, sizeof(event));
    // The substructure masks on the root window route the message to the window manager, which
    // holds the redirect selection there.
    const auto cookie = xcb_send_event_checked(connection_, 0, root(),
                                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, bytes.data());
    // Events caused by the request may arrive while this thread still waits below, so its number
    // is handed out first.
    if (issued) issued(cookie.sequence);
    return succeeded(cookie);
}

void X11Connection::postStopMessage() { postOwnMessage(atoms_.stopEventThread, 0); }

bool X11Connection::isStopMessage(const xcb_generic_event_t& event) const { return ownMessageValue(event, atoms_.stopEventThread).has_value(); }

void X11Connection::postBarrierMessage(std::uint32_t number) { postOwnMessage(atoms_.eventBarrier, number); }

std::optional<std::uint32_t> X11Connection::barrierNumber(const xcb_generic_event_t& event) const {
    return ownMessageValue(event, atoms_.eventBarrier);
}

// The secret fills the message's first four words, the value the fifth.
void X11Connection::postOwnMessage(xcb_atom_t type, std::uint32_t value) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = ownWindow_;
    event.type = type;
    for (std::size_t index = 0; index < messageSecret_.size(); ++index) event.data.data32[index] = messageSecret_[index];
    event.data.data32[messageSecret_.size()] = value;
    // No mask: the event goes to the window's creator, this connection.
    xcb_send_event(connection_, 0, ownWindow_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

std::optional<std::uint32_t> X11Connection::ownMessageValue(const xcb_generic_event_t& event, xcb_atom_t type) const {
    // Messages sent with xcb_send_event arrive with the top bit set; the mask removes it. Window,
    // type and format are checked before the data is read as 32-bit words, and a wrong secret
    // makes the message count as foreign.
    if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE) return std::nullopt;
    const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
    if (message.window != ownWindow_ || message.type != type || message.format != 32) return std::nullopt;
    if (!std::equal(messageSecret_.begin(), messageSecret_.end(), message.data.data32)) return std::nullopt;
    return message.data.data32[messageSecret_.size()];
}

bool X11Connection::hasFailed() const {
    if (xcb_connection_has_error(connection_) == 0) return false;
    // The exchange lets exactly one thread through. The flag is set even when no handler is
    // present, so one installed after the loss was found is not called.
    if (!isLossReported_.exchange(true) && lossHandler_) lossHandler_();
    return true;
}

// A broken connection also yields no error object, so the absence of an error alone would not
// prove success. The loss handler runs here after the reply mutex is released.
bool X11Connection::succeeded(xcb_void_cookie_t cookie) { return requestError(cookie) == nullptr && !hasFailed(); }

X11Reply<xcb_generic_error_t> X11Connection::requestError(xcb_void_cookie_t cookie) {
    std::lock_guard<std::mutex> waiting(replyWait_);
    return X11Reply<xcb_generic_error_t>(xcb_request_check(connection_, cookie));
}

}  // namespace corvane
