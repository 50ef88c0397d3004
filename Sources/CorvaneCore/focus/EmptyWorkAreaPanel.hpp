#pragma once

// The window that holds keyboard focus over an empty WorkArea, and the
// application services around it. The panel is invisible and lets clicks
// through; while it is key, every key press ends in it (traced with
// `traceEmptyWorkAreaKeyReceived`, nothing else). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/WindowServer.hpp"

namespace corvane {

class AppLog;

// Whether the presentation that asked for an activation still stands. A
// window server may apply an activation only later (once it has shown the
// panel); by then a window launched into the WorkArea, or a move elsewhere,
// may hold the keyboard, and the late activation would take it from them.
// Asked on the main thread, where the activation takes effect.
using EmptyWorkAreaActivationIsCurrent = std::function<bool()>;

class EmptyWorkAreaPanel {
public:
    virtual ~EmptyWorkAreaPanel() = default;

    // The window server's number of the panel; none when it has no window
    // of the window server.
    virtual std::optional<WindowNumber> windowNumber() const = 0;
    virtual Rect frame() const = 0;
    // Moves the panel without drawing it again.
    virtual void setFrame(const Rect& frame) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual bool isVisible() const = 0;
    virtual bool isKeyWindow() const = 0;
    // Shows the panel in front, whether or not the application is active,
    // and makes it the key window; a panel made key only later is made key
    // then only while `isCurrent` holds.
    virtual void orderFrontAndMakeKey(const EmptyWorkAreaActivationIsCurrent& isCurrent) = 0;
    // Hides the panel; it is kept for the next presentation.
    virtual void orderOut() = 0;
};

class EmptyWorkAreaPanelHost {
public:
    virtual ~EmptyWorkAreaPanelHost() = default;

    // A new panel over `frame`; `onResignKey` is called on the main thread
    // whenever the panel stops being the key window.
    virtual std::shared_ptr<EmptyWorkAreaPanel> makePanel(const Rect& frame, std::function<void()> onResignKey) = 0;
    // Whether a window of this application other than `panel` (the settings
    // window, the palette) is the key window, or is shown to become it.
    virtual bool hasKeyWindowOtherThan(const EmptyWorkAreaPanel* panel) const = 0;
    // Whether this process is the frontmost application.
    virtual bool isFrontmostApplication() const = 0;
    // Whether this application is active.
    virtual bool isActive() const = 0;
    // Activates this application, ignoring the other applications; an
    // activation that takes effect only later does so only while
    // `isCurrent` holds.
    virtual void activateIgnoringOtherApplications(const EmptyWorkAreaActivationIsCurrent& isCurrent) = 0;
    virtual std::int32_t processIdentifier() const = 0;
};

// What a key press in the panel leaves behind: its time, never the key.
void traceEmptyWorkAreaKeyReceived(const AppLog& log, double eventTimestamp);

}  // namespace corvane
