#pragma once

// Accessibility over X11. The application element of a process is its pid;
// its windows are the managed client windows it owns, each element naming
// the X window id. Reads go to the server on every call; writes are requests
// to the window manager, so they report acceptance, and the frame they ask
// for shows a moment later as the window manager grants it (size hints may
// clamp or round it).

#include "CorvanePlatform/Accessibility.hpp"

#include <memory>

namespace corvane {

class X11Desktop;

class X11AXObserver final : public AXObserver {
public:
    X11AXObserver(std::shared_ptr<X11Desktop> desktop, ProcessID pid) : desktop_(std::move(desktop)), pid_(pid) {}

    void setID(std::uint64_t id) { id_ = id; }
    ProcessID pid() const override { return pid_; }
    AXError addNotification(const AXElement& element, std::string_view notification, std::uint64_t refcon) override;
    void attachToMainRunLoop() override;
    void invalidate() override;

private:
    std::shared_ptr<X11Desktop> desktop_;
    ProcessID pid_;
    std::uint64_t id_ = 0;
};

class X11Accessibility final : public Accessibility {
public:
    explicit X11Accessibility(std::shared_ptr<X11Desktop> desktop) : desktop_(std::move(desktop)) {}

    // Held while the connection to the display is open.
    bool isProcessTrusted() override;
    bool isProcessTrustedWithPrompt() override { return isProcessTrusted(); }
    AXElement systemWideElement() override { return AXElement::systemWide(); }
    AXElement applicationElement(ProcessID pid) override { return AXElement::application(pid); }
    // Replies come from the server, not from the applications, so there is
    // no application to wait for; the time-out is accepted and has no effect.
    AXError setMessagingTimeout(const AXElement& element, double seconds) override;
    std::expected<ProcessID, AXError> pid(const AXElement& element) override;
    std::expected<PlistValue, AXError> copyAttributeValue(const AXElement& element, std::string_view attribute) override;
    AXBatchReadResult copyMultipleAttributeValues(const AXElement& element, const std::vector<std::string>& attributes) override;
    std::expected<bool, AXError> isAttributeSettable(const AXElement& element, std::string_view attribute) override;
    AXError setAttributeValue(const AXElement& element, std::string_view attribute, const PlistValue& value) override;
    AXError performAction(const AXElement& element, std::string_view action) override;
    // Answers the X window id, so Accessibility and window-list identities agree.
    std::optional<std::uint64_t> windowsRevision(ProcessID pid) override;
    std::vector<std::optional<std::uint64_t>> windowsRevisions(const std::vector<ProcessID>& pids) override;
    std::optional<AXPrivateWindowNumberFunction> lookUpPrivateWindowNumberFunction() override;
    std::expected<std::shared_ptr<AXObserver>, AXError> createObserver(ProcessID pid, AXObserverCallback callback) override;
    void setTitleChangesWanted(bool wanted) override;

private:
    std::shared_ptr<X11Desktop> desktop_;
};

}  // namespace corvane
