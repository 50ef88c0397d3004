#pragma once

// The facts of the simulated desktop, as one plain record. SimDesktop keeps
// it behind its lock; the service adapters read and change it only through
// SimDesktop's locked sections.

#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/ApplicationBundles.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/SpaceFramework.hpp"
#include "CorvanePlatform/WindowServer.hpp"

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

class SimAXObserver;

// Which Accessibility calls an injected fault applies to.
enum class AXCall { pid, read, settable, write, action, addNotification, createObserver };

// An injected Accessibility failure of one application or window. It
// applies to the calls of `call` (any call when absent) about the attribute,
// action or notification `name` (any when absent).
struct SimAXFault {
    std::optional<AXCall> call{};
    std::optional<std::string> name{};
    // The call waits for the messaging time-out, then answers cannotComplete.
    bool timesOut = false;
    AXError error = AXError::failure;
    // For writes and actions: the effect happens although the call answers
    // the error (an application that raises a window and still reports
    // actionUnsupported, say).
    bool stillPerforms = false;
    // How many more calls it applies to; negative: every call.
    int remainingUses = -1;
};

// How an application answers a batch read as a whole.
enum class SimBatchMode {
    answers,
    failsWithError,
    answersWithoutArray,
    // One entry fewer than the names asked for.
    dropsLastEntry,
};

// How a failed attribute shows inside a successful batch.
enum class SimBatchEntryFailure { null, errorValue };

// Which element an "AXFocusedWindowChanged" callback carries.
enum class SimFocusCallbackElement { window, application };

// Differences between a window's Accessibility frame and the window
// server's bounds: Accessibility shows the bounds moved and grown by these.
struct SimFrameOffset {
    double dx = 0, dy = 0, dwidth = 0, dheight = 0;
    friend bool operator==(const SimFrameOffset&, const SimFrameOffset&) = default;
};

enum class SimWindowPresence {
    live,
    // The application no longer has the window, but the server keeps an
    // off-screen record of it, placed on every shown Space.
    detachedBacking,
    closed,
};

struct SimWindow {
    WindowNumber number = 0;
    ProcessID pid = 0;
    std::uint64_t appInstance = 0;
    // Object numbers of the elements that name this window; the last is the
    // one the application hands out now.
    std::vector<std::uint64_t> elementIDs;
    SimWindowPresence presence = SimWindowPresence::live;

    std::string title;
    std::string role = "AXWindow";
    std::string subrole = "AXStandardWindow";
    bool modal = false;
    bool minimized = false;
    bool fullScreen = false;
    bool zoomed = false;
    std::int64_t layer = 0;
    // The server's opacity; absent rows carry none, as live X11 rows do.
    std::optional<double> alpha;
    std::set<SpaceID> spaces;

    // Window-server bounds (the Accessibility frame adds `axOffset`).
    Rect frame;
    SimFrameOffset axOffset;
    std::optional<Size> minimumSize;
    // The application takes sizes in whole steps of this only, the nearest
    // one below the size asked for, as a terminal keeps whole character cells.
    std::optional<Size> sizeIncrements;
    // The application keeps the frame inside this area (Accessibility coordinates).
    std::optional<Rect> clampArea;
    // A written frame shows only after this many frame reads.
    int settleReads = 0;
    std::optional<Rect> pendingAXFrame;
    int readsUntilSettled = 0;

    std::map<std::string, bool, std::less<>> settable;
    std::map<std::string, std::expected<PlistValue, AXError>, std::less<>> attributeOverrides;
    std::optional<AXPrivateWindowNumberAnswer> privateNumberOverride;
    std::optional<ProcessID> reportedPID;
    std::vector<SimAXFault> faults;
    // The server's row for this window is malformed (its number is text),
    // while every other row stays intact.
    bool malformedListRow = false;
};

struct SimApplication {
    ProcessID pid = 0;
    std::uint64_t instance = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> name;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    ProcessStartTime startTime;
    bool reportsLaunchDate = true;
    bool hidden = false;
    bool terminated = false;

    bool acceptsActivation = true;
    // Seconds from an accepted activation request to the activation and its
    // notice; absent: the application never activates.
    std::optional<double> activationDelay = 0.0;
    // An accepted request waits for its activation delay.
    bool activationOnItsWay = false;

    std::optional<WindowNumber> focusedWindow;
    std::optional<WindowNumber> mainWindow;
    bool enhancedUserInterface = false;
    // Focus writes succeed but take effect only when the application is active.
    bool focusWritesWaitForActivation = false;
    std::optional<WindowNumber> pendingFocusedWindow;

    std::vector<SimAXFault> faults;
    // Notifications the application stops sending while their
    // registrations stand.
    std::set<std::string, std::less<>> droppedNotifications;
    SimBatchMode batchMode = SimBatchMode::answers;
    AXError batchError = AXError::cannotComplete;
    SimBatchEntryFailure batchEntryFailure = SimBatchEntryFailure::null;
    std::map<std::string, bool, std::less<>> settable;
    std::map<std::string, std::expected<PlistValue, AXError>, std::less<>> attributeOverrides;

    double notificationDelay = 0.0;
    SimFocusCallbackElement focusCallbackElement = SimFocusCallbackElement::window;
    // Observer creation: an error, or success without an observer.
    std::optional<AXError> observerCreationError;
    bool observerCreationGivesNoObserver = false;

    std::shared_ptr<RunningApplication> handle;
};

struct SimProcess {
    ProcessStartTime startTime;
    bool alive = true;
};

struct SimSpace {
    SpaceID id64 = 0;
    std::optional<std::uint64_t> managedID;
    std::string uuid;
    std::uint64_t type = kSpaceTypeDesktop;
    DisplayID display = 0;

    friend bool operator==(const SimSpace&, const SimSpace&) = default;
};

struct SimDisplay {
    DisplayID id = 0;
    std::optional<std::string> uuid;
    Rect bounds;
    Rect visibleFrame;
    std::vector<SpaceID> spaces;
    SpaceID currentSpace = 0;
    // The application framework's screen carries the display number.
    bool reportsScreenNumber = true;
    double backingScaleFactor = 1.0;
    // The Space framework's entry for this display is malformed (text in
    // place of its map), while the other displays' entries stay intact.
    bool malformedSpacesEntry = false;
};

struct SimObserverRegistration {
    AXElement element;
    std::string notification;
    std::uint64_t refcon = 0;
    std::uint64_t appInstance = 0;
};

struct SimObserverRecord {
    std::uint64_t id = 0;
    ProcessID pid = 0;
    AXObserverCallback callback;
    std::weak_ptr<SimAXObserver> handle;
    bool attached = false;
    bool invalidated = false;
    std::vector<SimObserverRegistration> registrations;
};

enum class SimEffectKind {
    attributeWrite,
    action,
    activationRequest,
    cursorWarp,
    helperSpawn,
    spaceMove,
    screenUpdatesDisabled,
    screenUpdatesReenabled,
    trustPrompt,
    beep,
    urlOpen,
};

// One thing the system did to the desktop, in the order it happened.
struct SimEffect {
    SimEffectKind kind = SimEffectKind::attributeWrite;
    double uptime = 0;
    ProcessID pid = 0;
    std::optional<WindowNumber> window;
    AXElement element;
    // Attribute, action, executable path or URL.
    std::string name;
    std::optional<PlistValue> value;
    AXError result = AXError::success;
    std::vector<std::string> arguments;
    std::optional<Point> point;
    std::optional<SpaceID> space;
};

enum class SimSpaceFrameworkLoad { framework, processImageOnly, unavailable };

struct SimWindowListAnswer {
    PlistValue onScreen;
    PlistValue all;
};

// What one row of a window list was built from.
struct SimWindowListRowSource {
    WindowNumber number = 0;
    ProcessID pid = 0;
    std::int64_t layer = 0;
    std::optional<double> alpha;
    Rect frame;
    bool onScreen = false;
    bool malformed = false;
    std::string title;
    std::optional<std::string> ownerName;
};

// What one display's entry of the Space framework's display list was built
// from, and that list as last built: handed out again while no entry changed.
struct SimSpaceListDisplaySource {
    bool malformed = false;
    std::optional<std::string> uuid;
    std::optional<SimSpace> current;
    std::vector<SimSpace> spaces;
};

struct SimCachedSpaceList {
    std::optional<PlistValue> list;
    std::vector<SimSpaceListDisplaySource> displays;
};

// A window list as last built, with its rows' sources: asked for again while
// none of them changed, the list is handed out again instead of being built
// anew (lists share their rows, so that is a reference count).
struct SimCachedWindowList {
    std::optional<PlistValue> list;
    std::vector<SimWindowListRowSource> rows;
};

// Where a bridged move leaves its windows once the server's delay passed.
enum class SimSpaceMoveArrival {
    onTarget,
    // The server never carries the move out.
    never,
    // The windows join the target and stay where they were, as a window
    // shown on every Space would.
    onTargetAndPrevious,
};

struct SimSpaceMove {
    double dueUptime = 0;
    std::vector<WindowNumber> windows;
    SpaceID space = 0;
    SimSpaceMoveArrival arrival = SimSpaceMoveArrival::onTarget;
};

// A minimise the desktop holds back: the write of "AXMinimized" true to a
// window that comes after `minimisesBefore` more such writes is carried out
// only once `hold` has returned, so a test can act (or be killed) while one
// minimise of a batch is done and the next is not. The hold is used once.
struct SimMinimiseHold {
    int minimisesBefore = 0;
    std::function<void()> hold;
};

struct SimDesktopState {
    // This process.
    ProcessID ownPID = 0;
    ProcessStartTime ownStartTime;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    MainBundle mainBundle;
    std::optional<std::string> bootSessionUUID;
    RunningSystemVersion runningSystemVersion;
    std::set<ProcessID> signalNotPermitted;
    std::optional<int> spawnError;
    ProcessID nextSpawnedPID = 90000;
    ProcessStartTime lastIssuedStartTime;

    // Accessibility.
    bool trusted = true;
    // While false, a new title is kept without telling observers.
    bool titleChangesWanted = true;
    int trustPromptCount = 0;
    bool privateWindowNumberLookupAvailable = true;
    double messagingTimeout = 6.0;
    std::optional<SimMinimiseHold> minimiseHold;
    std::unordered_map<AXElement, double> elementTimeouts;
    std::optional<ProcessID> axFocusedApplicationOverride;
    bool axFocusedApplicationAbsent = false;
    std::uint64_t nextElementID = 1;
    std::unordered_map<std::uint64_t, WindowNumber> elementWindows;
    std::uint64_t nextObserverID = 1;
    std::map<std::uint64_t, SimObserverRecord> observers;
    // A callback already on its way still arrives after its observer was
    // invalidated.
    bool deliversCallbacksAfterInvalidation = false;

    // Application bundles on disk, by normalised path.
    std::map<std::string, ApplicationBundleInfo> applicationBundles;

    // Processes and applications, in launch order.
    std::map<ProcessID, SimProcess> processes;
    std::vector<SimApplication> applications;
    std::uint64_t nextAppInstance = 1;
    std::optional<std::uint64_t> frontmostInstance;
    ProcessID nextAutomaticPID = 1001;

    // Windows, and the window server's front-to-back order of its records.
    std::map<WindowNumber, SimWindow> windows;
    std::vector<WindowNumber> zOrder;
    WindowNumber nextWindowNumber = 101;
    double windowListLag = 0;
    std::deque<std::pair<double, SimWindowListAnswer>> windowListHistory;
    bool windowListUnanswered = false;
    // Answered in place of every window list (e.g. a map, not a list).
    std::optional<PlistValue> windowListReplacement;
    // The on-screen list and the list of every window; read under the
    // world's lock like everything here.
    mutable SimCachedWindowList cachedOnScreenList;
    mutable SimCachedWindowList cachedFullList;
    mutable SimCachedSpaceList cachedSpaceList;

    // Displays and Spaces; the first display is the main one.
    std::vector<SimDisplay> displays;
    std::map<SpaceID, SimSpace> spaces;
    std::optional<DisplayID> activeDisplay;
    // When set, the display of the window the keyboard moves to becomes the
    // active one at once, as on a desktop of several monitors whose active
    // Space is the keyboard's; the active-Space change is told this many
    // seconds later. Absent: activations leave the active display alone.
    std::optional<double> activeDisplayFollowsKeyboardNoticeDelay;
    // When set, a Space shown is read as shown at once, and its change is
    // told this many seconds later, as an X11 client reads the current
    // desktop afresh before the notice of its change has come. Absent:
    // the change is told as the Space shows.
    std::optional<double> spaceChangeNoticeDelay;
    std::optional<WindowServerError> activeDisplayListError;
    Point cursor;
    bool cursorUnavailable = false;
    bool cursorWarpFails = false;

    // The Space framework.
    SimSpaceFrameworkLoad spaceFrameworkLoad = SimSpaceFrameworkLoad::framework;
    std::set<std::string, std::less<>> missingSpaceFunctions;
    std::map<std::string, std::optional<PlistValue>, std::less<>> spaceAnswerOverrides;
    SpaceConnectionID connectionID = 1;
    std::int32_t disableUpdateResult = 0;
    int screenUpdateDisableDepth = 0;
    double spaceMoveDelay = 0.05;
    SimSpaceMoveArrival spaceMoveArrival = SimSpaceMoveArrival::onTarget;
    std::vector<SimSpaceMove> pendingSpaceMoves;

    std::vector<SimEffect> effects;
    std::vector<std::string> openableURLSchemes{"mailto", "http", "https"};
};

}  // namespace corvane
