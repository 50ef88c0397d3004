/*
 * Runs a simulated desktop whose displays, Spaces, applications and windows live in one locked
 * SimDesktopState. Most methods pass `mutate` a body that edits this state and leaves what should
 * follow, such as notifications, accessibility deliveries and delayed tasks, in SimPendingEffects,
 * which `perform` hands out. A Space needs its display, and a window its application, to exist
 * first. Delayed tasks re-enter the desktop as new calls, for example completeActivation and
 * announceActiveSpaceChange. The `configure` methods edit the state without announcing anything.
 */
#include "CorvanePlatform/sim/SimDesktop.hpp"

#include "CorvanePlatform/sim/SimAccessibility.hpp"
#include "CorvanePlatform/sim/SimApplications.hpp"
#include "CorvanePlatform/sim/SimApplicationBundles.hpp"
#include "CorvanePlatform/sim/SimProcessServices.hpp"
#include "CorvanePlatform/sim/SimScreens.hpp"
#include "CorvanePlatform/sim/SimSpaceFramework.hpp"
#include "CorvanePlatform/sim/SimAccessibilityDisplayPreferences.hpp"
#include "CorvanePlatform/sim/SimDisplayCompositing.hpp"
#include "CorvanePlatform/sim/SimLoginItems.hpp"
#include "CorvanePlatform/sim/SimSystemPreferences.hpp"
#include "CorvanePlatform/sim/SimWindowServer.hpp"
#include "CorvanePlatform/sim/SimWorldFile.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace corvane {

namespace {

constexpr double kMenuBarHeight = 24;

// Builds a repeatable UUID from a kind and a number, so the same id gives the same text in each
// run. Kind 0xD15B1A00 with number 1 gives "D15B1A00-0000-4000-8000-000000000001". Numbers of up
// to 12 hex digits make 36 characters, which fit the buffer with their terminator.
std::string generatedUUID(std::uint32_t kind, std::uint64_t number) {
    char text[40];
    std::snprintf(text, sizeof text, "%08X-0000-4000-8000-%012llX", kind, static_cast<unsigned long long>(number));
    return text;
}

}  // namespace

// Starts with no displays, Spaces, applications or windows. The notification centres are copied in
// the initialisers, before the body moves other parts out of the options.
SimDesktop::SimDesktop(Runtime& runtime, SimDesktopOptions options)
    : runtime_(runtime),
      state_(SimDesktopState{}, "sim.desktop"),
      centers_({options.workspaceCenter, options.defaultCenter}, "sim.desktop.centers"),
      systemQueue_(runtime.makeSerialQueue("sim.system", QualityOfService::userInteractive)) {
    const double wallClock = runtime.clock().wallClockSeconds();
    state_.withLock([&](SimDesktopState& state) {
        state.ownPID = options.ownPID;
        state.arguments = std::move(options.arguments);
        state.environment = std::move(options.environment);
        state.mainBundle = std::move(options.mainBundle);
        state.runningSystemVersion = std::move(options.runningSystemVersion);
        state.bootSessionUUID = std::move(options.bootSessionUUID);
        state.ownStartTime = sim::issueStartTime(state, wallClock);
        // The desktop's own process is listed as alive but not as an application.
        // launchApplication can add it later under the same pid and start time.
        state.processes[state.ownPID] = SimProcess{state.ownStartTime, true};
    });
}

// Creates the desktop under a shared_ptr, which shared_from_this in `services` and weak_from_this
// in launchApplication and keepWorldInFile depend on.
std::shared_ptr<SimDesktop> SimDesktop::make(Runtime& runtime, SimDesktopOptions options) {
    return std::shared_ptr<SimDesktop>(new SimDesktop(runtime, std::move(options)));
}

// Builds a new set of services on each call. The accessibility and workspace services own the
// desktop jointly, so it lives at least as long as they do. The system preferences, display
// preferences and login items are made without the world, so two calls give separate objects.
PlatformServices SimDesktop::services() {
    auto self = shared_from_this();
    PlatformServices services;
    services.accessibility = std::make_shared<SimAccessibility>(self);
    services.windowServer = std::make_shared<SimWindowServer>(self);
    services.spaceFramework = std::make_shared<SimSpaceFramework>(self);
    services.applications = std::make_shared<SimApplicationWorkspace>(self);
    services.screens = std::make_shared<SimScreens>(self);
    services.processServices = std::make_shared<SimProcessServices>(self);
    services.applicationBundles = std::make_shared<SimApplicationBundles>(self);
    services.systemPreferences = std::make_shared<SimSystemPreferences>();
    services.displayPreferences = std::make_shared<SimAccessibilityDisplayPreferences>();
    // Receives the default centre as it is at this moment, so centres that should reach it must be
    // set before this call.
    services.displayCompositing = std::make_shared<SimDisplayCompositing>(centers_.snapshot().second);
    services.loginItems = std::make_shared<SimLoginItems>();
    return services;
}

void SimDesktop::installApplicationBundle(const std::filesystem::path& location, ApplicationBundleInfo info) {
    // The path is normalised as text, without touching the disk: "/Applications/./Notes.app" is
    // stored as "/Applications/Notes.app". A second bundle at the same path replaces the first.
    mutate([&](SimDesktopState& state, SimPendingEffects&, double) { state.applicationBundles[location.lexically_normal().string()] = std::move(info); });
}

// Swaps both centres in one locked step, so `perform` does not see a mixed pair. A null centre is
// allowed, and its notifications are then dropped.
void SimDesktop::setNotificationCenters(std::shared_ptr<NotificationCenter> workspaceCenter, std::shared_ptr<NotificationCenter> defaultCenter) {
    centers_.withLock([&](Centers& centers) { centers = {std::move(workspaceCenter), std::move(defaultCenter)}; });
}

// Copies the effects logged since the count `recordedBefore`. With 5 logged before a change and 7
// after it, entries 5 and 6 are kept.
void SimDesktop::keepEffectsForObserver(const SimDesktopState& state, std::size_t recordedBefore, SimPendingEffects& effects) const {
    effects.observedEffects.assign(state.effects.begin() + static_cast<std::ptrdiff_t>(recordedBefore), state.effects.end());
}

// Hands out the results of a change in a fixed order: logged effects to the observer, workspace
// notifications, default notifications, then the delayed work. Notifications are posted directly
// from this call, while accessibility deliveries go through the main queue and scheduled tasks
// through the system queue.
void SimDesktop::perform(SimPendingEffects& effects) const {
    for (const auto& effect : effects.observedEffects) effectObserver_(effect);
    const auto [workspaceCenter, defaultCenter] = centers_.snapshot();
    for (auto& notification : effects.workspaceNotifications) {
        if (workspaceCenter != nullptr) workspaceCenter->post(std::move(notification));
    }
    for (auto& notification : effects.defaultNotifications) {
        if (defaultCenter != nullptr) defaultCenter->post(std::move(notification));
    }
    if (effects.axDeliveries.empty() && effects.scheduledTasks.empty()) return;
    auto weak = weakSelf();
    auto mainQueue = runtime_.mainQueue();
    for (auto& delivery : effects.axDeliveries) {
        // Captures a copy of the delivery, because `effects` need not outlive this call. The weak
        // pointer keeps waiting work from holding the desktop alive; if the desktop is gone by
        // then, the delivery is dropped.
        mainQueue->asyncAfter(delivery.delay, [weak, delivery] {
            if (auto world = weak.lock()) world->deliverAXCallback(delivery);
        });
    }
    for (auto& scheduled : effects.scheduledTasks) {
        // The task is moved into the queue, so `effects` cannot be performed a second time.
        systemQueue_->asyncAfter(scheduled.delay, [weak, task = std::move(scheduled.task)] {
            if (auto world = weak.lock()) task(*world);
        });
    }
}

// Needs worldFile_ to be set, which keepWorldInFile does.
void SimDesktop::writeWorldThrough(const SimDesktopState& state) const {
    worldFile_->writeThrough(state);
}

// Ties the state to a file. A saved world is decoded into the current state; without one, the
// current state becomes the first content of the file.
void SimDesktop::keepWorldInFile(const std::filesystem::path& file) {
    auto worldFile = std::make_shared<SimWorldFile>(file);
    const auto saved = worldFile->read();
    auto weak = weak_from_this();
    state_.withLock([&](SimDesktopState& state) {
        if (saved) {
            decodeSimWorld(*saved, state);
            // Handles are live objects that point back to this desktop, so decoded applications
            // get new ones. They hold it weakly because the desktop owns the state that owns them.
            for (auto& app : state.applications) app.handle = std::make_shared<SimRunningApplication>(weak, app.pid, app.instance);
        }
        worldFile->writeThrough(state);
        // Set after the first write and inside the lock, so the member appears together with a
        // state that has already been written.
        worldFile_ = std::move(worldFile);
    });
}

// A second call replaces the hold set by the first.
void SimDesktop::holdMinimise(int minimisesBefore, std::function<void()> hold) {
    mutate([&](SimDesktopState& state, SimPendingEffects&, double) { state.minimiseHold = SimMinimiseHold{minimisesBefore, std::move(hold)}; });
}

// Adds the current window lists to the history if they differ from the last entry, so the time of
// an entry is when its lists were first seen. Old entries are then trimmed: with a lag of 0.5, a
// time of 10.0 and entries at 9.0, 9.4 and 9.8, the limit is 9.5, so 9.0 goes and 9.4 stays as the
// one to answer with.
void SimDesktop::recordWindowListHistory(SimDesktopState& state, double now) {
    if (state.windowListLag <= 0) {
        // The lag has ended: its history goes.
        state.windowListHistory.clear();
        return;
    }
    auto lists = sim::windowLists(state);
    auto& history = state.windowListHistory;
    if (history.empty() || !(history.back().second.all == lists.all && history.back().second.onScreen == lists.onScreen)) {
        history.emplace_back(now, std::move(lists));
    }
    // Keep the newest entry that is old enough to be answered, and everything after it.
    while (history.size() > 1 && history[1].first <= now - state.windowListLag) history.pop_front();
}

// Answers with the newest lists that are at least the lag old. With entries at 9.4 and 9.8, a lag
// of 0.5 and a time of 10.0, that is the entry at 9.4. If no entry is old enough, the oldest one
// is used; without a lag or a history, the lists are computed from the present state.
SimWindowListAnswer SimDesktop::laggedWindowLists(SimDesktopState& state, double now) {
    if (state.windowListLag <= 0 || state.windowListHistory.empty()) return sim::windowLists(state);
    const SimWindowListAnswer* answer = &state.windowListHistory.front().second;
    for (const auto& [recordedAt, lists] : state.windowListHistory) {
        if (recordedAt <= now - state.windowListLag) answer = &lists;
    }
    return *answer;
}

// Displays, Spaces and the pointer ------------------------------------------

DisplayID SimDesktop::addDisplay(SimDisplaySpec spec) {
    return mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        DisplayID id = spec.id.value_or(1);
        if (!spec.id) {
            // Picks one more than the highest id in use, starting from 1. Displays 1 and 4 lead to
            // 5, so gaps are not filled.
            for (const auto& display : state.displays) id = std::max(id, display.id + 1);
        }
        if (sim::display(state, id) != nullptr) throw std::invalid_argument("simulated desktop: display id in use");
        SimDisplay display;
        display.id = id;
        if (spec.hasUUID) display.uuid = spec.uuid.value_or(generatedUUID(0xD15B1A00, id));
        display.bounds = spec.bounds;
        // Without a given visible frame, the menu bar height is taken off the top: bounds of 1440
        // by 900 at (0, 0) give 1440 by 876 at (0, 24).
        display.visibleFrame = spec.visibleFrame.value_or(
            Rect(spec.bounds.minX(), spec.bounds.minY() + kMenuBarHeight, spec.bounds.width(), spec.bounds.height() - kMenuBarHeight));
        state.displays.push_back(display);
        // The first display becomes the active one; later ones leave the choice alone.
        if (!state.activeDisplay) state.activeDisplay = id;
        effects.defaultNotifications.push_back({std::string(default_notification::kApplicationDidChangeScreenParameters), nullptr, {}});
        return id;
    });
}

// Adds a Space at the end of its display's list. An unknown display or a taken id throws before
// anything is stored.
SpaceID SimDesktop::addSpace(DisplayID displayID, SimSpaceSpec spec) {
    return mutate([&](SimDesktopState& state, SimPendingEffects&, double) {
        auto* display = sim::display(state, displayID);
        if (display == nullptr) throw std::invalid_argument("simulated desktop: no display " + std::to_string(displayID));
        SpaceID id = spec.id64.value_or(1);
        if (!spec.id64) {
            for (const auto& [existing, space] : state.spaces) id = std::max(id, existing + 1);
        }
        if (state.spaces.contains(id)) throw std::invalid_argument("simulated desktop: Space id in use");
        SimSpace space;
        space.id64 = id;
        // The managed id follows the 64-bit id unless the spec gives its own. If the Space is not
        // to report one, the field keeps its initial value.
        if (spec.reportsManagedID) space.managedID = spec.managedID.value_or(id);
        // A desktop Space with id 1 is the exception that gets no generated UUID. A UUID in the
        // spec takes precedence in either case.
        space.uuid = spec.uuid.value_or(id == 1 && spec.type == kSpaceTypeDesktop ? std::string() : generatedUUID(0x5BACE000, id));
        space.type = spec.type;
        space.display = displayID;
        state.spaces[id] = space;
        display->spaces.push_back(id);
        // Zero means that the display shows no Space yet, so the first one added becomes current.
        if (display->currentSpace == 0) display->currentSpace = id;
        return id;
    });
}

void SimDesktop::showSpace(SpaceID spaceID) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        auto found = state.spaces.find(spaceID);
        if (found == state.spaces.end()) throw std::invalid_argument("simulated desktop: no Space " + std::to_string(spaceID));
        // Used without a null check: addSpace accepts only a listed display, and removeDisplay
        // erases the Spaces of a display along with it.
        auto* display = sim::display(state, found->second.display);
        // Both conditions are needed. Choosing the Space that another display already shows still
        // moves the active display there and is announced.
        if (display->currentSpace == spaceID && state.activeDisplay == display->id) return;
        display->currentSpace = spaceID;
        state.activeDisplay = display->id;
        // With a notice delay, the state has already changed while the notification is still on
        // its way, so a reader can see the new Space before hearing of it.
        if (state.spaceChangeNoticeDelay) {
            effects.scheduledTasks.push_back({*state.spaceChangeNoticeDelay, [](SimDesktop& desktop) { desktop.announceActiveSpaceChange(); }});
            return;
        }
        sim::postWorkspaceNotification(effects, workspace_notification::kActiveSpaceDidChange, nullptr);
    });
}

// Unlike showSpace, this posts no notification and leaves the current Spaces alone.
void SimDesktop::setActiveDisplay(DisplayID displayID) {
    mutate([&](SimDesktopState& state, SimPendingEffects&, double) {
        if (sim::display(state, displayID) == nullptr) throw std::invalid_argument("simulated desktop: no display");
        state.activeDisplay = displayID;
    });
}

// Posts the notice without changing the state. It is the second half of a showSpace call with a
// notice delay.
void SimDesktop::announceActiveSpaceChange() {
    mutate([&](SimDesktopState&, SimPendingEffects& effects, double) {
        sim::postWorkspaceNotification(effects, workspace_notification::kActiveSpaceDidChange, nullptr);
    });
}

// Takes both frames as given: the visible frame is not derived from the bounds here, and windows
// are not moved to fit.
void SimDesktop::setDisplayFrames(DisplayID displayID, Rect bounds, Rect visibleFrame) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        auto* display = sim::display(state, displayID);
        if (display == nullptr) throw std::invalid_argument("simulated desktop: no display");
        display->bounds = bounds;
        display->visibleFrame = visibleFrame;
        effects.defaultNotifications.push_back({std::string(default_notification::kApplicationDidChangeScreenParameters), nullptr, {}});
    });
}

void SimDesktop::removeDisplay(DisplayID displayID) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        const auto removed = std::find_if(state.displays.begin(), state.displays.end(), [&](const SimDisplay& d) { return d.id == displayID; });
        if (removed == state.displays.end()) throw std::invalid_argument("simulated desktop: no display");
        // Keeps at least one display, so that front() below has one to take in the windows.
        if (state.displays.size() == 1) throw std::invalid_argument("simulated desktop: the last display cannot be removed");
        // Copied because the erase on the next line destroys the display that owns the list.
        const std::vector<SpaceID> goneSpaces = removed->spaces;
        state.displays.erase(removed);
        // Its windows move to the Space the main display shows, as the
        // system gathers the windows of an unplugged screen.
        const SimDisplay& main = state.displays.front();
        for (auto& [number, window] : state.windows) {
            bool moved = false;
            // The erase stands to the left of the ||, so it runs for each lost Space. In the other
            // order, a window on two of them would keep the second.
            for (const SpaceID space : goneSpaces) moved = window.spaces.erase(space) > 0 || moved;
            if (!moved) continue;
            window.spaces.insert(main.currentSpace);
            // Keeps the size and moves the top-left corner to that of the visible frame. An 800 by
            // 600 window at (2000, 300) lands at (0, 24) if the visible frame starts there.
            window.frame = Rect(main.visibleFrame.minX(), main.visibleFrame.minY(), window.frame.width(), window.frame.height());
        }
        for (const SpaceID space : goneSpaces) state.spaces.erase(space);
        if (state.activeDisplay == displayID) state.activeDisplay = main.id;
        effects.defaultNotifications.push_back({std::string(default_notification::kApplicationDidChangeScreenParameters), nullptr, {}});
    });
}

void SimDesktop::movePointer(Point location) {
    mutate([&](SimDesktopState& state, SimPendingEffects&, double) { state.cursor = location; });
}

Point SimDesktop::pointerLocation() const {
    return mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.cursor; });
}

// Applications ---------------------------------------------------------------

namespace {

// Chooses who comes forward when an application quits or hides. It does nothing unless that
// application was frontmost. Otherwise it walks the windows from front to back and activates the
// owner of the first on-screen window of another application. If there is none, no application is
// frontmost.
void fallBackToNextApplication(SimDesktopState& state, SimPendingEffects& effects, std::uint64_t leavingInstance) {
    if (state.frontmostInstance != leavingInstance) return;
    state.frontmostInstance.reset();
    for (auto number : state.zOrder) {
        const auto& window = state.windows.at(number);
        if (window.appInstance == leavingInstance || !sim::isOnScreen(state, window)) continue;
        if (auto* next = sim::applicationInstance(state, window.appInstance)) {
            sim::activateNow(state, effects, *next);
            return;
        }
    }
}

}  // namespace

// Starts a new process instance and returns its pid. The instance number differs for each launch,
// which tells two applications apart when they use the same pid in turn.
ProcessID SimDesktop::launchApplication(SimApplicationSpec spec) {
    const double wallClock = runtime_.clock().wallClockSeconds();
    auto weak = weak_from_this();
    return mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        ProcessID pid = 0;
        if (spec.pid) {
            pid = *spec.pid;
            auto process = state.processes.find(pid);
            // This process may appear as an application of its own (its
            // panels are windows too), keeping its start time.
            const bool isOwnProcess = pid == state.ownPID && sim::liveApplication(state, pid) == nullptr;
            // A pid can be given again once its process has ended. While it is alive this throws,
            // except for the desktop's own pid when it is not yet shown as an application.
            if (process != state.processes.end() && process->second.alive && !isOwnProcess) {
                throw std::invalid_argument("simulated desktop: pid " + std::to_string(pid) + " is in use");
            }
        } else {
            while (state.processes.contains(state.nextAutomaticPID)) ++state.nextAutomaticPID;
            pid = state.nextAutomaticPID++;
        }
        SimApplication app;
        app.pid = pid;
        app.instance = state.nextAppInstance++;
        app.bundleIdentifier = std::move(spec.bundleIdentifier);
        app.name = std::move(spec.name);
        app.activationPolicy = spec.activationPolicy;
        app.startTime = pid == state.ownPID ? state.ownStartTime : sim::issueStartTime(state, wallClock);
        // The handle gets a weak pointer because it is stored in the state that the desktop owns;
        // a shared one would keep the desktop alive for good.
        app.handle = std::make_shared<SimRunningApplication>(weak, pid, app.instance);
        state.processes[pid] = SimProcess{app.startTime, true};
        state.applications.push_back(std::move(app));
        // Refers to the stored record, since `app` has been moved from. The notification and the
        // activation must work on the stored one.
        auto& launched = state.applications.back();
        sim::postWorkspaceNotification(effects, workspace_notification::kApplicationDidLaunch, &launched);
        if (spec.activates) sim::activateNow(state, effects, launched);
        return pid;
    });
}

// Ends the windows first, then marks the application and its process as ended, announces it and
// lets another application come forward. The record stays in the list, so existing handles can
// still read its name and report it as terminated.
void SimDesktop::quitApplication(ProcessID pid) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        auto& app = sim::requireLiveApplication(state, pid);
        for (auto& [number, window] : state.windows) {
            if (window.appInstance != app.instance) continue;
            sim::endWindow(state, effects, window, false, false);
            // A window still marked detachedBacking after endWindow is closed here, so none of the
            // application's windows keeps a detached backing after it quits.
            if (window.presence == SimWindowPresence::detachedBacking) window.presence = SimWindowPresence::closed;
            // Removes the number from the stacking order but leaves the entry in `windows`, which
            // also keeps the iteration valid.
            std::erase(state.zOrder, number);
        }
        app.terminated = true;
        app.focusedWindow.reset();
        app.mainWindow.reset();
        state.processes[pid].alive = false;
        sim::postWorkspaceNotification(effects, workspace_notification::kApplicationDidTerminate, &app);
        fallBackToNextApplication(state, effects, app.instance);
    });
}

void SimDesktop::activateApplication(ProcessID pid) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) { sim::activateNow(state, effects, sim::requireLiveApplication(state, pid)); });
}

void SimDesktop::setApplicationHidden(ProcessID pid, bool hidden) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        auto& app = sim::requireLiveApplication(state, pid);
        // Asking for the present state again posts nothing.
        if (app.hidden == hidden) return;
        app.hidden = hidden;
        sim::postWorkspaceNotification(
            effects, hidden ? workspace_notification::kApplicationDidHide : workspace_notification::kApplicationDidUnhide, &app);
        // Hiding may pass the front to another application, but unhiding does not take it back.
        if (hidden) fallBackToNextApplication(state, effects, app.instance);
    });
}

std::shared_ptr<RunningApplication> SimDesktop::runningApplication(ProcessID pid) const {
    return mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> std::shared_ptr<RunningApplication> {
        const auto* app = sim::liveApplication(state, pid);
        return app != nullptr ? app->handle : nullptr;
    });
}

std::optional<ProcessID> SimDesktop::frontmostPID() const {
    return mutate([](SimDesktopState& state, SimPendingEffects&, double) -> std::optional<ProcessID> {
        const auto* app = sim::frontmostApplication(state);
        return app != nullptr ? std::optional<ProcessID>(app->pid) : std::nullopt;
    });
}

// Second half of SimRunningApplication::activate, run after the delay. The instance check keeps a
// late request from activating a newer application with the same pid.
void SimDesktop::completeActivation(ProcessID pid, std::uint64_t instance) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        auto* app = sim::applicationInstance(state, instance);
        if (app == nullptr || app->pid != pid) return;
        app->activationOnItsWay = false;
        // The flag above is cleared even if the application has quit meanwhile, but only one that
        // still runs is activated.
        if (!app->terminated) sim::activateNow(state, effects, *app);
    });
}

// Windows ----------------------------------------------------------------------

namespace {

// Picks the Space for a window that names none: the current Space of the display that contains the
// window's centre. A frame of 800 by 600 at (100, 100) has its centre at (500, 400). If no display
// with a current Space contains it, the first display's is used, and without that the set is
// empty.
std::set<SpaceID> spacesForFrame(const SimDesktopState& state, const Rect& frame) {
    const Point centre{frame.minX() + frame.width() / 2, frame.minY() + frame.height() / 2};
    for (const auto& display : state.displays) {
        if (display.bounds.contains(centre) && display.currentSpace != 0) return {display.currentSpace};
    }
    if (!state.displays.empty() && state.displays.front().currentSpace != 0) return {state.displays.front().currentSpace};
    return {};
}

}  // namespace

// Creates a window for a running application, puts it at the front of the stacking order and
// announces it. Opening it does not activate the application here; `focused` goes through
// setFocusedWindow for that application.
WindowNumber SimDesktop::openWindow(SimWindowSpec spec) {
    return mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        auto& app = sim::requireLiveApplication(state, spec.pid);
        SimWindow window;
        window.number = state.nextWindowNumber++;
        window.pid = app.pid;
        window.appInstance = app.instance;
        window.title = std::move(spec.title);
        window.role = std::move(spec.role);
        window.subrole = std::move(spec.subrole);
        window.modal = spec.modal;
        window.minimized = spec.minimized;
        window.fullScreen = spec.fullScreen;
        window.layer = spec.layer;
        window.frame = spec.frame;
        window.spaces = spec.spaces.empty() ? spacesForFrame(state, spec.frame) : std::move(spec.spaces);
        const auto number = window.number;
        auto& stored = state.windows.emplace(number, std::move(window)).first->second;
        // Issued before the notification, which carries this element.
        const auto element = sim::issueElement(state, stored);
        state.zOrder.insert(state.zOrder.begin(), number);
        sim::emitApplicationNotification(state, effects, app, ax_notification::kWindowCreated, element);
        // A window that opens minimised does not take focus, even if the spec asks for it.
        if (spec.focused && !spec.minimized) sim::setFocusedWindow(state, effects, app, number);
        return number;
    });
}

void SimDesktop::closeWindow(WindowNumber number) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        sim::endWindow(state, effects, sim::requireWindow(state, number), false, true);
    });
}

void SimDesktop::detachWindowBacking(WindowNumber number) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        sim::endWindow(state, effects, sim::requireWindow(state, number), true, true);
    });
}

// Goes further than closeWindow: after endWindow, the window is marked closed and leaves the
// stacking order whatever endWindow made of it. Its entry in `windows` remains.
void SimDesktop::removeWindowBacking(WindowNumber number) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        auto& window = sim::requireWindow(state, number);
        sim::endWindow(state, effects, window, false, true);
        window.presence = SimWindowPresence::closed;
        std::erase(state.zOrder, number);
    });
}

void SimDesktop::moveWindow(WindowNumber number, Rect frame) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        sim::setServerFrame(state, effects, sim::requireWindow(state, number), frame);
    });
}

void SimDesktop::setWindowAlpha(WindowNumber number, std::optional<double> alpha) {
    mutate([&](SimDesktopState& state, SimPendingEffects&, double) { sim::requireWindow(state, number).alpha = alpha; });
}

void SimDesktop::setWindowTitle(WindowNumber number, std::string title) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        auto& window = sim::requireWindow(state, number);
        // An unchanged title returns early, so setting it twice gives at most one notification.
        if (window.title == title) return;
        window.title = std::move(title);
        // The title is stored either way; titleChangesWanted decides only whether observers are
        // told.
        if (state.titleChangesWanted) sim::emitWindowNotification(state, effects, window, ax_notification::kTitleChanged);
    });
}

void SimDesktop::setWindowSubrole(WindowNumber number, std::string subrole) {
    configureWindow(number, [&](SimWindow& window) { window.subrole = std::move(subrole); });
}

void SimDesktop::setWindowMinimized(WindowNumber number, bool minimized) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        sim::setMinimized(state, effects, sim::requireWindow(state, number), minimized);
    });
}

void SimDesktop::focusWindow(WindowNumber number) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        auto& window = sim::requireWindow(state, number);
        auto* app = sim::applicationInstance(state, window.appInstance);
        // Focus needs a live window of an application that still runs. The check comes before any
        // change, so a refused call leaves focus and order as they were.
        if (window.presence != SimWindowPresence::live || app == nullptr || app->terminated) {
            throw std::invalid_argument("simulated desktop: window " + std::to_string(number) + " cannot take focus");
        }
        // The window is restored before it takes focus, in line with openWindow, which gives no
        // focus to a minimised window.
        sim::setMinimized(state, effects, window, false);
        sim::setFocusedWindow(state, effects, *app, number);
        sim::activateNow(state, effects, *app);
        sim::bringToFront(state, number);
    });
}

// Replaces the whole set of Spaces. The window keeps its frame, and the Spaces are not checked for
// existence.
void SimDesktop::moveWindowToSpaces(WindowNumber number, std::set<SpaceID> spaces) {
    configureWindow(number, [&](SimWindow& window) { window.spaces = std::move(spaces); });
}

AXElement SimDesktop::reissueElement(WindowNumber number) {
    return mutate([&](SimDesktopState& state, SimPendingEffects&, double) { return sim::issueElement(state, sim::requireWindow(state, number)); });
}

AXElement SimDesktop::element(WindowNumber number) const {
    return mutate([&](SimDesktopState& state, SimPendingEffects&, double) { return sim::currentElement(state, sim::requireWindow(state, number)); });
}

std::optional<WindowNumber> SimDesktop::focusedWindow(ProcessID pid) const {
    return mutate([&](SimDesktopState& state, SimPendingEffects&, double) { return sim::requireLiveApplication(state, pid).focusedWindow; });
}

// System events ------------------------------------------------------------------

void SimDesktop::systemWillSleep() {
    mutate([](SimDesktopState&, SimPendingEffects& effects, double) {
        sim::postWorkspaceNotification(effects, workspace_notification::kWillSleep, nullptr);
    });
}

void SimDesktop::systemDidWake() {
    mutate([](SimDesktopState&, SimPendingEffects& effects, double) {
        sim::postWorkspaceNotification(effects, workspace_notification::kDidWake, nullptr);
    });
}

void SimDesktop::sessionDidBecomeActive() {
    mutate([](SimDesktopState&, SimPendingEffects& effects, double) {
        sim::postWorkspaceNotification(effects, workspace_notification::kSessionDidBecomeActive, nullptr);
    });
}

void SimDesktop::systemWillPowerOff() {
    mutate([](SimDesktopState&, SimPendingEffects& effects, double) {
        sim::postWorkspaceNotification(effects, workspace_notification::kWillPowerOff, nullptr);
    });
}

// Injection -----------------------------------------------------------------------

void SimDesktop::configureApplication(ProcessID pid, const std::function<void(SimApplication&)>& change) {
    mutate([&](SimDesktopState& state, SimPendingEffects&, double) { change(sim::requireLiveApplication(state, pid)); });
}

// Works like configureApplication, for one window: a title changed this way posts no notification,
// unlike one changed through setWindowTitle.
void SimDesktop::configureWindow(WindowNumber number, const std::function<void(SimWindow&)>& change) {
    mutate([&](SimDesktopState& state, SimPendingEffects&, double) { change(sim::requireWindow(state, number)); });
}

void SimDesktop::configure(const std::function<void(SimDesktopState&)>& change) {
    mutate([&](SimDesktopState& state, SimPendingEffects&, double) { change(state); });
}

void SimDesktop::injectApplicationFault(ProcessID pid, SimAXFault fault) {
    // Faults are appended, so several can be queued for one application in the order they were
    // injected.
    configureApplication(pid, [&](SimApplication& app) { app.faults.push_back(std::move(fault)); });
}

void SimDesktop::injectWindowFault(WindowNumber number, SimAXFault fault) {
    configureWindow(number, [&](SimWindow& window) { window.faults.push_back(std::move(fault)); });
}

void SimDesktop::setTrusted(bool trusted) {
    configure([&](SimDesktopState& state) { state.trusted = trusted; });
}

// Sends a notification by hand to the observers of a process. Registrations must match both the
// name and the element, and each match gives one delivery with its own refcon. The element passed
// to the callback may differ from the one registered on.
void SimDesktop::deliverAXNotification(ProcessID pid, const AXElement& registeredOn, std::string notification, const AXElement& callbackElement,
                                       double delay) {
    mutate([&](SimDesktopState& state, SimPendingEffects& effects, double) {
        for (auto& [id, observer] : state.observers) {
            // Attachment to the run loop is not tested here but on arrival in deliverAXCallback,
            // so an observer may still attach during the delay.
            if (observer.invalidated || observer.pid != pid) continue;
            for (const auto& registration : observer.registrations) {
                if (registration.notification == notification && registration.element == registeredOn) {
                    effects.axDeliveries.push_back({id, callbackElement, notification, registration.refcon, delay});
                }
            }
        }
    });
}

// Works in two steps: it copies the callback and takes a strong reference to the observer inside
// `mutate`, then makes the call after `mutate` has returned. The callback can therefore call back
// into the desktop, and the observer stays alive until it is done.
void SimDesktop::deliverAXCallback(const SimAXDelivery& delivery) {
    auto [callback, observer] = mutate([&](SimDesktopState& state, SimPendingEffects&, double) {
        std::pair<AXObserverCallback, std::shared_ptr<SimAXObserver>> target;
        auto found = state.observers.find(delivery.observerID);
        // An observer that was invalidated, or never attached to the main
        // run loop, receives nothing (unless the world lets a callback that
        // was already on its way arrive late).
        if (found == state.observers.end() || !found->second.attached) return target;
        if (found->second.invalidated && !state.deliversCallbacksAfterInvalidation) return target;
        // If the owner has dropped the observer, lock() gives null and the callback is skipped.
        target = {found->second.callback, found->second.handle.lock()};
        return target;
    });
    if (callback && observer) callback(*observer, delivery.element, delivery.notification, delivery.refcon);
}

// Observation ---------------------------------------------------------------------

SimDesktopState SimDesktop::snapshot() const {
    return mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state; });
}

std::vector<SimEffect> SimDesktop::effects() const {
    return mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.effects; });
}

// Replaces any earlier observer. `perform` calls it before posting the notifications of the same
// change.
void SimDesktop::observeEffects(std::function<void(const SimEffect&)> observer) {
    effectObserver_ = std::move(observer);
}

void SimDesktop::clearEffects() {
    configure([](SimDesktopState& state) { state.effects.clear(); });
}

// Lists the visible windows from front to back, as openWindow puts new ones at the start of the
// order.
std::vector<WindowNumber> SimDesktop::onScreenOrder() const {
    return mutate([](SimDesktopState& state, SimPendingEffects&, double) {
        std::vector<WindowNumber> order;
        for (auto number : state.zOrder) {
            // at() throws for a number without an entry, so each number in the stacking order must
            // have one in `windows`. The methods here keep to this by removing numbers from the
            // order while leaving the entries.
            if (sim::isOnScreen(state, state.windows.at(number))) order.push_back(number);
        }
        return order;
    });
}

Rect SimDesktop::windowFrame(WindowNumber number) const {
    return mutate([&](SimDesktopState& state, SimPendingEffects&, double) { return sim::requireWindow(state, number).frame; });
}

Rect SimDesktop::accessibilityFrame(WindowNumber number) const {
    return mutate([&](SimDesktopState& state, SimPendingEffects&, double) { return sim::axFrame(sim::requireWindow(state, number)); });
}

int SimDesktop::screenUpdateDisableDepth() const {
    return mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.screenUpdateDisableDepth; });
}

int SimDesktop::trustPromptCount() const {
    return mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.trustPromptCount; });
}

}  // namespace corvane
