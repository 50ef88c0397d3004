#pragma once

// The auto-tile controller's model as a test sets it: availability, update
// answers and errors, generations, intents recorded on a model queue of its
// own, and every call the controller made, in order.

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/autotile/AutoTileLayoutOperations.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceModel.hpp"

namespace corvane::testing {

class FakeAutoTileLayoutOperations final : public AutoTileLayoutOperations {
public:
    explicit FakeAutoTileLayoutOperations(Runtime& runtime) : runtime_(runtime), modelQueue_(runtime.makeSerialQueue("corvane.layout")) {}

    EffectiveManagementAvailability effectiveManagementAvailability() override { return availability; }
    std::optional<std::string> refreshActivePlaceholderVisibilityToken() override {
        return modelQueue_->syncResult([this] { return placeholderToken; });
    }
    void refreshNativeSpaceCapability() override { note("refreshNativeSpaceCapability"); }
    bool reconcilePendingActiveDesktopResumeIfNeeded() override {
        note("reconcilePendingActiveDesktopResume");
        return resumeReconciles;
    }
    bool shouldDeferAutomaticUpdates() override { return defersUpdates; }
    std::optional<std::string> performAutomaticUpdate(const WorkspaceEvent& event) override {
        updates.push_back(event);
        updateUptimes.push_back(runtime_.uptime());
        if (updateError) std::rethrow_exception(updateError);
        return updateMessage;
    }
    bool automaticOwnershipRequiresRetry() override { return ownershipRequiresRetry; }
    std::optional<double> automaticSpaceOwnershipRetryDelay() override { return ownershipRetryDelay; }
    void reconcileLayerHiding() override { note("reconcileLayerHiding"); }
    std::optional<std::uint64_t> selectedSpaceID() override { return spaceID; }
    std::uint64_t currentSpaceGeneration() override { return spaceGeneration; }
    std::uint64_t currentOperationGeneration() override { return operationGeneration; }
    bool claimWindowRuleTitlePass(std::int32_t pid) override {
        note("claimWindowRuleTitlePass " + std::to_string(pid));
        return titlePassClaimed;
    }
    std::optional<WorkAreaLaunchEventContext> captureWorkAreaLaunchEventContext(double) override { return launchContext; }
    std::optional<WorkAreaLaunchEventContext> captureDirectWindowCreationContext(const ManagedWindowEvent&) override { return std::nullopt; }
    bool retainLogicalWorkAreaLaunchCreationObservation(const ManagedWindowEvent&) override { return false; }
    std::optional<WorkAreaLaunchEventContext> launchEventContext(double, double) override { return launchContext; }
    void captureAutomaticEnrollmentIntentAsync(const ManagedWindowEvent& event, std::uint64_t expectedSpaceGeneration,
                                               IntentCompletion completion) override {
        note("captureIntent " + std::string(caseName(event.kind)));
        auto capture = [this, event, expectedSpaceGeneration, completion = std::move(completion)] {
            if (expectedSpaceGeneration != spaceGeneration || !recordsIntents) {
                completion(std::nullopt);
                return;
            }
            AutomaticEnrollmentIntent intent;
            intent.id = intentIDs.makeUuid();
            intent.pid = event.pid;
            intent.spaceGeneration = spaceGeneration;
            intent.triggerKind = event.kind;
            liveIntents.push_back(intent.id);
            completion(intent);
        };
        if (holdsIntents) {
            heldIntents.push_back(std::move(capture));
        } else {
            modelQueue_->async(std::move(capture));
        }
    }
    // Records the held intents now, on the model queue.
    void releaseIntents() {
        for (auto& capture : std::exchange(heldIntents, {})) modelQueue_->async(std::move(capture));
    }
    std::optional<AutomaticEnrollmentIntent> rebaseFocusedWindowCreationIntent(const WindowCandidateHint&) override {
        note("rebaseFocusedWindowCreationIntent");
        return rebasedIntent;
    }
    void invalidateEnrollmentIntents(std::int32_t pid) override {
        note("invalidateIntents " + std::to_string(pid));
        liveIntents.clear();
    }
    void removeProvisionalIntent(const Uuid& id) override {
        note("removeIntent");
        std::erase(liveIntents, id);
    }
    void clearAllIntents() override {
        note("clearAllIntents");
        liveIntents.clear();
    }
    std::optional<ManagedWindowEvent> closureEventForApplicationTermination(const ManagedWindowEvent&) override {
        note("closureEventForApplicationTermination");
        return closureEvent;
    }
    void enqueueAutomaticApplicationTermination(const std::optional<ProcessInstanceIdentity>&, std::int32_t pid) override {
        note("enqueueTermination " + std::to_string(pid));
    }
    void noteFullScreenReturnEvent(const ManagedWindowEvent&) override {}
    AutomaticWorkspaceModelAdapter& automaticModel() override { return model; }
    void forgetRestrictedCandidate(const AutomaticWindowKey& key) override {
        note("forgetRestrictedCandidate " + std::to_string(key.pid) + ":" + std::to_string(key.windowID.value_or(0)));
    }
    void invalidateFastPath() override { note("invalidateFastPath"); }
    std::optional<FocusTransitionSnapshot> currentFocusTransition() override { return focusTransition; }

    void note(std::string call) { calls.push_back(std::move(call)); }
    std::size_t count(const std::string& call) const { return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call)); }

    EffectiveManagementAvailability availability{EffectiveManagementAvailability::Available{}};
    std::optional<std::string> placeholderToken;
    bool resumeReconciles = true;
    bool defersUpdates = false;
    std::optional<std::string> updateMessage;
    std::exception_ptr updateError;
    bool ownershipRequiresRetry = false;
    std::optional<double> ownershipRetryDelay;
    std::optional<std::uint64_t> spaceID = 7;
    std::uint64_t spaceGeneration = 1;
    std::uint64_t operationGeneration = 1;
    bool titlePassClaimed = false;
    bool recordsIntents = true;
    std::optional<WorkAreaLaunchEventContext> launchContext;
    std::optional<AutomaticEnrollmentIntent> rebasedIntent;
    std::optional<ManagedWindowEvent> closureEvent;
    std::optional<FocusTransitionSnapshot> focusTransition;
    FakeAutomaticWorkspaceModel model;
    RandomUuidGenerator intentIDs;

    bool holdsIntents = false;
    std::vector<std::function<void()>> heldIntents;

    std::vector<WorkspaceEvent> updates;
    std::vector<double> updateUptimes;
    std::vector<Uuid> liveIntents;
    std::vector<std::string> calls;

private:
    Runtime& runtime_;
    std::shared_ptr<DispatchQueue> modelQueue_;
};

}  // namespace corvane::testing
