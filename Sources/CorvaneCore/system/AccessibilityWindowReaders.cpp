/*
 * Reads the live state of windows and applications through the Accessibility service, with the
 * workspace consulted only to find which application is in front. Failed reads mostly become
 * absent values or an unknown state, so callers can tell "not known" from a real answer. Titles
 * fall back to what the window record holds. The choice of focused application weighs two sources
 * that can disagree, and it alone throws when neither gives an answer.
 */
#include "CorvaneCore/system/AccessibilityWindowReaders.hpp"

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/system/AXAttributeReader.hpp"
#include "CorvaneCore/system/PlistNumbers.hpp"

#include <cmath>

namespace corvane {

// Only the addresses are kept, so both services must outlive this object.
AccessibilityWindowReaders::AccessibilityWindowReaders(Accessibility& accessibility, ApplicationWorkspace& applications)
    : accessibility_(&accessibility), applications_(&applications) {}

// Asks for the element's process, then for its role. Only invalidUIElement counts as proof that
// the window is gone; any other error, such as cannotComplete from a busy application, leaves the
// state unknown.
WindowLiveness AccessibilityWindowReaders::liveness(const ManagedWindow& window) const {
    const auto owner = accessibility_->pid(window.element());
    if (!owner) return owner.error() == AXError::invalidUIElement ? WindowLiveness::invalid : WindowLiveness::unknown;
    // An element answering for another process was recycled: it proves
    // neither that the window lives nor that it is gone.
    if (*owner != window.pid()) return WindowLiveness::unknown;

    // The role itself is not examined: that the read succeeds is the proof of life.
    const auto role = accessibility_->copyAttributeValue(window.element(), ax_attribute::kRole);
    if (role) return WindowLiveness::valid;
    return role.error() == AXError::invalidUIElement ? WindowLiveness::invalid : WindowLiveness::unknown;
}

// The flag beside the value is true only when the read failed with cannotComplete, which separates
// an application that did not answer from other failures.
MinimizedReading AccessibilityWindowReaders::readMinimized(const ManagedWindow& window) const {
    const auto value = accessibility_->copyAttributeValue(window.element(), ax_attribute::kMinimized);
    if (value) return {value->boolValue(), false};
    return {std::nullopt, value.error() == AXError::cannotComplete};
}

// Hands back the service's result as it is; the state is not read again to confirm the change.
AXError AccessibilityWindowReaders::setMinimized(const ManagedWindow& window, bool minimized) const {
    return accessibility_->setAttributeValue(window.element(), ax_attribute::kMinimized, PlistValue(minimized));
}

namespace {

std::optional<std::string> readTitle(Accessibility& accessibility, const ManagedWindow& window) {
    const auto values = AXAttributeReader::values({std::string(ax_attribute::kTitle)}, window.element(), accessibility);
    // One attribute was asked for, so the first entry is the only one looked at, and an absent
    // entry means no title could be read.
    if (!values.front()) return std::nullopt;
    return values.front()->stringValue();
}

}  // namespace

std::optional<std::string> AccessibilityWindowReaders::currentTitle(const ManagedWindow& window) const { return readTitle(*accessibility_, window); }

// The recorded title replaces only an absent one; a title that was read is shown even if it is
// empty.
std::string AccessibilityWindowReaders::shownTitle(const ManagedWindow& window) const { return currentTitle(window).value_or(window.title()); }

std::string AccessibilityWindowReaders::shownDisplayName(const ManagedWindow& window) const { return shownDisplayName(*accessibility_, window); }

// Only the title is read: the application's name does not change while its
// process runs.
std::string AccessibilityWindowReaders::shownDisplayName(Accessibility& accessibility, const ManagedWindow& window) {
    const std::optional<std::string> title = readTitle(accessibility, window);
    return title ? window.displayName(*title) : window.displayName();
}

// A failed read is absent and not false, so a caller must not take absence for a "no".
std::optional<bool> AccessibilityWindowReaders::boolAttribute(std::string_view attribute, const AXElement& element) const {
    const auto value = accessibility_->copyAttributeValue(element, attribute);
    if (!value) return std::nullopt;
    return value->boolValue();
}

std::optional<std::int64_t> AccessibilityWindowReaders::intAttribute(std::string_view attribute, const AXElement& element) const {
    const auto value = accessibility_->copyAttributeValue(element, attribute);
    return plist_numbers::accessibilityInteger(value ? &*value : nullptr);
}

// Prefers the element holding Accessibility focus, but checks it against the frontmost
// application. If both name one process, the focused element is returned; if there is no focused
// element, one is made for the frontmost process. When they differ, the frontmost process wins
// only if it is a web app of the focused one.
AXElement AccessibilityWindowReaders::focusedApplicationElement() const {
    const auto focused = accessibility_->copyAttributeValue(accessibility_->systemWideElement(), ax_attribute::kFocusedApplication);
    const auto frontmost = applications_->frontmostApplication();
    const std::optional<AXElement> focusedElement = focused ? focused->elementValue() : std::nullopt;

    if (!focusedElement) {
        if (frontmost) return accessibility_->applicationElement(frontmost->processIdentifier());
        throw WindowError::noFocusedApplication();
    }

    // With no frontmost application to compare against, the focused element stands.
    if (!frontmost) return *focusedElement;
    const auto focusedPID = accessibility_->pid(*focusedElement);
    if (focusedPID && *focusedPID == frontmost->processIdentifier()) return *focusedElement;

    // A web app in front of its host browser: the browser holds
    // Accessibility focus while the user works in the web app's process.
    std::optional<std::string> hostBundleIdentifier;
    // If the process of the focused element cannot be read, the host stays absent, the web app
    // test fails, and the focused element is returned.
    if (focusedPID) {
        if (const auto host = applications_->application(*focusedPID)) hostBundleIdentifier = host->bundleIdentifier();
    }
    if (isInstalledWebApp(frontmost->bundleIdentifier(), hostBundleIdentifier)) {
        return accessibility_->applicationElement(frontmost->processIdentifier());
    }
    return *focusedElement;
}

std::optional<AXElement> AccessibilityWindowReaders::focusedWindowElement(const AXElement& applicationElement) const {
    const auto value = accessibility_->copyAttributeValue(applicationElement, ax_attribute::kFocusedWindow);
    if (!value) return std::nullopt;
    return value->elementValue();
}

bool AccessibilityWindowReaders::isInstalledWebApp(const std::optional<std::string>& candidateBundleIdentifier,
                                                   const std::optional<std::string>& hostBundleIdentifier) {
    // An empty host would leave ".app." as the prefix, which names no application, so it is
    // refused along with absent identifiers.
    if (!candidateBundleIdentifier || !hostBundleIdentifier || hostBundleIdentifier->empty()) return false;
    const std::string prefix = *hostBundleIdentifier + ".app.";
    // Something must follow the prefix. For host "org.example.browser",
    // "org.example.browser.app.notes" passes, while "org.example.browser.app." and
    // "org.example.browser.helper" do not.
    return candidateBundleIdentifier->size() > prefix.size() && candidateBundleIdentifier->starts_with(prefix);
}

}  // namespace corvane
