#pragma once

// Every platform service in one place, as the executable composes them. The
// core takes the services it needs from here at start-up and hands them to
// its components' constructors; nothing else reaches for a backend.

#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/AccessibilityDisplayPreferences.hpp"
#include "CorvanePlatform/ApplicationBundles.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/DesktopSystemNames.hpp"
#include "CorvanePlatform/HotKeys.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/KeyboardLayout.hpp"
#include "CorvanePlatform/LoginItems.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/PlatformLaunchers.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/Screens.hpp"
#include "CorvanePlatform/SpaceFramework.hpp"
#include "CorvanePlatform/Storage.hpp"
#include "CorvanePlatform/SystemPreferences.hpp"
#include "CorvanePlatform/WindowServer.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class DisplayClaim;
class DisplayCompositing;
class OwnWindows;
class Runtime;

struct PlatformServices {
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<WindowServer> windowServer;
    std::shared_ptr<SpaceFramework> spaceFramework;
    std::shared_ptr<ApplicationWorkspace> applications;
    // Application bundles on disk (identifier and names of a picked application).
    std::shared_ptr<ApplicationBundles> applicationBundles;
    std::shared_ptr<Screens> screens;
    std::shared_ptr<ProcessServices> processServices;
    // Workspace and default centres deliver on the main queue; the
    // simulated desktop posts its application, Space, sleep and screen
    // notices to them.
    std::shared_ptr<NotificationCenter> workspaceNotifications;
    std::shared_ptr<NotificationCenter> defaultNotifications;
    std::shared_ptr<NamedNotificationCenter> distributedNotifications;
    std::shared_ptr<NamedNotificationCenter> darwinNotifications;
    // Event taps, event monitors and the session's input state.
    std::shared_ptr<InputServices> input;
    // Small preferences by key, and the folder the settings files live under.
    std::shared_ptr<UserDefaults> userDefaults;
    std::filesystem::path applicationSupportDirectory;
    // See UserStorage::privateFolders.
    std::vector<std::filesystem::path> privateFolders;
    // System-wide hot keys, and the keyboard layout that says which key
    // types which character (its changes are posted on the distributed centre).
    std::shared_ptr<HotKeyService> hotKeys;
    std::shared_ptr<KeyboardLayout> keyboardLayout;
    // The system's own preferences and version, read only (the user's
    // Desktop-switching shortcuts among them). Null reads as unavailable.
    std::shared_ptr<SystemPreferences> systemPreferences;
    // Reduce motion and reduce transparency, read when needed.
    std::shared_ptr<AccessibilityDisplayPreferences> displayPreferences;
    // The display's record of which process manages it, which a second
    // one on the same display reads. Null: nothing else can manage it.
    std::shared_ptr<DisplayClaim> displayClaim;
    // Whether translucent windows are blended with what lies beneath them;
    // null reads as compositing.
    std::shared_ptr<DisplayCompositing> displayCompositing;
    // Where the views tell the window system which windows are this
    // program's own. Null: the window system needs no telling.
    std::shared_ptr<OwnWindows> ownWindows;
    // The program's own login item (Open at login). Null: none can be made.
    std::shared_ptr<LoginItemService> loginItems;
    // How texts name the system that provides the Desktops, and the keys.
    DesktopSystemNames desktopSystemNames{};
    // Whether a window frame write returns only once the window's owner has
    // answered it, so that a read straight after it shows the outcome. Where
    // it does not, the application may apply the write a moment later.
    bool answersFrameWritesOnReturn = false;
    // Whether a Space change an activation causes is reported before the
    // activation itself, so that nothing is left to wait for once the
    // activation is heard (an X11 window manager shows a window's desktop
    // before it names the window active); false where it may follow the
    // activation a moment later, as on macOS.
    bool reportsSpaceChangesBeforeActivations = false;
    // Whether every change of a window, of an application's windows and of
    // the desktops is reported as it happens (the X server sends each one to
    // the clients that asked for it), so that the periodic looks that catch
    // a late or missing notification find nothing new; false where a
    // notification may come late or not at all, as Accessibility's on macOS.
    bool reportsEveryWindowChange = false;
    // Whether the application workspace sees the program's own toolkit
    // windows take the keyboard, so that it names this process the
    // frontmost application while one of them has it (the X server names
    // the window with the keyboard as it changes); false where those windows
    // are not part of the desktop it tells of (the simulated desktop under
    // the executable's windows).
    bool seesOwnWindowsTakeTheKeyboard = false;
    // Whether the window manager hands the keyboard to a window of its own
    // choice when the focused window goes or the focus drops to nobody (an
    // X11 window manager's focus fallback), a change no user asked for;
    // false where the keyboard stays with the application that had it.
    bool picksTheKeyboardsWindowOnItsOwn = false;
    // Whether the window that gets the keyboard after the focused window
    // closes may go unreported until a focus is asked for or the user acts
    // (the X11 backend holds the window manager's pick back for a while,
    // and the window manager may give the keyboard to nobody); false where
    // that fallback is reported soon after the destruction, as on the
    // simulated desktop.
    bool mayLeaveTheFallbackAfterACloseUntold = false;
    // Where it does, advances with every activation of another program's
    // window that a program asked the window manager for (a pager, a
    // script) and with every window another program maps (the manager gives
    // a new window the keyboard), which is that program's choice and no
    // fallback; absent where such requests are not seen.
    std::function<std::uint64_t()> requestedActivationRevision{};
    // Where the window manager takes in the windows programs show only in
    // its own time, calls its argument on the main thread once it has taken
    // in what programs asked of it before the call and the platform has
    // read what it did (`requestedActivationRevision` then counts the
    // windows it took in), with the display server's time of the window
    // manager's answer: a keyboard focus asked for at that time is refused
    // by the server when anyone moved the focus since. After a short while
    // without an answer, without a time. Absent where the platform is told
    // of a window as it is shown.
    std::function<void(std::function<void(std::optional<std::uint32_t>)>)> afterWindowManagerCaughtUp{};
    // The launchers this platform's users have.
    PlatformLaunchers launchers{};
};

struct SimulatedPlatformOptions {
    // This process's own command line and environment, as the simulated
    // process services report them.
    std::vector<std::string> arguments{};
    std::map<std::string, std::string> environment{};
    // The program's own information as its build stamped it
    // ("CFBundleShortVersionString": the version, "CFBundleVersion": the
    // build); empty keeps what the platform knows of its main bundle.
    PlistMap programInfo{};
    // Where the user's files go. Absent: user defaults in memory and no
    // Application Support folder (an empty path); set it to use files.
    std::optional<UserStorage> userStorage{};
    // Whether the notification centres keep the latest notifications posted,
    // for tests to read back; the program itself never reads them.
    bool keepsPostedNotifications = true;
};

// The layer the executable runs on until a live backend exists: the
// simulated desktop, started empty (no displays, no other applications),
// on the given runtime.
PlatformServices makeSimulatedPlatform(Runtime& runtime, SimulatedPlatformOptions options = {});

// The same for the executable on Linux: the user's files in the XDG folders
// named by `options.environment` (the user defaults in their JSON file).
// Throws std::runtime_error when the environment names no such folder.
PlatformServices makeLinuxPlatform(Runtime& runtime, SimulatedPlatformOptions options);

}  // namespace corvane
