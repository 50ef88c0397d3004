/*
 * Builds two plain value objects for the X11 backend: its wording, with a few behaviour switches
 * among the texts, and its table of launchers. Neither function takes an argument or keeps state
 * of its own, so they can be called in any order and each call returns a fresh object. Texts for a
 * state that can hold or fail, such as the display connection, are given in both forms; choosing
 * between them is left to the caller.
 */
#include "CorvanePlatform/x11/X11SystemNames.hpp"

namespace corvane {

// Starts from a default-constructed object and overwrites it field by field, so a field not named
// here keeps the default DesktopSystemNames gives it. The braced groups work the same way, and
// their initialisers must also stay in the order the members are declared.
DesktopSystemNames x11DesktopSystemNames() {
    DesktopSystemNames names;
    // The window manager owns the desktops and switches between them.
    names.name = "the window manager";
    // Carries no article, unlike the name above, so a sentence that uses it has to bring its own.
    names.desktopQualifier = "window manager's";
    names.platformName = "X11";
    // It tiles on top of the window manager, which keeps its own work.
    names.productDescription = "A keyboard-first tiling layer for X11: WorkAreas and window stacks beside your window manager.";
    names.thisComputer = "this computer";
    // Capitalised, so it fits only at the start of a sentence.
    names.previousRunEnder = "The system";
    names.diagnosticsSystemKey = "operatingSystem";
    // The X server grants no Accessibility trust and knows no secure input.
    names.diagnosticsReportInputPermissions = false;
    names.desktopShortcutsSource = "window-manager";
    // This text and the next are whole sentences with their full stop, unlike the fragments above,
    // so nothing needs to be added around them.
    names.unresolvedCurrentSpace = "The window manager did not say which workspace is shown.";
    names.shownDesktopChangedDuringObservation = "The shown workspace changed while its windows were being read; what was read was set aside.";
    // Gestures and an overview of every desktop are no part of this
    // platform, so the welcome page claims only what stays true.
    names.gettingStarted = {
        .welcomeTitle = "Your desktop already has workspaces",
        .welcomeDetail = "Corvane keeps your window manager's workspaces and adds keyboard-first WorkAreas and window stacks inside each one.",
        .keepDesktopsDetail = "Your window manager's workspaces and its keyboard shortcuts continue to work normally.",
        .conceptsDetail = "Corvane manages only the active workspace. It never creates or switches the window manager's workspaces for you.",
        .desktopCardBody = "One of the window manager's workspaces. Every Desktop remembers its own layout and window stacks.",
        .startupNote = "Corvane runs from the system tray. You can change this later in Settings → General.",
    };
    // Any client of the display may move windows: the connection to the
    // X server is the whole of the permission, so nothing is requested.
    names.systemAccess = {
        .controlsPageTitle = "Controls",
        .controlsPageDetail = "Corvane focuses, moves, and resizes windows through the X server and your window manager.",
        .gettingStartedGranted = "Display: Connected — ready to continue",
        .gettingStartedRequired = "Display: Not connected — Corvane cannot move windows",
        .continueWhenRequired = "Waiting for the Display",
        .gettingStartedRequestButton = std::nullopt,
        .afterGrantingNote = std::nullopt,
        .statusTitle = "Display connection",
        .statusGranted = "Connected",
        .statusRequired = "Not connected",
        .settingsRequestButton = std::nullopt,
        .desktopDetectionTitle = "Workspace Detection",
        .retryDesktopDetection = "Retry Workspace Detection",
        .shownDesktopUnidentified = "The window manager does not say which workspace is shown",
        .missingReason = "The display connection is lost",
        .revoked = "The display connection was lost; management entered a safety pause.",
        .availableAgain = "The display connection is back.",
        .windowsUnreachable = "The display connection is lost, so no window can be read or moved.",
    };
    // The flag at the end goes with the wording: the reasons for a copy that is not installed or
    // runs from its build folder tell the user to run cmake --install first, so
    // requiresInstalledCopy and those texts have to change together.
    names.loginItems = {
        .openSettingsButton = "Open Autostart Folder…",
        .approvalRequired = "Approval required in the desktop session's autostart settings",
        .notAvailableHere = "This copy of Corvane cannot be added to the desktop session's autostart.",
        .notEstablished = "The autostart entry for Corvane was not created.",
        .stillRegistered = "The autostart entry for Corvane is still there.",
        .notInstalledReason = "Install Corvane (cmake --install) and start the installed program to open it at login.",
        .identifierReason = "This copy does not have the expected Corvane identifier.",
        .malformedReason = "This copy of Corvane is not an executable program file.",
        .removableMediaReason = "Copy Corvane off the removable disk before opening it at login.",
        .developmentBuildReason = "This copy of Corvane runs from its build folder, which the next build replaces; install it (cmake --install) and start "
                                  "the installed program to open it at login.",
        .explicitOnlyReason = "Install Corvane first (cmake --install) to open it at login; a copy in its build folder cannot.",
        .requiresInstalledCopy = true,
    };
    // The two reasons that begin with a space lack their subject and read right only straight
    // after a name: "Foo" followed by " is not an application: …". Without the space the words
    // would run together.
    names.launchers = {
        .paneExamples = "programs",
        .ordinaryApplicationReason =
            " shows ordinary windows, so it isn't a launcher. Launchers are programs that open a search panel; use Excluded Apps to stop managing "
            "an ordinary program.",
        .missingIdentityReason = " is not an application: it is neither a desktop entry nor an executable program.",
        // A desktop entry's window class, or the program's name.
        .identityColumnTitle = "Application ID",
        .ordinaryApplicationTrait = "show ordinary windows",
    };
    names.keyNames = KeyNames::x11();
    return names;
}

// The two strings of a pair differ at most in letter case, as krunner and KRunner do. With
// identitiesIgnoreCase set, one entry is enough for both spellings.
PlatformLaunchers x11PlatformLaunchers() {
    return {.builtIn = {
                {"rofi", "rofi"},
                {"dmenu", "dmenu"},
                {"wofi", "wofi"},
                {"ulauncher", "Ulauncher"},
                {"albert", "Albert"},
                {"krunner", "KRunner"},
            },
            .identitiesIgnoreCase = true};
}

}  // namespace corvane
