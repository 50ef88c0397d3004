#pragma once

// The Accessibility interface: reading and driving other applications'
// windows through their elements, observing their notifications, and the
// permission (trust) this process needs for any of it.
//
// Every call is synchronous and may be made on any thread. A call to an
// application that does not answer returns cannotComplete once the messaging
// time-out has passed (the process-wide one, or the element's own). Only
// invalidUIElement means that an element is gone.

#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/AXError.hpp"
#include "CorvanePlatform/PropertyList.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

namespace ax_attribute {
inline constexpr std::string_view kFocusedApplication = "AXFocusedApplication";
inline constexpr std::string_view kWindows = "AXWindows";
inline constexpr std::string_view kFocusedWindow = "AXFocusedWindow";
inline constexpr std::string_view kEnhancedUserInterface = "AXEnhancedUserInterface";
inline constexpr std::string_view kRole = "AXRole";
inline constexpr std::string_view kSubrole = "AXSubrole";
inline constexpr std::string_view kTitle = "AXTitle";
inline constexpr std::string_view kModal = "AXModal";
inline constexpr std::string_view kWindowNumber = "AXWindowNumber";
inline constexpr std::string_view kMinimized = "AXMinimized";
inline constexpr std::string_view kFullScreen = "AXFullScreen";
inline constexpr std::string_view kPosition = "AXPosition";
inline constexpr std::string_view kSize = "AXSize";
inline constexpr std::string_view kZoomed = "AXZoomed";
inline constexpr std::string_view kMain = "AXMain";
}  // namespace ax_attribute

namespace ax_value {
inline constexpr std::string_view kWindowRole = "AXWindow";
inline constexpr std::string_view kStandardWindowSubrole = "AXStandardWindow";
inline constexpr std::string_view kDialogSubrole = "AXDialog";
}  // namespace ax_value

namespace ax_action {
inline constexpr std::string_view kRaise = "AXRaise";
}  // namespace ax_action

namespace ax_notification {
inline constexpr std::string_view kWindowCreated = "AXWindowCreated";
inline constexpr std::string_view kFocusedWindowChanged = "AXFocusedWindowChanged";
inline constexpr std::string_view kUIElementDestroyed = "AXUIElementDestroyed";
inline constexpr std::string_view kMoved = "AXMoved";
inline constexpr std::string_view kResized = "AXResized";
inline constexpr std::string_view kTitleChanged = "AXTitleChanged";
inline constexpr std::string_view kWindowMiniaturized = "AXWindowMiniaturized";
inline constexpr std::string_view kWindowDeminiaturized = "AXWindowDeminiaturized";
}  // namespace ax_notification

// The answer of a batch read: an error for the whole call, and the values
// when an array came back. On success the array holds one entry per name in
// order, a failed attribute being null or an AXError entry; an application
// may also answer with no array or an array of another length.
struct AXBatchReadResult {
    AXError error = AXError::success;
    std::optional<PlistList> values;
};

// The private window-number lookup of a window element: a return code and
// the window server's number (0 when it has none).
struct AXPrivateWindowNumberAnswer {
    AXError error = AXError::success;
    std::uint32_t windowNumber = 0;
};
using AXPrivateWindowNumberFunction = std::function<AXPrivateWindowNumberAnswer(const AXElement&)>;

class AXObserver;

// Called on the main thread with the observer, the element the notification
// is about, the notification name and the refcon given when registering
// (0 stands for none).
using AXObserverCallback = std::function<void(AXObserver& observer, const AXElement& element, const std::string& notification, std::uint64_t refcon)>;

// Watches one process. Callbacks arrive only while the observer is attached
// to the main run loop; after invalidate() none arrive any more.
class AXObserver {
public:
    virtual ~AXObserver() = default;

    virtual ProcessID pid() const = 0;
    // Registers `notification` for `element`: success, or notificationUnsupported,
    // notImplemented, notificationAlreadyRegistered, cannotComplete,
    // invalidUIElement, invalidUIElementObserver (after invalidate) or any
    // other code the application answers.
    virtual AXError addNotification(const AXElement& element, std::string_view notification, std::uint64_t refcon) = 0;
    virtual void attachToMainRunLoop() = 0;
    // Detaches from the main run loop; no callback is delivered afterwards.
    virtual void invalidate() = 0;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Trust: whether this process may use Accessibility. It can change at
    // run time. The prompting form also asks the system to show its
    // permission prompt when the process is not trusted.
    virtual bool isProcessTrusted() = 0;
    virtual bool isProcessTrustedWithPrompt() = 0;

    virtual AXElement systemWideElement() = 0;
    // Always an element; failures surface on later calls.
    virtual AXElement applicationElement(ProcessID pid) = 0;

    // Set on the system-wide element it applies to every call of the process;
    // on another element, to calls with that element only.
    virtual AXError setMessagingTimeout(const AXElement& element, double seconds) = 0;

    virtual std::expected<ProcessID, AXError> pid(const AXElement& element) = 0;
    virtual std::expected<PlistValue, AXError> copyAttributeValue(const AXElement& element, std::string_view attribute) = 0;
    // Does not stop at the first failing attribute.
    virtual AXBatchReadResult copyMultipleAttributeValues(const AXElement& element, const std::vector<std::string>& attributes) = 0;
    virtual std::expected<bool, AXError> isAttributeSettable(const AXElement& element, std::string_view attribute) = 0;
    // Performs the write; the result says whether the application accepted
    // it, not whether it took effect.
    virtual AXError setAttributeValue(const AXElement& element, std::string_view attribute, const PlistValue& value) = 0;
    virtual AXError performAction(const AXElement& element, std::string_view action) = 0;

    // The private lookup of a window's window-server number, found by name at
    // run time; absent on systems that do not have it.
    virtual std::optional<AXPrivateWindowNumberFunction> lookUpPrivateWindowNumberFunction() = 0;

    // A number that moves with every change to what reads of the process's
    // application element and of its windows can answer: its window list
    // and its order, each window's properties, frame and map state, the
    // application itself. While it stands still, every such read answers as
    // it did. Absent when the service cannot tell (then nothing read before
    // may stand for a read now).
    virtual std::optional<std::uint64_t> windowsRevision(ProcessID /*pid*/) { return std::nullopt; }
    // windowsRevision of each process, in the same order, read together: a
    // capture of every process asks for all of them at once.
    virtual std::vector<std::optional<std::uint64_t>> windowsRevisions(const std::vector<ProcessID>& pids) {
        std::vector<std::optional<std::uint64_t>> revisions;
        revisions.reserve(pids.size());
        for (const ProcessID pid : pids) revisions.push_back(windowsRevision(pid));
        return revisions;
    }

    // An observer of `pid`'s notifications, or an error. A success without an
    // observer (nullptr) happens too and counts as a failure for callers.
    virtual std::expected<std::shared_ptr<AXObserver>, AXError> createObserver(ProcessID pid, AXObserverCallback callback) = 0;

    // Whether anything wants to hear of title changes (wanted at first).
    // While nothing does, a service that can tells no observer of them, so
    // that a window retitling all the time wakes nobody; a read of a title
    // still answers the title of the moment. Any thread; a service that
    // cannot keep them back tells them all the same.
    virtual void setTitleChangesWanted(bool /*wanted*/) {}
};

}  // namespace corvane
