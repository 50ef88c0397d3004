#pragma once

// Whether anything wants to hear that a window took a new title, told to the
// platform as it changes. Terminals, browsers and players retitle all the
// time; while no palette or Find Window shows titles and no enabled window
// rule tests them, the platform keeps retitles to itself and no thread of
// this program wakes for them. What shows a title reads it when it opens.

#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class TitleChangeDemand {
public:
    struct Collaborators {
        std::shared_ptr<Accessibility> accessibility;
        // Whether the palette (or its Find Window) is on screen; any thread.
        std::function<bool()> showsWindowTitles;
        // Whether an enabled window rule tests titles; any thread.
        std::function<bool()> rulesTestTitles;
    };

    explicit TitleChangeDemand(Collaborators collaborators);

    // Tells the platform what is wanted now, when that differs from what it
    // was told last (nothing before the first call). Called once everything
    // it asks is in place, and after the palette came up or went away and
    // after every change of the window rules. Any thread.
    void refresh();

private:
    Collaborators collaborators_;
    // What the platform was told last; the lock also keeps two refreshes
    // from telling it in the wrong order.
    StateLocked<std::optional<bool>> told_{std::nullopt, "title-change-demand"};
};

}  // namespace corvane
