#pragma once

// The command palette's side of the window model: the explicit WorkArea
// edits of its keyboard edit session, checked against the session's
// authority and previewed on a scratch copy of the Desktop, and the window
// the palette (and the window rules) act on.

#include <memory>
#include <string>

#include "CorvaneCore/layout/CommandPaletteModelEdits.hpp"

namespace corvane {

class DesktopProfile;
class LayoutModelAccess;
class ManagedWindow;
struct DesktopWorkAreaConfiguration;
struct ExplicitWorkAreaResizeMemento;
struct ExplicitWorkspaceOperationCapability;
struct LayoutModelCollaborators;
struct WorkAreaEditAction;
struct WorkAreaResizePreview;

class LayoutManagerPaletteEdits : public CommandPaletteModelEdits {
public:
    explicit LayoutManagerPaletteEdits(LayoutModelAccess& model);

    // Explicit WorkArea edits, each entering the model queue. Both throw
    // CommandPaletteSessionError::desktopChanged once the Desktop or the
    // edit session's authority is no longer current.
    //
    // The active layer's configuration of a loaded Desktop that still exists.
    DesktopWorkAreaConfiguration desktopConfigurationForPreset(const std::string& nativeSpaceID) override;
    // Edits the session's preview configuration and previews the Desktop's
    // windows in it; the real Desktop is not touched.
    WorkAreaResizePreview explicitEditWorkArea(const WorkAreaEditAction& action, const DesktopWorkAreaConfiguration& configuration,
                                               const ExplicitWorkAreaResizeMemento& memento, const ExplicitWorkspaceOperationCapability& capability) override;
    // The loaded Desktop of that Space; throws
    // CommandPaletteSessionError::desktopChanged when there is none. Also
    // read by the WorkArea resize session.
    std::shared_ptr<DesktopProfile> loadedProfileOrDesktopChanged(const std::string& nativeSpaceID) const override;

    // The window the command palette acts on: the frontmost application's
    // focused window (never one of this process), else the system-wide one;
    // none when the system reports none.
    std::shared_ptr<ManagedWindow> commandPaletteFocusedWindow() const override;

private:
    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
