/*
 * Keeps a picture of the display's windows, applications and observers, answers queries from it,
 * and sends activation requests and notices. Shared data lives in state_ behind a lock; server
 * round trips are made outside it, and callbacks run without it. make() builds the object with
 * this process's own record, start() fills in the rest and launches the event thread, and stop()
 * ends that thread. Accessibility notices are collected under the lock, gathered in a pending
 * list, and handed to their observers on the main queue.
 */
#include "CorvanePlatform/x11/X11Desktop.hpp"

#include "CorvanePlatform/linux/DesktopEntryNames.hpp"
#include "CorvanePlatform/x11/X11Accessibility.hpp"
#include "CorvanePlatform/x11/X11Applications.hpp"
#include "CorvanePlatform/x11/X11EventCoalescing.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <xcb/randr.h>

#include <algorithm>
#include <array>
#include <fstream>

namespace corvane {

namespace {

// Seconds the window manager has to carry out an activation request.
constexpr double kX11ActivationAnswerSeconds = 0.5;

// Decides which notices queueForMainQueue() may fold together. Other notices are queued every
// time, even while an equal one still waits.
bool x11AsksOnlyForARead(std::string_view notification) {
    return notification == ax_notification::kMoved || notification == ax_notification::kResized || notification == ax_notification::kTitleChanged;
}

// The kernel cuts this name to 15 characters: "gnome-terminal-server" reads as "gnome-terminal-".
// An ended process or an empty name gives no value.
std::optional<std::string> x11ProcessName(ProcessID pid) {
    // A process that exits while its file is read makes the read fail, which
    // the stream library reports by throwing.
    try {
        std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        if (!file || !std::getline(file, name) || name.empty()) return std::nullopt;
        return name;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// The constructor is reached through this function so that a shared_ptr owns the object from the
// outset; weak_from_this(), used for application handles and main-queue blocks, depends on that.
// The result is not yet running: start() must follow.
std::shared_ptr<X11Desktop> X11Desktop::make(Runtime& runtime, std::unique_ptr<X11Connection> connection, X11DesktopOptions options) {
    return std::shared_ptr<X11Desktop>(new X11Desktop(runtime, std::move(connection), std::move(options)));
}

// Members are initialised in the order the class declares them. connection_ has to come before the
// members built from it, and events_ before options_, because options_ moves from the parameter
// whose eventReader events_ still reads.
X11Desktop::X11Desktop(Runtime& runtime, std::unique_ptr<X11Connection> connection, X11DesktopOptions options)
    : runtime_(runtime),
      connection_(std::move(connection)),
      eventBarriers_(*connection_),
      events_(options.eventReader ? options.eventReader : x11ConnectionEventReader(*connection_),
              [title = std::vector<xcb_atom_t>{connection_->ewmh()._NET_WM_NAME, XCB_ATOM_WM_NAME},
               counted = std::vector<xcb_atom_t>{connection_->ewmh()._NET_CURRENT_DESKTOP}](X11EventBatch batch) {
                  return x11CoalesceEventsJoining(std::move(batch), title, counted);
              }),
      layerAtoms_(X11LayerAtoms::of(connection_->ewmh())),
      options_(std::move(options)),
      state_(X11DesktopState{}, "x11-desktop") {
    // This process is listed from the start, before it has a window. It has no WM_CLASS to read,
    // so the bundle identifier stands in as its class, and its process name serves as display
    // name.
    auto own = makeApplicationRecord(options_.ownPID, std::nullopt);
    if (auto identifier = options_.processServices->mainBundle().identifier) own.windowClass = X11WindowClass{"", *identifier};
    own.displayName = own.processName;
    state_.withLock([&](X11DesktopState& state) {
        own.instance = state.nextApplicationInstance++;
        // Copied out first, because the record is moved from on the next line.
        const ProcessID pid = own.pid;
        state.applications[pid] = std::move(own);
        state.noteListedProcessChange(pid);
    });
}

X11Desktop::~X11Desktop() { stop(); }

// Reads /proc and the desktop-entry names, so it is called before the lock is taken. The instance
// number is left for the caller to assign under the lock. Without a window class there is no
// desktop-entry lookup and displayName stays unset.
X11ApplicationRecord X11Desktop::makeApplicationRecord(ProcessID pid, const std::optional<X11WindowClass>& windowClass) {
    X11ApplicationRecord record;
    record.pid = pid;
    record.startTime = options_.processServices->startTime(pid);
    record.windowClass = windowClass;
    record.processName = x11ProcessName(pid);
    if (options_.applicationNames && windowClass) {
        record.displayName = options_.applicationNames->name(windowClass->className, record.processName.value_or(""));
    }
    return record;
}

// The order matters. Events are selected before anything is read, so a change made during the
// reads arrives as an event instead of being lost. The event thread starts last, and what queued
// up meanwhile is handled against a filled state.
void X11Desktop::start() {
    selectRootEvents();
    reportWindowManagerAtStart();
    trackWindows(rootWindowList(connection().ewmh()._NET_CLIENT_LIST), false);
    scanOverrideRedirectWindows();
    const auto active = serverActiveWindow();
    const auto desktop = rootCardinal(connection().ewmh()._NET_CURRENT_DESKTOP);
    // A missing or unreadable property leaves the list of work areas empty.
    auto workAreas = x11Items32(rootProperty(connection().ewmh()._NET_WORKAREA).get(), XCB_ATOM_CARDINAL, 0).value_or(std::vector<std::uint32_t>{});
    refreshCompositing();
    state_.withLock([&](X11DesktopState& state) {
        state.activeWindow = active;
        state.currentDesktop = desktop;
        state.workAreas = std::move(workAreas);
        state.announceShownSpace();
        // Works only because trackWindows() has already run. If the active window is none of the
        // tracked ones, frontmostPID keeps its initial value.
        if (auto found = state.windows.find(active); found != state.windows.end()) state.frontmostPID = found->second.pid;
    });
    announceActiveMonitor(active);
    eventThread_ = runtime_.startThread("corvane.x11-events", QualityOfService::userInteractive, [this] { runEventLoop(); });
}

void X11Desktop::selectRootEvents() {
    auto& connection = this->connection();
    const auto* randr = xcb_get_extension_data(connection.raw(), &xcb_randr_id);
    hasRandr_ = randr != nullptr && randr->present != 0;
    // RandR events are numbered from this base, which the server assigns. Without the extension
    // the base is 0 and hasRandr_ tells that it means nothing.
    randrEventBase_ = hasRandr_ ? randr->first_event : 0;
    // The root's children are the window managers' frames: their changes
    // tell what the clients inside them do not hear.
    const std::array<std::uint32_t, 1> rootEvents{XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                                  XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    // Sets this connection's whole event mask on the root window: a later call with another mask
    // would replace it, not add to it. The masks of other clients are unaffected.
    xcb_change_window_attributes(connection.raw(), connection.root(), XCB_CW_EVENT_MASK, rootEvents.data());
    if (hasRandr_) {
        xcb_randr_select_input(connection.raw(), connection.root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY | XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
    }
    compositingWatch_.watch(connection);
    selectUserInputEvents();
    connection.flush();
}

// The message wakes a thread that is blocked waiting for events. When the last reference is
// dropped on the event thread itself, the destructor gets here on that thread, and joining would
// wait for itself forever. Resetting the handle makes a second call return at once.
void X11Desktop::stop() {
    if (!eventThread_) return;
    connection().postStopMessage();
    if (!eventThread_->isCurrent()) eventThread_->join();
    eventThread_.reset();
}

bool X11Desktop::isConnected() const {
    // Both must hold: the socket's own state, and the flag kept in the shared state.
    return !connection().hasFailed() && state_.withLock([](const X11DesktopState& state) { return state.isConnected; });
}

// Queries --------------------------------------------------------------------------

std::optional<ProcessID> X11Desktop::managedWindowPID(xcb_window_t window) {
    auto known = state_.withLock([&](X11DesktopState& state) -> std::optional<ProcessID> {
        if (auto found = state.windows.find(window); found != state.windows.end()) return found->second.pid;
        // The closed focused window still answers for its owner while held.
        if (state.closedFocus && state.closedFocus->window == window) return state.closedFocus->pid;
        return std::nullopt;
    });
    if (known) return known;
    // A window the event thread has not seen yet: ask the server.
    const auto clients = rootWindowList(connection().ewmh()._NET_CLIENT_LIST);
    // Only windows in the window manager's client list get an owner here; any other window answers
    // with no value.
    if (std::ranges::find(clients, window) == clients.end()) return std::nullopt;
    return x11WindowPIDs(connection(), {window}).front();
}

// Resolves what it can under one lock and asks the server once for the rest. For windows A, B, C
// with A tracked, B known to be gone and C new, unknown holds index 2, only C is asked about, and
// its answer lands in pids[2]. B keeps 0 and costs no request. Results stand in the order of the
// input.
std::vector<ProcessID> X11Desktop::windowPIDs(const std::vector<xcb_window_t>& windows) {
    std::vector<ProcessID> pids(windows.size(), 0);
    std::vector<std::size_t> unknown;
    state_.withLock([&](X11DesktopState& state) {
        for (std::size_t index = 0; index < windows.size(); ++index) {
            if (auto found = state.windows.find(windows[index]); found != state.windows.end()) {
                pids[index] = found->second.pid;
            } else if (!state.goneWindows.contains(windows[index])) {
                unknown.push_back(index);
            }
        }
    });
    if (unknown.empty()) return pids;
    std::vector<xcb_window_t> asked;
    for (auto index : unknown) asked.push_back(windows[index]);
    const auto answered = x11WindowPIDs(connection(), asked);
    for (std::size_t position = 0; position < unknown.size(); ++position) pids[unknown[position]] = answered[position];
    return pids;
}

// The index is sorted by pid, which the binary search relies on. The owner's windows come out
// front first, so the first one is its topmost.
std::vector<xcb_window_t> X11Desktop::windowsOf(ProcessID pid) {
    const auto index = windowsByOwner();
    const auto owned = std::ranges::equal_range(index->windows, pid, {}, &std::pair<ProcessID, xcb_window_t>::first);
    std::vector<xcb_window_t> windows;
    windows.reserve(owned.size());
    for (const auto& entry : owned) windows.push_back(entry.second);
    return windows;
}

// Builds or reuses a list of (owner, window) pairs. The index remembers the stacking reply it was
// built from, and as long as rootProperty() hands back that same reply the kept index is returned
// without resolving owners again.
std::shared_ptr<const X11WindowsByOwner> X11Desktop::windowsByOwner() {
    std::uint64_t readEpoch = 0;
    // Taken before the server is read, so that store() below is told the epoch the data belongs to
    // and not a later one.
    state_.withLock([&](const X11DesktopState& state) { readEpoch = state.cache.epoch; });
    auto stackingReply = rootProperty(connection().ewmh()._NET_CLIENT_LIST_STACKING);
    auto kept = state_.withLock([&](const X11DesktopState& state) -> std::shared_ptr<const X11WindowsByOwner> {
        const auto& value = state.windowsByOwner.value;
        return value && (*value)->stacking == stackingReply ? *value : nullptr;
    });
    if (kept) return kept;
    auto stacking = rootWindowList(connection().ewmh()._NET_CLIENT_LIST_STACKING, stackingReply.get());
    // The property lists windows from bottom to top. With A, B, C owned by 7, 9, 7, the reversal
    // gives C, B, A, and the sort by owner then gives 7:C, 7:A, 9:B.
    std::ranges::reverse(stacking);
    const auto pids = windowPIDs(stacking);
    auto index = std::make_shared<X11WindowsByOwner>();
    index->stacking = std::move(stackingReply);
    index->windows.reserve(stacking.size());
    for (std::size_t position = 0; position < stacking.size(); ++position) index->windows.emplace_back(pids[position], stacking[position]);
    // Stable, so that each owner's windows stay front first.
    std::ranges::stable_sort(index->windows, {}, &std::pair<ProcessID, xcb_window_t>::first);
    // Shared as const, so callers can read it without the lock while a newer index takes its
    // place.
    std::shared_ptr<const X11WindowsByOwner> built = std::move(index);
    state_.withLock([&](X11DesktopState& state) { state.windowsByOwner.store(built, readEpoch); });
    return built;
}

// Starts at the active window and climbs from a modal dialog to the window it belongs to, so a
// dialog's parent is what counts as focused. A window that is not modal, or names no parent, ends
// the climb. The depth limit also ends it when windows name each other as parents in a circle.
xcb_window_t X11Desktop::focusedWindow() {
    // A modal dialog may have one of its own; no real chain is longer.
    constexpr int kLongestDialogChain = 8;
    auto window = activeWindow();
    for (int depth = 0; depth < kLongestDialogChain && window != XCB_WINDOW_NONE; ++depth) {
        const auto snapshot = readSharedWindow(window);
        if (!snapshot || !snapshot->transientFor || !snapshot->hasState(connection().ewmh()._NET_WM_STATE_MODAL)) break;
        const auto owner = managedWindowPID(*snapshot->transientFor);
        // The parent must be managed and belong to the same process; otherwise the dialog itself
        // is the answer.
        if (!owner || owner != managedWindowPID(window)) break;
        window = *snapshot->transientFor;
    }
    return window;
}

ProcessID X11Desktop::frontmostPID() {
    return state_.withLock([](X11DesktopState& state) { return state.frontmostPID; });
}

bool X11Desktop::isCompositing() const {
    return state_.withLock([](const X11DesktopState& state) { return state.isCompositing; });
}

// Applications ----------------------------------------------------------------------

std::vector<std::shared_ptr<RunningApplication>> X11Desktop::runningApplications() {
    // Only pids and instance numbers are copied under the lock; the handles are made after it.
    // They refer to the desktop weakly, so a caller that keeps one does not keep the desktop
    // alive.
    std::vector<std::pair<ProcessID, std::uint64_t>> instances;
    state_.withLock([&](X11DesktopState& state) {
        for (const auto& [pid, record] : state.applications) instances.emplace_back(pid, record.instance);
    });
    std::vector<std::shared_ptr<RunningApplication>> applications;
    for (auto [pid, instance] : instances) applications.push_back(std::make_shared<X11RunningApplication>(weak_from_this(), pid, instance));
    return applications;
}

std::shared_ptr<RunningApplication> X11Desktop::application(ProcessID pid) {
    auto instance = state_.withLock([&](X11DesktopState& state) -> std::optional<std::uint64_t> {
        if (auto found = state.applications.find(pid); found != state.applications.end()) return found->second.instance;
        return std::nullopt;
    });
    if (!instance) return nullptr;
    return std::make_shared<X11RunningApplication>(weak_from_this(), pid, *instance);
}

std::optional<X11ApplicationRecord> X11Desktop::applicationRecord(ProcessID pid, std::uint64_t instance) {
    return state_.withLock([&](X11DesktopState& state) -> std::optional<X11ApplicationRecord> {
        auto found = state.applications.find(pid);
        // The kernel reuses pids. If a handle was made for pid 4200 with instance 3 and the record
        // for 4200 now carries instance 8, the handle gets nothing rather than another program's
        // data.
        if (found == state.applications.end() || found->second.instance != instance) return std::nullopt;
        return found->second;
    });
}

// Resolves the whole list under one lock, so the names come from a single moment. The answer has
// one entry per pid in the same order, empty for an unknown pid or one that is not positive.
std::vector<std::optional<std::string>> X11Desktop::applicationNames(const std::vector<ProcessID>& pids) {
    return state_.withLock([&](const X11DesktopState& state) {
        std::vector<std::optional<std::string>> names;
        names.reserve(pids.size());
        for (const ProcessID pid : pids) {
            const auto found = pid > 0 ? state.applications.find(pid) : state.applications.end();
            names.push_back(found != state.applications.end() ? x11ApplicationName(found->second) : std::nullopt);
        }
        return names;
    });
}

bool X11Desktop::activateApplication(ProcessID pid) {
    const auto windows = windowsOf(pid);
    // Without a window there is nothing to ask the window manager for, so this fails before
    // looking at the active window. A true result means the request was accepted or was not
    // needed, not that the focus has already moved.
    if (windows.empty()) return false;
    if (isActiveOrBeingActivated(pid)) return true;
    return requestActivation(windows.front());
}

// Activating a window activates its application: asking for the
// application once one of its windows is active, or asked for, only
// repeats that request. On a busy machine the repeat can reach the window
// manager after a window of this program's took the keyboard (the palette
// opened over the window just focused), and would take it away again.
bool X11Desktop::isActiveOrBeingActivated(ProcessID pid) {
    // Takes the lock itself, so it is called before the lock below and not inside it.
    if (isActivationOnItsWay(pid)) return true;
    return state_.withLock([&](const X11DesktopState& state) {
        const auto active = state.windows.find(state.activeWindow);
        // A hidden window does not count as active, so a request is still sent to bring it back.
        return active != state.windows.end() && active->second.pid == pid && !active->second.isHidden;
    });
}

bool X11Desktop::isActivationOnItsWay(ProcessID pid) {
    const double now = runtime_.uptime();
    return state_.withLock([&](const X11DesktopState& state) {
        const auto& onItsWay = state.activationOnItsWay;
        // The time limit keeps a request the window manager ignored from blocking later ones. Sent
        // at 10.0, it counts at 10.4 and no longer at 10.5.
        return onItsWay && onItsWay->pid == pid && now - onItsWay->sentAt < kX11ActivationAnswerSeconds;
    });
}

// The notes are made before the message goes out, because the window manager may react while this
// thread still waits for the server's outcome.
bool X11Desktop::requestActivation(xcb_window_t window) {
    endClosedFocusHoldForRequest(window);
    noteRequestWhileOwnWindowFocused(window);
    noteActivationOnItsWay(window);
    // Source 2: a pager or tool acting for the user, which window managers
    // obey without focus-stealing prevention.
    const std::array<std::uint32_t, 3> data{2, XCB_CURRENT_TIME, XCB_WINDOW_NONE};
    // Entered ahead of the send for the same reason. The container may hold several entries for
    // one window; a refused request removes exactly its own through the iterator, and an accepted
    // one leaves its entry in place.
    const auto inFlight = state_.withLock([&](X11DesktopState& state) { return state.ownActivationRequestsInFlight.emplace(window, runtime_.uptime()); });
    const bool sent = connection().sendRootMessage(window, connection().ewmh()._NET_ACTIVE_WINDOW, data);
    if (!sent) state_.withLock([&](X11DesktopState& state) { state.ownActivationRequestsInFlight.erase(inFlight); });
    return sent;
}

void X11Desktop::noteActivationOnItsWay(xcb_window_t window) {
    const double now = runtime_.uptime();
    state_.withLock([&](X11DesktopState& state) {
        const auto found = state.windows.find(window);
        // Windows that are not tracked, and those listed in ownWindows, leave an earlier note
        // untouched. Otherwise the newest request replaces the one before it.
        if (found == state.windows.end() || state.ownWindows.contains(window)) return;
        state.activationOnItsWay = X11ActivationOnItsWay{.pid = found->second.pid, .sentAt = now};
    });
}

// Observers ----------------------------------------------------------------------------

std::uint64_t X11Desktop::addObserver(ProcessID pid, AXObserverCallback callback, std::weak_ptr<X11AXObserver> handle) {
    // The record and its entry in the per-pid index are added under one lock. collectDeliveries()
    // looks up each indexed id with at(), which throws if the record is missing, so the two must
    // change together. The observer starts out detached and hears nothing until attachObserver().
    return state_.withLock([&](X11DesktopState& state) {
        const auto id = state.nextObserverID++;
        state.observers[id] = X11ObserverRecord{pid, std::move(callback), std::move(handle), {}, false, false};
        state.observerIDsByPID[pid].insert(id);
        return id;
    });
}

AXError X11Desktop::addRegistration(std::uint64_t observerID, X11ObserverRegistration registration) {
    return state_.withLock([&](X11DesktopState& state) {
        auto found = state.observers.find(observerID);
        if (found == state.observers.end() || found->second.invalidated) return AXError::invalidUIElementObserver;
        for (const auto& existing : found->second.registrations) {
            // The refcon is not compared: registering the same element and notification again with
            // another refcon is refused and the first one stays.
            if (existing.element == registration.element && existing.notification == registration.notification) {
                return AXError::notificationAlreadyRegistered;
            }
        }
        found->second.registrations.push_back(std::move(registration));
        return AXError::success;
    });
}

void X11Desktop::attachObserver(std::uint64_t observerID) {
    state_.withLock([&](X11DesktopState& state) {
        if (auto found = state.observers.find(observerID); found != state.observers.end() && !found->second.invalidated) found->second.attached = true;
    });
}

void X11Desktop::invalidateObserver(std::uint64_t observerID) {
    // The callback may hold what holds the observer: drop it outside the lock.
    AXObserverCallback released;
    state_.withLock([&](X11DesktopState& state) {
        if (auto found = state.observers.find(observerID); found != state.observers.end()) {
            released = std::move(found->second.callback);
            // Done before the erase, which would destroy the pid being read here. A second call
            // for the same id finds no record and does nothing.
            forgetObserverOfPID(state, found->second.pid, observerID);
            state.observers.erase(found);
        }
    });
}

void X11Desktop::setTitleChangesWanted(bool wanted) {
    state_.withLock([wanted](X11DesktopState& state) { state.titleChangesWanted = wanted; });
}

// Expects the caller to hold the state lock. Empty sets are removed, so a pid found in the index
// has at least one observer.
void X11Desktop::forgetObserverOfPID(X11DesktopState& state, ProcessID pid, std::uint64_t observerID) {
    const auto ofPID = state.observerIDsByPID.find(pid);
    if (ofPID == state.observerIDsByPID.end()) return;
    ofPID->second.erase(observerID);
    if (ofPID->second.empty()) state.observerIDsByPID.erase(ofPID);
}

// Runs on locked state and only gathers; nothing is called from here. A registration on the
// application element hears about each of its windows, and the delivery names the window in either
// case. An observer registered on both the window and the application gets two deliveries.
void X11Desktop::collectDeliveries(const X11DesktopState& state, ProcessID pid, xcb_window_t window, std::string_view notification,
                                   std::vector<X11AXDelivery>& deliveries) {
    if (pid <= 0) return;
    const auto ofPID = state.observerIDsByPID.find(pid);
    if (ofPID == state.observerIDsByPID.end()) return;
    const auto windowElement = AXElement::uiObject(pid, window);
    const auto applicationElement = AXElement::application(pid);
    for (const auto id : ofPID->second) {
        const auto& observer = state.observers.at(id);
        if (!observer.attached) continue;
        for (const auto& registration : observer.registrations) {
            if (registration.notification != notification) continue;
            if (registration.element == windowElement || registration.element == applicationElement) {
                deliveries.push_back({id, windowElement, std::string(notification), registration.refcon});
            }
        }
    }
}

// Notices wait in one list for the main queue, which takes them all at
// once. A notice that only says "read me again" (moved, resized, retitled)
// is not queued twice while the first still waits: the callback reads the
// current values, so a burst of changes is heard once.
void X11Desktop::deliver(std::vector<X11AXDelivery> deliveries) {
    if (deliveries.empty()) return;
    send([this, deliveries = std::move(deliveries)]() mutable { queueForMainQueue(std::move(deliveries)); });
}

void X11Desktop::queueForMainQueue(std::vector<X11AXDelivery> deliveries) {
    const bool drainIsPosted = state_.withLock([&](X11DesktopState& state) {
        // Read before the new entries go in. A list that already holds something has a drain on
        // its way, so a second batch arriving early joins the first and one block takes both.
        const bool wasWaiting = !state.pendingDeliveries.empty();
        for (auto& delivery : deliveries) {
            if (x11AsksOnlyForARead(delivery.notification) && std::ranges::find(state.pendingDeliveries, delivery) != state.pendingDeliveries.end()) continue;
            state.pendingDeliveries.push_back(std::move(delivery));
        }
        return wasWaiting;
    });
    if (drainIsPosted) return;
    // The weak reference keeps a waiting block from extending the desktop's life; if the desktop
    // is gone, the notices are dropped.
    runtime_.mainQueue()->async([weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        if (!self) return;
        // Empties the list in one step, so notices that arrive while the callbacks run find it
        // empty and post a new drain.
        const auto deliveries = self->state_.withLock([](X11DesktopState& state) { return std::exchange(state.pendingDeliveries, {}); });
        for (const auto& delivery : deliveries) {
            // An observer invalidated or detached since sees nothing more.
            auto target = self->state_.withLock([&](X11DesktopState& state) -> std::pair<std::shared_ptr<X11AXObserver>, AXObserverCallback> {
                auto found = state.observers.find(delivery.observerID);
                if (found == state.observers.end() || !found->second.attached) return {};
                // Looked up for each delivery, since an earlier callback may have invalidated this
                // observer. The lock is released before the call, which lets a callback use the
                // desktop, and the shared handle keeps the observer alive until it returns.
                return {found->second.handle.lock(), found->second.callback};
            });
            if (target.first && target.second) {
                target.second(*target.first, delivery.element, delivery.notification, delivery.refcon);
            }
        }
    });
}

// With an instance given, the handle is built without looking for a record, so a notice about a
// process that has just ended can still carry its pid. Without one, a pid that has no record is
// posted without an application, as is a pid that is not positive.
void X11Desktop::postWorkspace(std::string_view name, ProcessID pid, std::optional<std::uint64_t> instance) {
    if (!options_.workspaceCenter) return;
    NotificationUserInfo userInfo;
    if (pid > 0) {
        std::shared_ptr<RunningApplication> app =
            instance ? std::make_shared<X11RunningApplication>(weak_from_this(), pid, *instance) : application(pid);
        if (app) userInfo[std::string(workspace_notification::kApplicationKey)] = app;
    }
    send([center = options_.workspaceCenter, name = std::string(name), userInfo = std::move(userInfo)]() mutable {
        center->post(std::move(name), std::move(userInfo));
    });
}

void X11Desktop::postDefault(std::string_view name) {
    if (!options_.defaultCenter) return;
    // The task holds its own reference to the center and its own copy of the name, so it does not
    // depend on this object or on the caller's string.
    send([center = options_.defaultCenter, name = std::string(name)]() mutable { center->post(std::move(name)); });
}

}  // namespace corvane
