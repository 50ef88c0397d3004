/*
 * Runs a private Xvfb server for tests, with Openbox as its window manager when asked, and drives
 * it over one xcb connection: it opens windows and terminals, sends window manager requests, fakes
 * keys and clicks, and reads the outcome back. The constructor starts the server, learns its
 * display number through a pipe, connects and then starts the window manager. The window manager
 * acts in its own time, so many methods send a request and poll with waitUntil until a property
 * shows the result. Started processes are kept in children_, which the destructor stops in reverse
 * order.
 */
#include "Support/X11TestDisplay.hpp"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcb_icccm.h>
#include <xcb/xtest.h>

#include "CorvanePlatform/XcbClientMessage.hpp"
#include "CorvanePlatform/x11/X11XkbProtocol.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11Reply.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvane::testing {

namespace {

using TestClock = std::chrono::steady_clock;

// Seconds allowed for the server's start, and again for the window manager's.
constexpr double kStartDeadlineSeconds = 15.0;
// How long an activation is waited for before it is asked for again.
constexpr auto kActivationRepeatInterval = std::chrono::seconds(1);

// The four desktops are relied on in startWindowManager, which waits for a count of 4 and for 4 *
// 4 work area numbers: change them together. Ctrl+Left and Ctrl+Right stop at the outer desktops
// because wrapping is off. A left click in a client area both focuses and raises the window.
const char* const kOpenboxConfiguration = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <desktops><number>4</number><firstdesk>1</firstdesk></desktops>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <keyboard>
    <keybind key="C-Right"><action name="GoToDesktop"><to>right</to><wrap>no</wrap></action></keybind>
    <keybind key="C-Left"><action name="GoToDesktop"><to>left</to><wrap>no</wrap></action></keybind>
    <keybind key="C-1"><action name="GoToDesktop"><to>1</to></action></keybind>
    <keybind key="C-2"><action name="GoToDesktop"><to>2</to></action></keybind>
    <keybind key="A-Tab"><action name="NextWindow"><dialog>no</dialog><bar>no</bar></action></keybind>
  </keyboard>
  <mouse>
    <context name="Client"><mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind></context>
    <context name="Titlebar"><mousebind button="Left" action="DoubleClick"><action name="ToggleMaximize"/></mousebind></context>
  </mouse>
</openbox_config>
)";

// A client message carries 32-bit words; a window manager reads a position
// in one as signed, so a window placed above or left of the screen keeps its
// sign (a negative double cast straight to an unsigned word is undefined).
std::uint32_t signedMessageWord(double value) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value))); }

// Reads a property of 32-bit items, up to 4096 of them, which covers numbers, atoms and window
// lists alike. The result is empty when the window is gone or the property is missing, of another
// type or of another width, so callers just test for the size they expect.
std::vector<std::uint32_t> readCardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    X11Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 4096), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: the 16 bytes of a window's frame extents make four items.
    return std::vector<std::uint32_t>(items, items + xcb_get_property_value_length(reply.get()) / 4);
}

// Whether the window carries the property at all, even empty.
bool hasProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    // Asks for zero items, as only the type matters: a property that is not there answers with the
    // type None, an empty one with its real type.
    X11Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    return reply && reply->type != XCB_ATOM_NONE;
}

std::string readText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    X11Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
    if (!reply || reply->format != 8) return {};
    // Built from the length and not up to the first zero byte, because WM_CLASS holds zeros that
    // managedTerminalWindow searches for.
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// ctest tells each test whether it is in the live set (CORVANE_LIVE_TEST);
// one outside it that starts a server would be left out of every run of the
// live set, and would run where no X server is meant to start.
void refuseOutsideTheLiveSet() {
    const char* live = std::getenv("CORVANE_LIVE_TEST");
    // An unset variable passes, so a test program started by hand, without ctest, can still open a
    // display.
    if (live == nullptr || std::string_view(live) != "0") return;
    throw std::runtime_error(
        "this test starts an X server but is not in the live set: name its suite or instantiation with X11 in it or ending in Live "
        "(CORVANE_LIVE_TEST_FILTER in CMakeLists.txt)");
}

}  // namespace

// The order of the steps matters: the server has to run before connect(), and both displayName_
// and the configuration file have to be there before the window manager starts, since spawn hands
// on the one and openbox reads the other.
X11TestDisplay::X11TestDisplay(Size screen, const std::vector<std::string>& serverArguments, bool startsWindowManager) {
    refuseOutsideTheLiveSet();
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    // With -displayfd the server picks a free display number itself and writes it to the pipe once
    // it is ready, so displays running side by side do not collide. The x24 gives the 24-bit depth
    // that the screen readers insist on: a Size of 1280 by 800 becomes 1280x800x24.
    std::vector<std::string> server{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                    std::to_string(static_cast<int>(screen.width)) + "x" + std::to_string(static_cast<int>(screen.height)) + "x24",
                                    "-nolisten", "tcp"};
    server.insert(server.end(), serverArguments.begin(), serverArguments.end());
    // displayName_ and configFolder_ are still empty here, so the server is given no DISPLAY and
    // no settings folder. It is the first entry in children_ and therefore the last one the
    // destructor stops.
    serverPID_ = spawn(server, ready[1]);
    ::close(ready[1]);
    std::string number;
    const auto deadline = TestClock::now() + std::chrono::duration<double>(testDeadlineSeconds(kStartDeadlineSeconds));
    // The number may arrive in pieces, and only the newline tells that it is complete: "1" and
    // then "07\n" make 107, not 1.
    while (number.find('\n') == std::string::npos) {
        // Worked out anew on each turn, so a partial answer does not lengthen the wait.
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TestClock::now()).count();
        pollfd descriptor{ready[0], POLLIN, 0};
        if (remaining <= 0 || ::poll(&descriptor, 1, static_cast<int>(remaining)) <= 0) break;
        char buffer[16];
        const auto count = ::read(ready[0], buffer, sizeof(buffer));
        // Zero means the pipe has no writer left. This process closed its own write end after the
        // spawn, so a server that dies early ends the loop here without using up the deadline.
        if (count <= 0) break;
        number.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(ready[0]);
    // A timeout, a failed read and an early end of the pipe all leave the loop without a newline
    // and are reported here.
    if (number.find('\n') == std::string::npos) throw std::runtime_error("Xvfb did not start");
    number.resize(number.find('\n'));
    displayName_ = ":" + number;

    // mkdtemp replaces the Xs in place, hence a writable array and not a string literal. Each
    // display gets a folder of its own.
    char folder[] = "/tmp/corvane-openbox-XXXXXX";
    if (::mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp failed");
    configFolder_ = folder;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // openbox is started to read it.
    std::ofstream(configFolder_ + "/rc.xml") << kOpenboxConfiguration;
    connect();
    if (startsWindowManager) startWindowManager();
}

void X11TestDisplay::connect() {
    // xcb_connect returns an object even when it fails, so success has to be asked for separately.
    connection_ = xcb_connect(displayName_.c_str(), nullptr);
    if (xcb_connection_has_error(connection_) != 0) throw std::runtime_error("cannot connect to " + displayName_);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // Property changes on the root window now arrive as events. They wake the poll in waitUntil as
    // soon as the window manager writes a client list, the active window or the current desktop.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootEvents);
    // A typed key is pressed and released at once, but on a busy machine a
    // release can come later than the repeat delay: the server would then
    // type the key again.
    const std::uint32_t autoRepeatOff = XCB_AUTO_REPEAT_MODE_OFF;
    xcb_change_keyboard_control(connection_, XCB_KB_AUTO_REPEAT_MODE, &autoRepeatOff);
    xcb_flush(connection_);
}

void X11TestDisplay::startWindowManager() {
    windowManagerPID_ = spawn({"openbox", "--config-file", configFolder_ + "/rc.xml"});
    // The window manager names its desktops before it writes the one shown,
    // their work areas and its (empty) client lists: a test connecting in
    // between would hear those first writes as changes of its own making,
    // or have a list it wrote itself written over.
    const bool managed = waitUntil(
        [&] {
            // Every property the tests read must be there, not just the first. A work area is four
            // numbers a desktop, so four desktops make 16. The two client lists are still empty at
            // this point, and an empty list reads like a missing one in readCardinals, so
            // hasProperty is asked about them.
            const auto desktops = readCardinals(connection_, root_, atom("_NET_NUMBER_OF_DESKTOPS"), XCB_ATOM_CARDINAL);
            return !readCardinals(connection_, root_, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).empty() && desktops.size() == 1 &&
                   desktops.front() == 4 && readCardinals(connection_, root_, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL).size() == 1 &&
                   readCardinals(connection_, root_, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL).size() == 4 * 4 &&
                   hasProperty(connection_, root_, atom("_NET_CLIENT_LIST")) && hasProperty(connection_, root_, atom("_NET_CLIENT_LIST_STACKING"));
        },
        kStartDeadlineSeconds);
    if (!managed) throw std::runtime_error("openbox did not start on " + displayName_);
}

// Cuts every other connection that this process has to the server, while this object's own goes on
// working. The server is asked for its clients and for the process behind each, so nobody has to
// hand the connections over.
void X11TestDisplay::dropOtherConnectionsOfThisProcess() {
    // The IDs a client gives its resources start from a base of its own. That base identifies the
    // client here: it tells this connection from the others and names the one to be cut.
    const auto ownBase = xcb_get_setup(connection_)->resource_id_base;
    X11Reply<xcb_res_query_clients_reply_t> clients(xcb_res_query_clients_reply(connection_, xcb_res_query_clients(connection_), nullptr));
    if (!clients) throw std::runtime_error("no X-Resource extension");
    for (auto client = xcb_res_query_clients_clients_iterator(clients.get()); client.rem > 0; xcb_res_client_next(&client)) {
        const auto base = client.data->resource_base;
        if (base == ownBase) continue;
        xcb_res_client_id_spec_t spec{base, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        X11Reply<xcb_res_query_client_ids_reply_t> ids(xcb_res_query_client_ids_reply(connection_, xcb_res_query_client_ids(connection_, 1, &spec), nullptr));
        // A client whose process the server cannot tell is left alone.
        if (!ids) continue;
        for (auto id = xcb_res_query_client_ids_ids_iterator(ids.get()); id.rem > 0; xcb_res_client_id_value_next(&id)) {
            if (xcb_res_client_id_value_value_length(id.data) == 1 && *xcb_res_client_id_value_value(id.data) == static_cast<std::uint32_t>(::getpid())) {
                xcb_kill_client(connection_, base);
            }
        }
    }
    xcb_flush(connection_);
}

namespace {

// Asks a child to end and waits for it; one that has not ended within the
// deadline is killed. A window manager busy with its key grabs at the
// moment the request arrives has been seen to miss it and would otherwise
// keep the test program from ever exiting.
void stopX11TestChild(pid_t child) {
    // A fixed time that does not go through testDeadlineSeconds, unlike the waits in waitUntil.
    constexpr double kStopDeadlineSeconds = 5.0;
    ::kill(child, SIGTERM);
    const auto deadline = TestClock::now() + std::chrono::duration<double>(kStopDeadlineSeconds);
    while (TestClock::now() < deadline) {
        // WNOHANG returns 0 while the child still runs. Its pid means it has ended and was reaped
        // just now, and -1 that there is no such child to wait for; either way there is nothing
        // left to stop.
        if (::waitpid(child, nullptr, WNOHANG) != 0) return;
        ::poll(nullptr, 0, 20);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace

void X11TestDisplay::stopServer() {
    // A stopped process takes no signal but this one: a server asked to end
    // would first answer what waits for it.
    if (isServerPaused_) {
        ::kill(serverPID_, SIGKILL);
        ::waitpid(serverPID_, nullptr, 0);
    } else {
        // Returns only once the process has been reaped, so the display is really gone when
        // stopServer returns.
        stopX11TestChild(serverPID_);
    }
    // Reaped already, so it must leave the list: the destructor would otherwise signal a pid that
    // the system may have given to another process.
    std::erase(children_, serverPID_);
}

// Freezes the server without ending it, so that its clients see one that no longer answers. Until
// it is stopped for good, nothing on this display may be called that waits for a reply, since xcb
// waits for one without a deadline.
void X11TestDisplay::pauseServer() {
    ::kill(serverPID_, SIGSTOP);
    // stopServer and the destructor go by this flag, because a stopped process does not act on
    // SIGTERM until it is continued.
    isServerPaused_ = true;
    // The kernel stops the process at its next turn; WUNTRACED reports it then.
    int status = 0;
    ::waitpid(serverPID_, &status, WUNTRACED);
}

void X11TestDisplay::pauseWindowManager() {
    // The window manager answers a request for the frame extents of a
    // window it does not manage by writing them: once they are written, it
    // has taken in everything sent to it before that request.
    const xcb_window_t probe = xcb_generate_id(connection_);
    // Never mapped and input-only, so it shows nothing on the screen and the window manager has no
    // reason to manage it.
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                      nullptr);
    sendRootMessage(probe, "_NET_REQUEST_FRAME_EXTENTS", {});
    // The four numbers are the answer itself; their values do not matter.
    const bool answered = waitUntil([&] { return readCardinals(connection_, probe, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL).size() == 4; });
    // Removed before the result is looked at, so the probe is gone whether the pause goes ahead or
    // the function throws. The sync makes sure the server has carried that out.
    xcb_destroy_window(connection_, probe);
    sync();
    if (!answered) throw std::runtime_error("the window manager did not answer before its pause");
    ::kill(windowManagerPID_, SIGSTOP);
    isWindowManagerPaused_ = true;
    int status = 0;
    ::waitpid(windowManagerPID_, &status, WUNTRACED);
}

void X11TestDisplay::resumeWindowManager() {
    // Reads and clears the flag in one step, so a second call sends no signal, and a call without
    // a pause does nothing. That is why the destructor can call this without asking first.
    if (isWindowManagerPaused_.exchange(false)) ::kill(windowManagerPID_, SIGCONT);
}

X11TestDisplay::~X11TestDisplay() {
    // The server destroys a client's windows when its connection closes, so the windows in
    // ownWindows_ need no closing of their own.
    if (connection_ != nullptr) xcb_disconnect(connection_);
    // A window manager still stopped would leave SIGTERM waiting and cost the full five seconds
    // before it is killed.
    resumeWindowManager();
    // The others end in an orderly way only with a server that answers.
    if (isServerPaused_) ::kill(serverPID_, SIGCONT);
    // The window manager and the terminals first, the server last.
    for (auto child = children_.rbegin(); child != children_.rend(); ++child) stopX11TestChild(*child);
    // Given an error code, remove_all reports a file it cannot delete through it and does not
    // throw, as a destructor must not. A folder left behind does no harm to the next display,
    // which makes its own.
    std::error_code ignored;
    if (!configFolder_.empty()) std::filesystem::remove_all(configFolder_, ignored);
}

// Starts a program, found through PATH, on this display and returns without waiting for it. The
// pid goes into children_, and whoever reaps the process elsewhere has to take it out again. A
// program that cannot be started throws.
pid_t X11TestDisplay::spawn(const std::vector<std::string>& arguments, int keepOpenFD, const std::vector<std::string>& addedEnvironment) {
    // A name given again replaces the inherited value.
    const auto isAdded = [&](std::string_view entry) {
        return std::ranges::any_of(addedEnvironment, [&](const std::string& added) {
            // The name is compared together with its '=', so HOME=/x replaces HOME=/root but
            // leaves HOMEDRIVE=c alone. An added entry must have the form NAME=value, since the
            // prefix is cut at that sign.
            const auto name = std::string_view(added).substr(0, added.find('=') + 1);
            return entry.starts_with(name);
        });
    };
    // The programs started here keep their settings in the display's own
    // folder, unless told another: a program that remembers how it was left
    // (FeatherPad reopens in full screen when it was closed so) would carry
    // that from one test into the next, or into one running beside it.
    const bool keepsSettingsHere = !configFolder_.empty() && !isAdded("XDG_CONFIG_HOME=");
    const auto isReplaced = [&](std::string_view entry) {
        // Dropped even while this display has no name yet, so a child can never land on the screen
        // of whoever runs the tests.
        if (entry.starts_with("DISPLAY=")) return true;
        if (keepsSettingsHere && entry.starts_with("XDG_CONFIG_HOME=")) return true;
        return isAdded(entry);
    };
    // Inherited entries that nothing replaces come first, then the display's own and the caller's.
    // Filtering beforehand matters because a name listed twice would leave it to the program which
    // value it takes.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!isReplaced(*entry)) environment.emplace_back(*entry);
    }
    if (!displayName_.empty()) environment.push_back("DISPLAY=" + displayName_);
    if (keepsSettingsHere) environment.push_back("XDG_CONFIG_HOME=" + configFolder_ + "/programs");
    environment.insert(environment.end(), addedEnvironment.begin(), addedEnvironment.end());
    std::vector<char*> argv;
    // argv and envp only point into `arguments` and `environment`, so neither vector may change
    // before posix_spawnp has returned. The casts satisfy its signature; it does not write to the
    // strings.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The children neither read the test's input nor mix their output into its report. What a
    // program prints on its way to failing is therefore lost, and failures are noticed by what
    // does not appear on the display.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    (void)keepOpenFD;  // pipe ends are inherited: they are not close-on-exec
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself and does not promise to set errno, so strerror
    // gets the result.
    if (result != 0) throw std::runtime_error("cannot start " + arguments.front() + ": " + std::strerror(result));
    // Appended in starting order, which the destructor relies on when it walks the list backwards.
    children_.push_back(pid);
    return pid;
}

// Looks a name up on the server, a round trip on every call, and creates the atom if nobody has
// used the name yet. None comes back only when there is no reply.
xcb_atom_t X11TestDisplay::atom(const std::string& name) const {
    X11Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool X11TestDisplay::isViewable(xcb_window_t window) const {
    X11Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // Viewable asks for more than mapped: all the window's ancestors must be mapped too, so a
    // mapped client inside a hidden frame does not count. A window that no longer exists gives no
    // reply and counts as not viewable.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The geometry gives a position relative to the parent, which is the window manager's frame once
// there is one. So only the size is taken from it, and the position comes from translating the
// window's own corner (0, 0) to the root. A window that has gone gives an empty Rect.
Rect X11TestDisplay::clientArea(xcb_window_t window) const {
    X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    X11Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !origin) return Rect();
    return Rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// Grows the client area by what the window manager put around it: a client at (100, 100) of 400 by
// 300 with extents 1, 1, 20, 5 gives (99, 80) and 402 by 325. Until the four extents are known,
// the client area alone is returned.
Rect X11TestDisplay::decoratedFrame(xcb_window_t window) const {
    const Rect client = clientArea(window);
    const auto extents = readCardinals(connection_, window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (client == Rect() || extents.size() != 4) return client;
    // Left, right, top, bottom.
    return Rect(client.minX() - extents[0], client.minY() - extents[2], client.width() + extents[0] + extents[1],
                client.height() + extents[2] + extents[3]);
}

std::vector<xcb_window_t> X11TestDisplay::clientList() const {
    return readCardinals(connection_, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
}

std::vector<xcb_window_t> X11TestDisplay::stackingOrder() const {
    // From the bottom up, so the last entry is the uppermost managed window.
    return readCardinals(connection_, root_, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
}

// Goes by the pid that a window states in _NET_WM_PID. A window that states none belongs to no
// process here and is left out.
std::vector<xcb_window_t> X11TestDisplay::clientsOfProcess(ProcessID pid) const {
    auto clients = clientList();
    std::erase_if(clients, [&](xcb_window_t window) {
        const auto named = readCardinals(connection_, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        return named.size() != 1 || static_cast<ProcessID>(named.front()) != pid;
    });
    return clients;
}

// Finds the visible windows a process put up behind the window manager's back. Such
// override-redirect windows stand in no client list but stay direct children of the root, so the
// root's own tree is searched.
std::vector<xcb_window_t> X11TestDisplay::unmanagedWindowsOfProcess(ProcessID pid) const {
    X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    std::vector<xcb_window_t> found;
    if (!tree) return found;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int index = 0; index < xcb_query_tree_children_length(tree.get()); ++index) {
        const xcb_window_t window = children[index];
        X11Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
        if (!attributes || !attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        const auto named = readCardinals(connection_, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        if (named.size() == 1 && static_cast<ProcessID>(named.front()) == pid) found.push_back(window);
    }
    return found;
}

// Goes through the root's children from the top and stops at the first that is visible and covers
// the point. The answer is whether `window` is that one or lies somewhere inside it.
bool X11TestDisplay::isUppermostAt(xcb_window_t window, Point point) const {
    X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // The root's children come bottom first.
    for (int index = xcb_query_tree_children_length(tree.get()) - 1; index >= 0; --index) {
        const xcb_window_t topLevel = children[index];
        X11Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, topLevel), nullptr));
        // An input-only window paints nothing, so it cannot hide what lies below it and is passed
        // over.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) continue;
        X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, topLevel), nullptr));
        if (!geometry) continue;
        // The border lies outside the stated size, on both sides: 100 pixels wide with a border of
        // 2 covers 104.
        const double border = geometry->border_width;
        if (!Rect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border).contains(point)) continue;
        // Climbs from the window towards the root, because the root's child is usually the window
        // manager's frame and not the client that the caller knows.
        for (xcb_window_t current = window; current != XCB_NONE && current != root_;) {
            if (current == topLevel) return true;
            X11Reply<xcb_query_tree_reply_t> parent(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, current), nullptr));
            if (!parent) return false;
            current = parent->parent;
        }
        // Something else covers the point, so whatever lies further down cannot be uppermost
        // there.
        return false;
    }
    return false;
}

// Polls until the condition holds, and returns whether it did. The condition is tried before the
// clock is read, so it runs at least once however short the time. Events that arrive meanwhile are
// thrown away, so nothing may count on finding them on this connection later.
bool X11TestDisplay::waitUntil(const std::function<bool()>& condition, double seconds) const {
    const auto deadline = TestClock::now() + std::chrono::duration<double>(testDeadlineSeconds(seconds));
    while (true) {
        while (auto* event = xcb_poll_for_event(connection_)) std::free(event);
        if (condition()) return true;
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TestClock::now()).count();
        if (remaining <= 0) return false;
        // Wakes on the next event of the display, or re-reads after a short while
        // for changes that send this connection none.
        pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(std::min<long long>(remaining, 20)));
    }
}

// Opens a window that belongs to the test program itself and returns once the window manager has
// framed it. All properties are written before the window is mapped, because that is when a window
// manager reads them.
X11TestWindow X11TestDisplay::openWindow(const X11TestWindowSpec& spec) {
    const xcb_window_t window = xcb_generate_id(connection_);
    const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, static_cast<std::int16_t>(spec.frame.minX()),
                      static_cast<std::int16_t>(spec.frame.minY()), static_cast<std::uint16_t>(spec.frame.width()),
                      static_cast<std::uint16_t>(spec.frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      spec.fill ? XCB_CW_BACK_PIXEL : 0u, spec.fill ? &*spec.fill : nullptr);
    if (spec.fill && spec.shadow > 0) {
        // The shadow: black strips along the edges, which the server paints
        // itself and keeps at their edges (by their gravity) as the window
        // is resized.
        const auto width = static_cast<std::int16_t>(spec.shadow);
        const auto right = static_cast<std::int16_t>(spec.frame.width() - spec.shadow);
        const auto bottom = static_cast<std::int16_t>(spec.frame.height() - spec.shadow);
        // Longer than a window gets here. The server clips a child to its parent, so a strip
        // covers its whole edge now and after the window has grown, with no resizing of its own.
        constexpr std::uint16_t kLong = 8192;
        const struct {
            std::int16_t x, y;
            std::uint16_t width, height;
            std::uint32_t gravity;
        } strips[] = {{0, 0, static_cast<std::uint16_t>(width), kLong, XCB_GRAVITY_NORTH_WEST},
                      {0, 0, kLong, static_cast<std::uint16_t>(width), XCB_GRAVITY_NORTH_WEST},
                      {right, 0, static_cast<std::uint16_t>(width), kLong, XCB_GRAVITY_NORTH_EAST},
                      {0, bottom, kLong, static_cast<std::uint16_t>(width), XCB_GRAVITY_SOUTH_WEST}};
        for (const auto& strip : strips) {
            const xcb_window_t child = xcb_generate_id(connection_);
            // The server takes the values in the order of their mask bits, whatever order the mask
            // is written in: the background pixel comes before the window gravity.
            const std::uint32_t values[] = {0x000000, strip.gravity};
            xcb_create_window(connection_, XCB_COPY_FROM_PARENT, child, window, strip.x, strip.y, strip.width, strip.height, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_WIN_GRAVITY, values);
            xcb_map_window(connection_, child);
        }
    }
    // setTitle uses only the window's id, so the pid can stay 0.
    setTitle({window, 0}, spec.title);
    // WM_CLASS is two strings, instance and then class, each ended by a zero byte: class Foo
    // without an instance name becomes Foo, zero, Foo, zero. The zeros are added as characters,
    // since one inside a literal would end it.
    const std::string classValue = (spec.instanceName.empty() ? spec.className : spec.instanceName) + '\0' + spec.className + '\0';
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(classValue.size()), classValue.data());
    xcb_size_hints_t hints{};
    // The 1 marks the position, and below it the size, as chosen by the user. A window manager
    // respects that where it would otherwise place the window by its own policy.
    xcb_icccm_size_hints_set_position(&hints, 1, static_cast<std::int32_t>(spec.frame.minX()), static_cast<std::int32_t>(spec.frame.minY()));
    xcb_icccm_size_hints_set_size(&hints, 1, static_cast<std::int32_t>(spec.frame.width()), static_cast<std::int32_t>(spec.frame.height()));
    if (spec.minimumSize) {
        xcb_icccm_size_hints_set_min_size(&hints, static_cast<std::int32_t>(spec.minimumSize->width), static_cast<std::int32_t>(spec.minimumSize->height));
    }
    if (spec.maximumSize) {
        xcb_icccm_size_hints_set_max_size(&hints, static_cast<std::int32_t>(spec.maximumSize->width), static_cast<std::int32_t>(spec.maximumSize->height));
    }
    xcb_icccm_set_wm_normal_hints(connection_, window, &hints);
    for (const auto& property : spec.properties) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(property.name), atom(property.type), 32,
                            static_cast<std::uint32_t>(property.values.size()), property.values.data());
    }
    // Written after the spec's own properties, so it wins if the spec names _NET_WM_PID too.
    // clientsOfProcess finds the window by it.
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    // closeWindows looks here to tell a window it may destroy itself from one that another process
    // has to close.
    ownWindows_.push_back(window);
    if (spec.beforeMapping) spec.beforeMapping(window);
    // Both must hold: being listed says that the window is managed, and the four extents say that
    // it has its frame. Only then does decoratedFrame include the decoration.
    const auto isManaged = [&] {
        const auto clients = clientList();
        return std::ranges::find(clients, window) != clients.end() &&
               readCardinals(connection_, window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL).size() == 4;
    };
    // A window manager still starting up can let a map through unmanaged;
    // withdrawing and mapping again hands it the request anew.
    bool managed = false;
    for (int attempt = 0; attempt < 5 && !managed; ++attempt) {
        if (attempt > 0) xcb_unmap_window(connection_, window);
        xcb_map_window(connection_, window);
        xcb_flush(connection_);
        managed = waitUntil(isManaged, 3.0);
    }
    if (!managed) throw std::runtime_error("window '" + spec.title + "' was not managed");
    return {window, static_cast<ProcessID>(::getpid())};
}

// Starts an xterm without waiting for its window. A frame of 600 by 390 asks for 100 columns and
// 30 rows; a tiny one still gets 10 by 4.
pid_t X11TestDisplay::spawnTerminal(const X11TestWindowSpec& spec, const std::vector<std::string>& command) {
    // Columns and rows close to the asked size in xterm's default font.
    const auto geometry = std::to_string(std::max(10, static_cast<int>(spec.frame.width() / 6))) + "x" +
                          std::to_string(std::max(4, static_cast<int>(spec.frame.height() / 13))) + "+" +
                          std::to_string(static_cast<int>(spec.frame.minX())) + "+" + std::to_string(static_cast<int>(spec.frame.minY()));
    std::vector<std::string> arguments{"xterm", "-T", spec.title, "-class", spec.className, "-geometry", geometry};
    if (!spec.instanceName.empty()) arguments.insert(arguments.end(), {"-name", spec.instanceName});
    if (!spec.background.empty()) arguments.insert(arguments.end(), {"-bg", spec.background});
    if (spec.fullScreen) arguments.push_back("-fullscreen");
    // xterm takes everything after -e as the command to run, so its own options must all come
    // before it.
    arguments.push_back("-e");
    arguments.insert(arguments.end(), command.begin(), command.end());
    return spawn(arguments);
}

// The terminal's own window once the window manager framed it: other
// terminals may have the same class.
std::optional<xcb_window_t> X11TestDisplay::managedTerminalWindow(pid_t pid, const std::string& className) const {
    for (auto window : clientsOfProcess(static_cast<ProcessID>(pid))) {
        const auto windowClass = readText(connection_, window, XCB_ATOM_WM_CLASS);
        // The zero byte in front makes this match the class and not the instance name, which comes
        // first and has no zero before it.
        if (windowClass.find(std::string(1, '\0') + className) != std::string::npos &&
            readCardinals(connection_, window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL).size() == 4) {
            return window;
        }
    }
    return std::nullopt;
}

X11TestWindow X11TestDisplay::openTerminal(const X11TestWindowSpec& spec, const std::vector<std::string>& command) {
    return openTerminals({spec}, command).front();
}

// Starts all the terminals before it waits for any, so that their starting times overlap. The
// windows come back in the order of `specs`, whichever appeared first.
std::vector<X11TestWindow> X11TestDisplay::openTerminals(const std::vector<X11TestWindowSpec>& specs, const std::vector<std::string>& command) {
    std::vector<X11TestWindow> opened;
    // An id of 0, which no window has, marks a terminal whose window has not been found yet.
    for (const auto& spec : specs) opened.push_back({0, static_cast<ProcessID>(spawnTerminal(spec, command))});
    // The time grows with the number of terminals: ten are given 15 + 5 = 20 seconds before
    // testDeadlineSeconds is applied.
    const bool managed = waitUntil(
        [&] {
            bool all = true;
            for (std::size_t index = 0; index < specs.size(); ++index) {
                // Windows found on an earlier pass are kept, so each pass asks only about those
                // still missing.
                if (opened[index].id != 0) continue;
                const auto window = managedTerminalWindow(static_cast<pid_t>(opened[index].pid), specs[index].className);
                if (window) {
                    opened[index].id = *window;
                } else {
                    all = false;
                }
            }
            return all;
        },
        15.0 + 0.5 * static_cast<double>(specs.size()));
    if (!managed) {
        // The wait ended with at least one id still 0, so the search always finds an entry, and
        // the message names the first.
        const auto missing = std::ranges::find(opened, xcb_window_t{0}, &X11TestWindow::id) - opened.begin();
        throw std::runtime_error("terminal '" + specs[static_cast<std::size_t>(missing)].title + "' was not managed");
    }
    return opened;
}

// Returns as soon as the process exists; firstWindowOf waits for its window.
pid_t X11TestDisplay::startProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    return spawn(arguments, -1, environment);
}

void X11TestDisplay::stopProgram(pid_t pid) {
    // A pid no longer listed was reaped before and may belong to another process by now, so it is
    // not signalled.
    if (std::ranges::find(children_, pid) == children_.end()) return;
    stopX11TestChild(pid);
    std::erase(children_, pid);
}

void X11TestDisplay::closeWindow(const X11TestWindow& window) { closeWindows({window}); }

// Destroys the program's own windows directly; for any other, the window manager is asked to close
// it and its process is waited for. All requests go out before the wait, so several terminals
// close side by side. The other windows must belong to children of this process, since waitpid
// knows no others.
void X11TestDisplay::closeWindows(const std::vector<X11TestWindow>& windows) {
    std::vector<pid_t> terminals;
    for (const auto& window : windows) {
        if (std::ranges::find(ownWindows_, window.id) != ownWindows_.end()) {
            xcb_destroy_window(connection_, window.id);
            std::erase(ownWindows_, window.id);
            continue;
        }
        sendRootMessage(window.id, "_NET_CLOSE_WINDOW", {0, 2});
        terminals.push_back(static_cast<pid_t>(window.pid));
    }
    xcb_flush(connection_);
    // Reaped here, so that the processes are gone, not zombies, once they exit.
    waitUntil([&] {
        std::erase_if(terminals, [&](pid_t pid) {
            // The pid comes back once, when the process has ended and is reaped. It leaves
            // children_ at that same moment, so nothing later signals a number that may have been
            // given away.
            if (::waitpid(pid, nullptr, WNOHANG) != pid) return false;
            std::erase(children_, pid);
            return true;
        });
        return terminals.empty();
    });
}

// Only asks: it neither waits for the window to go nor reaps its process, so a test can watch what
// the program does with the request.
void X11TestDisplay::requestClose(xcb_window_t window) {
    sendRootMessage(window, "_NET_CLOSE_WINDOW", {0, 2});
    xcb_flush(connection_);
}

// Puts up a window that the window manager leaves alone: it gets no frame, no entry in the client
// lists and no focus from it. It states no pid either, so unmanagedWindowsOfProcess does not
// report it, and it lasts until it is destroyed or the connection closes.
xcb_window_t X11TestDisplay::showOverrideRedirectPanel() {
    const xcb_window_t window = xcb_generate_id(connection_);
    const std::array<std::uint32_t, 1> overrideRedirect{1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root(), 200, 200, 300, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT, overrideRedirect.data());
    xcb_map_window(connection_, window);
    xcb_flush(connection_);
    return window;
}

// Asks for the move and returns at once, so a caller who needs the new place has to wait for it.
// In the flags word the low byte is the gravity, bits 8 to 11 say that x, y, width and height are
// all given, and the 2 from bit 12 on is the request's source: 10 + 3840 + 8192 = 12042.
void X11TestDisplay::moveWindow(const X11TestWindow& window, Rect clientFrame) {
    // Static gravity: the position names the client area itself.
    const std::uint32_t flags = 10u | (0xFu << 8) | (2u << 12);
    // A position may be negative and keeps its sign as a 32-bit word: -10 goes out as 0xFFFFFFF6.
    // A size is not negative, so a plain cast does.
    sendRootMessage(window.id, "_NET_MOVERESIZE_WINDOW",
                    {flags, signedMessageWord(clientFrame.minX()), signedMessageWord(clientFrame.minY()),
                     static_cast<std::uint32_t>(clientFrame.width()), static_cast<std::uint32_t>(clientFrame.height())});
}

// Writes the title twice, as the UTF-8 name that newer programs read first and as the older
// WM_NAME, so that no reader is left with the previous one.
void X11TestDisplay::setTitle(const X11TestWindow& window, const std::string& title) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window.id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window.id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    xcb_flush(connection_);
}

// Desktops count from 0 here but from 1 in the openbox configuration: index 1 is the desktop that
// Ctrl+2 goes to. After 15 tries of a second each it returns without an error, so a test that
// depends on the desktop checks currentDesktop().
void X11TestDisplay::showDesktop(std::uint32_t index) {
    // A window manager that is still starting may go to its first desktop
    // after our request: ask again until the desktop shows.
    for (int attempt = 0; attempt < 15; ++attempt) {
        sendRootMessage(root_, "_NET_CURRENT_DESKTOP", {index, 0});
        if (waitUntil([&] { return currentDesktop() == index; }, 1.0)) return;
    }
}

void X11TestDisplay::sendToDesktop(const X11TestWindow& window, std::uint32_t index) {
    sendRootMessage(window.id, "_NET_WM_DESKTOP", {index, 2});
    // Compared as a whole list, so a window without the property, which reads as an empty list,
    // does not pass for one on desktop 0.
    waitUntil([&] { return readCardinals(connection_, window.id, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL) == std::vector<std::uint32_t>{index}; });
}

void X11TestDisplay::setFullScreen(const X11TestWindow& window, bool fullScreen) {
    const xcb_atom_t state = atom("_NET_WM_STATE_FULLSCREEN");
    // The first word is 1 to add the state and 0 to remove it. The third would name a second
    // state, and 0 means there is none.
    sendRootMessage(window.id, "_NET_WM_STATE", {fullScreen ? 1u : 0u, state, 0, 2});
    waitUntil([&] {
        const auto states = readCardinals(connection_, window.id, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
        // One test for both directions: the state must be present when it was turned on and absent
        // when it was turned off.
        return (std::ranges::find(states, state) != states.end()) == fullScreen;
    });
}

void X11TestDisplay::setMaximized(const X11TestWindow& window, bool maximized) {
    const xcb_atom_t vertical = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    const xcb_atom_t horizontal = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    // Both directions go in one message, which has room for two states, so the window manager
    // treats them as a single change.
    sendRootMessage(window.id, "_NET_WM_STATE", {maximized ? 1u : 0u, vertical, horizontal, 2});
    waitUntil([&] {
        const auto states = readCardinals(connection_, window.id, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
        const auto has = [&](xcb_atom_t state) { return std::ranges::find(states, state) != states.end(); };
        return has(vertical) == maximized && has(horizontal) == maximized;
    });
}

std::optional<std::uint32_t> X11TestDisplay::currentDesktop() const {
    const auto current = readCardinals(connection_, root_, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    // No value means that the property is missing, as it is without a window manager.
    if (current.size() != 1) return std::nullopt;
    return current.front();
}

// A window shown on all desktops carries 0xFFFFFFFF by the EWMH convention, and that is returned
// as it stands.
std::optional<std::uint32_t> X11TestDisplay::desktopOf(const X11TestWindow& window) const {
    const auto desktop = readCardinals(connection_, window.id, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    if (desktop.size() != 1) return std::nullopt;
    return desktop.front();
}

// Divides the one screen into two RandR monitors side by side, without changing the size of the
// root window. It needs the xrandr program, and joinMonitors undoes it.
void X11TestDisplay::splitIntoTwoMonitors() {
    X11Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(connection_, xcb_randr_get_screen_resources_current(connection_, root_), nullptr));
    if (!resources || xcb_randr_get_screen_resources_current_outputs_length(resources.get()) < 1) throw std::runtime_error("no RandR output");
    const auto output = xcb_randr_get_screen_resources_current_outputs(resources.get())[0];
    X11Reply<xcb_randr_get_output_info_reply_t> info(
        xcb_randr_get_output_info_reply(connection_, xcb_randr_get_output_info(connection_, output, XCB_CURRENT_TIME), nullptr));
    if (!info) throw std::runtime_error("no RandR output information");
    // The name in the reply has no terminating zero, so its length has to be given.
    const std::string outputName(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                 static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
    // xrandr, as a user would; the leading '*' makes the left one primary.
    // Each half is 96 pixels to the inch.
    X11Reply<xcb_get_geometry_reply_t> screen(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
    if (!screen) throw std::runtime_error("no root window geometry");
    // Whole pixels: 1281 gives 640, and the right half starts at 640.
    const int width = screen->width / 2;
    const int height = screen->height;
    // An inch is 25.4 millimetres: 640 pixels make 640 * 25.4 / 96 = 169.3, written as 169.
    const auto millimetres = [](int pixels) { return std::to_string(static_cast<int>(std::lround(pixels * 25.4 / 96))); };
    // Half of a 1280 by 800 screen reads 640/169x800/212, to which the position is added below.
    const std::string size = std::to_string(width) + "/" + millimetres(width) + "x" + std::to_string(height) + "/" + millimetres(height);
    // The left half takes the screen's real output. An output belongs to one monitor at a time, so
    // the right half is defined with none.
    runToCompletion({"xrandr", "--setmonitor", "*CORVANE-LEFT", size + "+0+0", outputName});
    runToCompletion({"xrandr", "--setmonitor", "CORVANE-RIGHT", size + "+" + std::to_string(width) + "+0", "none"});
    waitUntil([&] { return monitorCount() == 2; });
}

void X11TestDisplay::joinMonitors() {
    // Lets a test call this whether or not the screen was split.
    if (monitorCount() == 1) return;
    runToCompletion({"xrandr", "--delmonitor", "CORVANE-LEFT"});
    runToCompletion({"xrandr", "--delmonitor", "CORVANE-RIGHT"});
    waitUntil([&] { return monitorCount() == 1; });
}

int X11TestDisplay::monitorCount() const {
    X11Reply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root_, 1), nullptr));
    // Without a reply the count is 0, which is neither the 1 nor the 2 that the callers wait for,
    // so a failed request never passes for a finished change.
    return reply ? static_cast<int>(reply->nMonitors) : 0;
}

// Waits for the program to exit, with no deadline, so it suits short commands only. The exit
// status is not looked at: a caller that depends on the effect checks for it, as
// splitIntoTwoMonitors does with monitorCount.
void X11TestDisplay::runToCompletion(const std::vector<std::string>& arguments) {
    const pid_t pid = spawn(arguments);
    ::waitpid(pid, nullptr, 0);
    std::erase(children_, pid);
}

// `count` is in items of `format` bits, not in bytes: 16 bytes at format 32 are a count of 4. Type
// and format are the caller's, so a test can also write values that a well-behaved program would
// not.
void X11TestDisplay::setRawProperty(xcb_window_t window, const std::string& property, xcb_atom_t type, std::uint8_t format, const void* data,
                                    std::uint32_t count) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(property), type, format, count, data);
    xcb_flush(connection_);
}

// Sends a request the way EWMH asks: to the root window, with the two masks that a window manager
// listens under, while `window` names the window that is meant. A client message has room for five
// words of data.
void X11TestDisplay::sendRootMessage(xcb_window_t window, const std::string& type, std::vector<std::uint32_t> data) {
    const xcb_client_message_event_t event = xcbClientMessage(window, atom(type), data);
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

void X11TestDisplay::sync() {
    // The reply is not of interest, only its arrival. The server handles a connection's requests
    // in order, so everything sent before has been carried out by then. It does not mean that the
    // window manager or another program has reacted yet.
    X11Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

// Goes through the server's own input handling, so key grabs and the focus apply as they do to a
// real keyboard. The key stays down until releaseKey.
void X11TestDisplay::pressKey(xcb_keycode_t key) {
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void X11TestDisplay::releaseKey(xcb_keycode_t key) {
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

// Held keys go down in the given order and come up in reverse: with Ctrl and Shift held, T gives
// Ctrl down, Shift down, T down, T up, Shift up, Ctrl up. Each step is synced, so the server has
// taken the whole combination in on return.
void X11TestDisplay::typeKey(xcb_keycode_t key, const std::vector<xcb_keycode_t>& heldKeys) {
    for (auto held : heldKeys) pressKey(held);
    pressKey(key);
    releaseKey(key);
    for (auto held = heldKeys.rbegin(); held != heldKeys.rend(); ++held) releaseKey(*held);
}

void X11TestDisplay::movePointer(Point location) {
    // The 0 after the event type makes this a move to a place in root coordinates and not by a
    // distance.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(location.x),
                        static_cast<std::int16_t>(location.y), 0);
    sync();
}

// The pointer has to move first, because the button events carry no place of their own and act
// wherever the pointer is.
void X11TestDisplay::click(Point location, std::uint8_t button) {
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(location.x),
                        static_cast<std::int16_t>(location.y), 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

// Presses at the pointer's present place and leaves the button down; with movePointer and
// releaseButton after it, this makes a drag.
void X11TestDisplay::pressButton(std::uint8_t button) {
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void X11TestDisplay::releaseButton(std::uint8_t button) {
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

// The checked request brings a refusal back as an error: the server denies a key and modifiers
// that another client has already grabbed. On true, this connection holds the grab until
// ungrabKeyAsAnotherClient is called with the same pair or the connection closes. Modifiers must
// match exactly, so a grab for Ctrl does not cover Ctrl with Caps Lock on.
bool X11TestDisplay::grabKeyAsAnotherClient(xcb_keycode_t key, std::uint16_t modifiers) {
    X11Reply<xcb_generic_error_t> error(xcb_request_check(
        connection_, xcb_grab_key_checked(connection_, 0, root_, modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    return error == nullptr;
}

void X11TestDisplay::ungrabKeyAsAnotherClient(xcb_keycode_t key, std::uint16_t modifiers) {
    xcb_ungrab_key(connection_, key, root_, modifiers);
    sync();
}

void X11TestDisplay::setLockedModifiers(std::uint16_t mask) {
    // The extension must be asked for on a connection before its requests are used.
    X11Reply<xcb_xkb_use_extension_reply_t> extension(xcb_xkb_use_extension_reply(connection_, xcb_xkb_use_extension(connection_, 1, 0), nullptr));
    if (!extension || extension->supported == 0) throw std::runtime_error("no keyboard extension on " + displayName_);
    // Only Caps Lock and Mod2, by custom Num Lock, are touched. The request takes the locks to
    // change and then their new state, so a lock left out of `mask` is turned off, and a mask of 0
    // clears both.
    constexpr std::uint8_t kLocks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
    xcb_xkb_latch_lock_state(connection_, XCB_XKB_ID_USE_CORE_KBD, kLocks, static_cast<std::uint8_t>(mask & kLocks), 0, 0, 0, 0, 0);
    sync();
}

void X11TestDisplay::setKeyboardLayout(const std::string& layout, const std::string& variant) {
    // setxkbmap reaches this server through the DISPLAY that spawn sets, and it has exited when
    // this returns.
    runToCompletion({"setxkbmap", "-layout", layout, "-variant", variant});
}

void X11TestDisplay::clearFocus() {
    // With this setting no window holds the focus: keys go to whatever lies under the pointer.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    sync();
    // The window manager tells nobody active within moments. It never says
    // so when the window it names is already gone (openbox keeps naming the
    // last window closed), and then there is nothing to wait for. Corvane
    // may give the keyboard straight back to its own panel, so that nobody
    // is never read: the wait is short rather than a whole test's.
    constexpr double kNobodyActiveWait = 2;
    waitUntil([&] {
        const xcb_window_t active = activeWindow();
        return active == XCB_NONE || !isViewable(active);
    }, kNobodyActiveWait);
}

void X11TestDisplay::activate(const X11TestWindow& window) {
    // Asked again while another window is active, as a user clicks again:
    // an activation that a program had under way may be carried out after
    // this one and take the focus back.
    const auto ask = [&] { sendRootMessage(window.id, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0}); };
    ask();
    auto askedAt = TestClock::now();
    waitUntil([&] {
        if (activeWindow() == window.id) return true;
        // waitUntil tries the condition at least every 20 milliseconds or so, and without this
        // interval each try would send another request.
        if (TestClock::now() - askedAt >= kActivationRepeatInterval) {
            ask();
            askedAt = TestClock::now();
        }
        return false;
    });
}

xcb_window_t X11TestDisplay::activeWindow() const {
    const auto active = readCardinals(connection_, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // None both when the property is missing and when it names no window.
    return active.size() == 1 ? active.front() : XCB_NONE;
}

// A program may give the focus to a child of its window, so this climbs from the focused window
// through its parents and looks for `window` on the way.
bool X11TestDisplay::inputFocusIsIn(xcb_window_t window) const {
    X11Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    if (!focus) return false;
    // None and PointerRoot are special values and not windows, so the climb must not ask for their
    // parents.
    for (xcb_window_t current = focus->focus; current != XCB_NONE && current != XCB_INPUT_FOCUS_POINTER_ROOT && current != root_;) {
        if (current == window) return true;
        X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, current), nullptr));
        if (!tree) return false;
        current = tree->parent;
    }
    return false;
}

// X has no request that tells whether the keyboard is grabbed, so this tries to grab it and lets
// go at once if that works. A grab held by this same connection does not count, since a client may
// grab again over its own.
bool X11TestDisplay::keyboardIsGrabbed() {
    X11Reply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
        connection_, xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    if (!grab) return false;
    // The sync sees to it that the trial grab is gone before the caller goes on, or keys typed
    // next would come here.
    if (grab->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
        sync();
        return false;
    }
    return grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

void X11TestDisplay::startCompositingManager() {
    // Spawned once; a second call only makes sure that it is still there.
    if (compositingManager_ == 0) compositingManager_ = spawn({"xcompmgr"});
    if (!waitUntil([&] { return hasCompositingManager(); })) throw std::runtime_error("xcompmgr did not start on " + displayName_);
}

void X11TestDisplay::stopCompositingManager() {
    if (compositingManager_ == 0) return;
    stopX11TestChild(compositingManager_);
    // Forgotten in both places, so the destructor leaves the reaped pid alone and the next start
    // spawns a new process.
    std::erase(children_, compositingManager_);
    compositingManager_ = 0;
    waitUntil([&] { return !hasCompositingManager(); });
}

// A compositing manager announces itself by owning a selection named after its screen,
// _NET_WM_CM_S0 for the first. The server ends that ownership with the owner's connection, so one
// that died is noticed too.
bool X11TestDisplay::hasCompositingManager() const {
    const int screen = 0;
    X11Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atom("_NET_WM_CM_S" + std::to_string(screen))), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

// One display for all tests in the program that ask for it, started by the first. They share its
// windows, desktop and focus, so a test has to put back what it changed.
X11TestDisplay& sharedX11TestDisplay() {
    static std::unique_ptr<X11TestDisplay> display;
    static std::once_flag started;
    // If the start throws, the flag stays unset, and the next caller tries again.
    std::call_once(started, [] {
        display = std::make_unique<X11TestDisplay>();
        // Ended with the test program, before static destruction tears down what it uses.
        std::atexit([] { display.reset(); });
    });
    return *display;
}

// The path is handed to the shell as $0 and not pasted into the command, so spaces and quotes in
// it do no harm. The terminal passes cat a line when Enter is typed, so the file grows by whole
// lines.
std::vector<std::string> commandWritingTypedLinesTo(const std::filesystem::path& file) { return {"sh", "-c", "cat > \"$0\"", file.string()}; }

std::vector<std::string> paintedTerminalCommand(const std::string& colour, const std::optional<std::filesystem::path>& typed) {
    // The escape sequence asks the terminal for a new background colour. The doubled backslashes
    // reach printf as single ones, and printf turns them into the control characters. `colour`
    // ends up inside single quotes and in printf's format, so it must contain neither a quote nor
    // a percent sign.
    const std::string paint = "printf '\\033]11;" + colour + "\\007'; ";
    // exec puts cat in the shell's place. It waits for input and so keeps the terminal open.
    if (!typed) return {"sh", "-c", paint + "exec cat"};
    return {"sh", "-c", paint + "exec cat > \"$0\"", typed->string()};
}

// std::to_string writes six decimals, so a half-pixel difference shows up in a failure message:
// 640.5 reads 640.500000.
std::string describeFrame(const Rect& frame) {
    return std::to_string(frame.minX()) + "," + std::to_string(frame.minY()) + " " + std::to_string(frame.width()) + "x" +
           std::to_string(frame.height());
}

// A terminal is a whole number of character cells wide, so besides the gap on either side it may
// fall short by up to one cell. With a gap of 10 and a cell of 6, a column of 640 asks for more
// than 614. The height only has to stay inside the column.
bool fillsTestColumn(const Rect& frame, const Rect& column) {
    const bool inside = frame.minX() >= column.minX() && frame.maxX() <= column.maxX() && frame.minY() >= column.minY() && frame.maxY() <= column.maxY();
    return inside && frame.width() > column.width() - 2 * kTestWindowGap - kTerminalCellWidth;
}

// Halves count from 1: on a screen 1280 wide, half 1 starts at 640 * 0 = 0 and half 2 at 640 * 1 =
// 640.
bool fillsTestScreenHalf(const Rect& frame, int half) {
    const double halfWidth = kTestScreenWidth / 2;
    return fillsTestColumn(frame, Rect(halfWidth * (half - 1), 0, halfWidth, kTestScreenHeight));
}

bool fillsTestScreenMaximised(const Rect& client) {
    // A title bar is a few dozen pixels high at most.
    constexpr double kMostTitleBarHeight = 40;
    // Takes the client area without its decoration: it must touch the left, right and bottom edges
    // and leave room for a title bar on top. A top edge of exactly 0 fails, which tells a
    // maximised window from a full-screen one.
    return client.minX() == 0 && client.maxX() == kTestScreenWidth && client.maxY() == kTestScreenHeight && client.minY() > 0 &&
           client.minY() < kMostTitleBarHeight;
}

// Also true for a process that has no managed window at all, so a program that has not opened its
// window yet passes as well.
bool showsNoWindowOf(const X11TestDisplay& display, ProcessID pid) {
    return std::ranges::none_of(display.clientsOfProcess(pid), [&](xcb_window_t window) { return display.isViewable(window); });
}

// Waits up to 20 seconds, before testDeadlineSeconds is applied, for the process to get a managed
// window, and gives none if it does not. With several windows it takes the one that comes first in
// the client list.
std::optional<X11TestWindow> firstWindowOf(X11TestDisplay& display, ProcessID pid) {
    std::optional<X11TestWindow> window;
    display.waitUntil([&] {
        const auto clients = display.clientsOfProcess(pid);
        if (clients.empty()) return false;
        window = X11TestWindow{clients.front(), pid};
        return true;
    }, 20);
    return window;
}

// Neighbouring tiles share a gap, half from each, while a screen edge takes a whole one. With a
// gap of 10, the left half of a 1280 by 800 screen loses 10 on the left, top and bottom and 5 on
// the right: (10, 10) and 625 by 780.
Rect testTiledFrame(const Rect& area) {
    // Compared exactly, so an area meant to reach the screen's edge must end precisely there; even
    // half a pixel off counts as an inner edge.
    const auto gap = [](double edge, double screenEdge) { return edge == screenEdge ? kTestWindowGap : kTestWindowGap / 2; };
    const double left = gap(area.minX(), 0);
    const double top = gap(area.minY(), 0);
    const double right = gap(area.maxX(), kTestScreenWidth);
    const double bottom = gap(area.maxY(), kTestScreenHeight);
    return Rect(area.minX() + left, area.minY() + top, area.width() - left - right, area.height() - top - bottom);
}

// Tells whether two frames are nearly equal, not whether one contains the other. Position and size
// are each held to the tolerance, so far corners may differ by twice as much: with 2, (0, 0) 100
// by 100 matches (2, 2) 102 by 102.
bool isWithin(const Rect& a, const Rect& b, double tolerance) {
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

}  // namespace corvane::testing
