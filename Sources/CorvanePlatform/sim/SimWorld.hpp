#pragma once

// The rules of the simulated desktop that several services share: which
// windows are on screen, the front-to-back order, focus and activation,
// frames with their constraints, and the notifications a change gives rise
// to. Every function here runs inside SimDesktop's locked section; what must
// happen outside it (posting notifications, Accessibility callbacks, delayed
// work) is collected in SimPendingEffects and carried out after the lock is
// released.

#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/sim/SimDesktopState.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class SimDesktop;

struct SimAXDelivery {
    std::uint64_t observerID = 0;
    AXElement element;
    std::string notification;
    std::uint64_t refcon = 0;
    double delay = 0;
};

struct SimScheduledTask {
    double delay = 0;
    std::function<void(SimDesktop&)> task;
};

struct SimPendingEffects {
    std::vector<Notification> workspaceNotifications;
    std::vector<Notification> defaultNotifications;
    std::vector<SimAXDelivery> axDeliveries;
    std::vector<SimScheduledTask> scheduledTasks;
    // Effects recorded in the section, kept only while an effect observer is set.
    std::vector<SimEffect> observedEffects;

    bool empty() const {
        return workspaceNotifications.empty() && defaultNotifications.empty() && axDeliveries.empty() && scheduledTasks.empty() &&
               observedEffects.empty();
    }
};

namespace sim {

// Lookups. Live applications are the running instances; an instance keeps
// its record after it quits, marked terminated.
SimApplication* liveApplication(SimDesktopState& state, ProcessID pid);
const SimApplication* liveApplication(const SimDesktopState& state, ProcessID pid);
SimApplication* applicationInstance(SimDesktopState& state, std::uint64_t instance);
const SimApplication* applicationInstance(const SimDesktopState& state, std::uint64_t instance);
SimApplication& requireLiveApplication(SimDesktopState& state, ProcessID pid);
SimWindow& requireWindow(SimDesktopState& state, WindowNumber number);
// The window an element names, whatever became of it; nullptr for an
// element that never named a window.
SimWindow* windowForElement(SimDesktopState& state, const AXElement& element);
AXElement currentElement(SimDesktopState& state, SimWindow& window);
AXElement currentElement(const SimWindow& window);
AXElement issueElement(SimDesktopState& state, SimWindow& window);
const SimApplication* frontmostApplication(const SimDesktopState& state);

// The live windows of an application instance, front to back.
std::vector<WindowNumber> applicationWindows(const SimDesktopState& state, std::uint64_t instance);
std::set<SpaceID> shownSpaces(const SimDesktopState& state);
bool isOnScreen(const SimDesktopState& state, const SimWindow& window);
// The same with the shown Spaces already gathered, for a pass over many windows.
bool isOnScreen(const SimDesktopState& state, const SimWindow& window, const std::set<SpaceID>& shown);

// Answers of the window server and the Space framework, built from the facts.
// One list, built alone when no lag asks for both.
PlistValue windowList(const SimDesktopState& state, bool onScreenOnly);
SimWindowListAnswer windowLists(const SimDesktopState& state);
PlistValue managedDisplaySpaces(const SimDesktopState& state);
PlistValue spacesOfWindows(const SimDesktopState& state, const std::vector<WindowNumber>& windows);
const SimDisplay* display(const SimDesktopState& state, DisplayID id);
SimDisplay* display(SimDesktopState& state, DisplayID id);

// Order: a window or all windows of an application to the very front, or a
// window to the front of its application's windows only.
void bringToFront(SimDesktopState& state, WindowNumber number);
void bringApplicationToFront(SimDesktopState& state, std::uint64_t instance);
void raiseWithinApplication(SimDesktopState& state, WindowNumber number);

// Frames. The Accessibility frame is the server's bounds plus the window's
// offset; a written frame keeps the minimum size and the clamping area and
// shows only after the window's settle reads.
Rect axFrame(const SimWindow& window);
Rect constrainedAXFrame(const SimWindow& window, Rect requested);
void writeAXFrame(SimDesktopState& state, SimPendingEffects& effects, SimWindow& window, Rect requested);
void setServerFrame(SimDesktopState& state, SimPendingEffects& effects, SimWindow& window, Rect frame);
// A frame read of a settling window: counts down and lands the pending frame.
void noteFrameRead(SimDesktopState& state, SimPendingEffects& effects, SimWindow& window);

// Focus and activation.
void setFocusedWindow(SimDesktopState& state, SimPendingEffects& effects, SimApplication& app, std::optional<WindowNumber> window);
void activateNow(SimDesktopState& state, SimPendingEffects& effects, SimApplication& app);
void setMinimized(SimDesktopState& state, SimPendingEffects& effects, SimWindow& window, bool minimized);
// Ends the window's Accessibility life; with `keepBacking` the server keeps
// an off-screen record of it.
void endWindow(SimDesktopState& state, SimPendingEffects& effects, SimWindow& window, bool keepBacking, bool notify);

// Accessibility notifications to the observers registered for them.
void emitWindowNotification(SimDesktopState& state, SimPendingEffects& effects, SimWindow& window, std::string_view notification);
void emitApplicationNotification(SimDesktopState& state, SimPendingEffects& effects, SimApplication& app, std::string_view notification,
                                 const AXElement& callbackElement);

// Workspace notifications carrying the application, when given.
void postWorkspaceNotification(SimPendingEffects& effects, std::string_view name, const SimApplication* app);

ProcessStartTime issueStartTime(SimDesktopState& state, double wallClockSeconds);

// Work that is due by `now`: Space moves the server reports late.
void advanceTo(SimDesktopState& state, double now);

}  // namespace sim
}  // namespace corvane
