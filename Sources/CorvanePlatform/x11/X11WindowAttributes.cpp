#include "CorvanePlatform/x11/X11WindowAttributes.hpp"

#include "CorvanePlatform/Accessibility.hpp"

#include <array>
#include <optional>

namespace corvane {

namespace {

constexpr std::string_view kX11FloatingWindowSubrole = "AXFloatingWindow";
constexpr std::string_view kX11UnknownSubrole = "AXUnknown";

// The subrole the window's first type says; absent for a window typed
// normal or not typed at all. A type the backend does not know (a vendor's
// own) is no standard window.
std::optional<std::string_view> x11TypedSubrole(const X11WindowFacts& facts) {
    const auto& ewmh = facts.ewmh;
    if (facts.snapshot.types.empty()) return std::nullopt;
    const auto type = facts.snapshot.types.front();
    if (type == ewmh._NET_WM_WINDOW_TYPE_NORMAL) return std::nullopt;
    if (type == ewmh._NET_WM_WINDOW_TYPE_DIALOG) return ax_value::kDialogSubrole;
    if (type == ewmh._NET_WM_WINDOW_TYPE_UTILITY || type == ewmh._NET_WM_WINDOW_TYPE_TOOLBAR) return kX11FloatingWindowSubrole;
    return kX11UnknownSubrole;
}

// A window that belongs to another (transient for it) or blocks it (modal)
// is a dialog unless its type says it is something else; so is a window
// typed as one.
std::string_view x11Subrole(const X11WindowFacts& facts) {
    const auto& snapshot = facts.snapshot;
    if (snapshot.overrideRedirect) return kX11UnknownSubrole;
    if (auto typed = x11TypedSubrole(facts)) return *typed;
    if (snapshot.transientFor || snapshot.hasState(facts.ewmh._NET_WM_STATE_MODAL)) return ax_value::kDialogSubrole;
    return ax_value::kStandardWindowSubrole;
}

bool x11IsFocused(const X11WindowFacts& facts) { return facts.snapshot.id == facts.focusedWindow; }
bool x11Always(const X11WindowFacts&) { return true; }

bool x11IsMaximizedUnheld(const X11WindowFacts& facts) {
    const auto& snapshot = facts.snapshot;
    return !facts.heldFrame &&
           (snapshot.hasState(facts.ewmh._NET_WM_STATE_MAXIMIZED_HORZ) || snapshot.hasState(facts.ewmh._NET_WM_STATE_MAXIMIZED_VERT));
}

struct X11WindowAttributeRow {
    std::string_view attribute;
    PlistValue (*value)(const X11WindowFacts&);
    // Null: read only.
    bool (*isSettable)(const X11WindowFacts&) = nullptr;
};

// The frame is the window as seen (X11WindowSnapshot::outerFrame): the
// core verifies every frame write against it and the window list, a tiled
// window must keep its title bar inside its WorkArea, and a client's own
// shadow must not count as window.
const std::array<X11WindowAttributeRow, 12> kX11WindowAttributeTable{{
    {ax_attribute::kRole, [](const X11WindowFacts&) { return PlistValue(ax_value::kWindowRole); }},
    {ax_attribute::kSubrole, [](const X11WindowFacts& facts) { return PlistValue(x11Subrole(facts)); }},
    {ax_attribute::kTitle, [](const X11WindowFacts& facts) { return PlistValue(facts.snapshot.title.value_or("")); }},
    {ax_attribute::kModal, [](const X11WindowFacts& facts) { return PlistValue(facts.snapshot.hasState(facts.ewmh._NET_WM_STATE_MODAL)); }},
    {ax_attribute::kWindowNumber, [](const X11WindowFacts& facts) { return PlistValue(static_cast<std::int64_t>(facts.snapshot.id)); }},
    {ax_attribute::kMinimized, [](const X11WindowFacts& facts) { return PlistValue(facts.snapshot.hasState(facts.ewmh._NET_WM_STATE_HIDDEN)); },
     x11Always},
    // Full screen is a state of a window in its WorkArea, never a place of
    // its own: a window that opened in full screen is tiled as any other.
    {ax_attribute::kFullScreen, [](const X11WindowFacts&) { return PlistValue(false); }, x11Always},
    {ax_attribute::kPosition, [](const X11WindowFacts& facts) { return PlistValue(facts.frame().origin); }, x11Always},
    // A client that takes one size only cannot be given another.
    {ax_attribute::kSize, [](const X11WindowFacts& facts) { return PlistValue(facts.frame().size); },
     [](const X11WindowFacts& facts) { return !facts.snapshot.sizeHints.isFixedSize(); }},
    // Maximised either way: the window manager keeps that side's size
    // against any frame asked for, so the maximise is taken back first.
    {ax_attribute::kZoomed, [](const X11WindowFacts& facts) { return PlistValue(x11IsMaximizedUnheld(facts)); }, x11IsMaximizedUnheld},
    {ax_attribute::kMain, [](const X11WindowFacts& facts) { return PlistValue(x11IsFocused(facts)); }, x11Always},
    {kX11FocusedAttribute, [](const X11WindowFacts& facts) { return PlistValue(x11IsFocused(facts)); }, x11Always},
}};

const X11WindowAttributeRow* x11FindAttribute(std::string_view attribute) {
    for (const auto& row : kX11WindowAttributeTable) {
        if (row.attribute == attribute) return &row;
    }
    return nullptr;
}

}  // namespace

std::expected<PlistValue, AXError> x11WindowAttributeValue(const X11WindowFacts& facts, std::string_view attribute) {
    const auto* row = x11FindAttribute(attribute);
    if (row == nullptr) return std::unexpected(AXError::attributeUnsupported);
    return row->value(facts);
}

std::expected<bool, AXError> x11IsWindowAttributeSettable(const X11WindowFacts& facts, std::string_view attribute) {
    const auto* row = x11FindAttribute(attribute);
    if (row == nullptr) return std::unexpected(AXError::attributeUnsupported);
    return row->isSettable != nullptr && row->isSettable(facts);
}

}  // namespace corvane
