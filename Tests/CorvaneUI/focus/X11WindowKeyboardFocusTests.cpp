/*
 * Runs scripted sequences of X server answers and focus events through X11WindowKeyboardFocus and
 * checks what it reports after each one. An answer goes to noteServerAnswer() and an event to
 * noteEvent(), so both kinds feed one state, ordered by sequence number rather than by the order
 * they are read. lostKeyboard() is checked after every step, hasKeyboard() once at the end of a
 * case. No X connection is needed, because the events are built in memory.
 */
#include "CorvanePlatform/x11/X11WindowKeyboardFocus.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace corvane {
namespace {

// The server's reply to a focus query, with the sequence number of the request it answers. That
// number is the line events are measured against: after an answer at 50, a focus-out at 49 is old
// news, while one at 52 is a loss.
struct KeyboardFocusAnswer {
    bool hasKeyboard;
    std::uint32_t requestSequence;
};

struct KeyboardFocusEvent {
    std::uint8_t type;
    std::uint8_t mode;
    std::uint8_t detail;
    // The full 32-bit number; the protocol's own field holds just the low 16 bits.
    std::uint32_t sequence;
    // Whether the window reads as having lost the keyboard after the event.
    bool lostAfter;
    bool sentByClient = false;
};

using KeyboardFocusStep = std::variant<KeyboardFocusAnswer, KeyboardFocusEvent>;

KeyboardFocusEvent keyboardFocusIn(std::uint32_t sequence, bool lostAfter, std::uint8_t mode = XCB_NOTIFY_MODE_NORMAL,
                   std::uint8_t detail = XCB_NOTIFY_DETAIL_NONLINEAR) {
    return {XCB_FOCUS_IN, mode, detail, sequence, lostAfter};
}

KeyboardFocusEvent keyboardFocusOut(std::uint32_t sequence, bool lostAfter, std::uint8_t mode = XCB_NOTIFY_MODE_NORMAL,
                    std::uint8_t detail = XCB_NOTIFY_DETAIL_NONLINEAR) {
    return {XCB_FOCUS_OUT, mode, detail, sequence, lostAfter};
}

// The event as xcb hands it over: its full sequence number after the
// protocol's 32 bytes.
xcb_generic_event_t focusEventAsRead(const KeyboardFocusEvent& step) {
    xcb_generic_event_t event{};
    // Focus-in and focus-out events share one layout in xcb, so this cast serves both types.
    auto& focus = reinterpret_cast<xcb_focus_in_event_t&>(event);
    // The top bit of the response type marks an event that a client sent with SendEvent. Code that
    // reads the type has to mask it off, and code that cares about the sender has to look at it.
    focus.response_type = static_cast<std::uint8_t>(step.type | (step.sentByClient ? 0x80 : 0));
    focus.detail = step.detail;
    focus.mode = step.mode;
    // Truncated as on the wire: 0xFFFFFFE0 becomes 0xFFE0. The full number on the next line is
    // what still orders events beyond 65535 requests.
    focus.sequence = static_cast<std::uint16_t>(step.sequence);
    event.full_sequence = step.sequence;
    return event;
}

struct KeyboardFocusCase {
    std::string name;
    std::vector<KeyboardFocusStep> steps;
    bool hasKeyboardAtEnd;
};

constexpr bool kKeyboardLost = true;
constexpr bool kKeyboardNotLost = false;

TEST(X11WindowKeyboardFocus, ALossCountsOnlyWhenTheServerToldItAfterItsLastAnswer) {
    KeyboardFocusEvent fromAClient = keyboardFocusIn(3, kKeyboardNotLost);
    fromAClient.sentByClient = true;
    // Each row gives the steps and the final state. In the wrap-around row the answer is at
    // 0xFFFFFFF0: 0xFFFFFFE0 is 16 before it and ignored, while 0x5 is 21 after it modulo 2^32 and
    // counts, though it is the smaller number. An event with the same number as the answer, 60 and
    // 60, counts as later.
    const std::vector<KeyboardFocusCase> cases{
        {"taken, then lost", {keyboardFocusIn(10, kKeyboardNotLost), keyboardFocusOut(20, kKeyboardLost)}, false},
        {"lost, then given back", {keyboardFocusIn(10, kKeyboardNotLost), keyboardFocusOut(20, kKeyboardLost), keyboardFocusIn(21, kKeyboardNotLost)}, true},
        // The panel shown again for the next empty WorkArea asks for the
        // keyboard before the loss of the last one is read: that loss is
        // not this request's.
        {"a loss sent before the server said the keyboard was elsewhere",
         {keyboardFocusIn(5, kKeyboardNotLost), KeyboardFocusAnswer{false, 30}, keyboardFocusOut(25, kKeyboardNotLost), keyboardFocusIn(31, kKeyboardNotLost), keyboardFocusOut(40, kKeyboardLost)},
         false},
        {"a loss read before the server said the keyboard was elsewhere",
         {keyboardFocusIn(5, kKeyboardNotLost), keyboardFocusOut(25, kKeyboardLost), KeyboardFocusAnswer{false, 30}, keyboardFocusOut(26, kKeyboardNotLost)},
         false},
        {"a loss sent before the server said the window has the keyboard",
         {KeyboardFocusAnswer{true, 50}, keyboardFocusOut(49, kKeyboardNotLost), keyboardFocusIn(49, kKeyboardNotLost), keyboardFocusOut(52, kKeyboardLost)},
         false},
        {"a loss sent just after the server answered", {KeyboardFocusAnswer{true, 60}, keyboardFocusOut(60, kKeyboardLost)}, false},
        {"a hot key's grab lends the keyboard and gives it back",
         {keyboardFocusIn(1, kKeyboardNotLost), keyboardFocusOut(2, kKeyboardNotLost, XCB_NOTIFY_MODE_GRAB), keyboardFocusIn(3, kKeyboardNotLost, XCB_NOTIFY_MODE_UNGRAB)},
         true},
        {"moved away while a key is grabbed", {keyboardFocusIn(1, kKeyboardNotLost), keyboardFocusOut(2, kKeyboardLost, XCB_NOTIFY_MODE_WHILE_GRABBED)}, false},
        {"the focus going into a window inside it",
         {keyboardFocusIn(1, kKeyboardNotLost), keyboardFocusOut(2, kKeyboardNotLost, XCB_NOTIFY_MODE_NORMAL, XCB_NOTIFY_DETAIL_INFERIOR)},
         true},
        {"the pointer's window told of a focus elsewhere",
         {keyboardFocusIn(1, kKeyboardNotLost, XCB_NOTIFY_MODE_NORMAL, XCB_NOTIFY_DETAIL_POINTER), keyboardFocusIn(2, kKeyboardNotLost, XCB_NOTIFY_MODE_NORMAL, XCB_NOTIFY_DETAIL_POINTER_ROOT)},
         false},
        {"an event another client sent", {fromAClient}, false},
        {"sequence numbers that wrap around", {KeyboardFocusAnswer{true, 0xFFFFFFF0u}, keyboardFocusOut(0xFFFFFFE0u, kKeyboardNotLost), keyboardFocusOut(0x5u, kKeyboardLost)}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new tracker for each case, so no answer or sequence number carries over.
        X11WindowKeyboardFocus keyboard;
        for (std::size_t index = 0; index < testCase.steps.size(); ++index) {
            if (const auto* answer = std::get_if<KeyboardFocusAnswer>(&testCase.steps[index])) {
                keyboard.noteServerAnswer(answer->hasKeyboard, answer->requestSequence);
                // An answer clears an earlier loss, even when it says the keyboard is elsewhere:
                // the window then has no keyboard, yet does not read as having lost it.
                EXPECT_FALSE(keyboard.lostKeyboard()) << "step " << index;
                continue;
            }
            const auto& event = std::get<KeyboardFocusEvent>(testCase.steps[index]);
            keyboard.noteEvent(focusEventAsRead(event));
            EXPECT_EQ(keyboard.lostKeyboard(), event.lostAfter) << "step " << index;
        }
        // Checked apart from the loss, since a window can be without the keyboard and not have
        // lost it, as after a client's event alone.
        EXPECT_EQ(keyboard.hasKeyboard(), testCase.hasKeyboardAtEnd);
    }
}

}  // namespace
}  // namespace corvane
