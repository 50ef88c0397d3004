#include "CorvanePlatform/x11/X11Accessibility.hpp"

#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11MoveResize.hpp"
#include "CorvanePlatform/x11/X11RequestSequence.hpp"
#include "CorvanePlatform/x11/X11WindowAttributes.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace corvane {

namespace {

constexpr std::array<std::string_view, 9> kX11KnownNotifications{
    ax_notification::kWindowCreated,      ax_notification::kFocusedWindowChanged,  ax_notification::kUIElementDestroyed,
    ax_notification::kMoved,              ax_notification::kResized,               ax_notification::kTitleChanged,
    ax_notification::kWindowMiniaturized, ax_notification::kWindowDeminiaturized, kX11MainWindowChanged};

constexpr std::array<std::string_view, 4> kX11ApplicationAttributes{ax_attribute::kWindows, ax_attribute::kFocusedWindow, ax_attribute::kTitle,
                                                                    ax_attribute::kRole};

// The constant among `names` equal to `name`: what is kept of a name asked
// for is the constant, which lives as long as the program, not a copy.
template <std::size_t N>
std::optional<std::string_view> x11FindName(const std::array<std::string_view, N>& names, std::string_view name) {
    for (auto candidate : names) {
        if (candidate == name) return candidate;
    }
    return std::nullopt;
}

struct X11WindowTarget {
    xcb_window_t window = XCB_WINDOW_NONE;
    ProcessID pid = 0;
    // Placed by its client: nothing of it is for us to change.
    bool isPanel = false;
};

std::expected<X11WindowTarget, AXError> x11ResolveWindow(X11Desktop& desktop, const AXElement& element) {
    if (element.isNull()) return std::unexpected(AXError::illegalArgument);
    const auto window = static_cast<xcb_window_t>(element.objectID());
    auto pid = desktop.accessibleWindowPID(window);
    if (!pid) return std::unexpected(AXError::invalidUIElement);
    return X11WindowTarget{window, *pid, desktop.isPanel(window)};
}

std::expected<PlistValue, AXError> x11ApplicationAttribute(X11Desktop& desktop, ProcessID pid, std::string_view attribute) {
    if (attribute == ax_attribute::kRole) return PlistValue("AXApplication");
    if (attribute == ax_attribute::kWindows) {
        // Panels float in front of the application's managed windows.
        PlistList elements;
        for (auto window : desktop.panelsOf(pid)) elements.emplace_back(AXElement::uiObject(pid, window));
        for (auto window : desktop.windowsOf(pid)) elements.emplace_back(AXElement::uiObject(pid, window));
        return PlistValue(std::move(elements));
    }
    if (attribute == ax_attribute::kFocusedWindow) {
        const auto focused = desktop.focusedWindow();
        if (focused == XCB_WINDOW_NONE || desktop.managedWindowPID(focused) != pid) return std::unexpected(AXError::noValue);
        return PlistValue(AXElement::uiObject(pid, focused));
    }
    if (attribute == ax_attribute::kTitle) {
        auto app = desktop.application(pid);
        auto name = app ? app->localizedName() : std::nullopt;
        if (!name) return std::unexpected(AXError::noValue);
        return PlistValue(*name);
    }
    return std::unexpected(AXError::attributeUnsupported);
}

std::expected<PlistValue, AXError> x11SystemWideAttribute(X11Desktop& desktop, std::string_view attribute) {
    if (attribute == ax_attribute::kRole) return PlistValue("AXSystemWide");
    if (attribute == ax_attribute::kFocusedApplication) {
        const auto active = desktop.activeWindow();
        auto pid = active == XCB_WINDOW_NONE ? std::nullopt : desktop.managedWindowPID(active);
        if (!pid || *pid <= 0) return std::unexpected(AXError::noValue);
        return PlistValue(AXElement::application(*pid));
    }
    return std::unexpected(AXError::attributeUnsupported);
}

// Returns once the window manager has answered, where it will (X11FrameRequests.hpp).
// A window held in full screen or maximised keeps the request as the frame
// it goes back to (X11DesktopState.hpp); any other window is given it, and
// what the window manager answered is where it goes back to later. A window
// just given its place back is given the request as it was placed, since
// its decoration may not be back yet, and a part of the request that names
// a frame it passed through on the way back as its place: sent as asked, it
// would move the window off its place until the give-back looks again. A request that had to change the frame
// and got no answer could not be completed, as with a busy application: the
// frame read back is the one from before, no refusal. While its place is
// given back, the frame it shows is on its way and tells nothing certain,
// and the answer is waited for only until the give-back looks again.
AXError x11RequestFrame(X11Desktop& desktop, const X11WindowSnapshot& snapshot, const X11FrameRequest& request) {
    if (desktop.holdFrameRequest(snapshot, request)) return AXError::success;
    const auto settling = desktop.settlingPlacement(snapshot.id, request);
    const X11WindowSnapshot& placedAs = settling && settling->placedAs ? *settling->placedAs : snapshot;
    const X11FrameRequest& sent = settling ? settling->request : request;
    X11FrameAnswerWait wait = X11FrameAnswerWait::givingBack;
    if (!settling) {
        const bool changesFrame = x11FrameRequestChangesFrame(request, snapshot.outerFrame(), snapshot.clientFrame.size, snapshot.sizeHints);
        wait = changesFrame ? X11FrameAnswerWait::changesFrame : X11FrameAnswerWait::usual;
    }
    AXError result = AXError::success;
    const auto fate = desktop.requestFrame(snapshot, sent, wait, [&](const X11RequestIssued& issued) {
        result = x11MoveResize(desktop.connection(), placedAs, sent.position, sent.size, issued);
        return result == AXError::success;
    });
    if (fate == X11FrameRequestFate::leftUnanswered) return AXError::cannotComplete;
    if (result == AXError::success && !settling) desktop.notePlacedFrame(snapshot.id, request);
    return result;
}

// The maximise of a window that opened so is taken back, so that the window
// can be tiled.
bool x11LeaveMaximized(X11Connection& connection, xcb_window_t window) {
    const auto& ewmh = connection.ewmh();
    const std::array<std::uint32_t, 4> data{0, ewmh._NET_WM_STATE_MAXIMIZED_VERT, ewmh._NET_WM_STATE_MAXIMIZED_HORZ, kX11UserSource};
    return connection.sendRootMessage(window, ewmh._NET_WM_STATE, data);
}

AXError x11WriteWindowAttribute(X11Desktop& desktop, const X11WindowSnapshot& snapshot, std::string_view attribute, const PlistValue& value) {
    auto& connection = desktop.connection();
    if (attribute == ax_attribute::kPosition) {
        auto point = value.pointValue();
        return point ? x11RequestFrame(desktop, snapshot, {.position = *point}) : AXError::illegalArgument;
    }
    if (attribute == ax_attribute::kSize) {
        auto size = value.sizeValue();
        return size ? x11RequestFrame(desktop, snapshot, {.size = *size}) : AXError::illegalArgument;
    }
    auto flag = value.boolValue();
    if (!flag) return AXError::illegalArgument;
    bool accepted = true;
    if (attribute == ax_attribute::kMinimized) {
        if (*flag) {
            const std::array<std::uint32_t, 1> data{kX11IconicState};
            accepted = connection.sendRootMessage(snapshot.id, connection.atoms().wmChangeState, data);
        } else {
            accepted = desktop.requestActivation(snapshot.id);
        }
    } else if (attribute == ax_attribute::kMain || attribute == kX11FocusedAttribute) {
        if (*flag) accepted = desktop.requestActivation(snapshot.id);
    } else if (attribute == ax_attribute::kZoomed) {
        if (!*flag) return desktop.leaveMaximized(snapshot.id, [&] { return x11LeaveMaximized(connection, snapshot.id); });
    } else if (attribute == ax_attribute::kFullScreen) {
        const std::array<std::uint32_t, 4> data{*flag ? 1u : 0u, connection.ewmh()._NET_WM_STATE_FULLSCREEN, 0, kX11UserSource};
        accepted = connection.sendRootMessage(snapshot.id, connection.ewmh()._NET_WM_STATE, data);
    } else {
        return AXError::attributeUnsupported;
    }
    return accepted ? AXError::success : AXError::failure;
}

// Hands `answer` the element's value of each attribute in order, one read of
// the window serving them all; an error when the element cannot be read at all.
template <class Attributes, class Answer>
AXError x11ReadAttributes(X11Desktop& desktop, const AXElement& element, const Attributes& attributes, Answer answer) {
    if (!desktop.isConnected()) return AXError::apiDisabled;
    switch (element.kind()) {
        case AXElementKind::systemWide:
            for (const auto& attribute : attributes) answer(x11SystemWideAttribute(desktop, attribute));
            return AXError::success;
        case AXElementKind::application: {
            const auto pid = element.creatorPID();
            if (!desktop.application(pid)) return AXError::invalidUIElement;
            for (const auto& attribute : attributes) answer(x11ApplicationAttribute(desktop, pid, attribute));
            return AXError::success;
        }
        case AXElementKind::uiObject: break;
    }
    auto target = x11ResolveWindow(desktop, element);
    if (!target) return target.error();
    const auto snapshot = desktop.readSharedWindow(target->window);
    if (!snapshot) return AXError::invalidUIElement;
    // Finding the focused window reads the active one, and its dialogs':
    // only the two attributes that answer with it pay for that.
    const bool asksFocus = std::ranges::any_of(
        attributes, [](std::string_view attribute) { return attribute == ax_attribute::kMain || attribute == kX11FocusedAttribute; });
    const xcb_window_t focused = asksFocus ? desktop.focusedWindow() : XCB_WINDOW_NONE;
    const X11WindowFacts facts{*snapshot, desktop.connection().ewmh(), focused, desktop.heldFrame(target->window)};
    for (const auto& attribute : attributes) answer(x11WindowAttributeValue(facts, attribute));
    return AXError::success;
}

}  // namespace

bool X11Accessibility::isProcessTrusted() { return desktop_->isConnected(); }

AXError X11Accessibility::setMessagingTimeout(const AXElement&, double seconds) {
    return seconds < 0 ? AXError::illegalArgument : AXError::success;
}

std::expected<ProcessID, AXError> X11Accessibility::pid(const AXElement& element) {
    switch (element.kind()) {
        case AXElementKind::systemWide: return std::unexpected(AXError::illegalArgument);
        case AXElementKind::application: return element.creatorPID();
        case AXElementKind::uiObject: break;
    }
    auto target = x11ResolveWindow(*desktop_, element);
    if (!target) return std::unexpected(target.error());
    return target->pid;
}

std::expected<PlistValue, AXError> X11Accessibility::copyAttributeValue(const AXElement& element, std::string_view attribute) {
    std::expected<PlistValue, AXError> value = std::unexpected(AXError::failure);
    const std::array<std::string_view, 1> attributes{attribute};
    const AXError error = x11ReadAttributes(*desktop_, element, attributes, [&](std::expected<PlistValue, AXError> answer) { value = std::move(answer); });
    if (error != AXError::success) return std::unexpected(error);
    // An answer holding an error code is that error, as in a batch read.
    if (value) {
        if (auto held = value->errorValue()) return std::unexpected(*held);
    }
    return value;
}

// A failed attribute answers its error in place.
AXBatchReadResult X11Accessibility::copyMultipleAttributeValues(const AXElement& element, const std::vector<std::string>& attributes) {
    PlistList values;
    values.reserve(attributes.size());
    const AXError error = x11ReadAttributes(*desktop_, element, attributes, [&](std::expected<PlistValue, AXError> value) {
        values.push_back(value ? std::move(*value) : PlistValue(value.error()));
    });
    if (error != AXError::success) return {error, std::nullopt};
    return {AXError::success, std::move(values)};
}

std::expected<bool, AXError> X11Accessibility::isAttributeSettable(const AXElement& element, std::string_view attribute) {
    if (!desktop_->isConnected()) return std::unexpected(AXError::apiDisabled);
    switch (element.kind()) {
        case AXElementKind::systemWide: return false;
        case AXElementKind::application:
            if (!desktop_->application(element.creatorPID())) return std::unexpected(AXError::invalidUIElement);
            if (attribute == ax_attribute::kFocusedWindow) return true;
            if (x11FindName(kX11ApplicationAttributes, attribute)) return false;
            return std::unexpected(AXError::attributeUnsupported);
        case AXElementKind::uiObject: break;
    }
    auto target = x11ResolveWindow(*desktop_, element);
    if (!target) return std::unexpected(target.error());
    const auto snapshot = desktop_->readSharedWindow(target->window);
    if (!snapshot) return std::unexpected(AXError::invalidUIElement);
    const X11WindowFacts facts{*snapshot, desktop_->connection().ewmh(), XCB_WINDOW_NONE, desktop_->heldFrame(target->window)};
    auto settable = x11IsWindowAttributeSettable(facts, attribute);
    // A panel is placed by its client: nothing of it is for us to change.
    if (settable && target->isPanel) return false;
    return settable;
}

AXError X11Accessibility::setAttributeValue(const AXElement& element, std::string_view attribute, const PlistValue& value) {
    if (!desktop_->isConnected()) return AXError::apiDisabled;
    switch (element.kind()) {
        case AXElementKind::systemWide: return AXError::attributeUnsupported;
        case AXElementKind::application: {
            const auto pid = element.creatorPID();
            if (!desktop_->application(pid)) return AXError::invalidUIElement;
            if (attribute != ax_attribute::kFocusedWindow) return AXError::attributeUnsupported;
            auto window = value.elementValue();
            if (!window || window->kind() != AXElementKind::uiObject) return AXError::illegalArgument;
            auto target = x11ResolveWindow(*desktop_, *window);
            if (!target || target->pid != pid) return AXError::illegalArgument;
            if (target->isPanel) return AXError::cannotComplete;
            return desktop_->requestActivation(target->window) ? AXError::success : AXError::failure;
        }
        case AXElementKind::uiObject: break;
    }
    auto target = x11ResolveWindow(*desktop_, element);
    if (!target) return target.error();
    if (target->isPanel) return AXError::cannotComplete;
    const auto snapshot = desktop_->readSharedWindow(target->window);
    if (!snapshot) return AXError::invalidUIElement;
    const auto result = x11WriteWindowAttribute(*desktop_, *snapshot, attribute, value);
    // A frame request keeps the window's read fresh itself.
    if (attribute != ax_attribute::kPosition && attribute != ax_attribute::kSize) desktop_->invalidateWindow(target->window);
    return result;
}

AXError X11Accessibility::performAction(const AXElement& element, std::string_view action) {
    if (!desktop_->isConnected()) return AXError::apiDisabled;
    if (element.kind() != AXElementKind::uiObject) return AXError::actionUnsupported;
    auto target = x11ResolveWindow(*desktop_, element);
    if (!target) return target.error();
    if (action != ax_action::kRaise) return AXError::actionUnsupported;
    if (target->isPanel) return AXError::cannotComplete;
    // A message about a window that no longer exists is not refused, so ask first.
    if (!desktop_->readSharedWindow(target->window)) return AXError::invalidUIElement;
    // Source 2, no sibling, Above: to the top of its layer.
    const std::array<std::uint32_t, 3> data{kX11UserSource, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE};
    auto& connection = desktop_->connection();
    return connection.sendRootMessage(target->window, connection.ewmh()._NET_RESTACK_WINDOW, data) ? AXError::success : AXError::failure;
}

std::optional<std::uint64_t> X11Accessibility::windowsRevision(ProcessID pid) {
    if (!desktop_->isConnected()) return std::nullopt;
    return desktop_->accessibilityRevision(pid);
}

std::vector<std::optional<std::uint64_t>> X11Accessibility::windowsRevisions(const std::vector<ProcessID>& pids) {
    if (!desktop_->isConnected()) return std::vector<std::optional<std::uint64_t>>(pids.size());
    return desktop_->accessibilityRevisions(pids);
}

std::optional<AXPrivateWindowNumberFunction> X11Accessibility::lookUpPrivateWindowNumberFunction() {
    return AXPrivateWindowNumberFunction([desktop = desktop_](const AXElement& element) -> AXPrivateWindowNumberAnswer {
        if (element.kind() != AXElementKind::uiObject) return {AXError::illegalArgument, 0};
        auto target = x11ResolveWindow(*desktop, element);
        if (!target) return {target.error(), 0};
        return {AXError::success, static_cast<std::uint32_t>(target->window)};
    });
}

std::expected<std::shared_ptr<AXObserver>, AXError> X11Accessibility::createObserver(ProcessID pid, AXObserverCallback callback) {
    if (pid <= 0 || !callback) return std::unexpected(AXError::illegalArgument);
    if (!desktop_->isConnected()) return std::unexpected(AXError::apiDisabled);
    auto observer = std::make_shared<X11AXObserver>(desktop_, pid);
    observer->setID(desktop_->addObserver(pid, std::move(callback), observer));
    return std::shared_ptr<AXObserver>(std::move(observer));
}

void X11Accessibility::setTitleChangesWanted(bool wanted) { desktop_->setTitleChangesWanted(wanted); }

AXError X11AXObserver::addNotification(const AXElement& element, std::string_view notification, std::uint64_t refcon) {
    switch (element.kind()) {
        case AXElementKind::systemWide: return AXError::illegalArgument;
        case AXElementKind::application:
            if (element.creatorPID() != pid_) return AXError::illegalArgument;
            if (!desktop_->application(pid_)) return AXError::invalidUIElement;
            break;
        case AXElementKind::uiObject: {
            auto target = x11ResolveWindow(*desktop_, element);
            if (!target) return target.error();
            if (target->pid != pid_) return AXError::illegalArgument;
            break;
        }
    }
    const auto known = x11FindName(kX11KnownNotifications, notification);
    if (!known) return AXError::notificationUnsupported;
    // The desktop matches registrations by element; a window element names its
    // owner, whatever pid the caller's copy was made with.
    auto registered = element;
    if (element.kind() == AXElementKind::uiObject) registered = AXElement::uiObject(pid_, static_cast<xcb_window_t>(element.objectID()));
    return desktop_->addRegistration(id_, X11ObserverRegistration{registered, *known, refcon});
}

void X11AXObserver::attachToMainRunLoop() { desktop_->attachObserver(id_); }

void X11AXObserver::invalidate() { desktop_->invalidateObserver(id_); }

}  // namespace corvane
