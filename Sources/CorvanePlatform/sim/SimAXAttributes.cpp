#include "CorvanePlatform/sim/SimAXAttributes.hpp"

#include <array>

namespace corvane::sim {

namespace {

using namespace std::string_view_literals;

constexpr std::array kWindowAttributes{ax_attribute::kRole,      ax_attribute::kSubrole,    ax_attribute::kTitle,
                                       ax_attribute::kModal,     ax_attribute::kWindowNumber, ax_attribute::kMinimized,
                                       ax_attribute::kFullScreen, ax_attribute::kPosition,   ax_attribute::kSize,
                                       ax_attribute::kZoomed,    ax_attribute::kMain};
constexpr std::array kWindowSettableByDefault{ax_attribute::kPosition, ax_attribute::kSize,   ax_attribute::kMinimized,
                                              ax_attribute::kMain,     ax_attribute::kZoomed, ax_attribute::kFullScreen};
constexpr std::array kApplicationAttributes{ax_attribute::kWindows, ax_attribute::kFocusedWindow, ax_attribute::kEnhancedUserInterface,
                                            ax_attribute::kTitle, ax_attribute::kRole};
constexpr std::array kApplicationSettableByDefault{ax_attribute::kFocusedWindow, ax_attribute::kEnhancedUserInterface};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    for (auto candidate : names) {
        if (candidate == name) return true;
    }
    return false;
}

std::optional<SimAXFault> takeFrom(std::vector<SimAXFault>& faults, AXCall call, std::optional<std::string_view> name, bool wholeCallOnly) {
    for (auto& fault : faults) {
        if (fault.call && *fault.call != call) continue;
        if (fault.name) {
            if (wholeCallOnly || !name || *fault.name != *name) continue;
        }
        if (fault.remainingUses == 0) continue;
        if (fault.remainingUses > 0) --fault.remainingUses;
        return fault;
    }
    return std::nullopt;
}

std::optional<SimAXFault> takeFaultWhere(const AXTarget& target, AXCall call, std::optional<std::string_view> name, bool wholeCallOnly) {
    if (target.window != nullptr) {
        if (auto fault = takeFrom(target.window->faults, call, name, wholeCallOnly)) return fault;
    }
    if (target.app != nullptr) return takeFrom(target.app->faults, call, name, wholeCallOnly);
    return std::nullopt;
}

std::expected<PlistValue, AXError> windowAttribute(SimDesktopState& state, SimPendingEffects& effects, SimApplication& app, SimWindow& window,
                                                   std::string_view attribute, bool countsAsFrameRead) {
    if (auto found = window.attributeOverrides.find(attribute); found != window.attributeOverrides.end()) return found->second;
    if (countsAsFrameRead && isFrameAttribute(attribute)) noteFrameRead(state, effects, window);
    const auto frame = axFrame(window);
    if (isKey(attribute, ax_attribute::kRole)) return PlistValue(window.role);
    if (isKey(attribute, ax_attribute::kSubrole)) return PlistValue(window.subrole);
    if (isKey(attribute, ax_attribute::kTitle)) return PlistValue(window.title);
    if (isKey(attribute, ax_attribute::kModal)) return PlistValue(window.modal);
    if (isKey(attribute, ax_attribute::kWindowNumber)) return PlistValue(static_cast<std::int64_t>(window.number));
    if (isKey(attribute, ax_attribute::kMinimized)) return PlistValue(window.minimized);
    if (isKey(attribute, ax_attribute::kFullScreen)) return PlistValue(window.fullScreen);
    if (isKey(attribute, ax_attribute::kZoomed)) return PlistValue(window.zoomed);
    if (isKey(attribute, ax_attribute::kMain)) return PlistValue(app.mainWindow == window.number);
    if (isKey(attribute, ax_attribute::kPosition)) return PlistValue(frame.origin);
    if (isKey(attribute, ax_attribute::kSize)) return PlistValue(frame.size);
    return std::unexpected(AXError::attributeUnsupported);
}

std::expected<PlistValue, AXError> applicationAttribute(SimDesktopState& state, SimApplication& app, std::string_view attribute) {
    if (auto found = app.attributeOverrides.find(attribute); found != app.attributeOverrides.end()) return found->second;
    if (attribute == ax_attribute::kWindows) {
        PlistList elements;
        for (auto number : applicationWindows(state, app.instance)) elements.push_back(currentElement(state, state.windows.at(number)));
        return PlistValue(std::move(elements));
    }
    if (attribute == ax_attribute::kFocusedWindow) {
        if (!app.focusedWindow) return std::unexpected(AXError::noValue);
        return PlistValue(currentElement(state, state.windows.at(*app.focusedWindow)));
    }
    if (attribute == ax_attribute::kEnhancedUserInterface) return PlistValue(app.enhancedUserInterface);
    if (attribute == ax_attribute::kTitle) {
        if (!app.name) return std::unexpected(AXError::noValue);
        return PlistValue(*app.name);
    }
    if (attribute == ax_attribute::kRole) return PlistValue("AXApplication");
    return std::unexpected(AXError::attributeUnsupported);
}

std::expected<PlistValue, AXError> systemWideAttribute(SimDesktopState& state, std::string_view attribute) {
    if (attribute == ax_attribute::kFocusedApplication) {
        if (state.axFocusedApplicationAbsent) return std::unexpected(AXError::noValue);
        std::optional<ProcessID> pid = state.axFocusedApplicationOverride;
        if (!pid) {
            if (const auto* front = frontmostApplication(state)) pid = front->pid;
        }
        if (!pid) return std::unexpected(AXError::noValue);
        return PlistValue(AXElement::application(*pid));
    }
    if (attribute == ax_attribute::kRole) return PlistValue("AXSystemWide");
    return std::unexpected(AXError::attributeUnsupported);
}

// The frame a position or size write starts from: the one still settling,
// if any, so a size written before a position is not lost.
Rect writeBase(const SimWindow& window) { return window.pendingAXFrame.value_or(axFrame(window)); }

AXError writeWindowAttribute(SimDesktopState& state, SimPendingEffects& effects, SimApplication& app, SimWindow& window,
                             std::string_view attribute, const PlistValue& value) {
    if (attribute == ax_attribute::kPosition) {
        auto point = value.pointValue();
        if (!point) return AXError::illegalArgument;
        writeAXFrame(state, effects, window, Rect(*point, writeBase(window).size));
        return AXError::success;
    }
    if (attribute == ax_attribute::kSize) {
        auto size = value.sizeValue();
        if (!size) return AXError::illegalArgument;
        writeAXFrame(state, effects, window, Rect(writeBase(window).origin, *size));
        return AXError::success;
    }
    auto flag = value.boolValue();
    if (!flag) return AXError::illegalArgument;
    if (attribute == ax_attribute::kMinimized) {
        setMinimized(state, effects, window, *flag);
    } else if (attribute == ax_attribute::kZoomed) {
        window.zoomed = *flag;
    } else if (attribute == ax_attribute::kFullScreen) {
        window.fullScreen = *flag;
    } else if (attribute == ax_attribute::kMain) {
        if (*flag) {
            app.mainWindow = window.number;
        } else if (app.mainWindow == window.number) {
            app.mainWindow.reset();
        }
    } else {
        return AXError::attributeUnsupported;
    }
    return AXError::success;
}

AXError writeApplicationAttribute(SimDesktopState& state, SimPendingEffects& effects, SimApplication& app, std::string_view attribute,
                                  const PlistValue& value) {
    if (attribute == ax_attribute::kFocusedWindow) {
        auto element = value.elementValue();
        auto* window = element ? windowForElement(state, *element) : nullptr;
        if (window == nullptr || window->appInstance != app.instance || window->presence != SimWindowPresence::live) {
            return AXError::illegalArgument;
        }
        if (app.focusWritesWaitForActivation && state.frontmostInstance != app.instance) {
            app.pendingFocusedWindow = window->number;
        } else {
            setFocusedWindow(state, effects, app, window->number);
        }
        return AXError::success;
    }
    if (attribute == ax_attribute::kEnhancedUserInterface) {
        auto flag = value.boolValue();
        if (!flag) return AXError::illegalArgument;
        app.enhancedUserInterface = *flag;
        return AXError::success;
    }
    return AXError::attributeUnsupported;
}

}  // namespace

bool isFrameAttribute(std::string_view attribute) { return attribute == ax_attribute::kPosition || attribute == ax_attribute::kSize; }

std::expected<AXTarget, AXError> resolveTarget(SimDesktopState& state, const AXElement& element) {
    switch (element.kind()) {
        case AXElementKind::systemWide: return AXTarget{true, nullptr, nullptr};
        case AXElementKind::application: {
            auto* app = liveApplication(state, element.creatorPID());
            if (app == nullptr) return std::unexpected(AXError::invalidUIElement);
            return AXTarget{false, app, nullptr};
        }
        case AXElementKind::uiObject: break;
    }
    if (element.isNull()) return std::unexpected(AXError::illegalArgument);
    auto* window = windowForElement(state, element);
    if (window == nullptr || window->presence != SimWindowPresence::live) return std::unexpected(AXError::invalidUIElement);
    auto* app = applicationInstance(state, window->appInstance);
    if (app == nullptr || app->terminated) return std::unexpected(AXError::invalidUIElement);
    return AXTarget{false, app, window};
}

std::optional<SimAXFault> takeFault(const AXTarget& target, AXCall call, std::optional<std::string_view> name) {
    return takeFaultWhere(target, call, name, !name.has_value());
}

std::optional<SimAXFault> takeNamedFault(const AXTarget& target, AXCall call, std::string_view name) {
    // Only faults that name this attribute: the whole-call ones were taken already.
    auto named = [&](std::vector<SimAXFault>& faults) -> std::optional<SimAXFault> {
        for (auto& fault : faults) {
            if ((fault.call && *fault.call != call) || !fault.name || *fault.name != name || fault.remainingUses == 0) continue;
            if (fault.remainingUses > 0) --fault.remainingUses;
            return fault;
        }
        return std::nullopt;
    };
    if (target.window != nullptr) {
        if (auto fault = named(target.window->faults)) return fault;
    }
    if (target.app != nullptr) return named(target.app->faults);
    return std::nullopt;
}

double messagingTimeout(const SimDesktopState& state, const AXElement& element) {
    if (auto found = state.elementTimeouts.find(element); found != state.elementTimeouts.end()) return found->second;
    return state.messagingTimeout;
}

std::expected<PlistValue, AXError> attributeValue(SimDesktopState& state, SimPendingEffects& effects, const AXTarget& target,
                                                  std::string_view attribute, bool countsAsFrameRead) {
    if (target.systemWide) return systemWideAttribute(state, attribute);
    if (target.window != nullptr) return windowAttribute(state, effects, *target.app, *target.window, attribute, countsAsFrameRead);
    return applicationAttribute(state, *target.app, attribute);
}

std::expected<bool, AXError> isSettable(const AXTarget& target, std::string_view attribute) {
    if (target.systemWide) return false;
    if (target.window != nullptr) {
        if (auto found = target.window->settable.find(attribute); found != target.window->settable.end()) return found->second;
        if (contains(kWindowSettableByDefault, attribute)) return true;
        if (contains(kWindowAttributes, attribute) || target.window->attributeOverrides.contains(attribute)) return false;
        return std::unexpected(AXError::attributeUnsupported);
    }
    if (auto found = target.app->settable.find(attribute); found != target.app->settable.end()) return found->second;
    if (contains(kApplicationSettableByDefault, attribute)) return true;
    if (contains(kApplicationAttributes, attribute) || target.app->attributeOverrides.contains(attribute)) return false;
    return std::unexpected(AXError::attributeUnsupported);
}

AXError writeAttribute(SimDesktopState& state, SimPendingEffects& effects, const AXTarget& target, std::string_view attribute,
                       const PlistValue& value) {
    auto settable = isSettable(target, attribute);
    if (!settable) return settable.error();
    if (!*settable) return AXError::attributeUnsupported;
    if (target.window != nullptr) return writeWindowAttribute(state, effects, *target.app, *target.window, attribute, value);
    return writeApplicationAttribute(state, effects, *target.app, attribute, value);
}

AXError performAction(SimDesktopState& state, SimPendingEffects&, const AXTarget& target, std::string_view action) {
    if (target.window == nullptr || action != ax_action::kRaise) return AXError::actionUnsupported;
    // Within an application that is not in front a raise only reorders its
    // own windows; the application's windows stay behind the front one's.
    if (state.frontmostInstance == target.app->instance) {
        bringToFront(state, target.window->number);
    } else {
        raiseWithinApplication(state, target.window->number);
    }
    return AXError::success;
}

}  // namespace corvane::sim
