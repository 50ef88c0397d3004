/*
 * Puts the accessibility calls of the platform layer on top of a simulated desktop. Neither class
 * keeps desktop state of its own: both hold a shared pointer to the SimDesktop, and an observer
 * adds just its number and process. Reads answer with a value or an AXError, while writes and
 * actions answer with an AXError alone.
 */
#pragma once

// Accessibility over the simulated desktop. Calls to an application that
// does not answer wait out the messaging time-out in the runtime's time and
// then answer cannotComplete; every write and action is recorded.

#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/sim/SimAXAttributes.hpp"
#include "CorvanePlatform/sim/SimDesktopState.hpp"
#include "CorvanePlatform/sim/SimWorld.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// Declared only, because the classes here hold no more than a shared pointer to it.
class SimDesktop;

class SimAXObserver final : public AXObserver {
public:
    SimAXObserver(std::shared_ptr<SimDesktop> world, std::uint64_t id, ProcessID pid) : world_(std::move(world)), id_(id), pid_(pid) {}

    ProcessID pid() const override { return pid_; }
    AXError addNotification(const AXElement& element, std::string_view notification, std::uint64_t refcon) override;
    void attachToMainRunLoop() override;
    void invalidate() override;

private:
    // Keeps the world alive while the observer exists. The world holds the observer by a weak
    // handle, so the two do not own each other.
    std::shared_ptr<SimDesktop> world_;
    std::uint64_t id_;
    ProcessID pid_;
};

class SimAccessibility final : public Accessibility {
public:
    explicit SimAccessibility(std::shared_ptr<SimDesktop> world) : world_(std::move(world)) {}

    bool isProcessTrusted() override;
    bool isProcessTrustedWithPrompt() override;
    // This and applicationElement build the element without asking the world, so a pid that does
    // not exist still gets an element.
    AXElement systemWideElement() override { return AXElement::systemWide(); }
    AXElement applicationElement(ProcessID pid) override { return AXElement::application(pid); }
    AXError setMessagingTimeout(const AXElement& element, double seconds) override;
    std::expected<ProcessID, AXError> pid(const AXElement& element) override;
    std::expected<PlistValue, AXError> copyAttributeValue(const AXElement& element, std::string_view attribute) override;
    AXBatchReadResult copyMultipleAttributeValues(const AXElement& element, const std::vector<std::string>& attributes) override;
    std::expected<bool, AXError> isAttributeSettable(const AXElement& element, std::string_view attribute) override;
    AXError setAttributeValue(const AXElement& element, std::string_view attribute, const PlistValue& value) override;
    AXError performAction(const AXElement& element, std::string_view action) override;
    std::optional<AXPrivateWindowNumberFunction> lookUpPrivateWindowNumberFunction() override;
    std::expected<std::shared_ptr<AXObserver>, AXError> createObserver(ProcessID pid, AXObserverCallback callback) override;
    void setTitleChangesWanted(bool wanted) override;

private:
    using EffectBody = std::function<AXError(SimDesktopState&, SimPendingEffects&, const sim::AXTarget&)>;
    // The body edits the state directly, queues what must follow in SimPendingEffects and returns
    // the AXError of the call.
    AXError performEffect(const AXElement& element, AXCall call, SimEffectKind kind, std::string_view name,
                          const std::optional<PlistValue>& value, const EffectBody& body);

    std::shared_ptr<SimDesktop> world_;
};

}  // namespace corvane
