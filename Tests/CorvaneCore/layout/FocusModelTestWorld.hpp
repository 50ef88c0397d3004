#pragma once

// The layout world with a canonical window registry in its model, a layout
// manager over it with a recording presentation publisher and a scripted
// focus executor, numbered windows (process 100, window numbers 1000 + n),
// and a second Desktop. The Desktop under test starts with halves, nothing
// focused.

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/focus/MouseFocusIntentEvidenceStore.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "Support/focus/FakeWorkspaceFocusExecutor.hpp"
#include "Support/presentation/RecordingFocusPresentationPublisher.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/layout/LayoutWorldCollaborators.hpp"

namespace corvane::testing {

struct FocusModelWorld : LayoutWorld {
    explicit FocusModelWorld(AppConfiguration configuration = {}, std::uint64_t seed = 0) : LayoutWorld(std::move(configuration), seed) {
        layout(halves());
        model->setFocusModelServices({.presentation = presentation, .executor = executor, .clearAllDirectionalIntent = {},
                                      .publishActiveWorkAreaLaunchDestination = {}});
    }

    static WorkspaceModelRuntime::Components withRegistry(WorkspaceModelRuntime::Components components,
                                                          const std::shared_ptr<CanonicalWindowRegistry>& registry, const AppLog& log) {
        components.workspaceStateStore = std::make_shared<WorkspaceStateStore>(registry, false, log);
        components.canonicalWindowRegistry = registry;
        return components;
    }
    // Binds the tracking id of window `number` to another window number in
    // the registry (through an unbound twin), so the two identities differ.
    void bindInRegistry(std::uint32_t number, std::int64_t windowID) {
        const auto twin = makeWindow(WindowSpec{.number = number, .windowID = std::nullopt});
        registry->registerNewWindow(twin, profile->nativeSpaceID(), 0);
        registry->bindNativeIdentity(NativeWindowIdentity{ProcessInstanceIdentity{100, Date{1000}}, windowID}, twin->trackingID(), std::nullopt, 0);
    }
    // Makes the window the Desktop's focused window in that WorkArea.
    void focusInModel(std::uint32_t number, std::int64_t workAreaID) {
        profile->setFocusedWorkAreaID(workAreaID);
        profile->setFocusedWindowTrackingID(pool(number)->trackingID());
    }
    static NativeWindowIdentity identityOf(std::uint32_t number) {
        return NativeWindowIdentity{ProcessInstanceIdentity{100, Date{1000}}, static_cast<std::int64_t>(1000 + number)};
    }
    std::shared_ptr<DesktopProfile> secondDesktop() {
        auto desktop = modelRuntime->components().profileStore->profile(nativeSpace(2, "SPACE-2", "D2"));
        shape(*desktop, halves());
        return desktop;
    }
    // The Desktop under test, then `count - 1` more in halves, keyed by the
    // prefix and their number.
    std::vector<std::shared_ptr<DesktopProfile>> desktopsInHalves(std::uint64_t count, const std::string& prefix) {
        std::vector<std::shared_ptr<DesktopProfile>> desktops{profile};
        for (std::uint64_t index = 2; index <= count; ++index) {
            auto desktop = modelRuntime->components().profileStore->profile(
                nativeSpace(index, prefix + std::to_string(index), "D" + std::to_string(index)));
            shape(*desktop, halves());
            desktops.push_back(desktop);
        }
        return desktops;
    }
    VisibleDesktopTargetEvidence evidenceFor(const NativeSpaceInfo& shown) {
        VisibleDesktopTargetEvidence evidence{.space = shown};
        presentation->evidenceBySpaceID[shown.key()] = evidence;
        return evidence;
    }
    template <class F>
    auto onModelQueue(F&& f) {
        return focusRuntime->queue()->syncResult(std::forward<F>(f));
    }

    WindowPool pool;
    std::shared_ptr<CanonicalWindowRegistry> registry = std::make_shared<CanonicalWindowRegistry>();
    std::shared_ptr<WorkspaceModelRuntime> focusRuntime =
        std::make_shared<WorkspaceModelRuntime>(runtime, withRegistry(modelRuntime->components(), registry, log));
    std::shared_ptr<LayoutManager> model = std::make_shared<LayoutManager>(managerCollaborators(focusRuntime));
    std::shared_ptr<RecordingFocusPresentationPublisher> presentation = std::make_shared<RecordingFocusPresentationPublisher>();
    std::shared_ptr<FakeWorkspaceFocusExecutor> executor = std::make_shared<FakeWorkspaceFocusExecutor>();
};

}  // namespace corvane::testing
