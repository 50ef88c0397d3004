#pragma once

// The palette's window and its content view, as the palette controller
// drives them. The controller is plain C++ and owns every decision (what is
// shown, where, when it fades, which keys it takes); the Qt panel in
// palette/ui only carries them out. Frames are screen coordinates with the
// origin at the bottom left of the first display, as everywhere in the core.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "CorvaneCore/overlays/OverlayColor.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/Input.hpp"

namespace corvane {

class CommandPaletteModel;

// What the content view reports back to its host.
struct CommandPaletteViewCallbacks {
    // Every edit of the search field, with the field's whole text.
    std::function<void(const std::string& query)> onQueryChanged;
    // A click on row `index`: `onSelect` first, then `onRun`.
    std::function<void(int index)> onSelect;
    std::function<void(int index)> onRun;
};

// The single content view: rebuilds everything it shows from the model on
// every render, and resizes and repositions its window so the panel grows
// with its list.
class CommandPaletteContentView {
public:
    virtual ~CommandPaletteContentView() = default;

    virtual void setCallbacks(CommandPaletteViewCallbacks callbacks) = 0;
    virtual void render(const CommandPaletteModel& model) = 0;
    virtual std::string searchText() const = 0;
    // Sets the field's text without reporting it through `onQueryChanged`.
    virtual void setSearchText(const std::string& text) = 0;
    virtual void makeSearchFieldFirstResponder() = 0;
    // A notice shown above the list for this presentation; empty: none.
    virtual void setNotice(const std::string& notice) = 0;
};

// An event the panel's application-wide filter saw while it was installed:
// mouse-downs anywhere in this application, key-downs and modifier changes.
struct CommandPaletteLocalEvent {
    // Key codes are the platform's (Return 36, keypad Enter 76, Delete 51,
    // Escape 53, Right 124, Down 125, Up 126); modifier flags are the
    // platform's bits.
    InputEvent event;
    // The key's characters as typed without modifiers; empty for other events.
    std::string charactersIgnoringModifiers;
};

// Answers true when the event was handled and must go no further.
using CommandPaletteLocalEventFilter = std::function<bool(const CommandPaletteLocalEvent& event)>;

// The floating, non-activating panel. It can take the keyboard without
// raising the application's other windows, shows on every Desktop and never
// becomes the main window. Created once and never closed: hiding orders it out.
class CommandPalettePanel {
public:
    virtual ~CommandPalettePanel() = default;

    virtual CommandPaletteContentView& contentView() = 0;

    virtual Rect frame() const = 0;
    virtual void setFrameOrigin(const Point& origin) = 0;
    virtual bool isVisible() const = 0;

    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    // Fades the alpha to `target` over `seconds` with ease-in-ease-out timing;
    // `completion` runs on the main queue when the fade ends (at once, but
    // still asynchronously, for 0 s). A newer fade does not cancel an older
    // one's completion.
    virtual void animateAlpha(double target, double seconds, std::function<void()> completion) = 0;

    // In front of every other application's windows, taking the keyboard.
    virtual void orderFrontAndMakeKey() = 0;
    virtual void orderOut() = 0;

    // The application-wide event filter: at most one is installed; installing
    // another replaces it.
    virtual void installLocalEventFilter(CommandPaletteLocalEventFilter filter) = 0;
    virtual void removeLocalEventFilter() = 0;
};

// What the panel is built with: the accent colour read once, and the
// window-search row limit read on every render.
struct CommandPalettePanelConfiguration {
    OverlayColor accentColor;
    std::function<int()> maximumVisibleWindowResults;
};

using CommandPalettePanelFactory =
    std::function<std::unique_ptr<CommandPalettePanel>(const CommandPalettePanelConfiguration& configuration)>;

}  // namespace corvane
