#pragma once

// Which X11 fact answers which Accessibility attribute of a client window,
// in one table: what a window is (its role and subrole), whether it is a
// modal dialog, in full screen, maximised or minimised, its visible frame,
// and which of its attributes can be set.
//
// Full screen and maximised are states of a window in its WorkArea: while
// either holds over a window Corvane has placed, the window answers as in
// that place (not in full screen, not zoomed, its frame the one it goes back
// to), so that Corvane keeps it in its WorkArea and its stack and leaves the
// window manager's frame alone. A window in full screen that Corvane has not
// placed (it opened so, or was so when Corvane started) answers as not in
// full screen, at the frame it shows, and the first frame asked for places
// it: it is tiled as any other and takes that frame when it leaves full
// screen. A maximised window Corvane has not placed answers as it is, and is
// tiled once its maximise is taken back.

#include "CorvanePlatform/AXError.hpp"
#include "CorvanePlatform/PropertyList.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <xcb/xcb_ewmh.h>

#include <expected>
#include <optional>
#include <string_view>

namespace corvane {

// Whether the window has the keyboard focus; writing true asks for it.
inline constexpr std::string_view kX11FocusedAttribute = "AXFocused";

// What an answer is read from: the window's facts, the EWMH names to read
// them with, the window that holds the focus (X11Desktop::focusedWindow),
// and the frame the window is held at while it is in full screen or
// maximised over a place of Corvane's, or given that place back
// (X11TrackedWindow::answeredFrame).
struct X11WindowFacts {
    const X11WindowSnapshot& snapshot;
    const xcb_ewmh_connection_t& ewmh;
    xcb_window_t focusedWindow = XCB_WINDOW_NONE;
    std::optional<Rect> heldFrame{};

    // The frame as Accessibility reports it.
    Rect frame() const { return heldFrame ? *heldFrame : snapshot.outerFrame(); }
};

// The window's value of `attribute`; attributeUnsupported for one no fact answers.
std::expected<PlistValue, AXError> x11WindowAttributeValue(const X11WindowFacts& facts, std::string_view attribute);
// Whether `attribute` can be set on the window; attributeUnsupported for
// one no fact answers.
std::expected<bool, AXError> x11IsWindowAttributeSettable(const X11WindowFacts& facts, std::string_view attribute);

}  // namespace corvane
