#pragma once

// Which X11 fact answers which Accessibility attribute of a client window,
// in one table: what a window is (its role and subrole), whether it is a
// modal dialog, in full screen or minimised, its visible frame, and which of
// its attributes can be set.

#include "CorvanePlatform/AXError.hpp"
#include "CorvanePlatform/PropertyList.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <xcb/xcb_ewmh.h>

#include <expected>
#include <string_view>

namespace corvane {

// Whether the window has the keyboard focus; writing true asks for it.
inline constexpr std::string_view kX11FocusedAttribute = "AXFocused";

// What an answer is read from: the window's facts, the EWMH names to read
// them with, and the window that holds the focus (X11Desktop::focusedWindow).
struct X11WindowFacts {
    const X11WindowSnapshot& snapshot;
    const xcb_ewmh_connection_t& ewmh;
    xcb_window_t focusedWindow = XCB_WINDOW_NONE;
};

// The window's value of `attribute`; attributeUnsupported for one no fact answers.
std::expected<PlistValue, AXError> x11WindowAttributeValue(const X11WindowFacts& facts, std::string_view attribute);
// Whether `attribute` can be set on the window; attributeUnsupported for
// one no fact answers.
std::expected<bool, AXError> x11IsWindowAttributeSettable(const X11WindowFacts& facts, std::string_view attribute);

}  // namespace corvane
