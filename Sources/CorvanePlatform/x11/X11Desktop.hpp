#pragma once

// The live desktop behind every X11 platform service: one connection, the
// tracked state, and one event thread (started through the runtime) that
// turns the server's events into Accessibility callbacks and workspace
// notifications, all delivered on the main queue.
//
// Nothing is called out while the state lock is held: X requests are made
// before or after it, and callbacks are collected under it and run after.

#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "CorvanePlatform/x11/X11CompositingManagerWatch.hpp"
#include "CorvanePlatform/x11/X11Connection.hpp"
#include "CorvanePlatform/x11/X11DesktopState.hpp"
#include "CorvanePlatform/x11/X11EventBarriers.hpp"
#include "CorvanePlatform/x11/X11EventQueue.hpp"
#include "CorvanePlatform/x11/X11FrameRequests.hpp"
#include "CorvanePlatform/x11/X11ListedChanges.hpp"
#include "CorvanePlatform/x11/X11Monitors.hpp"
#include "CorvanePlatform/x11/X11ReadCache.hpp"
#include "CorvanePlatform/x11/X11RequestSequence.hpp"
#include "CorvanePlatform/x11/X11WindowLayer.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class DesktopEntryNames;
class RunningApplication;

// A frame request taken as where a window is placed: the window as it was
// placed (or as it shows now, when it was placed while in full screen), and
// the request as the place now stands. A part of the request that named a
// frame the window showed meanwhile is the place's own, so that sending it
// does not move the window off its place for a moment.
struct X11PlacementRequest {
    std::shared_ptr<const X11WindowSnapshot> placedAs;
    X11FrameRequest request;
};

struct X11DesktopOptions {
    ProcessID ownPID = 0;
    std::shared_ptr<ProcessServices> processServices;
    std::shared_ptr<NotificationCenter> workspaceCenter;
    std::shared_ptr<NotificationCenter> defaultCenter;
    // Where an application's name comes from when a desktop entry names
    // it; null: none does.
    std::shared_ptr<const DesktopEntryNames> applicationNames{};
    // Where the event thread reads the connection's events; absent: as xcb
    // queues them.
    X11EventQueue::Reader eventReader{};
    // Calls its argument once the listen-only taps have seen every input
    // event the server sent before this call (X11Input::afterInputSeen);
    // absent: no taps listen, and a panel's end is told at once.
    std::function<void(std::function<void()>)> inputBarrier{};
};

class X11Desktop : public std::enable_shared_from_this<X11Desktop> {
public:
    static std::shared_ptr<X11Desktop> make(Runtime& runtime, std::unique_ptr<X11Connection> connection, X11DesktopOptions options);
    ~X11Desktop();

    // Reads the managed windows and starts the event thread.
    void start();
    // Ends the event thread; nothing is delivered afterwards.
    void stop();
    // Calls `passed` on the event thread once every event the server sent
    // this client before it handled this request has been handled (a
    // desktop shown meanwhile is read as shown then); at once when the
    // event thread reads no more events.
    void afterEarlierEvents(std::function<void()> passed) { eventBarriers_.afterEarlierEvents(std::move(passed)); }

    Runtime& runtime() const { return runtime_; }
    // One that broke stays alive, answering nothing, until the desktop ends.
    X11Connection& connection() const { return *connection_; }
    ProcessID ownPID() const { return options_.ownPID; }
    bool isConnected() const;
    // Advances with every request a client sends the window manager to
    // activate a window that is not one of this program's, and with every
    // window another program maps, which the window manager gives the
    // keyboard as it comes: a pager's, a script's or another program's
    // choice, not the manager's own.
    std::uint64_t foreignActivationRevision() const { return foreignActivations_.load(); }
    // Calls `then` on the main queue once the window manager has done with
    // every message sent to it before this call (a program's request to show
    // a window among them) and the event thread has read what it did, so
    // that `foreignActivationRevision` counts the windows it took in, with
    // the server's time of the window manager's answer; after a short while
    // without an answer, all the same, without a time. Any thread.
    void afterWindowManagerCaughtUp(std::function<void(std::optional<std::uint32_t>)> then);

    // The process owning a managed client window (0 for none); absent when the
    // window is not managed (any more).
    std::optional<ProcessID> managedWindowPID(xcb_window_t window);
    // The owners of these windows (0 for none), the tracked ones from memory.
    std::vector<ProcessID> windowPIDs(const std::vector<xcb_window_t>& windows);
    // The managed windows of `pid`, front first. Answered from one index of
    // every owner's windows, built again only when the stacking list or the
    // tracked windows change: a scan asks this of every application.
    std::vector<xcb_window_t> windowsOf(ProcessID pid);
    // The windows Accessibility answers for: the managed client windows and
    // the panels (override-redirect windows that are no menu or tooltip).
    // The owner of one (0 for none); absent for any other window.
    std::optional<ProcessID> accessibleWindowPID(xcb_window_t window);
    bool isPanel(xcb_window_t window);
    // The panels of `pid`, front first.
    std::vector<xcb_window_t> panelsOf(ProcessID pid);
    // Every mapped override-redirect window of another process, front first.
    std::vector<X11OverrideRedirectWindow> overrideRedirectWindows();
    const X11LayerAtoms& layerAtoms() const { return layerAtoms_; }
    // The focused window as the system reports it: while the focused window
    // that just closed is held (X11DesktopState.hpp), that window.
    xcb_window_t activeWindow();
    // The window Accessibility names focused: the active window, or, while
    // that is a modal dialog, the window of its application it belongs to:
    // the window manager gives a window's modal dialog the focus asked of
    // the window, and the user works in the window through it.
    xcb_window_t focusedWindow();
    ProcessID frontmostPID();
    // The frame a window in full screen or maximised is held at, or is
    // being given back: where Corvane placed it before
    // (X11TrackedWindow::answeredFrame). Absent for a window in neither
    // state and not given back, or one Corvane has not placed.
    std::optional<Rect> heldFrame(xcb_window_t window);
    // A frame request for a held window, or one in full screen not placed
    // yet, changes the frame it is held at, and nothing the window manager
    // shows: true when it was taken so. `shown` is the window as the
    // request's sender read it. A managed window the event thread has not
    // taken in yet is waited for first, as by a request sent on.
    bool holdFrameRequest(const X11WindowSnapshot& shown, const X11FrameRequest& request);
    // A window just out of full screen or its maximise, which is being given
    // its placed frame back: the window manager may not have put its
    // decoration back yet, so a frame request takes the window as it was
    // placed (its decoration then; none is known for a window placed while
    // it was in full screen, which is taken as it shows now), and the
    // request is where it goes back to, unless it names a frame the window
    // passed through meanwhile. Absent for any other window.
    std::optional<X11PlacementRequest> settlingPlacement(xcb_window_t window, const X11FrameRequest& request);
    // Takes a window out of its maximise (`send` asks the window manager)
    // and returns once the window manager wrote the state, as a frame
    // request returns once it answered: a mover reads the state next, and a
    // loaded window manager can take longer than it looks. Unanswered within
    // the time a frame change is waited for, it could not be completed.
    // A toolkit may ask for the size it had before only after Corvane placed
    // the window, which is taken back as after a maximise the user ended.
    AXError leaveMaximized(xcb_window_t window, const std::function<bool()>& send);
    // After a frame request for a window that was not held: its frame as
    // answered is where Corvane placed it, unless the answer came while the
    // window was in full screen or maximised (its states were not yet seen).
    void notePlacedFrame(xcb_window_t window, const X11FrameRequest& request);

    // Reads of the server, answered from memory while no event said they
    // changed (see X11ReadCache.hpp). A window is absent when it is gone.
    std::optional<X11WindowSnapshot> readWindow(xcb_window_t window);
    std::vector<std::optional<X11WindowSnapshot>> readWindows(const std::vector<xcb_window_t>& windows);
    // The same reads without copying each snapshot: null when the window is gone.
    std::shared_ptr<const X11WindowSnapshot> readSharedWindow(xcb_window_t window);
    std::vector<std::shared_ptr<const X11WindowSnapshot>> readSharedWindows(const std::vector<xcb_window_t>& windows);
    // Moves with every change to what the window lists are read from: the
    // snapshots and root properties kept, the windows taken in, the windows
    // placed by their clients and the applications. While it stands still,
    // a list read again would be the list made last.
    std::uint64_t windowListRevision() const;
    // Moves with every change of a window or a process that the window
    // lists show; a list notes it before it reads what it is made of.
    std::uint64_t listedChangeStamp() const;
    // The windows and processes whose part in a list changed after `stamp`;
    // absent when that can no longer be told (X11ListedChanges.hpp).
    std::optional<X11ListedChanges> listedChangesSince(std::uint64_t stamp) const;
    // Moves with every change to what Accessibility reads of the process's
    // windows and application answer (Accessibility::windowsRevision).
    // Absent while some of it is answered from the server rather than from
    // what events keep current: a window listed that is not taken in yet, a
    // panel, a closed window still held, a window held at a frame of
    // Corvane's.
    std::optional<std::uint64_t> accessibilityRevision(ProcessID pid);
    // The same of each process, in the same order, under one lock.
    std::vector<std::optional<std::uint64_t>> accessibilityRevisions(const std::vector<ProcessID>& pids);
    // Whether each window is taken in or known to be gone: only then do
    // events tell of every change to what is read about it.
    bool followsEvery(const std::vector<xcb_window_t>& windows) const;
    // Null when the server did not answer.
    X11SharedPropertyReply rootProperty(xcb_atom_t property);
    // The client list `property` names, bottom to top; empty when absent.
    // More windows than a display holds are damage: none are named then.
    std::vector<xcb_window_t> rootWindowList(xcb_atom_t property);
    // The same of a reply of the root's `property` read before.
    std::vector<xcb_window_t> rootWindowList(xcb_atom_t property, const xcb_get_property_reply_t* reply);
    std::optional<std::uint32_t> rootCardinal(xcb_atom_t property);
    // The desktops the window manager offers; one when it names none, or
    // more than a display holds.
    std::uint32_t desktopCount();
    std::vector<X11Monitor> monitors();
    // The same read without a copy; never null.
    X11SharedMonitors sharedMonitors();
    // The index in sharedMonitors() of the monitor the keyboard is on: that
    // of the active window when last told, kept while no window is active.
    std::size_t activeMonitor();
    // The current desktop's work area; absent when the window manager names none.
    std::optional<Rect> workArea();
    // A request of ours may change the window: its next read asks the server.
    void invalidateWindow(xcb_window_t window);
    // Sends a frame request for a managed window with `send` (false when it
    // could not be sent), which tells the request's number as it issues it,
    // and waits for the window manager's answer where one is due, as long as
    // `wait` says (X11FrameRequests.hpp); the window's next read gives the
    // frame as answered, or asks the server. Never on the event thread.
    X11FrameRequestFate requestFrame(const X11WindowSnapshot& snapshot, const X11FrameRequest& request, X11FrameAnswerWait wait,
                                     const std::function<bool(const X11RequestIssued&)>& send);
    // Whether a compositing manager runs; each change is posted on the
    // default centre.
    bool isCompositing() const;

    // Applications: every process owning a client window or a panel, and this one.
    std::vector<std::shared_ptr<RunningApplication>> runningApplications();
    std::shared_ptr<RunningApplication> application(ProcessID pid);
    std::optional<X11ApplicationRecord> applicationRecord(ProcessID pid, std::uint64_t instance);
    // The shown name of the running application of each of `pids`, in their
    // order (none for a process that is not one), read under one lock: a
    // window list names the owner of every window.
    std::vector<std::optional<std::string>> applicationNames(const std::vector<ProcessID>& pids);
    // Activates the application's front window, unless one of its windows
    // is active or asked for already; false without one or when refused.
    bool activateApplication(ProcessID pid);
    // Asks the window manager to activate the window; false when refused.
    bool requestActivation(xcb_window_t window);
    // Whether a window of the application was just asked to be active and
    // the window manager has not answered yet.
    bool isActivationOnItsWay(ProcessID pid);
    // This program's own windows (X11OwnWindows.hpp; X11Desktop_OwnWindows.cpp).
    void noteOwnWindow(xcb_window_t window);
    bool isOwnWindow(xcb_window_t window) const;

    // Observers.
    std::uint64_t addObserver(ProcessID pid, AXObserverCallback callback, std::weak_ptr<X11AXObserver> handle);
    AXError addRegistration(std::uint64_t observerID, X11ObserverRegistration registration);
    void attachObserver(std::uint64_t observerID);
    void invalidateObserver(std::uint64_t observerID);
    // Whether observers are told of retitles (Accessibility::setTitleChangesWanted).
    void setTitleChangesWanted(bool wanted);

private:
    X11Desktop(Runtime& runtime, std::unique_ptr<X11Connection> connection, X11DesktopOptions options);

    std::shared_ptr<const X11WindowsByOwner> windowsByOwner();
    // A root property that names more than a display holds is logged once,
    // when it turns so, and again only after it read well in between.
    void noteRootPropertyReadWell(xcb_atom_t property);
    void noteDamagedRootProperty(xcb_atom_t property, const std::string& what);

    // Event handling, on the event thread. The desktop outlives that thread
    // (its end joins it), so the thread reaches the desktop through `this`
    // and never takes a reference of its own: one it took could be the
    // last, and the desktop would then end on its own event thread, which
    // cannot join itself and would run on in the ended desktop after the
    // runtime and the display it uses are gone.
    void runEventLoop();
    // Whether the caller is this desktop's event thread; `this` is only
    // compared, so any thread may ask, even once the desktop has ended.
    bool isEventThread() const;
    bool handleEvent(const xcb_generic_event_t& event);
    void noteClientMessage(const xcb_client_message_event_t& message);
    // Drops what the event says changed, before the event is handled.
    void invalidateCachedReads(const xcb_generic_event_t& event);
    void handleRootProperty(xcb_atom_t atom);
    void handleClientProperty(const xcb_property_notify_event_t& notify);
    void takeInTitle(const xcb_property_notify_event_t& notify);
    void refreshClientList();
    // On the server's notice that the active window changed.
    void takeInActiveWindowChange();
    // Reads the server's active window now, off the event thread too.
    void refreshActiveWindow();
    void reportActiveWindow(xcb_window_t active);
    // Notes the monitor of the active window, if it is one that can be read;
    // true when it is another than the one last announced.
    bool announceActiveMonitor(xcb_window_t active);
    // The window the server names active, without any hold.
    xcb_window_t serverActiveWindow();
    // Whether a window of the application is the active one, or its
    // activation is on its way.
    bool isActiveOrBeingActivated(ProcessID pid);
    void noteActivationOnItsWay(xcb_window_t window);
    // The closed focused window's hold (X11Desktop_ClosedFocus.cpp).
    // Under the state lock; answers the hold's serial.
    static std::uint64_t beginClosedFocusHold(X11DesktopState& state, xcb_window_t window, ProcessID pid);
    void scheduleClosedFocusHoldEnd(std::uint64_t serial);
    // True when this change of the server's active window is the window
    // manager's fallback after the close, and so not reported yet.
    bool closedFocusHoldKeeps(xcb_window_t active);
    void endClosedFocusHold(std::uint64_t serial);
    void endClosedFocusHoldOfEndedApplications(const std::vector<ProcessID>& ended);
    void endClosedFocusHoldForRequest(xcb_window_t target);
    // The active client unmapped itself: its close may follow.
    void noteClientUnmapped(xcb_window_t window);
    // Begins the hold when the server's active window moved away from an
    // active window that had unmapped itself.
    void holdUnmappedActiveWindow(xcb_window_t active);
    // The held window is back or was only hidden: its close is not coming.
    void endClosedFocusHoldOfKeptWindow(xcb_window_t window);
    // The user's key and button presses (XInput 2.2 raw events, which only
    // observe): an activation after one is the user's, not the fallback.
    void selectUserInputEvents();
    bool isUserInputEvent(const xcb_generic_event_t& event) const;
    void endClosedFocusHoldOnUserInput();
    // True when the change of the server's active window is an own
    // window's taking or letting go of the keyboard, which is not reported;
    // one that let it go to nobody, or to the window manager's own choice,
    // gives it back.
    bool ownWindowFocusKeeps(xcb_window_t active);
    // Posts a window move when `window` is one of this program's own.
    void noteOwnWindowMoved(xcb_window_t window);
    // An own window with the keyboard went away; the window manager may
    // name it active still, and say nothing more.
    void noteOwnWindowUnmapped(xcb_window_t window);
    // Another own window went away while one had the keyboard.
    void giveKeyboardBackAfterUnseenOwnWindow(xcb_window_t window);
    // The own window that takes the keyboard back from `left`, if any.
    std::optional<X11OwnWindowFocus> ownWindowUnder(const X11OwnWindowFocus& left);
    bool canTakeKeyboard(xcb_window_t window);
    void giveKeyboardBack(xcb_window_t window);
    // The same after a while, unless another window took the keyboard
    // meanwhile (nobody, or a hidden own window, still has it).
    // `clicked`: the user pressed a pointer button already.
    void giveKeyboardBackUnlessTaken(xcb_window_t window, bool clicked);
    // Reports the focus as it stands once the give-back `serial` is still
    // the latest and has not ended.
    void checkKeyboardGivenBack(xcb_window_t window, std::uint64_t serial);
    bool isMapped(xcb_window_t window);
    void noteRequestWhileOwnWindowFocused(xcb_window_t window);
    void notePointerPressWhileOwnWindowFocused(const xcb_generic_event_t& event);
    void refreshWindowFrame(xcb_window_t window, std::uint32_t sequence);
    // Reads the window's frame as seen and tells what changed of it; false
    // when the window is not tracked or gone.
    bool takeInWindowFrame(xcb_window_t window);
    // While a window that left full screen or its maximise is given back
    // its placed frame (X11TrackedWindow::givingBackUntil).
    void scheduleGivingBackCheck(xcb_window_t window);
    void giveBackPlacementAfterLeavingMaximized(xcb_window_t window);
    void checkGivenBack(xcb_window_t window);
    void giveBack(const X11TrackedWindow::GiveBack& place, const X11WindowSnapshot& current);
    // A window not placed yet that shows a monitor's frame may be in full
    // screen before its state's notice is handled (the window manager
    // writes the state once it gave the frame, and the notice may wait
    // behind others): its state is read from the server then, so that its
    // first frame request places it rather than going to a window manager
    // that keeps it in full screen.
    void takeInFullScreenAhead(const X11WindowSnapshot& shown);
    // A frame request for a window `applies` to changes where it is placed
    // (X11TrackedWindow::takePlacementFrom); absent when it does not apply.
    std::optional<X11PlacementRequest> takeRequestAsPlacement(xcb_window_t window, const X11FrameRequest& request,
                                                              const std::function<bool(const X11TrackedWindow&)>& applies);
    // Returns once a managed window the event thread has not read yet is
    // taken in, or after the wait for a frame answer; at once for any other.
    void awaitWindowTakenIn(xcb_window_t window);
    // A configure notice of the window numbered `sequence` was handled.
    void noteFrameAnswer(xcb_window_t window, std::uint32_t sequence);
    // Notes with `note` what was learnt of the window's frame request or
    // configure notices, and ends the request's wait once a notice handled
    // answers it.
    void noteFrameRequestProgress(xcb_window_t window, const std::function<void(X11TrackedWindow&)>& note);
    void refreshWindowState(xcb_window_t window);
    void refreshTopLevel(xcb_window_t window);
    void refreshCompositing();
    void refreshCurrentDesktop();
    void refreshWorkAreas();
    void refreshWindowDesktop(xcb_window_t window);
    void forgetWindows(const std::vector<xcb_window_t>& windows);
    void watchClients(const std::vector<xcb_window_t>& windows);
    void trackWindows(const std::vector<xcb_window_t>& windows, bool announce);
    void checkExitedApplications();
    void handleConnectionLoss();
    void selectRootEvents();
    // Override-redirect windows, from the root's structure notices.
    void scanOverrideRedirectWindows();
    void trackOverrideRedirectWindows(const std::vector<xcb_window_t>& mapped, bool announce);
    void forgetOverrideRedirectWindow(xcb_window_t window);
    // False when the window is no tracked override-redirect window.
    bool refreshOverrideRedirectFrame(const xcb_configure_notify_event_t& notify);

    // Whether an EWMH window manager runs (X11Desktop_WindowManager.cpp):
    // only one lists the clients, their desktops and the active window, so
    // without one nothing would be managed; the user is told what Corvane
    // waits for, and told again when one starts or stops.
    bool windowManagerIsRunning();
    void reportWindowManagerAtStart();
    void refreshWindowManager();
    // Whether the window manager lists the request a round trip asks it
    // (_NET_REQUEST_FRAME_EXTENTS in _NET_SUPPORTED): only one that does
    // answers it, so only its answer is waited for.
    bool windowManagerAnswersRoundTrips();
    // Returns once the window manager has done with every message sent to
    // it before (X11Desktop_WindowManagerRoundTrip.cpp), or after `seconds`
    // with false.
    bool awaitWindowManager(double seconds);
    // Whether the window manager has done with a frame request that its
    // notice answered, waited for as long as `wait` says
    // (X11Desktop_FrameRequests.cpp).
    bool windowManagerHasTakenIn(X11FrameAnswerWait wait);
    // Sends one round trip's request; `onAnswered` runs on the event thread
    // when its answer is read, with the server's time of the answer. The
    // probe window it waits on, to be ended with
    // `endWindowManagerRoundTripProbe`; none when nothing could be sent.
    xcb_window_t sendWindowManagerRoundTrip(std::function<void(xcb_timestamp_t)> onAnswered);
    void endWindowManagerRoundTripProbe(xcb_window_t probe);
    // On the event thread, for a window's written frame extents: whether the
    // window is one a round trip waits on, whose wait that ends.
    bool endWindowManagerRoundTrip(xcb_window_t window, xcb_timestamp_t answeredAt);

    // Every notice (an Accessibility callback, a workspace or default
    // notification) goes out through `send`: at once, or, while an input
    // barrier waits, after it, in order.
    void send(std::function<void()> notice);
    // Under the state lock; false without an input barrier.
    bool beginInputBarrier(X11DesktopState& state) const;
    void awaitInputBarrier();
    void passInputBarrier();

    static void forgetObserverOfPID(X11DesktopState& state, ProcessID pid, std::uint64_t observerID);
    // Collected under the lock, run after it.
    static void collectDeliveries(const X11DesktopState& state, ProcessID pid, xcb_window_t window, std::string_view notification,
                                  std::vector<X11AXDelivery>& deliveries);
    void deliver(std::vector<X11AXDelivery> deliveries);
    void queueForMainQueue(std::vector<X11AXDelivery> deliveries);
    void postWorkspace(std::string_view name, ProcessID pid, std::optional<std::uint64_t> instance = std::nullopt);
    void postDefault(std::string_view name);
    X11ApplicationRecord makeApplicationRecord(ProcessID pid, const std::optional<X11WindowClass>& windowClass);

    Runtime& runtime_;
    std::unique_ptr<X11Connection> connection_;
    X11EventBarriers eventBarriers_;
    // Read and handled on the event thread only.
    X11EventQueue events_;
    X11LayerAtoms layerAtoms_;
    X11DesktopOptions options_;
    std::uint8_t randrEventBase_ = 0;
    bool hasRandr_ = false;
    std::uint8_t inputOpcode_ = 0;
    bool hasUserInputEvents_ = false;
    X11CompositingManagerWatch compositingWatch_;
    std::atomic<bool> windowManagerRuns_ = false;
    std::atomic<bool> windowManagerAnswersRoundTrips_ = false;
    std::atomic<std::uint64_t> foreignActivations_ = 0;
    mutable StateLocked<X11DesktopState> state_;
    std::shared_ptr<Thread> eventThread_;
};

}  // namespace corvane
