#pragma once

// The small Accessibility readers that almost every subsystem uses before it
// acts on a window: whether a window element is still alive, its minimised
// flag and title, typed single-attribute reads, and the focused application
// and window of the whole system. The Accessibility window controller offers
// them to the rest of the system; they keep no state of their own and may be
// called on any thread.
//
// Only invalidUIElement means that an element is gone; cannotComplete (a
// time-out included) leaves an answer undecided. Every other failure becomes
// an absent value or an undecided liveness, and nothing here is logged.

#include "CorvaneCore/model/WindowLiveness.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/Applications.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class ManagedWindow;

// The minimised flag of a window; `appUnresponsive` when the application did
// not answer in time.
struct MinimizedReading {
    std::optional<bool> minimized;
    bool appUnresponsive = false;
    friend bool operator==(const MinimizedReading&, const MinimizedReading&) = default;
};

class AccessibilityWindowReaders {
public:
    AccessibilityWindowReaders(Accessibility& accessibility, ApplicationWorkspace& applications);

    // `invalid` only when the element is gone; `unknown` when the application
    // did not answer or the element now reports another process.
    WindowLiveness liveness(const ManagedWindow& window) const;
    MinimizedReading readMinimized(const ManagedWindow& window) const;
    // Desktop layers: writes the window's "AXMinimized"; the call's result.
    AXError setMinimized(const ManagedWindow& window, bool minimized) const;
    // "AXTitle", absent unless it is a text.
    std::optional<std::string> currentTitle(const ManagedWindow& window) const;
    // The title the window shows now. A record's title is not kept current
    // while nothing shows titles and no rule tests them, so whatever shows
    // or compares a tracked window's title reads it here. The record's own
    // when the window cannot be read (it is gone).
    std::string shownTitle(const ManagedWindow& window) const;
    // How messages and log lines name a window (ManagedWindow::displayName)
    // with the title it shows now, read once. The backends keep what they
    // last read of a window until it changes, so this costs little unless
    // the window was retitled since.
    std::string shownDisplayName(const ManagedWindow& window) const;
    // The same for a reader that holds Accessibility alone.
    static std::string shownDisplayName(Accessibility& accessibility, const ManagedWindow& window);
    std::optional<bool> boolAttribute(std::string_view attribute, const AXElement& element) const;
    // A number's integer value (a fraction truncated, a Boolean as 0 or 1).
    std::optional<std::int64_t> intAttribute(std::string_view attribute, const AXElement& element) const;

    // The application that has the keyboard. Accessibility's answer is
    // preferred; the workspace's frontmost application stands in when
    // Accessibility has none, and wins when it is an installed web app of
    // the application Accessibility names. Throws WindowError
    // noFocusedApplication when neither knows one.
    AXElement focusedApplicationElement() const;
    // The application's "AXFocusedWindow" when it is an element.
    std::optional<AXElement> focusedWindowElement(const AXElement& applicationElement) const;

    // Installed web apps run as processes of their own whose bundle
    // identifiers extend their host browser's with ".app." and a name.
    static bool isInstalledWebApp(const std::optional<std::string>& candidateBundleIdentifier,
                                  const std::optional<std::string>& hostBundleIdentifier);

protected:
    Accessibility& accessibility() const { return *accessibility_; }
    ApplicationWorkspace& applications() const { return *applications_; }

private:
    Accessibility* accessibility_;
    ApplicationWorkspace* applications_;
};

}  // namespace corvane
