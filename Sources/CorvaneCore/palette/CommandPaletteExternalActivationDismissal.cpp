/*
 * Remembers the activation revision when the palette shows and closes it on another process's
 * activation if the revision has since changed.
 */
#include "CorvaneCore/palette/CommandPaletteExternalActivationDismissal.hpp"

namespace corvane {

void CommandPaletteExternalActivationDismissal::notePaletteShown() { revisionAtShow_ = collaborators_.requestedActivationRevision(); }

void CommandPaletteExternalActivationDismissal::noteApplicationActivated(ProcessID pid) {
    if (pid == collaborators_.ownProcess || !revisionAtShow_ || !collaborators_.paletteIsVisible()) return;
    if (collaborators_.requestedActivationRevision() == *revisionAtShow_) return;
    // Cleared before closing, so one showing asks for at most one close.
    revisionAtShow_.reset();
    collaborators_.closePalette();
}

}  // namespace corvane
