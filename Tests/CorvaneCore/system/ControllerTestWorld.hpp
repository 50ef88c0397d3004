#pragma once

// A simulated desktop with an Accessibility window controller over it, for
// the tests of window classification, focused-window queries and frame
// writes. Accessibility and the window server are wrapped so tests can tell
// how many calls a query made.

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/WindowServer.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/enrollment/FakeUserAppExclusionStore.hpp"
#include "Support/enrollment/FakeWindowRuleStore.hpp"
#include "Support/enrollment/RecordingWindowRulePolicy.hpp"
#include "Support/launch/FakeLauncherStore.hpp"

#include <atomic>
#include <functional>
#include <string_view>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace corvane {
class AccessibilityWindowController;
class ManagedWindow;
}  // namespace corvane

namespace corvane::testing {

struct ControllerAdjustment;

// Forwards every call and counts them, attribute reads by name.
class CountingAccessibility final : public Accessibility {
public:
    using ReadCounts = std::map<std::string, int, std::less<>>;

    explicit CountingAccessibility(std::shared_ptr<Accessibility> inner) : inner_(std::move(inner)) {}

    int callCount() const { return calls_; }
    int readCount(const std::string& attribute) const {
        return reads_.withLock([&](const ReadCounts& reads) {
            const auto found = reads.find(attribute);
            return found == reads.end() ? 0 : found->second;
        });
    }
    void resetCounts() {
        calls_ = 0;
        reads_.withLock([](ReadCounts& reads) { reads.clear(); });
    }
    // The revision every process's windows report, which a test moves as it
    // changes the world; absent (the default): the platform cannot tell.
    void reportWindowsRevision(std::optional<std::uint64_t> revision) { windowsRevision_ = revision; }

    bool isProcessTrusted() override { return (++calls_, inner_->isProcessTrusted()); }
    bool isProcessTrustedWithPrompt() override { return (++calls_, inner_->isProcessTrustedWithPrompt()); }
    AXElement systemWideElement() override { return (++calls_, inner_->systemWideElement()); }
    AXElement applicationElement(ProcessID pid) override { return (++calls_, inner_->applicationElement(pid)); }
    AXError setMessagingTimeout(const AXElement& element, double seconds) override {
        return (++calls_, inner_->setMessagingTimeout(element, seconds));
    }
    std::expected<ProcessID, AXError> pid(const AXElement& element) override { return (++calls_, inner_->pid(element)); }
    std::expected<PlistValue, AXError> copyAttributeValue(const AXElement& element, std::string_view attribute) override {
        ++calls_;
        countRead(attribute);
        return inner_->copyAttributeValue(element, attribute);
    }
    AXBatchReadResult copyMultipleAttributeValues(const AXElement& element, const std::vector<std::string>& attributes) override {
        ++calls_;
        reads_.withLock([&](ReadCounts& reads) {
            for (const auto& attribute : attributes) countRead(reads, attribute);
        });
        return inner_->copyMultipleAttributeValues(element, attributes);
    }
    std::expected<bool, AXError> isAttributeSettable(const AXElement& element, std::string_view attribute) override {
        return (++calls_, inner_->isAttributeSettable(element, attribute));
    }
    AXError setAttributeValue(const AXElement& element, std::string_view attribute, const PlistValue& value) override {
        return (++calls_, inner_->setAttributeValue(element, attribute, value));
    }
    AXError performAction(const AXElement& element, std::string_view action) override { return (++calls_, inner_->performAction(element, action)); }
    std::optional<AXPrivateWindowNumberFunction> lookUpPrivateWindowNumberFunction() override {
        return (++calls_, inner_->lookUpPrivateWindowNumberFunction());
    }
    std::expected<std::shared_ptr<AXObserver>, AXError> createObserver(ProcessID pid, AXObserverCallback callback) override {
        return (++calls_, inner_->createObserver(pid, std::move(callback)));
    }
    std::optional<std::uint64_t> windowsRevision(ProcessID) override { return windowsRevision_; }

private:
    // Counting must not cost more than the read it counts: benchmarks run
    // through this wrapper, so a known attribute is found without a copy.
    // A batch read takes the lock once for all its names.
    void countRead(std::string_view attribute) {
        reads_.withLock([&](ReadCounts& reads) { countRead(reads, attribute); });
    }
    static void countRead(ReadCounts& reads, std::string_view attribute) {
        const auto found = reads.find(attribute);
        if (found != reads.end()) {
            ++found->second;
        } else {
            reads.emplace(std::string(attribute), 1);
        }
    }

    std::shared_ptr<Accessibility> inner_;
    std::atomic<int> calls_{0};
    StateLocked<ReadCounts> reads_{{}, "counting-accessibility"};
    std::optional<std::uint64_t> windowsRevision_;
};

// Forwards every call and counts the complete-list requests.
class CountingWindowServer final : public WindowServer {
public:
    explicit CountingWindowServer(std::shared_ptr<WindowServer> inner) : inner_(std::move(inner)) {}

    int completeListRequests() const { return completeListRequests_; }

    std::optional<PlistValue> copyWindowList(std::uint32_t options) override {
        if (options == window_list_option::kAll) ++completeListRequests_;
        return inner_->copyWindowList(options);
    }
    std::expected<std::vector<DisplayID>, WindowServerError> activeDisplays(std::uint32_t maximumCount) override {
        return inner_->activeDisplays(maximumCount);
    }
    DisplayID mainDisplay() override { return inner_->mainDisplay(); }
    Rect displayBounds(DisplayID display) override { return inner_->displayBounds(display); }
    std::optional<std::string> displayUUID(DisplayID display) override { return inner_->displayUUID(display); }
    std::expected<std::vector<DisplayID>, WindowServerError> displaysContaining(Point point, std::uint32_t maximumCount) override {
        return inner_->displaysContaining(point, maximumCount);
    }
    std::optional<Point> cursorLocation() override { return inner_->cursorLocation(); }
    bool warpCursor(Point point) override { return inner_->warpCursor(point); }

private:
    std::shared_ptr<WindowServer> inner_;
    std::atomic<int> completeListRequests_{0};
};

// One display of 1440 x 900 points (usable from y 24) and nothing else
// until a test adds it; the controller is built on demand.
struct ControllerWorld {
    static DeterministicRuntime::Options runtimeOptions(std::uint64_t seed = 0) {
        auto options = deterministicTestOptions(seed);
        options.initialUptime = 100;
        return options;
    }

    // `seed` chooses the scheduler's interleaving of the world's threads.
    explicit ControllerWorld(int desktops = 2, std::uint64_t seed = 0);
    ~ControllerWorld();

    SimDesktop& world() const { return *desktop.world(); }

    // Builds the controller once; `adjust` (ControllerAdjustment.hpp) may
    // change the parameters first.
    AccessibilityWindowController& makeController();
    AccessibilityWindowController& makeController(const ControllerAdjustment& adjust);

    AccessibilityWindowController& controllerOrMake();

    // A fresh record of the window as the controller builds it: the window
    // is made its application's focused window (a knob, no notification)
    // and asked for.
    std::shared_ptr<ManagedWindow> record(WindowNumber window);

    DeterministicRuntime runtime;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    SeededUuidGenerator uuids{7};
    SimDesktopBuilder desktop{runtime};
    PlatformServices platform = desktop.services();
    std::shared_ptr<CountingAccessibility> accessibility = std::make_shared<CountingAccessibility>(platform.accessibility);
    std::shared_ptr<CountingWindowServer> windowServer = std::make_shared<CountingWindowServer>(platform.windowServer);
    std::shared_ptr<FakeUserAppExclusionStore> exclusions = std::make_shared<FakeUserAppExclusionStore>();
    std::shared_ptr<FakeLauncherStore> launchers =
        std::make_shared<FakeLauncherStore>(std::set<std::string>{"com.raycast.macos"}, std::set<std::string>{"Spotlight"});
    std::shared_ptr<FakeWindowRuleStore> rules = std::make_shared<FakeWindowRuleStore>();
    std::shared_ptr<RecordingWindowRulePolicy> policy = std::make_shared<RecordingWindowRulePolicy>();
    std::unique_ptr<AccessibilityWindowController> controller;
};

}  // namespace corvane::testing
