#include "CorvaneCore/focus/ui/X11WindowKeyboardFocus.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace corvane {
namespace {

struct ServerAnswer {
    bool hasKeyboard;
    std::uint32_t requestSequence;
};

struct FocusEvent {
    std::uint8_t type;
    std::uint8_t mode;
    std::uint8_t detail;
    std::uint32_t sequence;
    // Whether the window reads as having lost the keyboard after the event.
    bool lostAfter;
    bool sentByClient = false;
};

using KeyboardFocusStep = std::variant<ServerAnswer, FocusEvent>;

FocusEvent focusIn(std::uint32_t sequence, bool lostAfter, std::uint8_t mode = XCB_NOTIFY_MODE_NORMAL,
                   std::uint8_t detail = XCB_NOTIFY_DETAIL_NONLINEAR) {
    return {XCB_FOCUS_IN, mode, detail, sequence, lostAfter};
}

FocusEvent focusOut(std::uint32_t sequence, bool lostAfter, std::uint8_t mode = XCB_NOTIFY_MODE_NORMAL,
                    std::uint8_t detail = XCB_NOTIFY_DETAIL_NONLINEAR) {
    return {XCB_FOCUS_OUT, mode, detail, sequence, lostAfter};
}

// The event as xcb hands it over: its full sequence number after the
// protocol's 32 bytes.
xcb_generic_event_t focusEventAsRead(const FocusEvent& step) {
    xcb_generic_event_t event{};
    auto& focus = reinterpret_cast<xcb_focus_in_event_t&>(event);
    focus.response_type = static_cast<std::uint8_t>(step.type | (step.sentByClient ? 0x80 : 0));
    focus.detail = step.detail;
    focus.mode = step.mode;
    focus.sequence = static_cast<std::uint16_t>(step.sequence);
    event.full_sequence = step.sequence;
    return event;
}

struct KeyboardFocusCase {
    std::string name;
    std::vector<KeyboardFocusStep> steps;
    bool hasKeyboardAtEnd;
};

constexpr bool kLost = true;
constexpr bool kNotLost = false;

TEST(X11WindowKeyboardFocus, ALossCountsOnlyWhenTheServerToldItAfterItsLastAnswer) {
    FocusEvent fromAClient = focusIn(3, kNotLost);
    fromAClient.sentByClient = true;
    const std::vector<KeyboardFocusCase> cases{
        {"taken, then lost", {focusIn(10, kNotLost), focusOut(20, kLost)}, false},
        {"lost, then given back", {focusIn(10, kNotLost), focusOut(20, kLost), focusIn(21, kNotLost)}, true},
        // The panel shown again for the next empty WorkArea asks for the
        // keyboard before the loss of the last one is read: that loss is
        // not this request's.
        {"a loss sent before the server said the keyboard was elsewhere",
         {focusIn(5, kNotLost), ServerAnswer{false, 30}, focusOut(25, kNotLost), focusIn(31, kNotLost), focusOut(40, kLost)},
         false},
        {"a loss read before the server said the keyboard was elsewhere",
         {focusIn(5, kNotLost), focusOut(25, kLost), ServerAnswer{false, 30}, focusOut(26, kNotLost)},
         false},
        {"a loss sent before the server said the window has the keyboard",
         {ServerAnswer{true, 50}, focusOut(49, kNotLost), focusIn(49, kNotLost), focusOut(52, kLost)},
         false},
        {"a loss sent just after the server answered", {ServerAnswer{true, 60}, focusOut(60, kLost)}, false},
        {"a hot key's grab lends the keyboard and gives it back",
         {focusIn(1, kNotLost), focusOut(2, kNotLost, XCB_NOTIFY_MODE_GRAB), focusIn(3, kNotLost, XCB_NOTIFY_MODE_UNGRAB)},
         true},
        {"moved away while a key is grabbed", {focusIn(1, kNotLost), focusOut(2, kLost, XCB_NOTIFY_MODE_WHILE_GRABBED)}, false},
        {"the focus going into a window inside it",
         {focusIn(1, kNotLost), focusOut(2, kNotLost, XCB_NOTIFY_MODE_NORMAL, XCB_NOTIFY_DETAIL_INFERIOR)},
         true},
        {"the pointer's window told of a focus elsewhere",
         {focusIn(1, kNotLost, XCB_NOTIFY_MODE_NORMAL, XCB_NOTIFY_DETAIL_POINTER), focusIn(2, kNotLost, XCB_NOTIFY_MODE_NORMAL, XCB_NOTIFY_DETAIL_POINTER_ROOT)},
         false},
        {"an event another client sent", {fromAClient}, false},
        {"sequence numbers that wrap around", {ServerAnswer{true, 0xFFFFFFF0u}, focusOut(0xFFFFFFE0u, kNotLost), focusOut(0x5u, kLost)}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        X11WindowKeyboardFocus keyboard;
        for (std::size_t index = 0; index < testCase.steps.size(); ++index) {
            if (const auto* answer = std::get_if<ServerAnswer>(&testCase.steps[index])) {
                keyboard.noteServerAnswer(answer->hasKeyboard, answer->requestSequence);
                EXPECT_FALSE(keyboard.lostKeyboard()) << "step " << index;
                continue;
            }
            const auto& event = std::get<FocusEvent>(testCase.steps[index]);
            keyboard.noteEvent(focusEventAsRead(event));
            EXPECT_EQ(keyboard.lostKeyboard(), event.lostAfter) << "step " << index;
        }
        EXPECT_EQ(keyboard.hasKeyboard(), testCase.hasKeyboardAtEnd);
    }
}

}  // namespace
}  // namespace corvane
