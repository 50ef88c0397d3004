#pragma once

// Closes the palette (and Find Window in it) when another client asked the
// window manager to activate another program's window while it was up, as
// a pager, a task bar or a script does: the activated window keeps the
// keyboard, as after a click outside the palette. The window manager's own
// pick, with no such request since the palette came up, leaves it up. Main
// thread.

#include <cstdint>
#include <functional>
#include <optional>

#include "CorvanePlatform/AXElement.hpp"

namespace corvane {

class CommandPaletteExternalActivationDismissal {
public:
    struct Collaborators {
        ProcessID ownProcess = 0;
        // Advances with every activation another client asked the window
        // manager for, and every window another program maps; any thread.
        std::function<std::uint64_t()> requestedActivationRevision;
        std::function<bool()> paletteIsVisible;
        std::function<void()> closePalette;
    };

    explicit CommandPaletteExternalActivationDismissal(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    // The palette came up.
    void notePaletteShown();
    // An application became the active one.
    void noteApplicationActivated(ProcessID pid);

private:
    Collaborators collaborators_;
    // The revision when the palette last came up.
    std::optional<std::uint64_t> revisionAtShow_;
};

}  // namespace corvane
