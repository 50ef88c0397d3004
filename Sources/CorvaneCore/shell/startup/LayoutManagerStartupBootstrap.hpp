#pragma once

// The start-up bootstrap and start-up focus restoration, the model's side:
// the windows already on screen are taken in by one automatic update, and
// focus goes back to the active Desktop's selected WorkArea only while
// nothing changed since launch. The automatic update itself, and whether its
// next pass goes on with the start-up, stay the engine's.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/layout/StartupWindowBootstrap.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvanePlatform/AXElement.hpp"

namespace corvane {

class LayoutModelAccess;
class LogicalWorkAreaFocusStore;
class ManagedWindow;
struct LayoutModelCollaborators;
struct WorkspaceEvent;

// Who had focus at launch, and where management stood.
struct StartupFocusRestorationMemento {
    std::optional<std::string> activeSpaceDescriptor;
    std::uint64_t spaceGeneration = 0;
    std::uint64_t workspaceOperationGeneration = 0;
    std::shared_ptr<ManagedWindow> focusedWindow;
    double capturedAtUptime = 0;
    // The count of activations other programs had asked for; none where
    // such requests are not seen.
    std::optional<std::uint64_t> requestedActivations;
};

class LayoutManagerStartupBootstrap : public StartupWindowBootstrap {
public:
    explicit LayoutManagerStartupBootstrap(LayoutModelAccess& model);

    // None when the focused window cannot be read (no focused window is fine).
    std::optional<StartupFocusRestorationMemento> captureStartupFocusRestorationMemento();
    // Initialises the visible managed Desktops and runs one automatic update;
    // the message for the log. Throws the gate's errors before any model
    // work, and when the active Space changed during the update.
    std::string bootstrapCurrentWindows(const std::optional<WorkspaceEvent>& event,
                                        const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
                                        const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) override;
    // Same Space, no Space change taken over, no explicit operation since,
    // no click of the user's on a window and no activation another program
    // asked for since (their focus change may not show yet), and the same
    // focused window (or none, as then).
    bool startupFocusRestorationIsCurrent(const StartupFocusRestorationMemento& memento);
    // After the start-up's focus failed: whether the user took the focus
    // meanwhile, with a click or a key on a window or one of this program's own
    // windows (the palette opened at once), another program asked for an
    // activation (a pager's, a script's), or the focus can no longer be read
    // at all (the display going away). Its failure is then no fault.
    bool startupFocusWasTakenOver(const StartupFocusRestorationMemento& memento, ProcessID ownProcess);
    // After the start-up's focus step, once the input made meanwhile has
    // been seen: the process of the window the user clicked since the
    // memento when the keyboard is now elsewhere (the step's write came
    // after the click, which the input taps reported late). A key pressed
    // after the click names the window it went to, which has the keyboard.
    std::optional<ProcessID> clickTheStartupFocusWentOver(const StartupFocusRestorationMemento& memento);
    // Focuses the active Desktop's selected WorkArea; the command's message.
    // While the start-up goes on, asks for its next pass afterwards.
    std::string restoreStartupFocus();
    // With no window focused and the active Desktop's selected WorkArea
    // empty, that WorkArea becomes the logical focus, so that its panel has
    // the keyboard from the start rather than nobody. Whether it did.
    bool focusSelectedEmptyWorkAreaWhenNoWindowIsFocused(LogicalWorkAreaFocusStore& logicalFocus);
    // The focused window; none when no window has focus, throwing anything else.
    std::shared_ptr<ManagedWindow> focusedWindowOrNone() override;

    // An activation another program asked for since the memento was taken.
    bool activationRequestedSince(const StartupFocusRestorationMemento& memento) const;

private:
    // A click on a window, or a key, made since the memento was taken.
    bool userActedSince(const StartupFocusRestorationMemento& memento) const;
    DesktopManagementLease ensureManagementAvailableOnActiveDesktop(const std::optional<std::string>& ignoringSafetyPauseSource,
                                                                    const std::optional<DesktopManagementLease>& desktopResumeLease) const;

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
