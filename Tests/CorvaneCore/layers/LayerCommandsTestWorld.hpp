/*
 * Provides a world for tests that activate layers, in which the focus step is scripted instead of
 * real. The commands receive the scripted focus, the notification center and the transaction store
 * through shared pointers that the world keeps as well, so a test can steer them beforehand and
 * read them afterwards. Its helpers compare the live profile with the baseline, read back what was
 * saved, and turn a command's result or error into one string.
 */
#pragma once

// The layer commands over the layers world: Main shows "Left" in WorkArea 1,
// the back layer holds "Draft" in WorkArea 2, focus answers as scripted.

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layers/LayerChangeMemento.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "LayersTestWorld.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"

namespace corvane::testing {

// Focus that answers as scripted: a message, or the error it throws.
class ScriptedLayerFocus final : public WorkspaceFocusExecutor {
public:
    WorkspaceFocusExecutionResult focusActive(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>&, FocusTransitionID, WindowFocusRestoration restoration,
                                              const FocusTransitionOwnerMode&, LayoutModelAccess&) override {
        // Recorded before the scripted error is thrown, so a failed attempt still shows up. Both
        // vectors grow together, and an index means the same call in each.
        calls.push_back(workAreaID);
        restorations.push_back(restoration);
        // The error stays in force until the test clears it, so repeated calls fail in the same
        // way.
        if (failure) throw std::runtime_error(*failure);
        return {"Focused WorkArea " + std::to_string(workAreaID) + ".", nullptr};
    }
    std::optional<std::string> failure;
    std::vector<std::int64_t> calls;
    std::vector<WindowFocusRestoration> restorations;
};

// Main shows "Left" in WorkArea 1; the back layer holds "Draft" in WorkArea 2.
struct ActivationWorld : LayersWorld {
    ActivationWorld() {
        installStore();
        left = open("Notes", "Left");
        draft = open("Editor", "Draft");
        stack(1, {left});
        // No step of this setup minimises "Draft"; a test that needs it hidden must do that
        // itself.
        stackIn(*back, 2, {draft});
        before = profile->captureLayersState();
        // Read after the last setup change, so a later difference comes from the test.
        beforeRevision = profile->revision();
        systemLog.clear();
    }
    std::string attempt(const std::function<std::string()>& body) {
        try {
            return body();
        } catch (const std::exception& error) {
            // Results and errors share one return value, and the prefix keeps them apart.
            return std::string("error: ") + error.what();
        }
    }
    Uuid mainID() const { return profile->layers().front()->id(); }
    std::optional<Uuid> savedActiveLayer() const {
        // Reads the stored copy, not the live profile, so a test can tell a saved activation from
        // one that exists in memory alone. Nullopt means that the store returned no layers for
        // this space.
        const auto saved = modelRuntime->components().profileStore->spaceLayoutStore().layers(profile->nativeSpaceID());
        return saved ? std::optional<Uuid>(saved->activeLayerID) : std::nullopt;
    }
    std::size_t layerNotices() const {
        std::size_t count = 0;
        for (const auto& note : notices->postedNotifications()) count += note.name == kLayersDidChangeNotification ? 1 : 0;
        return count;
    }
    bool undoEmptied() const {
        return std::ranges::find(explicitController->calls, std::string("replaceUndoOperation none")) != explicitController->calls.end();
    }

    std::shared_ptr<ScriptedLayerFocus> focus = std::make_shared<ScriptedLayerFocus>();
    std::shared_ptr<SimNotificationCenter> notices = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    std::shared_ptr<ExplicitVisibleProfileFocusTransactionStore> visible = std::make_shared<ExplicitVisibleProfileFocusTransactionStore>();
    // The lambda reads manager, which the base class has already set up when member initialisers
    // run.
    std::shared_ptr<LayoutManagerExplicitModel> explicitModel = [this] {
        LayoutManagerExplicitModel::Services services;
        services.layoutManager = manager;
        return std::make_shared<LayoutManagerExplicitModel>(std::move(services));
    }();
    // Must stay below the members it is given, since they are initialised in declaration order and
    // would still be unset if this came first.
    LayoutManagerLayerCommands commands{{.layoutManager = manager,
                                         .explicitModel = explicitModel,
                                         .focusExecutor = focus,
                                         .visibleProfileFocusTransactions = visible,
                                         .launchDestinations = nullptr,
                                         .notifications = notices,
                                         .publishStructure = {},
                                         .noteActiveLayerDidChange = {}}};
    std::shared_ptr<ManagedWindow> left, draft;
    DesktopProfile::LayersState before;
    WorkspaceProfileRevision beforeRevision;
};

}  // namespace corvane::testing
