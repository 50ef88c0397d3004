#pragma once

// A private X display for live tests: Xvfb on a display number it picks
// itself, openbox with four desktops (Control+Left and Control+Right switch
// between them, Alt+Tab goes to the next window, a double click on a title
// bar maximises or restores its window), and the test's own hands on it (a
// second connection that opens windows, moves, retitles and closes them as
// a user or an application would, and starts xterms). Every wait ends on the
// awaited event or state, with a deadline; none is a fixed sleep.

#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/Geometry.hpp"

#include <xcb/xcb.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvane::testing {

struct X11TestWindow {
    xcb_window_t id = 0;
    ProcessID pid = 0;
};

// The test display's one screen.
constexpr double kTestScreenWidth = 1280;
constexpr double kTestScreenHeight = 800;
// The gap the default layouts leave between windows and around them.
constexpr double kTestWindowGap = 8;

// A terminal takes sizes in whole character cells (xterm's default font).
constexpr double kTerminalCellWidth = 6;
constexpr double kTerminalCellHeight = 13;

// Inside the column and as wide as it, short of the window gaps and whole
// character cells: a terminal tiled in a WorkArea of that column.
bool fillsTestColumn(const Rect& frame, const Rect& column);
// The same for half 1 or 2 of the test screen.
bool fillsTestScreenHalf(const Rect& frame, int half);
// The whole test screen under the window manager's title bar: where a
// maximised window's client area ends up. A window on its way there (moved
// and not yet resized, or the reverse) is not, so a frame read to compare
// later ones against is read once this holds.
bool fillsTestScreenMaximised(const Rect& client);
// Where a window of a WorkArea covering `area` of the test screen is tiled,
// with its decoration: the layouts' gap from the screen's edges, half of it
// from the neighbouring WorkAreas.
Rect testTiledFrame(const Rect& area);
// Each edge within `tolerance` of the other's.
bool isWithin(const Rect& a, const Rect& b, double tolerance);

// "x,y widthxheight", for failure messages.
std::string describeFrame(const Rect& frame);

// A terminal's command that writes each line typed into it to `file`.
std::vector<std::string> commandWritingTypedLinesTo(const std::filesystem::path& file);
// A terminal's command that paints its background in `colour` (xterm's
// dynamic colour sequence), so that the screen's pixels tell it apart; with
// `typed`, what is typed into it is written there.
std::vector<std::string> paintedTerminalCommand(const std::string& colour, const std::optional<std::filesystem::path>& typed = std::nullopt);

// A property a test window carries from before it is mapped, as the
// window manager first sees it.
struct X11TestProperty {
    std::string name;
    // "ATOM", "WINDOW", "CARDINAL", ...
    std::string type;
    std::vector<std::uint32_t> values;
};

struct X11TestWindowSpec {
    std::string title;
    std::string className;
    Rect frame{100, 100, 400, 300};
    std::optional<Size> minimumSize{};
    std::optional<Size> maximumSize{};
    // The first half of the WM_CLASS (a terminal's resource name); empty:
    // the class for a window of this process, xterm's own for a terminal.
    std::string instanceName{};
    // A terminal's background colour ("#RRGGBB"); empty: xterm's own.
    std::string background{};
    // A terminal that opens in full screen (xterm -fullscreen), its frame
    // being where it goes once it leaves full screen.
    bool fullScreen = false;
    std::vector<X11TestProperty> properties{};
    // A window of this process filled with this colour (0xRRGGBB) where it
    // is seen, and with black in a margin of `shadow` inside its edges, as
    // a client draws its own shadow; unpainted when absent.
    std::optional<std::uint32_t> fill{};
    double shadow = 0;
    // For a window of this process: told its id before it is first mapped.
    std::function<void(xcb_window_t)> beforeMapping{};
};

class X11TestDisplay {
public:
    // Starts the server and the window manager; throws std::runtime_error
    // when either does not come up within the deadline.
    // `serverArguments` go to Xvfb as well (say, more clients than its
    // default 256). With `startsWindowManager` false the display has none
    // until `startWindowManager`.
    explicit X11TestDisplay(Size screen = Size{kTestScreenWidth, kTestScreenHeight}, const std::vector<std::string>& serverArguments = {},
                            bool startsWindowManager = true);
    ~X11TestDisplay();
    X11TestDisplay(const X11TestDisplay&) = delete;
    X11TestDisplay& operator=(const X11TestDisplay&) = delete;

    // ":<number>"
    const std::string& displayName() const { return displayName_; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

    // A window of this process, managed by the window manager when this returns.
    X11TestWindow openWindow(const X11TestWindowSpec& spec);
    // An xterm with this title and class running `command`, managed when this returns.
    X11TestWindow openTerminal(const X11TestWindowSpec& spec, const std::vector<std::string>& command = {"cat"});
    // Many at once: all are started before the first is awaited.
    std::vector<X11TestWindow> openTerminals(const std::vector<X11TestWindowSpec>& specs, const std::vector<std::string>& command = {"cat"});
    // Another program on the display (a launcher, say), with this
    // environment added; `stopProgram` asks it to end and waits for it.
    pid_t startProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
    void stopProgram(pid_t pid);
    // Ends the window: this process's own are destroyed, terminals asked to close.
    void closeWindow(const X11TestWindow& window);
    void closeWindows(const std::vector<X11TestWindow>& windows);

    // Asks the window manager to close another program's window, as the
    // close button of its title bar does.
    void requestClose(xcb_window_t window);

    // As a pager would: the client area to this frame.
    void moveWindow(const X11TestWindow& window, Rect clientFrame);
    // A panel of this process placed by itself (override-redirect), mapped
    // once this returns.
    xcb_window_t showOverrideRedirectPanel();
    void setTitle(const X11TestWindow& window, const std::string& title);
    void showDesktop(std::uint32_t index);
    // As a pager would: the window to desktop `index`, the one shown staying.
    void sendToDesktop(const X11TestWindow& window, std::uint32_t index);
    // As its client would (a _NET_WM_STATE request): the window enters or
    // leaves full screen; returns once its state says so.
    void setFullScreen(const X11TestWindow& window, bool fullScreen);
    // The same for maximised both ways, as the title bar's button does.
    void setMaximized(const X11TestWindow& window, bool maximized);
    // The desktop the window manager shows (0 is the first).
    std::optional<std::uint32_t> currentDesktop() const;
    // The desktop the window manager placed `window` on; none before it did.
    std::optional<std::uint32_t> desktopOf(const X11TestWindow& window) const;
    // Two monitors side by side, each half the screen: the left (primary,
    // "CORVANE-LEFT") keeps the screen's output, the right ("CORVANE-RIGHT")
    // has none.
    void splitIntoTwoMonitors();
    // Back to the screen's one monitor.
    void joinMonitors();
    // Writes a raw property on a window (for malformed values).
    void setRawProperty(xcb_window_t window, const std::string& property, xcb_atom_t type, std::uint8_t format, const void* data,
                        std::uint32_t count);

    // The keyboard as the user works it, through the XTEST extension (X key
    // codes); each returns once the server has the input.
    void pressKey(xcb_keycode_t key);
    void releaseKey(xcb_keycode_t key);
    // Presses and releases `key` while `heldKeys` are held.
    void typeKey(xcb_keycode_t key, const std::vector<xcb_keycode_t>& heldKeys = {});
    // Moves the pointer to `location` (and clicks X button `button` there).
    void movePointer(Point location);
    void click(Point location, std::uint8_t button);
    // Holds a pointer button down where the pointer is, or lets it go (a drag).
    void pressButton(std::uint8_t button);
    void releaseButton(std::uint8_t button);
    // Another client takes a key combination on the root window for itself;
    // false when the server refused it.
    bool grabKeyAsAnotherClient(xcb_keycode_t key, std::uint16_t modifiers);
    void ungrabKeyAsAnotherClient(xcb_keycode_t key, std::uint16_t modifiers);
    // Caps Lock and Num Lock (Mod2) on or off as `mask` says.
    void setLockedModifiers(std::uint16_t mask);
    // Switches the keyboard layout, as the user would with setxkbmap.
    void setKeyboardLayout(const std::string& layout, const std::string& variant = "");
    // Gives the window the input focus through the window manager, asking
    // again while another window is active; returns once it is active or
    // the wait is over.
    void activate(const X11TestWindow& window);
    // Sends the window manager one request of `type` about `window`, as a
    // pager or a script does, without waiting for its answer.
    void sendRootMessage(xcb_window_t window, const std::string& type, std::vector<std::uint32_t> data);
    // No window has the input focus, as after a click on the desktop.
    void clearFocus();

    // A compositing manager (xcompmgr) starts or stops on the display; each
    // returns once the display's compositing selection says so.
    void startCompositingManager();
    void stopCompositingManager();
    bool hasCompositingManager() const;

    // The server closes every other connection this process has open, as it
    // does when it resets or a client is killed.
    void dropOtherConnectionsOfThisProcess();
    // The X server goes away under every client, as when it is shut down or
    // crashes; returns once it has exited. Nothing works on the display after.
    // A paused server ends without answering anything more.
    void stopServer();
    // The X server stops answering, as a server that hangs does: returns
    // once it is stopped. Requests sent meanwhile wait, unanswered, until it
    // stops for good.
    void pauseServer();
    // The window manager stops taking anything in, as one that is busy or
    // swapped out does: returns once it has taken in what was sent to it
    // before and is stopped. What is sent to it meanwhile waits until it
    // resumes. Any thread may resume it; resuming a window manager that
    // runs does nothing.
    void pauseWindowManager();
    void resumeWindowManager();
    // Returns once the window manager has named its desktops, the one shown
    // and their work areas.
    void startWindowManager();

    xcb_atom_t atom(const std::string& name) const;
    // The client area of a window in root coordinates (without decoration);
    // an empty rectangle when the window is gone.
    Rect clientArea(xcb_window_t window) const;
    // The same with the window manager's decoration around it
    // (_NET_FRAME_EXTENTS): where a WorkArea tiles the window.
    Rect decoratedFrame(xcb_window_t window) const;
    // Mapped and viewable: neither on a desktop not shown, minimised nor
    // withdrawn.
    bool isViewable(xcb_window_t window) const;
    std::vector<xcb_window_t> clientList() const;
    // The window manager's stacking order of its clients, bottom first.
    std::vector<xcb_window_t> stackingOrder() const;
    // The managed windows that name `pid` as their process.
    std::vector<xcb_window_t> clientsOfProcess(ProcessID pid) const;
    // The mapped top-level windows that no window manager took in
    // (override-redirect), of `pid`: overlays, say.
    std::vector<xcb_window_t> unmanagedWindowsOfProcess(ProcessID pid) const;
    // Whether the uppermost viewable top-level window at the point (a
    // managed window's frame, or one no window manager took in) holds the
    // window: nothing of another client is drawn over it there.
    bool isUppermostAt(xcb_window_t window, Point point) const;
    // The window the window manager names active (_NET_ACTIVE_WINDOW); 0 for none.
    xcb_window_t activeWindow() const;
    // Whether the server's input focus, where typed keys go, is on the
    // window or a window inside it.
    bool inputFocusIsIn(xcb_window_t window) const;
    // Whether some client holds the whole keyboard, as an open pop-up menu
    // does; typed keys then go to it wherever the focus is. Asked by trying
    // the grab from this connection and letting it go at once.
    bool keyboardIsGrabbed();
    // Reads back until `condition` holds or `seconds` passed (stretched in a
    // sanitizer build); true when it held.
    bool waitUntil(const std::function<bool()>& condition, double seconds = 15.0) const;

private:
    // Returns once the server has handled every request sent before.
    void sync();
    pid_t spawn(const std::vector<std::string>& arguments, int keepOpenFD = -1, const std::vector<std::string>& addedEnvironment = {});
    pid_t spawnTerminal(const X11TestWindowSpec& spec, const std::vector<std::string>& command);
    std::optional<xcb_window_t> managedTerminalWindow(pid_t pid, const std::string& className) const;
    void runToCompletion(const std::vector<std::string>& arguments);
    void connect();
    int monitorCount() const;

    std::string displayName_;
    std::string configFolder_;
    pid_t serverPID_ = 0;
    bool isServerPaused_ = false;
    pid_t windowManagerPID_ = 0;
    std::atomic<bool> isWindowManagerPaused_ = false;
    std::vector<pid_t> children_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::vector<xcb_window_t> ownWindows_;
    pid_t compositingManager_ = 0;
};

// The one display the live tests of a program share; started on first use.
X11TestDisplay& sharedX11TestDisplay();

// Whether no managed window of the process is viewable: of corvane, that
// no panel of an empty WorkArea is mapped over the windows.
bool showsNoWindowOf(const X11TestDisplay& display, ProcessID pid);

// A program's first managed window, once it has one (within 20 s).
std::optional<X11TestWindow> firstWindowOf(X11TestDisplay& display, ProcessID pid);

// A compositing manager on the display for as long as this lives: the
// display is shared with other live tests, which expect none.
class ScopedCompositingManager {
public:
    explicit ScopedCompositingManager(X11TestDisplay& display) : display_(display) { display_.startCompositingManager(); }
    ~ScopedCompositingManager() { display_.stopCompositingManager(); }
    ScopedCompositingManager(const ScopedCompositingManager&) = delete;
    ScopedCompositingManager& operator=(const ScopedCompositingManager&) = delete;

private:
    X11TestDisplay& display_;
};

}  // namespace corvane::testing
