#pragma once

// What the X11 backend keeps between calls: the managed client windows it
// tracks (to tell what changed when an event arrives), the active window,
// the applications that own windows, the Accessibility observers, and the
// reads kept until an event says they changed.

#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/x11/X11FrameRequests.hpp"
#include "CorvanePlatform/x11/X11DesktopSpaces.hpp"
#include "CorvanePlatform/x11/X11GoneWindows.hpp"
#include "CorvanePlatform/x11/X11ListedChanges.hpp"
#include "CorvanePlatform/x11/X11Properties.hpp"
#include "CorvanePlatform/x11/X11ReadCache.hpp"
#include "CorvanePlatform/x11/X11RequestSequence.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <xcb/xproto.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// The one notification the X11 backend names itself (the main window of an
// application changed).
inline constexpr std::string_view kX11MainWindowChanged = "AXMainWindowChanged";

class Semaphore;
class X11AXObserver;

struct X11TrackedWindow {
    ProcessID pid = 0;
    // With its decoration, as Accessibility reports it.
    Rect frame;
    bool isHidden = false;
    // In _NET_WM_STATE_FULLSCREEN, or maximised either way: states of the
    // window on its desktop, in which the window manager gives it the
    // monitor's frame (or the work area's) for as long as they hold.
    bool isFullScreen = false;
    bool isMaximized = false;
    // Where Corvane last placed it while neither state held (or first
    // asked for it while it was in full screen unplaced), with its
    // decoration: the frame it is held at while one does, and is given
    // back as soon as none does, whatever its client asks for meanwhile.
    std::optional<Rect> placedFrame;
    // The window as it was placed: its decoration and shadow then, which
    // the window manager takes off while it is in full screen, tell the
    // request that gives the placed frame back.
    std::shared_ptr<const X11WindowSnapshot> placedSnapshot;
    // Until this uptime after a state that held it ended, a frame its
    // client asks for instead (a toolkit restoring where it was before it
    // was placed) is taken back to the placed one, a few times at most.
    double givingBackUntil = 0;
    int givingBackTimes = 0;
    // The frame it showed when its place was last asked back. Seen there
    // again, the window manager took that request for nothing to do: its
    // own idea of the frame is the place, though the frame shown is not
    // (openbox, once a Qt window restored a frame of its own).
    std::optional<Rect> shownWhenGivenBack;
    // The EWMH desktop it is on (kX11AllDesktops: every one); absent while
    // the window manager has placed it on none.
    std::optional<std::uint32_t> desktop;
    // The root's child holding it (the window manager's frame): a change
    // of that frame moves or hides the window too. XCB_WINDOW_NONE while
    // not known.
    xcb_window_t topLevel = XCB_WINDOW_NONE;
    // What it last read as, until an event about the window or its frame
    // arrives. Shared, so that a read from memory is copied outside the lock
    // that the event thread needs to note a change.
    X11Cached<std::shared_ptr<const X11WindowSnapshot>> snapshot;
    // Whether the title is the window's _NET_WM_NAME: as the last read of
    // the window found it, or as that property was last written or deleted
    // since (counted by the notices).
    bool titledByNetWMName = false;
    std::uint64_t netWMNameNotices = 0;
    // Signalled by the window's first configure notice made after the frame
    // request that waits for the window manager's answer
    // (X11FrameRequests.hpp). A notice made before it (the window manager's
    // placement, an earlier request's answer) may still be handled while
    // the request waits: it tells the frame from before the request.
    std::shared_ptr<Semaphore> frameAnswer;
    // Signalled once its maximise is seen taken back, while a request to
    // take it back waits.
    std::shared_ptr<Semaphore> maximizeTakenBack;
    // The number of that request, once it is issued.
    std::optional<std::uint32_t> frameRequestSequence;
    // The number of the last configure notice handled: the answer may be
    // handled before the request's number is known, while its sender still
    // waits for the server's outcome.
    std::optional<std::uint32_t> configureSequence;
    std::optional<X11FrameRequestOutcome> lastFrameRequest;

    std::optional<Rect> heldFrame() const { return isFullScreen || isMaximized ? placedFrame : std::nullopt; }
    // A frame request for the window is kept as where it is placed rather
    // than sent: it is held, or in full screen before Corvane placed it (it
    // opened so, or was so when Corvane started), which makes it a member
    // of the WorkArea that asks, taking that frame once it leaves full screen.
    bool keepsFrameRequests() const { return heldFrame().has_value() || isFullScreen; }
    bool isGivingBack(double now) const { return !heldFrame() && placedFrame && givingBackTimes > 0 && now < givingBackUntil; }
    // The frame Accessibility answers in place of the one shown: the held
    // one, and the place while it is given back, since what shows meanwhile
    // (a toolkit's restore of the frame it had before it was placed) is on
    // its way back there and no move of the user's. Absent: the one shown.
    std::optional<Rect> answeredFrame(double now) const { return isGivingBack(now) ? placedFrame : heldFrame(); }
    // The frames the window showed while it was held or given back: the
    // window manager's full-screen or maximised one, and those it passes
    // through on the way back (decoration taken off or put back, a
    // toolkit's restore), a few at most; those of a give-back still under
    // way when the window is held again count for that hold too.
    std::vector<Rect> shownWhileHeld;
    void noteShownWhileHeld(const Rect& shown) {
        constexpr std::size_t kKept = 8;
        if (std::ranges::find(shownWhileHeld, shown) != shownWhileHeld.end()) return;
        if (shownWhileHeld.size() == kKept) shownWhileHeld.erase(shownWhileHeld.begin());
        shownWhileHeld.push_back(shown);
    }
    // Seen at `shown` while it is given back its place: when that is not the
    // place, one of the times to take it back is spent, and the place is
    // named with the window as it was placed there, and whether the last
    // request for it changed nothing.
    struct GiveBack {
        Rect frame;
        std::shared_ptr<const X11WindowSnapshot> placedAs;
        bool lastOneIgnored = false;
    };
    GiveBack giveBackAt(const Rect& shown) {
        const bool ignored = shownWhenGivenBack == shown;
        shownWhenGivenBack = shown;
        return GiveBack{*placedFrame, placedSnapshot, ignored};
    }
    std::optional<GiveBack> giveBackFrom(const Rect& shown, double now) {
        if (!isGivingBack(now)) return std::nullopt;
        noteShownWhileHeld(shown);
        if (*placedFrame == shown) return std::nullopt;
        --givingBackTimes;
        return giveBackAt(shown);
    }
    // A request while the window is held or given back changes where it is
    // placed, unless it asks for a frame the window showed meanwhile: a
    // mover that first lines its idea of the frame up with the screen, or
    // rolls back to it, names no place of Corvane's.
    // A window in full screen that was never placed starts from the frame
    // it shows, so that a request for its position or its size alone names
    // a whole frame.
    void takePlacementFrom(const X11FrameRequest& request) {
        constexpr double kShownTolerance = 2;
        const auto near = [](double a, double b) { return std::abs(a - b) <= kShownTolerance; };
        if (!placedFrame && isFullScreen) placedFrame = frame;
        if (!placedFrame) return;
        const auto wasShown = [&](auto matches) {
            return std::ranges::any_of(shownWhileHeld, [&](const Rect& shown) { return shown != *placedFrame && matches(shown); });
        };
        if (request.position &&
            !wasShown([&](const Rect& shown) { return near(request.position->x, shown.minX()) && near(request.position->y, shown.minY()); })) {
            placedFrame->origin = *request.position;
        }
        if (request.size &&
            !wasShown([&](const Rect& shown) { return near(request.size->width, shown.width()) && near(request.size->height, shown.height()); })) {
            placedFrame->size = *request.size;
        }
    }

    // Whether a configure notice handled answers the frame request that waits.
    bool hasFrameAnswer() const {
        return frameAnswer && frameRequestSequence && configureSequence && x11EventFollowsRequest(*configureSequence, *frameRequestSequence);
    }
};

// A mapped override-redirect child of the root that another process shows:
// a launcher's panel, a menu, a tooltip. No window manager hears of it, so it
// is known from the root's structure notices only while it is mapped, and
// its frame comes from those notices too.
struct X11OverrideRedirectWindow {
    ProcessID pid = 0;
    X11WindowSnapshot snapshot;
    // Mapped later is shown in front.
    std::uint64_t mapOrder = 0;
    // A menu or tooltip is listed, but is no window of its application.
    bool isPanel = false;
    friend bool operator==(const X11OverrideRedirectWindow&, const X11OverrideRedirectWindow&) = default;
};

struct X11ApplicationRecord {
    ProcessID pid = 0;
    // Tells a relaunch under the same pid apart.
    std::uint64_t instance = 0;
    std::optional<ProcessStartTime> startTime;
    std::optional<X11WindowClass> windowClass;
    std::optional<std::string> processName;
    // The name shown for it where its window class is not the best one:
    // the Name of the desktop entry that starts the program, or this
    // program's own name.
    std::optional<std::string> displayName;
    // Known by its panels alone, as a launcher is: it ends with its last
    // panel, rather than being watched for its exit.
    bool showsOnlyPanels = false;
};

// The name an application is shown by. The instance half of the class names
// one window's resources (a browser's is "Navigator"), never the program.
inline std::optional<std::string> x11ApplicationName(const X11ApplicationRecord& record) {
    if (record.displayName) return record.displayName;
    if (record.windowClass && !record.windowClass->className.empty()) return record.windowClass->className;
    return record.processName;
}

struct X11ObserverRegistration {
    AXElement element;
    // One of the names the backend knows, which live as long as the program:
    // every application's observer registers several, and a copy of each
    // name would be kept per registration.
    std::string_view notification;
    std::uint64_t refcon = 0;
};

struct X11ObserverRecord {
    ProcessID pid = 0;
    AXObserverCallback callback;
    std::weak_ptr<X11AXObserver> handle;
    std::vector<X11ObserverRegistration> registrations;
    bool attached = false;
    bool invalidated = false;
};

// A callback to run on the main queue.
struct X11AXDelivery {
    std::uint64_t observerID = 0;
    AXElement element;
    std::string notification;
    std::uint64_t refcon = 0;
    friend bool operator==(const X11AXDelivery&, const X11AXDelivery&) = default;
};

// The focused window that just closed. Until the core has taken the close
// in, focus reads answer as of the close (this window, gone, still holds
// focus), and the window manager's own fallback activation of another
// window is not reported: the system the core is written for leaves a
// closing window's application in front with no focused window, and
// activates another application only when the closing one quits.
struct X11ClosedFocusHold {
    xcb_window_t window = XCB_WINDOW_NONE;
    ProcessID pid = 0;
    // Tells a later hold apart from this one when its time is up.
    std::uint64_t serial = 0;
    // The first window the window manager activated after the close.
    std::optional<xcb_window_t> fallback{};
    // The window a focus request asked for since the close.
    std::optional<xcb_window_t> requested{};
};

// The managed windows of each process, front first, as one stacking list
// orders them: every application's window list from one walk of the list.
// One sorted list of (owner, window) pairs, by owner and then front first:
// most processes own one window, and a list per owner would cost a map
// entry and an allocation for each.
struct X11WindowsByOwner {
    X11SharedPropertyReply stacking;
    std::vector<std::pair<ProcessID, xcb_window_t>> windows;
};

// One of this program's own windows has the keyboard (X11OwnWindows.hpp).
// Nothing of it is reported: the focus stays, as the core knows it, on the
// window that had it before, which gets the keyboard back when the own
// window lets it go, unless a focus request or the user's click chose
// another meanwhile.
struct X11OwnWindowFocus {
    xcb_window_t window = XCB_WINDOW_NONE;
    // The window a focus request asked for since.
    std::optional<xcb_window_t> requested{};
    bool pointerPressed = false;
    // The own windows that had the keyboard before this one, latest last:
    // when this one lets it go, the latest still shown takes it back (the
    // Settings window under a file chooser or the palette), not the
    // managed window under them all.
    std::vector<xcb_window_t> ownWindowsBefore{};
};

// Another client's activation request read while no own window was known
// to have the keyboard, by the uptime it was read at.
struct X11ForeignActivationRequest {
    xcb_window_t window = XCB_WINDOW_NONE;
    double seenAt = 0;
};

// An activation this backend asked the window manager for that it has not
// seen carried out yet.
struct X11ActivationOnItsWay {
    ProcessID pid = 0;
    double sentAt = 0;
};

struct X11DesktopState {
    std::map<xcb_window_t, X11TrackedWindow> windows;
    // The tracked clients by the root's child holding each (their
    // `topLevel`; XCB_WINDOW_NONE: not known), so that a change of one
    // window manager frame finds its clients without a walk of every
    // window. Kept by `setTopLevel` and `forgetTopLevel` alone.
    std::map<xcb_window_t, std::set<xcb_window_t>> clientsByTopLevel;
    // This program's own windows, by X window id. An id of this program's
    // connection never names another client's window, so none is forgotten.
    std::set<xcb_window_t> ownWindows;
    std::optional<X11OwnWindowFocus> ownWindowFocus;
    // Another client's request read before an own window's activation that
    // the window manager carried out ahead of it: once that own window is
    // taken in, it lets the keyboard go to the requested window. Until the
    // requested window is active.
    std::optional<X11ForeignActivationRequest> foreignRequestAhead;
    // The active window before the last time nobody was: a window manager
    // takes the focus from it before it gives it to a window it maps, and
    // nothing of that is reported.
    xcb_window_t activeBeforeNobody = XCB_WINDOW_NONE;
    // The window asked to take the keyboard back from an own window that
    // let it go, until it has it: meanwhile the focus reads as before.
    xcb_window_t givingBackTo = XCB_WINDOW_NONE;
    // Counts the give-backs begun: the timer of one that a later one took
    // over (the same window again, say) does nothing.
    std::uint64_t givingBackSerial = 0;
    // The user pressed a pointer button since: the window clicked keeps it.
    bool clickedWhileGivingBack = false;
    std::map<xcb_window_t, X11OverrideRedirectWindow> overrideRedirectWindows;
    std::uint64_t nextMapOrder = 1;
    xcb_window_t activeWindow = XCB_WINDOW_NONE;
    // Until a managed window is next taken in as the active one.
    std::optional<X11ActivationOnItsWay> activationOnItsWay;
    // This program's own activation requests sent and not yet seen coming
    // back among the root's messages (they are no other client's), by the
    // uptime they were sent at.
    std::multimap<xcb_window_t, double> ownActivationRequestsInFlight;
    std::optional<X11ClosedFocusHold> closedFocus;
    // The active window, unmapped by its client: closing, or being hidden.
    xcb_window_t unmappedActiveWindow = XCB_WINDOW_NONE;
    std::uint64_t nextClosedFocusSerial = 1;
    // The owner of the last active window; kept while no window is active.
    ProcessID frontmostPID = 0;
    std::map<ProcessID, X11ApplicationRecord> applications;
    std::uint64_t nextApplicationInstance = 1;
    // Applications whose last window left while the process still ran.
    std::set<ProcessID> awaitingExit;
    std::map<std::uint64_t, X11ObserverRecord> observers;
    // The observers of each process, in the order they were added: a
    // notice about one window looks at its owner's alone.
    std::map<ProcessID, std::set<std::uint64_t>> observerIDsByPID;
    std::uint64_t nextObserverID = 1;
    // While false, a retitle only drops the window's cached read.
    bool titleChangesWanted = true;
    bool isConnected = true;
    bool isCompositing = false;
    // The desktop shown and the work areas as last read: a window manager
    // may write either property again unchanged, which changes nothing.
    std::optional<std::uint32_t> currentDesktop;
    // Writes of the desktop shown heard since it was last compared, each
    // followed by another before it was read: more than one write is a
    // change even when the value read is the one before (shown away and
    // back before this program read it).
    std::uint32_t unreadDesktopWrites = 0;
    std::vector<std::uint32_t> workAreas;
    // The Space the display showed when last announced: the desktop's.
    SpaceID announcedSpace = 0;
    // The monitor of the active window when last announced: the active
    // display, whose Space is the active one. Kept while no window is
    // active, as the window manager names none for a moment between two.
    std::size_t announcedMonitor = 0;
    X11ReadCache cache;
    // Raised by each change to what the window lists are made of that drops
    // no cached read: a window taken in or forgotten, a window placed by its
    // client shown, moved or gone, an application begun or ended, an id
    // found gone or named again. With the cache's epoch it tells whether a
    // list made before is the list still (X11Desktop::windowListRevision).
    std::uint64_t listedChanges = 0;
    // The same changes and every snapshot dropped, window by window and
    // process by process: a list made before rewrites the rows of those.
    X11ListedChangeLog listedChangeLog;
    void noteListedWindowChange(xcb_window_t window) {
        ++listedChanges;
        listedChangeLog.noteWindow(window);
    }
    void noteListedProcessChange(ProcessID pid) {
        ++listedChanges;
        listedChangeLog.noteProcess(pid);
    }
    // What Accessibility reads of a process's windows answer moves with
    // these (X11Desktop::accessibilityRevision): the process's own count,
    // raised by each change to one of its windows or to its application,
    // and a shared one, raised by each change that touches every process's
    // (the stacking order, the desktop shown). Both are taken from one
    // clock, so their sum only grows, and moves with either.
    std::map<ProcessID, std::uint64_t> accessibilityChanges;
    std::uint64_t sharedAccessibilityChanges = 0;
    std::uint64_t accessibilityClock = 0;
    void noteAccessibilityChange(ProcessID pid) { accessibilityChanges[pid] = ++accessibilityClock; }
    void setTopLevel(xcb_window_t client, X11TrackedWindow& tracked, xcb_window_t topLevel) {
        forgetTopLevel(client, tracked);
        tracked.topLevel = topLevel;
        clientsByTopLevel[topLevel].insert(client);
    }
    void forgetTopLevel(xcb_window_t client, const X11TrackedWindow& tracked) {
        const auto held = clientsByTopLevel.find(tracked.topLevel);
        if (held == clientsByTopLevel.end()) return;
        held->second.erase(client);
        if (held->second.empty()) clientsByTopLevel.erase(held);
    }
    void noteSharedAccessibilityChange() { sharedAccessibilityChanges = ++accessibilityClock; }
    // Tracked windows whose snapshot may be unread, so that a read that
    // misses one finds the others to read with it without a walk of every
    // window. Every snapshot dropped goes through `invalidateSnapshot`; an
    // entry read since or forgotten is only left behind, for the next
    // read's look to drop.
    std::set<xcb_window_t> possiblyUnreadSnapshots;
    void invalidateSnapshot(xcb_window_t window, X11TrackedWindow& tracked) {
        tracked.snapshot.invalidate(cache.epoch);
        possiblyUnreadSnapshots.insert(window);
        listedChangeLog.noteWindow(window);
    }
    // A tracked window's snapshot dropped and its process's reads moved on;
    // nothing for a window not tracked.
    void invalidateTrackedWindow(xcb_window_t window) {
        const auto found = windows.find(window);
        if (found == windows.end()) return;
        invalidateSnapshot(window, found->second);
        noteAccessibilityChange(found->second.pid);
    }
    // Ids that answered as no window (BadWindow) and that no event named
    // since: a client list of ids that do not exist, written by any client,
    // would otherwise be asked about at every read of the window list. An id
    // leaves the set when an event names it (a window made with it anew).
    X11GoneWindows goneWindows;
    // Managed windows that a frame request waits to see taken in: the
    // window list names a new window before the event thread has read it,
    // and only a window taken in hears the window manager's answer.
    std::map<xcb_window_t, std::shared_ptr<Semaphore>> framesAwaitingWindows;
    // The windows of this program's own whose frame extents the window
    // manager is asked for, each to end one round trip: what is done once
    // the answer is read, given the server's time of the answer.
    std::map<xcb_window_t, std::function<void(xcb_timestamp_t)>> windowManagerRoundTrips;
    // The root properties read as damaged (more desktops or client windows
    // than a display holds), each logged once until it reads well again.
    std::set<xcb_atom_t> damagedRootProperties;
    // Built from the stacking list it names; dropped whenever a window is
    // tracked or forgotten, which may change an owner.
    X11Cached<std::shared_ptr<const X11WindowsByOwner>> windowsByOwner;
    // Notices waiting for the main queue, oldest first.
    std::vector<X11AXDelivery> pendingDeliveries;
    // Input barriers begun and not passed yet: while any waits, every
    // notice waits behind it in `heldNotices`, oldest first, so that a
    // panel's end is told after the input sent before it, and what came
    // after the end is told after the end.
    std::uint32_t inputBarriersWaiting = 0;
    std::vector<std::function<void()>> heldNotices;
    // A thread sends the held notices: new ones queue behind them.
    bool isSendingHeldNotices = false;

    SpaceID shownSpace() const { return x11SpaceOfDesktop(currentDesktop.value_or(0)); }
    // Notes the Space shown now; true when it is another than the one last announced.
    bool announceShownSpace() {
        const SpaceID shown = shownSpace();
        return std::exchange(announcedSpace, shown) != shown;
    }

    // Whether `pid` shows a managed window or a panel: an application lives
    // as long as one of them, or its process.
    bool showsWindows(ProcessID pid) const {
        const auto owned = [&](const auto& entry) { return entry.second.pid == pid; };
        const auto ownedPanel = [&](const auto& entry) { return entry.second.pid == pid && entry.second.isPanel; };
        return std::ranges::any_of(windows, owned) || std::ranges::any_of(overrideRedirectWindows, ownedPanel);
    }
};



}  // namespace corvane
