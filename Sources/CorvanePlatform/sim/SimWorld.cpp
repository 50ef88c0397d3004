/*
 * Holds the rules of the simulated desktop as free functions over SimDesktopState. Lookups find
 * applications, windows and displays; list builders turn the state into property lists and keep
 * the last answer for as long as its sources compare equal; the rest change frames, focus,
 * stacking order and Spaces. Changes apply to the state at once, but notifications and delayed
 * tasks are only queued in SimPendingEffects for the caller to deliver. Most functions rely on
 * zOrder, front to back, naming only windows present in state.windows, as they look them up with
 * at(), which throws otherwise.
 */
#include "CorvanePlatform/sim/SimWorld.hpp"

#include "CorvanePlatform/sim/SimDesktop.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace corvane::sim {

// Terminated applications can remain in the list, so a pid match alone is not enough: the first
// entry that is still running wins, and null means none is.
SimApplication* liveApplication(SimDesktopState& state, ProcessID pid) {
    for (auto& app : state.applications) {
        if (app.pid == pid && !app.terminated) return &app;
    }
    return nullptr;
}

const SimApplication* liveApplication(const SimDesktopState& state, ProcessID pid) {
    for (const auto& app : state.applications) {
        if (app.pid == pid && !app.terminated) return &app;
    }
    return nullptr;
}

// An instance identifies one application even after it ends. Terminated ones are returned too, so
// callers that need a running application test `terminated` themselves.
SimApplication* applicationInstance(SimDesktopState& state, std::uint64_t instance) {
    for (auto& app : state.applications) {
        if (app.instance == instance) return &app;
    }
    return nullptr;
}

const SimApplication* applicationInstance(const SimDesktopState& state, std::uint64_t instance) {
    for (const auto& app : state.applications) {
        if (app.instance == instance) return &app;
    }
    return nullptr;
}

// For callers that cannot go on without the application: it throws instead of returning null, so
// the reference needs no check.
SimApplication& requireLiveApplication(SimDesktopState& state, ProcessID pid) {
    if (auto* app = liveApplication(state, pid)) return *app;
    throw std::invalid_argument("simulated desktop: no running application with pid " + std::to_string(pid));
}

SimWindow& requireWindow(SimDesktopState& state, WindowNumber number) {
    auto found = state.windows.find(number);
    if (found == state.windows.end()) throw std::invalid_argument("simulated desktop: no window " + std::to_string(number));
    return found->second;
}

// Elements issued earlier for a window still lead to it, because issueElement adds to
// elementWindows and removes nothing. Null means another kind of element, an unknown object or a
// window no longer in the state.
SimWindow* windowForElement(SimDesktopState& state, const AXElement& element) {
    if (element.kind() != AXElementKind::uiObject) return nullptr;
    auto found = state.elementWindows.find(element.objectID());
    if (found == state.elementWindows.end()) return nullptr;
    auto window = state.windows.find(found->second);
    return window == state.windows.end() ? nullptr : &window->second;
}

// The window must already have an element, since back() on an empty list is undefined. The
// overload below issues one first when needed.
AXElement currentElement(const SimWindow& window) { return AXElement::uiObject(window.pid, window.elementIDs.back()); }

AXElement currentElement(SimDesktopState& state, SimWindow& window) {
    if (window.elementIDs.empty()) return issueElement(state, window);
    return currentElement(window);
}

// The new ID goes both to the window and to the reverse map: currentElement reads the first,
// windowForElement the second. From here on it is the window's current element, as it is last in
// the list.
AXElement issueElement(SimDesktopState& state, SimWindow& window) {
    const auto objectID = state.nextElementID++;
    window.elementIDs.push_back(objectID);
    state.elementWindows[objectID] = window.number;
    return AXElement::uiObject(window.pid, objectID);
}

// frontmostInstance can still name an application that has ended, which counts as no frontmost
// application.
const SimApplication* frontmostApplication(const SimDesktopState& state) {
    if (!state.frontmostInstance) return nullptr;
    const auto* app = applicationInstance(state, *state.frontmostInstance);
    return app != nullptr && !app->terminated ? app : nullptr;
}

// The result keeps the front-to-back order, which nextFocusCandidate relies on. Windows with only
// a detached backing are in zOrder too but are left out here.
std::vector<WindowNumber> applicationWindows(const SimDesktopState& state, std::uint64_t instance) {
    std::vector<WindowNumber> result;
    for (auto number : state.zOrder) {
        const auto& window = state.windows.at(number);
        if (window.appInstance == instance && window.presence == SimWindowPresence::live) result.push_back(number);
    }
    return result;
}

std::set<SpaceID> shownSpaces(const SimDesktopState& state) {
    std::set<SpaceID> shown;
    for (const auto& display : state.displays) {
        // A current Space of 0 means the display shows none, so it must not count as a shown
        // Space.
        if (display.currentSpace != 0) shown.insert(display.currentSpace);
    }
    return shown;
}

bool isOnScreen(const SimDesktopState& state, const SimWindow& window) { return isOnScreen(state, window, shownSpaces(state)); }

// The shown Spaces are passed in so that a walk over many windows gathers them once. One shared
// Space is enough: with Spaces 2 and 5 shown, a window on 5 and 7 is on screen, unless it is
// minimised or its application is hidden or gone.
bool isOnScreen(const SimDesktopState& state, const SimWindow& window, const std::set<SpaceID>& shown) {
    if (window.presence != SimWindowPresence::live || window.minimized) return false;
    const auto* app = applicationInstance(state, window.appInstance);
    if (app == nullptr || app->terminated || app->hidden) return false;
    return std::any_of(window.spaces.begin(), window.spaces.end(), [&](SpaceID space) { return shown.contains(space); });
}

namespace {

// The keys go in in their sorted order, each at the end of the map, so no
// insertion searches the map.
PlistValue windowRow(const SimWindow& window, const std::string* ownerName, bool onScreen) {
    namespace key = window_list_key;
    // Stops the build if the keys are no longer in ascending order, because the end hint below
    // would then be wrong and insertions would search again. A key added to the row needs its
    // place in both this check and the appends.
    static_assert(key::kAlpha < key::kBounds && key::kBounds < key::kIsOnscreen && key::kIsOnscreen < key::kLayer && key::kLayer < key::kName && key::kName < key::kNumber &&
                  key::kNumber < key::kOwnerName && key::kOwnerName < key::kOwnerPID);
    PlistMap row;
    const auto append = [&row](std::string_view name, auto&& value) { row.emplace_hint(row.end(), name, std::forward<decltype(value)>(value)); };
    if (window.alpha) append(key::kAlpha, *window.alpha);
    append(key::kBounds, windowListBounds(window.frame));
    // The server leaves the flag out for windows that are not on screen.
    if (onScreen) append(key::kIsOnscreen, true);
    append(key::kLayer, window.layer);
    append(key::kName, window.title);
    // A malformed row carries text where readers expect the window number; its other entries stay
    // normal.
    append(key::kNumber, window.malformedListRow ? PlistValue("malformed") : PlistValue(static_cast<std::int64_t>(window.number)));
    if (ownerName != nullptr) append(key::kOwnerName, *ownerName);
    append(key::kOwnerPID, static_cast<std::int64_t>(window.pid));
    return PlistValue(std::move(row));
}

// The name of the window's application, when it has one.
const std::string* ownerName(const SimDesktopState& state, const SimWindow& window) {
    const auto* app = applicationInstance(state, window.appInstance);
    // The pointer leads into the state, so it holds only while the application and its name are
    // unchanged.
    return app != nullptr && app->name ? &*app->name : nullptr;
}

PlistValue spaceValue(const SimSpace& space) {
    PlistMap entry;
    entry[std::string(managed_display_key::kSpaceID64)] = static_cast<std::int64_t>(space.id64);
    // The managed ID and the UUID are left out when the Space has none, so readers see a missing
    // key and not an empty value.
    if (space.managedID) entry[std::string(managed_display_key::kManagedSpaceID)] = static_cast<std::int64_t>(*space.managedID);
    if (!space.uuid.empty()) entry[std::string(managed_display_key::kSpaceUUID)] = space.uuid;
    entry[std::string(managed_display_key::kSpaceType)] = static_cast<std::int64_t>(space.type);
    return PlistValue(std::move(entry));
}

}  // namespace

namespace {

// Compares each fact that windowRow puts in a row. A new fact in the row must also be compared
// here and copied into the source in windowList, or an outdated list would be returned as current.
bool sameSource(const SimWindowListRowSource& source, const SimWindow& window, const std::string* owner, bool onScreen) {
    return source.number == window.number && source.pid == window.pid && source.layer == window.layer && source.alpha == window.alpha && source.frame == window.frame &&
           source.onScreen == onScreen && source.malformed == window.malformedListRow && source.title == window.title &&
           (owner == nullptr ? !source.ownerName : source.ownerName == *owner);
}

// Calls `visit(window, ownerName, onScreen)` for each window the list holds,
// front to back, until it returns false; false when it did.
template <class Visit>
bool forEachListedWindow(const SimDesktopState& state, bool onScreenOnly, Visit&& visit) {
    const auto shownSpaceIDs = shownSpaces(state);
    for (auto number : state.zOrder) {
        const auto& window = state.windows.at(number);
        // Only closed windows are skipped. A detached backing is still listed, but as it is not
        // live it counts as off screen and appears only in the full list.
        if (window.presence == SimWindowPresence::closed) continue;
        const bool shown = isOnScreen(state, window, shownSpaceIDs);
        if ((shown || !onScreenOnly) && !visit(window, ownerName(state, window), shown)) return false;
    }
    return true;
}

// Walks the windows as a rebuild would, but compares instead of building, and stops at the first
// difference.
bool isStillCurrent(const SimDesktopState& state, bool onScreenOnly, const SimCachedWindowList& cached) {
    if (!cached.list) return false;
    std::size_t index = 0;
    const bool allSame = forEachListedWindow(state, onScreenOnly, [&](const SimWindow& window, const std::string* owner, bool shown) {
        // The bound is tested first, so one window more than there are kept rows ends the walk
        // without reading past them.
        return index < cached.rows.size() && sameSource(cached.rows[index++], window, owner, shown);
    });
    // Catches a list that became shorter: with three kept rows and two windows left that match,
    // the walk succeeds but index is 2, so the list is rebuilt.
    return allSame && index == cached.rows.size();
}

}  // namespace

PlistValue windowList(const SimDesktopState& state, bool onScreenOnly) {
    // The two lists are cached apart, so asking for one does not push out the other. The caches
    // are written even though the state is const here.
    SimCachedWindowList& cached = onScreenOnly ? state.cachedOnScreenList : state.cachedFullList;
    if (isStillCurrent(state, onScreenOnly, cached)) return *cached.list;
    PlistList rows;
    std::vector<SimWindowListRowSource> sources;
    rows.reserve(state.zOrder.size());
    sources.reserve(state.zOrder.size());
    // Rows and sources are filled in the same walk, one of each per window, because isStillCurrent
    // pairs sources with windows by position.
    forEachListedWindow(state, onScreenOnly, [&](const SimWindow& window, const std::string* owner, bool shown) {
        rows.push_back(windowRow(window, owner, shown));
        sources.push_back({.number = window.number,
                           .pid = window.pid,
                           .layer = window.layer,
                           .alpha = window.alpha,
                           .frame = window.frame,
                           .onScreen = shown,
                           .malformed = window.malformedListRow,
                           .title = window.title,
                           .ownerName = owner == nullptr ? std::nullopt : std::optional<std::string>(*owner)});
        return true;
    });
    cached.list = PlistValue(std::move(rows));
    cached.rows = std::move(sources);
    return *cached.list;
}

SimWindowListAnswer windowLists(const SimDesktopState& state) { return SimWindowListAnswer{windowList(state, true), windowList(state, false)}; }

namespace {

bool sameDisplaySource(const SimDesktopState& state, const SimDisplay& display, const SimSpaceListDisplaySource& source) {
    // A malformed entry shows nothing of the display, so two malformed ones are equal whatever
    // else changed, and a malformed one never equals a normal one.
    if (display.malformedSpacesEntry || source.malformed) return display.malformedSpacesEntry == source.malformed;
    if (display.uuid != source.uuid || display.spaces.size() != source.spaces.size()) return false;
    const auto current = state.spaces.find(display.currentSpace);
    // A current Space missing from the state matches only a source that recorded none; otherwise
    // the whole Space is compared, not just its ID.
    if (current == state.spaces.end() ? source.current.has_value() : source.current != current->second) return false;
    for (std::size_t index = 0; index < display.spaces.size(); ++index) {
        // Spaces are compared by position, so a new order makes the list outdated even when the
        // same Spaces remain.
        if (state.spaces.at(display.spaces[index]) != source.spaces[index]) return false;
    }
    return true;
}

// Displays are paired by position as well, so adding, removing or reordering them leads to a
// rebuild unless the entries still compare equal.
bool isStillCurrent(const SimDesktopState& state, const SimCachedSpaceList& cached) {
    if (!cached.list || cached.displays.size() != state.displays.size()) return false;
    for (std::size_t index = 0; index < state.displays.size(); ++index) {
        if (!sameDisplaySource(state, state.displays[index], cached.displays[index])) return false;
    }
    return true;
}

// Copies what sameDisplaySource compares and buildManagedDisplaySpaces shows. The three must
// change together. A malformed display stops early, as its other facts are not shown.
SimSpaceListDisplaySource displaySource(const SimDesktopState& state, const SimDisplay& display) {
    SimSpaceListDisplaySource source;
    source.malformed = display.malformedSpacesEntry;
    if (source.malformed) return source;
    source.uuid = display.uuid;
    if (auto current = state.spaces.find(display.currentSpace); current != state.spaces.end()) source.current = current->second;
    for (auto id : display.spaces) source.spaces.push_back(state.spaces.at(id));
    return source;
}

// Each display gives one entry, so positions match the state's. An unknown current Space only
// leaves its key out, but each Space listed by the display must exist, as at() throws otherwise.
PlistValue buildManagedDisplaySpaces(const SimDesktopState& state) {
    PlistList displays;
    for (const auto& display : state.displays) {
        if (display.malformedSpacesEntry) {
            displays.push_back(PlistValue("malformed"));
            continue;
        }
        PlistMap entry;
        if (display.uuid) entry[std::string(managed_display_key::kDisplayIdentifier)] = *display.uuid;
        if (auto current = state.spaces.find(display.currentSpace); current != state.spaces.end()) {
            entry[std::string(managed_display_key::kCurrentSpace)] = spaceValue(current->second);
        }
        PlistList spaces;
        for (auto id : display.spaces) spaces.push_back(spaceValue(state.spaces.at(id)));
        entry[std::string(managed_display_key::kSpaces)] = PlistValue(std::move(spaces));
        displays.push_back(PlistValue(std::move(entry)));
    }
    return PlistValue(std::move(displays));
}

}  // namespace

PlistValue managedDisplaySpaces(const SimDesktopState& state) {
    SimCachedSpaceList& cached = state.cachedSpaceList;
    if (isStillCurrent(state, cached)) return *cached.list;
    // The list and its sources are replaced from the same state, so the next call compares against
    // exactly what this list shows.
    cached.list = buildManagedDisplaySpaces(state);
    cached.displays.clear();
    for (const auto& display : state.displays) cached.displays.push_back(displaySource(state, display));
    return *cached.list;
}

// Gives the union of the Spaces of the windows asked for, without duplicates and in ascending
// order: windows on 4 and 2 and on 2 give 2, 4. Unknown and closed windows add nothing.
PlistValue spacesOfWindows(const SimDesktopState& state, const std::vector<WindowNumber>& windows) {
    std::set<SpaceID> ids;
    for (auto number : windows) {
        auto found = state.windows.find(number);
        if (found == state.windows.end()) continue;
        const auto& window = found->second;
        if (window.presence == SimWindowPresence::live) {
            ids.insert(window.spaces.begin(), window.spaces.end());
        } else if (window.presence == SimWindowPresence::detachedBacking) {
            // A detached backing does not answer with its own Spaces but with those the displays
            // show now.
            const auto shown = shownSpaces(state);
            ids.insert(shown.begin(), shown.end());
        }
    }
    PlistList answer;
    for (auto id : ids) answer.push_back(static_cast<std::int64_t>(id));
    return PlistValue(std::move(answer));
}

const SimDisplay* display(const SimDesktopState& state, DisplayID id) {
    for (const auto& display : state.displays) {
        if (display.id == id) return &display;
    }
    return nullptr;
}

SimDisplay* display(SimDesktopState& state, DisplayID id) {
    for (auto& display : state.displays) {
        if (display.id == id) return &display;
    }
    return nullptr;
}

void bringToFront(SimDesktopState& state, WindowNumber number) {
    // Removing the number first keeps it in the order once; a number that was not there is simply
    // added.
    std::erase(state.zOrder, number);
    state.zOrder.insert(state.zOrder.begin(), number);
}

// Moves the application's windows ahead of the others and keeps the order within both groups: for
// 1, 2, 3, 4 with 2 and 4 belonging to it, the result is 2, 4, 1, 3.
void bringApplicationToFront(SimDesktopState& state, std::uint64_t instance) {
    std::vector<WindowNumber> front;
    std::vector<WindowNumber> rest;
    for (auto number : state.zOrder) {
        (state.windows.at(number).appInstance == instance ? front : rest).push_back(number);
    }
    front.insert(front.end(), rest.begin(), rest.end());
    state.zOrder = std::move(front);
}

void raiseWithinApplication(SimDesktopState& state, WindowNumber number) {
    const auto instance = state.windows.at(number).appInstance;
    std::erase(state.zOrder, number);
    // The window goes just before the frontmost other window of its application, so other
    // applications' windows in front stay there. With 1 from another application and 2, 3 from
    // this one, raising 3 gives 1, 3, 2.
    auto firstOfApp = std::find_if(state.zOrder.begin(), state.zOrder.end(),
                                   [&](WindowNumber other) { return state.windows.at(other).appInstance == instance; });
    state.zOrder.insert(firstOfApp, number);
}

// Converts the server's frame to the one accessibility reports. serverFrameFor subtracts the same
// offsets: server x 100 with dx 5 reads as 105, and writing 105 gives 100 again.
Rect axFrame(const SimWindow& window) {
    const auto& offset = window.axOffset;
    return Rect(window.frame.minX() + offset.dx, window.frame.minY() + offset.dy, window.frame.width() + offset.dwidth,
                window.frame.height() + offset.dheight);
}

// Applies the window's limits in a fixed order: area, size steps, minimum size. The minimum comes
// last and so wins, even if the window then reaches beyond the area.
Rect constrainedAXFrame(const SimWindow& window, Rect requested) {
    double width = requested.width();
    double height = requested.height();
    double x = requested.minX();
    double y = requested.minY();
    if (window.clampArea) {
        const auto& area = *window.clampArea;
        // The size is cut before the position is clamped, so the upper bound cannot fall below the
        // lower, which std::clamp requires. In an area from 0 to 800, a request for x 500 and
        // width 1000 becomes width 800 at x 0.
        width = std::min(width, area.width());
        height = std::min(height, area.height());
        x = std::clamp(x, area.minX(), area.maxX() - width);
        y = std::clamp(y, area.minY(), area.maxY() - height);
    }
    if (window.sizeIncrements) {
        // Rounds down to whole steps but never below one: with a step of 7, 800 becomes 798 and 3
        // becomes 7.
        const auto wholeSteps = [](double length, double step) { return std::max(step, std::floor(length / step) * step); };
        width = wholeSteps(width, window.sizeIncrements->width);
        height = wholeSteps(height, window.sizeIncrements->height);
    }
    if (window.minimumSize) {
        width = std::max(width, window.minimumSize->width);
        height = std::max(height, window.minimumSize->height);
    }
    return Rect(x, y, width, height);
}

namespace {

Rect serverFrameFor(const SimWindow& window, const Rect& ax) {
    const auto& offset = window.axOffset;
    return Rect(ax.minX() - offset.dx, ax.minY() - offset.dy, ax.width() - offset.dwidth, ax.height() - offset.dheight);
}

// A frame belongs to the display that holds its centre, not to each one it touches. The first
// match wins, and null means the centre lies outside all displays.
const SimDisplay* displayHoldingCentre(const SimDesktopState& state, const Rect& frame) {
    const Point centre{frame.minX() + frame.width() / 2, frame.minY() + frame.height() / 2};
    for (const auto& display : state.displays) {
        if (display.bounds.contains(centre)) return &display;
    }
    return nullptr;
}

// The keyboard's move onto a window of another display makes that
// display the active one; its Space change is told after the delay.
void followKeyboardToItsDisplay(SimDesktopState& state, SimPendingEffects& effects, const SimApplication& app) {
    // The optional delay is also the switch: without a value the active display does not follow
    // the keyboard at all.
    if (!state.activeDisplayFollowsKeyboardNoticeDelay || !app.focusedWindow) return;
    const SimDisplay* display = displayHoldingCentre(state, state.windows.at(*app.focusedWindow).frame);
    if (!display || state.activeDisplay == display->id) return;
    state.activeDisplay = display->id;
    // The active display has already changed; only the announcement waits. The task gets the
    // desktop when it runs, so it holds no reference to this state.
    effects.scheduledTasks.push_back({*state.activeDisplayFollowsKeyboardNoticeDelay, [](SimDesktop& desktop) { desktop.announceActiveSpaceChange(); }});
}

}  // namespace

// A window that settles slowly only stores the target here, and noteFrameRead applies it later.
// Another write before then replaces the target and starts the count again.
void writeAXFrame(SimDesktopState& state, SimPendingEffects& effects, SimWindow& window, Rect requested) {
    const auto target = constrainedAXFrame(window, requested);
    if (window.settleReads > 0) {
        window.pendingAXFrame = target;
        window.readsUntilSettled = window.settleReads;
        return;
    }
    setServerFrame(state, effects, window, serverFrameFor(window, target));
}

void setServerFrame(SimDesktopState& state, SimPendingEffects& effects, SimWindow& window, Rect frame) {
    const auto old = window.frame;
    // Writing the same frame again sends no notification.
    if (old == frame) return;
    window.frame = frame;
    // A window moved onto another display joins the Space that display
    // shows, as the window server does; a window on several Spaces stays.
    const SimDisplay* before = displayHoldingCentre(state, old);
    // Both displays are found from the saved frames, since window.frame already holds the new one.
    // If either centre is off all displays, the Spaces stay as they are.
    const SimDisplay* after = displayHoldingCentre(state, frame);
    if (before && after && before != after && after->currentSpace != 0 && window.spaces.size() == 1) window.spaces = {after->currentSpace};
    // Origin and size are tested apart, so a change of both sends two notifications, moved before
    // resized.
    if (old.origin != frame.origin) emitWindowNotification(state, effects, window, ax_notification::kMoved);
    if (old.size != frame.size) emitWindowNotification(state, effects, window, ax_notification::kResized);
}

void noteFrameRead(SimDesktopState& state, SimPendingEffects& effects, SimWindow& window) {
    if (!window.pendingAXFrame) return;
    // With settleReads at 2, the first two calls count down to 0 and the third applies the frame.
    if (window.readsUntilSettled > 0) {
        --window.readsUntilSettled;
        return;
    }
    // The target is copied out first, because reset() destroys the stored value.
    const auto target = *window.pendingAXFrame;
    window.pendingAXFrame.reset();
    setServerFrame(state, effects, window, serverFrameFor(window, target));
}

void setFocusedWindow(SimDesktopState& state, SimPendingEffects& effects, SimApplication& app, std::optional<WindowNumber> window) {
    // Done before the early return, so the main window is updated even when the focus is already
    // right. Clearing the focus leaves the main window alone.
    if (window) app.mainWindow = window;
    if (app.focusedWindow == window) return;
    app.focusedWindow = window;
    AXElement callbackElement = AXElement::application(app.pid);
    // Observers get the application element unless the application is set to pass the window, and
    // losing focus to no window always passes the application.
    if (window && app.focusCallbackElement == SimFocusCallbackElement::window) {
        callbackElement = currentElement(state, requireWindow(state, *window));
    }
    emitApplicationNotification(state, effects, app, ax_notification::kFocusedWindowChanged, callbackElement);
}

// Unhides the application, brings its windows forward, settles the focus and only then makes it
// frontmost. An application already in front goes through the same steps but posts no activation
// notice.
void activateNow(SimDesktopState& state, SimPendingEffects& effects, SimApplication& app) {
    if (app.terminated) return;
    if (app.hidden) {
        app.hidden = false;
        postWorkspaceNotification(effects, workspace_notification::kApplicationDidUnhide, &app);
    }
    bringApplicationToFront(state, app.instance);
    if (app.pendingFocusedWindow) {
        const auto pending = app.pendingFocusedWindow;
        app.pendingFocusedWindow.reset();
        // A pending window that is no longer live is forgotten and the focus stays as it was.
        if (state.windows.at(*pending).presence == SimWindowPresence::live) setFocusedWindow(state, effects, app, pending);
    }
    // Comes after the whole application has moved forward, so the focused window ends up ahead of
    // its siblings.
    if (app.focusedWindow) bringToFront(state, *app.focusedWindow);
    followKeyboardToItsDisplay(state, effects, app);
    if (state.frontmostInstance == app.instance) return;
    state.frontmostInstance = app.instance;
    postWorkspaceNotification(effects, workspace_notification::kApplicationDidActivate, &app);
}

namespace {

// Picks the frontmost live window that is not minimised. Spaces are not considered, so the choice
// may be on a Space no display shows.
std::optional<WindowNumber> nextFocusCandidate(const SimDesktopState& state, const SimApplication& app, WindowNumber leaving) {
    for (auto number : applicationWindows(state, app.instance)) {
        const auto& window = state.windows.at(number);
        if (number != leaving && !window.minimized) return number;
    }
    return std::nullopt;
}

}  // namespace

void setMinimized(SimDesktopState& state, SimPendingEffects& effects, SimWindow& window, bool minimized) {
    if (window.minimized == minimized) return;
    window.minimized = minimized;
    emitWindowNotification(state, effects, window,
                           minimized ? ax_notification::kWindowMiniaturized : ax_notification::kWindowDeminiaturized);
    auto* app = applicationInstance(state, window.appInstance);
    if (app == nullptr) return;
    if (minimized) {
        // Focus moves only if this window had it, and the minimise notification is queued ahead of
        // the focus change. Restoring a window raises it but does not focus it.
        if (app->focusedWindow == window.number) setFocusedWindow(state, effects, *app, nextFocusCandidate(state, *app, window.number));
    } else {
        bringToFront(state, window.number);
    }
}

void endWindow(SimDesktopState& state, SimPendingEffects& effects, SimWindow& window, bool keepBacking, bool notify) {
    // Only a live window can end, so a second call has no effect and sends no second notification.
    if (window.presence != SimWindowPresence::live) return;
    if (notify) emitWindowNotification(state, effects, window, ax_notification::kUIElementDestroyed);
    window.presence = keepBacking ? SimWindowPresence::detachedBacking : SimWindowPresence::closed;
    window.pendingAXFrame.reset();
    // A kept backing stays in the stacking order and therefore in the full window list.
    if (!keepBacking) std::erase(state.zOrder, window.number);
    auto* app = applicationInstance(state, window.appInstance);
    if (app == nullptr) return;
    // References from the application are cleared so that a later activation does not turn to the
    // ended window.
    if (app->mainWindow == window.number) app->mainWindow.reset();
    if (app->pendingFocusedWindow == window.number) app->pendingFocusedWindow.reset();
    if (app->focusedWindow == window.number) {
        if (notify) {
            // By now the window is no longer live. Without notify the focus is dropped silently
            // and no other window takes over.
            setFocusedWindow(state, effects, *app, nextFocusCandidate(state, *app, window.number));
        } else {
            app->focusedWindow.reset();
        }
    }
}

void emitWindowNotification(SimDesktopState& state, SimPendingEffects& effects, SimWindow& window, std::string_view notification) {
    const auto* app = applicationInstance(state, window.appInstance);
    if (app == nullptr || app->terminated || app->droppedNotifications.contains(notification)) return;
    // Observers get the newest element, which may not be the one they registered with; issuing it
    // here can also change the window if it had none.
    const auto callbackElement = currentElement(state, window);
    for (auto& [id, observer] : state.observers) {
        if (observer.invalidated || observer.pid != window.pid) continue;
        for (const auto& registration : observer.registrations) {
            // The instance is compared besides the pid, so a registration made for an earlier
            // application with the same pid does not match.
            if (registration.notification != notification || registration.appInstance != window.appInstance) continue;
            // Compares windows rather than elements, so a registration on an older element of this
            // window still receives the notification.
            if (windowForElement(state, registration.element) != &window) continue;
            effects.axDeliveries.push_back({id, callbackElement, std::string(notification), registration.refcon, app->notificationDelay});
        }
    }
}

void emitApplicationNotification(SimDesktopState& state, SimPendingEffects& effects, SimApplication& app, std::string_view notification,
                                 const AXElement& callbackElement) {
    if (app.terminated || app.droppedNotifications.contains(notification)) return;
    for (auto& [id, observer] : state.observers) {
        if (observer.invalidated || observer.pid != app.pid) continue;
        for (const auto& registration : observer.registrations) {
            if (registration.notification != notification || registration.appInstance != app.instance) continue;
            // Only registrations on the application element count here; callbackElement is what
            // they are handed and may be a window.
            if (registration.element != AXElement::application(app.pid)) continue;
            effects.axDeliveries.push_back({id, callbackElement, std::string(notification), registration.refcon, app.notificationDelay});
        }
    }
}

void postWorkspaceNotification(SimPendingEffects& effects, std::string_view name, const SimApplication* app) {
    Notification notification;
    notification.name = std::string(name);
    // Without an application or a handle the notification is still posted, but with no application
    // key.
    if (app != nullptr && app->handle) notification.userInfo[std::string(workspace_notification::kApplicationKey)] = app->handle;
    effects.workspaceNotifications.push_back(std::move(notification));
}

ProcessStartTime issueStartTime(SimDesktopState& state, double wallClockSeconds) {
    const double whole = std::floor(wallClockSeconds);
    ProcessStartTime candidate{static_cast<std::int64_t>(whole), static_cast<std::int32_t>(std::lround((wallClockSeconds - whole) * 1e6))};
    // Rounding can reach a full second: 12.9999997 gives 12 s and 1,000,000 µs, which becomes 13 s
    // and 0 µs.
    if (candidate.microseconds >= 1'000'000) candidate = {candidate.seconds + 1, 0};
    // Two processes never share a start time, even when virtual time stands still.
    if (candidate <= state.lastIssuedStartTime) {
        // Also covers a clock that went back: the result is one microsecond after the last issued
        // time, so 12 s and 999,999 µs is followed by 13 s and 0 µs.
        candidate = state.lastIssuedStartTime;
        if (++candidate.microseconds == 1'000'000) candidate = {candidate.seconds + 1, 0};
    }
    state.lastIssuedStartTime = candidate;
    return candidate;
}

void advanceTo(SimDesktopState& state, double now) {
    if (state.pendingSpaceMoves.empty()) return;
    // Moves still waiting go to the front and due ones to the back, each in queue order. At time
    // 10, moves due at 9, 12 and 10 leave 12 waiting and apply 9, then 10. Keeping the order
    // matters because a later move of the same window replaces its Spaces last.
    auto due = std::stable_partition(state.pendingSpaceMoves.begin(), state.pendingSpaceMoves.end(),
                                     [&](const SimSpaceMove& move) { return move.dueUptime > now; });
    for (auto it = due; it != state.pendingSpaceMoves.end(); ++it) {
        for (auto number : it->windows) {
            auto found = state.windows.find(number);
            // A window may have ended while its move was waiting; it is skipped and the others
            // still move.
            if (found == state.windows.end() || found->second.presence != SimWindowPresence::live) continue;
            if (it->arrival == SimSpaceMoveArrival::onTargetAndPrevious) {
                // Here the window keeps its previous Spaces and is on the target as well;
                // otherwise the target replaces them.
                found->second.spaces.insert(it->space);
            } else {
                found->second.spaces = {it->space};
            }
        }
    }
    state.pendingSpaceMoves.erase(due, state.pendingSpaceMoves.end());
}

}  // namespace corvane::sim
