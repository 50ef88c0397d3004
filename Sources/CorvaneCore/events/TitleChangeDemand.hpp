#pragma once

// Whether anything wants to hear that a window took a new title, told to the
// platform as it changes. Terminals, browsers and players retitle all the
// time; while no palette or Find Window shows titles and no enabled window
// rule tests them, the platform keeps retitles to itself and no thread of
// this program wakes for them. What shows a title reads it when it opens.

#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class TitleChangeDemand : public std::enable_shared_from_this<TitleChangeDemand> {
public:
    struct Collaborators {
        std::shared_ptr<Accessibility> accessibility;
        // Whether the palette (or its Find Window) is on screen; any thread.
        std::function<bool()> showsWindowTitles;
        // Whether an enabled window rule tests titles; any thread.
        std::function<bool()> rulesTestTitles;
        // The default centre, on which a change of the window rules is posted.
        std::shared_ptr<NotificationCenter> defaultNotifications;
    };

    explicit TitleChangeDemand(Collaborators collaborators);
    ~TitleChangeDemand();
    TitleChangeDemand(const TitleChangeDemand&) = delete;
    TitleChangeDemand& operator=(const TitleChangeDemand&) = delete;

    // Tells the platform what is wanted now, and again after every change of
    // the window rules. Called once the demand is held by a shared pointer.
    void start();
    // After the palette came up or went away, or anything else that the
    // answer depends on changed. Any thread.
    void refresh();

private:
    Collaborators collaborators_;
    // What the platform was told last; the lock also keeps two refreshes
    // from telling it in the wrong order.
    StateLocked<std::optional<bool>> told_{std::nullopt, "title-change-demand"};
    std::optional<NotificationObserverToken> rulesObserver_;
};

}  // namespace corvane
