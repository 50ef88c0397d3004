#include "CorvaneCore/system/AccessibilityWindowController.hpp"

#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AXAttributeReader.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/PlistNumbers.hpp"
#include "CorvaneCore/system/SystemAXWindowFrameAccessor.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace corvane {
namespace {

std::string stringOrEmpty(const std::optional<PlistValue>& value) {
    if (!value) return {};
    return value->stringValue().value_or(std::string());
}

std::shared_ptr<RunningApplication> runningApplicationOf(ProcessID pid, ApplicationWorkspace& applications) {
    if (auto application = applications.application(pid)) return application;
    for (auto& application : applications.runningApplications()) {
        if (application && application->processIdentifier() == pid) return application;
    }
    return nullptr;
}

std::vector<double> verificationDelaysOrOneSample(std::vector<double> delays) {
    // A mover without delays could never verify a write.
    if (delays.empty()) return {0};
    return delays;
}

}  // namespace

AccessibilityWindowController::AccessibilityWindowController(Services services, Parameters parameters)
    : AccessibilityWindowReaders(services.accessibility, services.applications),
      runtime_(&services.runtime),
      log_(&services.log),
      uuids_(&services.uuids),
      windowServer_(&services.windowServer),
      screens_(&services.screens),
      processServices_(&services.processServices),
      configuration_(std::move(parameters.configuration)),
      windowsUnreachable_(std::move(parameters.windowsUnreachable)),
      userAppExclusions_(std::move(parameters.userAppExclusions)),
      launchers_(std::move(parameters.launchers)),
      windowRules_(std::move(parameters.windowRules)),
      windowRulePolicy_(std::move(parameters.windowRulePolicy)),
      identityMatching_(std::move(parameters.identityMatching)),
      spaceProbe_(services.spaceFramework),
      frameAccessor_(parameters.frameAccessor ? std::move(parameters.frameAccessor)
                                              : std::make_shared<SystemAXWindowFrameAccessor>(services.accessibility)),
      frontmostApplicationProvider_(std::move(parameters.frontmostApplicationProvider)),
      privateWindowIDResolver_(configuration_.privateAXWindowIDEnabled ? std::move(parameters.privateWindowIDResolver) : std::nullopt),
      frameMover_(services.accessibility, frameAccessor_,
                  {
                      .visibleFrameProvider = [windowServer = windowServer_](
                                                  const ManagedWindow& window) { return stronglyBoundVisibleFrame(window, *windowServer); },
                      .usableAreaProvider = [screens = screens_](const Rect& target) { return accessibilityUsableArea(target, *screens); },
                      .fitsConstrainedSizes = true,
                      .verificationDelays = verificationDelaysOrOneSample(std::move(parameters.moveVerificationDelays)),
                      .maximumAttempts = 2,
                  },
                  [runtime = runtime_](double seconds) { runtime->sleep(seconds); }),
      focusParameters_(withFocusDefaults(std::move(parameters.focus), services.applications)),
      updateSuppressor_(services.runtime, services.spaceFramework),
      focusQueue_(services.runtime.makeSerialQueue(kFocusQueueLabel)) {
    if (!userAppExclusions_ || !launchers_ || !windowRules_ || !windowRulePolicy_) {
        throw std::invalid_argument("AccessibilityWindowController needs the exclusion, launcher and rule stores and the rule policy");
    }
    if (!std::isfinite(parameters.messagingTimeout) || parameters.messagingTimeout < 0) {
        throw std::invalid_argument("Accessibility messaging time-out must be finite and not negative");
    }
    if (!frontmostApplicationProvider_) {
        frontmostApplicationProvider_ = [applications = &services.applications]() -> std::optional<ProcessID> {
            const auto frontmost = applications->frontmostApplication();
            if (!frontmost) return std::nullopt;
            return frontmost->processIdentifier();
        };
    }

    // One time-out for every call of the process, so that no application
    // that stops answering can hold a thread of ours for long.
    const MessagingTimeoutSetter setter = parameters.messagingTimeoutSetter
                                              ? parameters.messagingTimeoutSetter
                                              : [accessibility = &services.accessibility](const AXElement& element, float seconds) {
                                                    return accessibility->setMessagingTimeout(element, static_cast<double>(seconds));
                                                };
    const AXError result = setter(accessibility().systemWideElement(), parameters.messagingTimeout);
    log_->trace("ax.messaging-timeout.configured", {},
                {{"timeoutMilliseconds", AppLog::shortestDecimalText(static_cast<double>(parameters.messagingTimeout) * 1000)},
                 {"result", name(result)}});
}

InitialCGBindingDecision AccessibilityWindowController::initialCGWindowBinding(std::optional<std::int64_t> publicWindowID,
                                                                               const AXElement& element) const {
    std::optional<std::int64_t> privateWindowID;
    if (privateWindowIDResolver_) privateWindowID = (*privateWindowIDResolver_)(element);
    const bool privateCounts = privateWindowID && *privateWindowID >= 1;
    const bool publicCounts = publicWindowID && *publicWindowID >= 1;

    if (!publicCounts) {
        if (privateCounts) return {CGWindowBinding{*privateWindowID, CGWindowBindingEvidence::axPrivateDirect}, std::nullopt};
        return {};
    }
    if (!privateCounts) return {CGWindowBinding{*publicWindowID, CGWindowBindingEvidence::axWindowNumber}, std::nullopt};
    if (*privateWindowID == *publicWindowID) return {CGWindowBinding{*publicWindowID, CGWindowBindingEvidence::axPrivateDirect}, std::nullopt};
    return {std::nullopt, CGWindowIdentityMismatch{*publicWindowID, *privateWindowID}};
}

AccessibilityWindowController::WindowOwnerFacts AccessibilityWindowController::windowOwnerFacts(ProcessID pid) {
    const auto runningApplication = runningApplicationOf(pid, applications());
    WindowOwnerFacts owner;
    owner.pid = pid;
    std::optional<std::string> localizedName;
    if (runningApplication) {
        localizedName = runningApplication->localizedName();
        owner.bundleIdentifier = runningApplication->bundleIdentifier().value_or(std::string());
        owner.applicationOtherNames = runningApplication->otherNames();
    }
    owner.appName = localizedName ? *localizedName : "pid:" + std::to_string(pid);
    if (const auto process = ProcessInstanceIdentity::current(pid, *processServices_)) owner.processLaunchDate = process->launchDate;
    return owner;
}

std::shared_ptr<ManagedWindow> AccessibilityWindowController::managedWindow(const AXElement& element, const AXElement& appElement, ProcessID pid) {
    return managedWindow(element, appElement, windowOwnerFacts(pid));
}

std::shared_ptr<ManagedWindow> AccessibilityWindowController::managedWindow(const AXElement& element, const AXElement& appElement,
                                                                            const WindowOwnerFacts& owner) {
    return ManagedWindow::make(managedWindowInit(element, appElement, owner));
}

ManagedWindow::Init AccessibilityWindowController::managedWindowInit(const AXElement& element, const AXElement& appElement,
                                                                     const WindowOwnerFacts& owner) {
    static const std::vector<std::string> kRecordAttributes{std::string(ax_attribute::kWindowNumber), std::string(ax_attribute::kTitle),
                                                            std::string(ax_attribute::kRole), std::string(ax_attribute::kSubrole),
                                                            std::string(ax_attribute::kModal)};
    const auto values = AXAttributeReader::values(kRecordAttributes, element, accessibility());
    const auto publicWindowID = plist_numbers::accessibilityInteger(values[0] ? &*values[0] : nullptr);
    const bool isModal = values[4] ? values[4]->boolValue().value_or(false) : false;

    const InitialCGBindingDecision decision = initialCGWindowBinding(publicWindowID, element);
    if (decision.mismatch) {
        log_->trace("identity.ax-window-id-mismatch", {},
                    {{"pid", std::to_string(owner.pid)},
                     {"publicWindowID", std::to_string(decision.mismatch->publicWindowID)},
                     {"privateWindowID", std::to_string(decision.mismatch->privateWindowID)}});
    }

    ManagedWindow::Init init{
        .element = element,
        .appElement = appElement,
        .pid = owner.pid,
        .appName = owner.appName,
        .bundleIdentifier = owner.bundleIdentifier,
        .title = stringOrEmpty(values[1]),
        .role = stringOrEmpty(values[2]),
        .subrole = stringOrEmpty(values[3]),
        .isModal = isModal,
        .processLaunchDate = owner.processLaunchDate,
        .trackingID = uuids_->makeUuid(),
        .identityMismatch = decision.mismatch,
        .applicationOtherNames = owner.applicationOtherNames,
    };
    if (decision.binding && decision.binding->windowID >= 1) {
        init.windowID = decision.binding->windowID;
        init.windowIDEvidence = decision.binding->evidence;
    }
    return init;
}

std::vector<std::shared_ptr<ManagedWindow>> AccessibilityWindowController::managedWindows(ProcessID pid, const AXElement& appElement) {
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    for (const auto& init : managedWindowInits(pid, appElement)) windows.push_back(ManagedWindow::make(init));
    return windows;
}

std::vector<ManagedWindow::Init> AccessibilityWindowController::managedWindowInits(ProcessID pid, const AXElement& appElement) {
    const auto value = accessibility().copyAttributeValue(appElement, ax_attribute::kWindows);
    if (!value || value->listValue() == nullptr) return {};
    std::vector<AXElement> elements;
    for (const PlistValue& entry : *value->listValue()) {
        const auto element = entry.elementValue();
        // A list holding anything but window elements is no answer at all.
        if (!element) return {};
        elements.push_back(*element);
    }
    const auto owner = windowOwnerFacts(pid);
    std::vector<ManagedWindow::Init> inits;
    inits.reserve(elements.size());
    for (const AXElement& element : elements) inits.push_back(managedWindowInit(element, appElement, owner));
    return inits;
}

std::optional<Rect> AccessibilityWindowController::stronglyBoundVisibleFrame(const ManagedWindow& window, WindowServer& windowServer) {
    const auto binding = window.cgBinding();
    if (!binding) return std::nullopt;
    // Asked for the one window: a frame write samples it several times, and
    // writing out every window's row for each sample made a start-up of many
    // windows quadratic.
    const bool isWindowNumber = binding->windowID > 0 && binding->windowID <= std::numeric_limits<WindowNumber>::max();
    const auto list = isWindowNumber ? DebugWindows::onScreenListIncluding(windowServer, static_cast<WindowNumber>(binding->windowID))
                                     : DebugWindows::onScreenList(windowServer);
    const auto bounds = DebugWindows::listedBounds(list, window.pid(), binding->windowID);
    if (!bounds) return std::nullopt;
    return bounds->rect();
}

std::optional<Rect> AccessibilityWindowController::accessibilityUsableArea(const Rect& rect, Screens& screens) {
    const Point centre{rect.minX() + rect.width() / 2, rect.minY() + rect.height() / 2};
    const auto all = screens.screens();
    const double firstScreenTop = all.empty() ? 0 : all.front().frame.maxY();
    for (const ScreenDescription& screen : all) {
        const Rect& visible = screen.visibleFrame;
        const Rect topLeft(visible.minX(), firstScreenTop - visible.maxY(), visible.width(), visible.height());
        if (topLeft.contains(centre)) return topLeft;
    }
    return std::nullopt;
}

void AccessibilityWindowController::promptForAccessibilityIfNeeded() { accessibility().isProcessTrustedWithPrompt(); }

void AccessibilityWindowController::requireTrust() const {
    if (!accessibility().isProcessTrusted()) throw WindowError::accessibilityNotTrusted(windowsUnreachable_);
}

}  // namespace corvane
