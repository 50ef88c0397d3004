#pragma once

// A workspace for the hot-key manager: a real explicit-operation gate over
// recording model operations, a Desktop whose management the test turns on
// and off or switches, layouts, and stack and layer commands that record
// their calls and answer with `message` or throw `error`.

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/commands/ExplicitOperationGate.hpp"
#include "CorvaneCore/commands/HotKeyWorkspace.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "Support/commands/RecordingExplicitWorkspaceModel.hpp"

namespace corvane::testing {

class FakeHotKeyWorkspace final : public HotKeyWorkspace {
public:
    explicit FakeHotKeyWorkspace(Runtime& runtime)
        : operations_(std::make_shared<WorkspaceOperationCoordinator>()),
          model_(std::make_shared<RecordingExplicitWorkspaceModel>()),
          gate_(runtime, operations_, model_) {
        gate_.setCaptureClosureIntentRevision([] { return 0; });
        gate_.setOnExplicitOperation([](const ExplicitWorkspaceOperationAuthority& authority, std::uint64_t) {
            return std::optional<WindowClosureExplicitIntentAuthority>{{Uuid{}, authority, 1}};
        });
        showDesktop("U1", true);
    }

    // The Desktop now active, managed or not; a switch moves the lease on.
    void showDesktop(const std::string& uuid, bool managed) {
        state_.withLock([&](State& state) {
            state.space = NativeSpaceInfo{1, 1, uuid, "D1", 1, NativeSpaceKind::desktop()};
            state.managed = managed;
            ++state.generation;
        });
    }

    EffectiveManagementAvailability effectiveManagementAvailability() override {
        const State state = state_.snapshot();
        if (!state.managed) return {EffectiveManagementAvailability::DesktopUnmanaged{state.space}};
        return {EffectiveManagementAvailability::Available{state.space, {state.generation, *state.space.desktopManagementKey()}}};
    }
    std::optional<std::string> activeDesktopManagementKey() override { return state_.snapshot().space.desktopManagementKey(); }
    bool managementLeaseIsCurrent(const DesktopManagementLease& lease, const std::string& key) override {
        const State state = state_.snapshot();
        return state.managed && lease.generation == state.generation && lease.nativeSpaceID == key;
    }
    std::vector<LayoutDefinition> layoutDefinitions() override { return layouts; }
    bool isFocusSettling() override { return focusSettling; }
    bool isDesktopChangeAwaitingVisit() override { return desktopChangeAwaitingVisit; }
    std::optional<UserDesktopSwitch> userDesktopSwitchUnderWay() override { return desktopSwitch_.snapshot(); }
    // The user's Desktop switch under way, as the test says; none ends it.
    void setDesktopSwitch(std::optional<UserDesktopSwitch> desktopSwitch) {
        desktopSwitch_.withLock([&](std::optional<UserDesktopSwitch>& state) { state = std::move(desktopSwitch); });
    }
    bool closureOwnsFocus(const std::string&) override { return closureOwnsDesktopFocus; }

    ExplicitLayoutController& explicitController() override { return gate_; }
    ExplicitWorkspaceModelAdapter& explicitModel() override { return *model_; }

    std::string reorderFocusedStackWindow(int offset, const ExplicitWorkspaceOperationCapability&) override {
        return answer("reorder " + std::to_string(offset));
    }
    std::string activateAdjacentLayer(int offset, const std::optional<std::string>&, const ExplicitWorkspaceOperationCapability&) override {
        return answer("layer " + std::to_string(offset));
    }
    std::string moveFocusedWindowToNextLayer(const std::optional<std::string>&, const ExplicitWorkspaceOperationCapability&) override {
        return answer("move to next layer");
    }

    RecordingExplicitWorkspaceModel& model() { return *model_; }
    std::vector<std::string> calls() const { return calls_.snapshot(); }

    std::vector<LayoutDefinition> layouts;
    std::string message = "Done.";
    std::exception_ptr error;
    // An activation still being taken in, as the test says.
    std::atomic<bool> focusSettling = false;
    // The shown Desktop's change not yet taken in, as the test says.
    std::atomic<bool> desktopChangeAwaitingVisit = false;
    // Closure work owning the active Desktop's focus, as the test says.
    std::atomic<bool> closureOwnsDesktopFocus = false;

private:
    StateLocked<std::optional<UserDesktopSwitch>> desktopSwitch_{std::nullopt, "fake-user-desktop-switch"};
    struct State {
        NativeSpaceInfo space;
        bool managed = true;
        std::uint64_t generation = 0;
    };

    std::string answer(std::string call) {
        calls_.withLock([&](std::vector<std::string>& calls) { calls.push_back(std::move(call)); });
        if (error) std::rethrow_exception(error);
        return message;
    }

    std::shared_ptr<WorkspaceOperationCoordinator> operations_;
    std::shared_ptr<RecordingExplicitWorkspaceModel> model_;
    ExplicitOperationGate gate_;
    StateLocked<State> state_{State{}, "test-hotkey-workspace"};
    StateLocked<std::vector<std::string>> calls_{{}, "test-hotkey-workspace-calls"};
};

}  // namespace corvane::testing
