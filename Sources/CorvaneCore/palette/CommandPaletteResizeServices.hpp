#pragma once

// What the palette controller's resize mode works with besides the
// palette's own collaborators: the explicit-operation gate that holds the
// session, the model it edits, the feedback after a commit, the windows it
// draws, and where its steps are computed.

#include <functional>
#include <memory>

#include "CorvaneCore/palette/ResizeModeWindows.hpp"

namespace corvane {

class AppLog;
class ExplicitOperationGate;
class ExplicitWorkspaceModelAdapter;
class FeedbackPresenter;
class NotificationCenter;

struct CommandPaletteResizeServices {
    std::shared_ptr<ExplicitOperationGate> gate{};
    std::shared_ptr<ExplicitWorkspaceModelAdapter> explicitModel{};
    // The layout feedback after a commit; absent: none.
    std::shared_ptr<FeedbackPresenter> feedback{};
    // Throws when management cannot stay active on the active Desktop.
    std::function<void()> ensureManagementActive{};
    // The application's default centre: menus post that they began tracking.
    std::shared_ptr<NotificationCenter> notifications{};
    // "[palette] " and "[edit-layout] " lines, and the tap's trace; absent: none.
    const AppLog* log = nullptr;
    std::function<void()> beep{};
    // Runs a step's computation off the main thread; absent: a concurrent
    // runtime queue of user-initiated priority.
    std::function<void(std::function<void()>)> stepExecutor{};
    // Absent makers: that window is not drawn.
    ResizeModeWindowFactory windows{};
};

}  // namespace corvane
