#pragma once

// The simulated desktop: one deterministic world of displays, Spaces,
// applications and windows behind every platform service. Tests drive it as
// a user and an operating system would (open, move, close and minimise
// windows, launch and quit applications, switch Spaces, sleep and wake),
// inject the misbehaviour the system must survive, and read back what the
// system did through the effect recorder.
//
// All state lives in one record behind one state lock. Nothing is called out
// while it is held: notifications, Accessibility callbacks and delayed work
// are collected and carried out after the lock is released, callbacks on the
// runtime's main queue.

#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/PlatformServices.hpp"
#include "CorvanePlatform/SystemPreferences.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "CorvanePlatform/sim/SimDesktopState.hpp"
#include "CorvanePlatform/sim/SimWorld.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace corvane {

struct SimDesktopOptions {
    ProcessID ownPID = 500;
    std::vector<std::string> arguments{};
    std::map<std::string, std::string> environment{};
    MainBundle mainBundle{"/Applications/Corvane.app", "/Applications/Corvane.app/Contents/MacOS/Corvane", "com.halvorne.corvane", {}};
    std::optional<std::string> bootSessionUUID = "B0075E55-0000-4000-8000-000000000001";
    RunningSystemVersion runningSystemVersion{15, 2, 0, "Simulated 15.2"};
    std::shared_ptr<NotificationCenter> workspaceCenter{};
    std::shared_ptr<NotificationCenter> defaultCenter{};
};

struct SimDisplaySpec {
    std::optional<DisplayID> id{};
    // Absent: a generated UUID. Use `hasUUID = false` for a display whose
    // UUID the server cannot tell.
    std::optional<std::string> uuid{};
    bool hasUUID = true;
    Rect bounds{};
    // Absent: the bounds less a 24-point menu bar.
    std::optional<Rect> visibleFrame{};
};

struct SimSpaceSpec {
    std::uint64_t type = kSpaceTypeDesktop;
    std::optional<SpaceID> id64{};
    // Absent: the id64. Use `reportsManagedID = false` to leave it out.
    std::optional<std::uint64_t> managedID{};
    bool reportsManagedID = true;
    // Absent: generated, except for the first Desktop (id64 1), which the
    // server reports without one.
    std::optional<std::string> uuid{};
};

struct SimApplicationSpec {
    std::optional<ProcessID> pid{};
    std::optional<std::string> bundleIdentifier{};
    std::optional<std::string> name{};
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    // The application comes to the front as it launches.
    bool activates = false;
};

struct SimWindowSpec {
    ProcessID pid = 0;
    std::string title{};
    Rect frame{100, 100, 800, 600};
    // Absent: the Space shown on the display that holds the frame's centre.
    std::set<SpaceID> spaces{};
    std::string role = "AXWindow";
    std::string subrole = "AXStandardWindow";
    bool modal = false;
    bool minimized = false;
    bool fullScreen = false;
    std::int64_t layer = 0;
    // Becomes its application's focused and main window.
    bool focused = true;
};

class SimWorldFile;

class SimDesktop : public std::enable_shared_from_this<SimDesktop> {
public:
    static std::shared_ptr<SimDesktop> make(Runtime& runtime, SimDesktopOptions options = {});

    Runtime& runtime() const { return runtime_; }
    // The platform services over this world.
    PlatformServices services();
    void setNotificationCenters(std::shared_ptr<NotificationCenter> workspaceCenter, std::shared_ptr<NotificationCenter> defaultCenter);

    // Displays and Spaces. The first display is the main one; the first
    // Space added to a display is the one it shows.
    DisplayID addDisplay(SimDisplaySpec spec);
    SpaceID addSpace(DisplayID display, SimSpaceSpec spec = {});
    // The user switches to the Space: its display shows it and becomes active.
    void showSpace(SpaceID space);
    void setActiveDisplay(DisplayID display);
    // The active-Space change told for a change of the active display made
    // earlier (SimDesktopState::activeDisplayFollowsKeyboardNoticeDelay).
    void announceActiveSpaceChange();
    // A key-down typed or posted where hardware events enter the session:
    // when its key and modifiers are an enabled "Switch to Desktop N"
    // shortcut of the preferences' symbolic hot keys, Desktop N (counted
    // across the displays in order) is shown as showSpace() shows it. True
    // when it switched.
    bool typeDesktopShortcut(const SyntheticKeyboardEvent& event, const SystemPreferences& preferences);
    void setDisplayFrames(DisplayID display, Rect bounds, Rect visibleFrame);
    // The display is unplugged: its Spaces go and their windows move to the
    // Space the main display shows. The last display cannot be removed.
    void removeDisplay(DisplayID display);
    void movePointer(Point location);
    Point pointerLocation() const;

    // Applications.
    void installApplicationBundle(const std::filesystem::path& location, ApplicationBundleInfo info);
    ProcessID launchApplication(SimApplicationSpec spec);
    void quitApplication(ProcessID pid);
    // The application comes to the front now (a click, the system's choice).
    void activateApplication(ProcessID pid);
    void setApplicationHidden(ProcessID pid, bool hidden);
    std::shared_ptr<RunningApplication> runningApplication(ProcessID pid) const;
    std::optional<ProcessID> frontmostPID() const;

    // Windows.
    WindowNumber openWindow(SimWindowSpec spec);
    void closeWindow(WindowNumber window);
    // The application drops the window but the server keeps an off-screen
    // record of it; removeWindowBacking ends that record too.
    void detachWindowBacking(WindowNumber window);
    void removeWindowBacking(WindowNumber window);
    // The user moves or resizes the window (window-server bounds).
    void moveWindow(WindowNumber window, Rect frame);
    void setWindowTitle(WindowNumber window, std::string title);
    // The window-list row's "kCGWindowAlpha" (none: the row carries no alpha).
    void setWindowAlpha(WindowNumber window, std::optional<double> alpha);
    void setWindowSubrole(WindowNumber window, std::string subrole);
    void setWindowMinimized(WindowNumber window, bool minimized);
    // The user clicks the window: its application activates at once and the
    // window becomes focused, main and frontmost.
    void focusWindow(WindowNumber window);
    // The user drags the window to other Spaces.
    void moveWindowToSpaces(WindowNumber window, std::set<SpaceID> spaces);
    // The application hands out a new element, unequal to the earlier ones.
    AXElement reissueElement(WindowNumber window);
    AXElement element(WindowNumber window) const;
    std::optional<WindowNumber> focusedWindow(ProcessID pid) const;

    // System events.
    void systemWillSleep();
    void systemDidWake();
    void sessionDidBecomeActive();
    void systemWillPowerOff();

    // Injection. The configure calls change knobs of the record directly;
    // changes a user would make go through the operations above.
    void configureApplication(ProcessID pid, const std::function<void(SimApplication&)>& change);
    void configureWindow(WindowNumber window, const std::function<void(SimWindow&)>& change);
    void configure(const std::function<void(SimDesktopState&)>& change);
    void injectApplicationFault(ProcessID pid, SimAXFault fault);
    void injectWindowFault(WindowNumber window, SimAXFault fault);
    void setTrusted(bool trusted);
    // A scripted callback (late, duplicated, for a relaunched process):
    // delivered to the observers registered for `notification` on
    // `registeredOn`, carrying `callbackElement`.
    void deliverAXNotification(ProcessID pid, const AXElement& registeredOn, std::string notification, const AXElement& callbackElement,
                               double delay = 0);

    // The minimise after `minimisesBefore` more waits for `hold` to return
    // (see SimMinimiseHold).
    void holdMinimise(int minimisesBefore, std::function<void()> hold);

    // Keeps the world in `file` for a later process: a world the file holds
    // replaces this one's displays, Spaces, applications and windows (this
    // process's own record stays), and from then on every change is written
    // through to it. Call it before the services are used. Throws
    // SimWorldFileError for a file that does not hold a whole world, or
    // when the file cannot be written.
    void keepWorldInFile(const std::filesystem::path& file);

    // Observation.
    SimDesktopState snapshot() const;
    std::vector<SimEffect> effects() const;
    void clearEffects();
    // Called with every effect as it is recorded, outside the world's lock,
    // on the thread that caused it: a measurement can stop at the very
    // effect it times. Set or clear it while no other thread uses the world.
    void observeEffects(std::function<void(const SimEffect&)> observer);
    // Window numbers of the on-screen list, front to back.
    std::vector<WindowNumber> onScreenOrder() const;
    Rect windowFrame(WindowNumber window) const;
    Rect accessibilityFrame(WindowNumber window) const;
    int screenUpdateDisableDepth() const;
    int trustPromptCount() const;

    // For the service adapters: one locked section with the current uptime;
    // what it collects in the effects is carried out after the lock is left.
    template <class F>
    auto mutate(F&& change) const {
        const double now = runtime_.uptime();
        SimPendingEffects effects;
        using Result = decltype(change(std::declval<SimDesktopState&>(), effects, now));
        if constexpr (std::is_void_v<Result>) {
            state_.withLock([&](SimDesktopState& state) {
                const std::size_t recordedBefore = enterSection(state, now);
                change(state, effects, now);
                leaveSection(state, recordedBefore, effects, now);
            });
            if (!effects.empty()) perform(effects);
        } else {
            auto result = state_.withLock([&](SimDesktopState& state) {
                const std::size_t recordedBefore = enterSection(state, now);
                auto value = change(state, effects, now);
                leaveSection(state, recordedBefore, effects, now);
                return value;
            });
            if (!effects.empty()) perform(effects);
            return result;
        }
    }

    // For the service adapters: a locked read of a knob of the world that
    // neither depends on the time nor changes anything (which functions an
    // image lacks), so none of a section's bookkeeping is needed.
    template <class F>
    auto inspect(F&& read) const {
        return state_.withLock([&](const SimDesktopState& state) { return read(state); });
    }

    // The lists the window server answers now, the lag included.
    static SimWindowListAnswer laggedWindowLists(SimDesktopState& state, double now);

    void completeActivation(ProcessID pid, std::uint64_t instance);
    void deliverAXCallback(const SimAXDelivery& delivery);

private:
    SimDesktop(Runtime& runtime, SimDesktopOptions options);

    // Every call of every service passes through a section, most of them to
    // read one fact: the bookkeeping around it is tested here, inline, and
    // called only when there is something to do. Returns how many effects
    // were recorded before the section.
    std::size_t enterSection(SimDesktopState& state, double now) const {
        if (!state.pendingSpaceMoves.empty()) sim::advanceTo(state, now);
        return state.effects.size();
    }
    void leaveSection(SimDesktopState& state, std::size_t recordedBefore, SimPendingEffects& effects, double now) const {
        // A section that cleared the effects recorded none.
        if (effectObserver_ && state.effects.size() > recordedBefore) keepEffectsForObserver(state, recordedBefore, effects);
        if (state.windowListLag > 0 || !state.windowListHistory.empty()) recordWindowListHistory(state, now);
        if (worldFile_ != nullptr) writeWorldThrough(state);
    }
    static void recordWindowListHistory(SimDesktopState& state, double now);
    void keepEffectsForObserver(const SimDesktopState& state, std::size_t recordedBefore, SimPendingEffects& effects) const;
    void writeWorldThrough(const SimDesktopState& state) const;
    // Carries out what a locked section collected (most reads collect
    // nothing, and skip it).
    void perform(SimPendingEffects& effects) const;
    std::weak_ptr<SimDesktop> weakSelf() const { return std::const_pointer_cast<SimDesktop>(shared_from_this()); }

    Runtime& runtime_;
    mutable StateLocked<SimDesktopState> state_;
    using Centers = std::pair<std::shared_ptr<NotificationCenter>, std::shared_ptr<NotificationCenter>>;
    mutable StateLocked<Centers> centers_;
    // The simulated system's own work (an application finishing its
    // activation) runs here, never waiting for the program's main thread;
    // only the notices it posts are delivered there.
    std::shared_ptr<DispatchQueue> systemQueue_;
    // Set and used only under the state lock.
    std::shared_ptr<SimWorldFile> worldFile_;
    std::function<void(const SimEffect&)> effectObserver_;
};

}  // namespace corvane
