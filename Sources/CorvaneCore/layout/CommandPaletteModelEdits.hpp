#pragma once

// What the explicit model, the window rules, window search and the palette
// ask of the command palette's side of the window model: the explicit
// WorkArea edits of its keyboard edit session, and the window the palette
// (and the window rules) act on. The model access hands it out; the
// palette's facet answers it.

#include <memory>
#include <string>

namespace corvane {

class DesktopProfile;
class ManagedWindow;
struct DesktopWorkAreaConfiguration;
struct ExplicitWorkAreaResizeMemento;
struct ExplicitWorkspaceOperationCapability;
struct WorkAreaEditAction;
struct WorkAreaResizePreview;

class CommandPaletteModelEdits {
public:
    virtual ~CommandPaletteModelEdits() = default;

    // The active layer's configuration of a loaded Desktop that still exists.
    virtual DesktopWorkAreaConfiguration desktopConfigurationForPreset(const std::string& nativeSpaceID) = 0;
    // Edits the session's preview configuration and previews the Desktop's
    // windows in it; the real Desktop is not touched.
    virtual WorkAreaResizePreview explicitEditWorkArea(const WorkAreaEditAction& action, const DesktopWorkAreaConfiguration& configuration,
                                                       const ExplicitWorkAreaResizeMemento& memento,
                                                       const ExplicitWorkspaceOperationCapability& capability) = 0;
    // The loaded Desktop of that Space.
    virtual std::shared_ptr<DesktopProfile> loadedProfileOrDesktopChanged(const std::string& nativeSpaceID) const = 0;
    // The window the command palette acts on; none when the system reports none.
    virtual std::shared_ptr<ManagedWindow> commandPaletteFocusedWindow() const = 0;
};

}  // namespace corvane
