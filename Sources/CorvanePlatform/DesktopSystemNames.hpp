#pragma once

// How texts name the system whose Desktops Corvane works on: macOS itself,
// or what stands in its place on another platform (on X11, the window
// manager and the desktop session). Every text that names the system, its
// desktops, its menu bar or tray, its login items, its settings, or where
// files are kept takes its words from here, so that each platform's users
// read about their own. The defaults are the simulated desktop's, which
// answers as macOS does; a text that is only true on one platform is absent
// (not shown) on the others.

#include <optional>
#include <string>

#include "CorvanePlatform/KeyNames.hpp"

namespace corvane {

// The Getting Started pages' sentences about the system.
struct GettingStartedSystemTexts {
    std::string welcomeTitle = "Your Mac already has workspaces";
    std::string welcomeDetail = "Corvane keeps native macOS Desktops and adds keyboard-first WorkAreas and window stacks inside each one.";
    std::string keepDesktopsDetail = "Mission Control, trackpad gestures, and macOS shortcuts continue to work normally.";
    std::string conceptsDetail = "Corvane manages only the active native Desktop. It never creates or switches macOS Spaces for you.";
    std::string desktopCardBody = "A native macOS Space. Every Desktop remembers its own layout and window stacks.";
    // Under the Open-at-login check box.
    std::string startupNote = "Corvane runs as a menu-bar utility. You can change this later in Settings → General.";

    friend bool operator==(const GettingStartedSystemTexts&, const GettingStartedSystemTexts&) = default;
};

// Open at login: the system's login items and why a copy cannot use them.
struct LoginItemTexts {
    std::string openSettingsButton = "Open Login Items Settings…";
    std::string approvalRequired = "Approval required in System Settings → General → Login Items";
    std::string notAvailableHere = "Corvane is not available to ServiceManagement from its current location.";
    std::string notEstablished = "macOS did not establish Open Corvane at login.";
    std::string stillRegistered = "macOS still reports Corvane as a login item.";
    // Why a copy is not eligible, by the first check it fails.
    std::string notInstalledReason = "Open Corvane from a properly installed app bundle to use launch at login.";
    std::string identifierReason = "This copy does not have the expected Corvane bundle identifier.";
    std::string malformedReason = "This Corvane app bundle is malformed.";
    std::string removableMediaReason = "Move Corvane off the mounted disk image before enabling it at login.";
    std::string developmentBuildReason = "Project-local and debug builds cannot replace the installed Corvane login item.";
    std::string explicitOnlyReason = "For reliable launch-at-login behavior, move Corvane to Applications.";
    // Where the login item names the program's path, only where the copy
    // lies decides: an installed copy may be registered whatever kind of
    // build it is, a copy anywhere else (a build folder) never. Such a copy
    // starts without the wish, reports no error at each start for a wish it
    // cannot meet, and its reason is the one sentence the user reads.
    bool requiresInstalledCopy = false;

    friend bool operator==(const LoginItemTexts&, const LoginItemTexts&) = default;
};

// What Corvane needs of the system, as Getting Started and the General page
// name it: the permission to focus, move and resize other programs' windows,
// and a reading of which of the system's Desktops is shown. Where the
// system grants the permission with the session itself there is nothing to
// ask for: no button asks, and no note promises a restart after granting.
struct SystemAccessTexts {
    std::string controlsPageTitle = "Controls and Accessibility";
    std::string controlsPageDetail = "Corvane needs Accessibility permission to focus, move, and resize windows.";
    std::string gettingStartedGranted = "Accessibility: Enabled — ready to continue";
    std::string gettingStartedRequired = "Accessibility: Required to continue";
    std::string continueWhenRequired = "Enable Accessibility to Continue";
    std::optional<std::string> gettingStartedRequestButton = "Enable Accessibility…";
    std::optional<std::string> afterGrantingNote = "After you grant permission, Corvane may restart once to finish setup and return here.";
    // The General page's status row and its button.
    std::string statusTitle = "Accessibility";
    std::string statusGranted = "Permission enabled";
    std::string statusRequired = "Permission required";
    std::optional<std::string> settingsRequestButton = "Request Accessibility Permission";
    std::string desktopDetectionTitle = "Native Space Detection";
    std::string retryDesktopDetection = "Retry Native Space Detection";
    // Why the shown Desktop cannot be read, when the system gives no answer.
    std::string shownDesktopUnidentified = "The active native Space could not be identified";
    // While the permission is missing: the safety pause's reason, and the
    // log lines of its going and coming back.
    std::string missingReason = "Accessibility permission is not enabled";
    std::string revoked = "Accessibility permission was revoked; management entered a safety pause.";
    std::string availableAgain = "Accessibility permission is available again.";
    // Why a window could not be read or moved meanwhile, as the log writes it.
    std::string windowsUnreachable = "Accessibility permission is not enabled for this process.";
    friend bool operator==(const SystemAccessTexts&, const SystemAccessTexts&) = default;
};

// What launchers are on this platform, and why an application is not one.
struct LauncherTexts {
    // "… such as <examples> that open a search panel."
    std::string paneExamples = "menu-bar apps";
    // After the application's name: "<name> shows a Dock icon, so it isn't a launcher."
    std::string ordinaryApplicationReason =
        " shows a Dock icon, so it isn't a launcher. Launchers are menu-bar apps that open a panel; use Excluded Apps to stop managing an "
        "ordinary app.";
    // After the file's name: "<name> does not have a bundle identifier."
    std::string missingIdentityReason = " does not have a bundle identifier.";
    // The heading of the column that shows what identifies an application.
    std::string identityColumnTitle = "Bundle Identifier";
    // What makes an imported launcher an ordinary application: "launchers that show a Dock icon".
    std::string ordinaryApplicationTrait = "show a Dock icon";

    friend bool operator==(const LauncherTexts&, const LauncherTexts&) = default;
};

struct DesktopSystemNames {
    // As a sentence names it: "Desktop switching is handled by macOS".
    std::string name = "macOS";
    // Before "Desktop": "the current macOS Desktop".
    std::string desktopQualifier = "macOS";
    // What the program runs on: "for macOS".
    std::string platformName = "macOS";
    // What About says the program is, as its other documents say it.
    std::string productDescription = "A keyboard-first WorkArea window manager for macOS.";
    // Where the user's files are: "stored on this Mac".
    std::string thisComputer = "this Mac";
    // The first words of the alert after a run that did not end normally.
    std::string previousRunEnder = "macOS";
    // The diagnostics document's key for the running system's version.
    std::string diagnosticsSystemKey = "macOS";
    // Whether the diagnostics document reports the input permissions this
    // system grants a program (Accessibility trust and secure input).
    bool diagnosticsReportInputPermissions = true;
    // Where the Desktop-switching shortcuts a key is matched against come
    // from, as the trace of each evaluated key names it.
    std::string desktopShortcutsSource = "native-macOS";
    // When the system does not say which of its Desktops is shown.
    std::string unresolvedCurrentSpace = "SkyLight could not resolve the current native Space.";
    // When the shown Desktop changed while Corvane read its windows.
    std::string shownDesktopChangedDuringObservation =
        "The active native Space changed while windows were being observed; the observation was discarded.";
    GettingStartedSystemTexts gettingStarted{};
    LoginItemTexts loginItems{};
    SystemAccessTexts systemAccess{};
    LauncherTexts launchers{};
    KeyNames keyNames{};

    friend bool operator==(const DesktopSystemNames&, const DesktopSystemNames&) = default;
};

}  // namespace corvane
