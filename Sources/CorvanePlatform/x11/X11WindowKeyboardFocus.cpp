#include "CorvanePlatform/x11/X11WindowKeyboardFocus.hpp"

#include "CorvanePlatform/x11/X11RequestSequence.hpp"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The runtime's own annotations; no sanitizer header declares them.
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#define CORVANE_THREAD_SANITIZER 1
#endif
#endif

namespace corvane {

namespace {

// Qt reads X events on a thread of its own and hands each to the main
// thread through its event queue's atomics; Qt is not instrumented, so
// ThreadSanitizer does not see that order. The event is copied here with
// the sanitizer's checks off for the copy alone, and only the copy is read.
xcb_generic_event_t takeOverQtEvent(const void* event) {
#ifdef CORVANE_THREAD_SANITIZER
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
#endif
    const xcb_generic_event_t copy = *static_cast<const xcb_generic_event_t*>(event);
#ifdef CORVANE_THREAD_SANITIZER
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
    return copy;
}

// A grab lends the keyboard for as long as a key is held (a hot key of the
// program's own) and gives it back on release: no change of focus. Pointer
// details are sent to the window under the pointer, whoever has the focus.
bool movesKeyboard(std::uint8_t mode, std::uint8_t detail) {
    if (mode == XCB_NOTIFY_MODE_GRAB || mode == XCB_NOTIFY_MODE_UNGRAB) return false;
    return detail != XCB_NOTIFY_DETAIL_POINTER && detail != XCB_NOTIFY_DETAIL_POINTER_ROOT && detail != XCB_NOTIFY_DETAIL_NONE;
}

}  // namespace

void X11WindowKeyboardFocus::noteServerAnswer(bool hasKeyboard, std::uint32_t requestSequence) {
    hasKeyboard_ = hasKeyboard;
    lostKeyboard_ = false;
    answeredAt_ = requestSequence;
}

void X11WindowKeyboardFocus::noteEvent(const xcb_generic_event_t& event) {
    // Sent by a client, not by the server: it moved nothing.
    if ((event.response_type & 0x80) != 0) return;
    const std::uint8_t type = event.response_type & 0x7f;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT) return;
    if (answeredAt_ && !x11EventFollowsRequest(event.full_sequence, *answeredAt_)) return;
    const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(event);
    if (!movesKeyboard(focus.mode, focus.detail)) return;
    // Focus moving to a window inside this one stays in it.
    if (type == XCB_FOCUS_OUT && focus.detail == XCB_NOTIFY_DETAIL_INFERIOR) return;
    const bool hasKeyboard = type == XCB_FOCUS_IN;
    if (hasKeyboard == hasKeyboard_) return;
    hasKeyboard_ = hasKeyboard;
    lostKeyboard_ = !hasKeyboard;
}

void X11WindowKeyboardFocus::noteNativeEvent(const void* event) { noteEvent(takeOverQtEvent(event)); }

std::unique_ptr<WindowKeyboardFocus> makeX11WindowKeyboardFocus() { return std::make_unique<X11WindowKeyboardFocus>(); }

}  // namespace corvane
