#include "CorvanePlatform/x11/X11SpaceFramework.hpp"

#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11DesktopUUID.hpp"
#include "CorvanePlatform/x11/X11DesktopSpaces.hpp"
#include "CorvanePlatform/x11/X11MonitorSpaces.hpp"
#include "CorvanePlatform/x11/X11Monitors.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

namespace corvane {

namespace {

constexpr SpaceConnectionID kX11SpaceConnection = 1;

// The primary monitor's first desktop is reported without a UUID, as the
// server reports the machine's first Desktop: it keeps the key it has always
// had, so what was stored for it stays valid. Every other desktop of every
// monitor carries the UUID derived from its monitor and its number.
PlistValue x11SpaceValue(std::size_t monitor, std::uint32_t desktop, const std::string& displayIdentifier) {
    const auto id = static_cast<std::int64_t>(x11SpaceOfDesktop(monitor, desktop));
    PlistMap space{{std::string(managed_display_key::kSpaceID64), id},
                   {std::string(managed_display_key::kManagedSpaceID), id},
                   {std::string(managed_display_key::kSpaceType), static_cast<std::int64_t>(kSpaceTypeDesktop)}};
    if (monitor > 0 || desktop > 0) space[std::string(managed_display_key::kSpaceUUID)] = x11DesktopUUID(displayIdentifier, desktop + 1);
    return PlistValue(std::move(space));
}

std::uint32_t x11CurrentDesktop(X11Desktop& desktop) {
    return desktop.rootCardinal(desktop.connection().ewmh()._NET_CURRENT_DESKTOP).value_or(0);
}

// The monitor with the identifier, compared without regard to case as the
// core compares display identifiers; the primary one when none has it.
std::size_t x11MonitorIdentified(const std::vector<X11Monitor>& monitors, const std::string& identifier) {
    const auto sameText = [](const std::string& a, const std::string& b) {
        return std::ranges::equal(a, b, [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
    };
    const auto found = std::ranges::find_if(monitors, [&](const X11Monitor& monitor) { return sameText(monitor.uuid, identifier); });
    return found == monitors.end() ? 0 : static_cast<std::size_t>(found - monitors.begin());
}

}  // namespace

// The answer last given with what it was made of. The monitors, the
// desktops' count and the current one are read afresh for every question;
// while they read the same, the answer is given again instead of being
// written out anew with every desktop's UUID.
struct X11SpaceFrameworkImage::ManagedDisplaySpaces {
    struct Answer {
        std::uint32_t count = 0;
        std::vector<X11Monitor> monitors;
        std::uint32_t current = 0;
        PlistValue spaces;
    };
    StateLocked<std::optional<Answer>> last{std::nullopt, "x11-managed-display-spaces"};
};

X11SpaceFrameworkImage::X11SpaceFrameworkImage(std::shared_ptr<X11Desktop> desktop)
    : desktop_(std::move(desktop)), managedDisplaySpaces_(std::make_shared<ManagedDisplaySpaces>()) {}

std::optional<MainConnectionIDFunction> X11SpaceFrameworkImage::mainConnectionID() const {
    return MainConnectionIDFunction([] { return kX11SpaceConnection; });
}

std::optional<CopyManagedDisplaySpacesFunction> X11SpaceFrameworkImage::copyManagedDisplaySpaces() const {
    return CopyManagedDisplaySpacesFunction([desktop = desktop_, made = managedDisplaySpaces_](SpaceConnectionID) -> std::optional<PlistValue> {
        if (!desktop->isConnected()) return std::nullopt;
        const auto count = desktop->desktopCount();
        const auto monitors = desktop->sharedMonitors();
        const auto current = x11CurrentDesktop(*desktop);
        auto same = made->last.withLock([&](const std::optional<ManagedDisplaySpaces::Answer>& last) -> std::optional<PlistValue> {
            if (!last || last->count != count || last->monitors != *monitors || last->current != current) return std::nullopt;
            return last->spaces;
        });
        if (same) return same;
        PlistList displays;
        for (std::size_t monitor = 0; monitor < monitors->size(); ++monitor) {
            const std::string& identifier = (*monitors)[monitor].uuid;
            PlistList spaces;
            for (std::uint32_t index = 0; index < count; ++index) spaces.push_back(x11SpaceValue(monitor, index, identifier));
            PlistMap display;
            display[std::string(managed_display_key::kDisplayIdentifier)] = identifier;
            display[std::string(managed_display_key::kCurrentSpace)] = x11SpaceValue(monitor, current, identifier);
            display[std::string(managed_display_key::kSpaces)] = PlistValue(std::move(spaces));
            displays.emplace_back(std::move(display));
        }
        PlistValue answer(std::move(displays));
        made->last.withLock([&](std::optional<ManagedDisplaySpaces::Answer>& last) {
            last = {count, *monitors, current, answer};
        });
        return answer;
    });
}

// The monitor the keyboard is on, as the menu bar follows the keyboard
// from display to display: the one announced with the active Space's change.
std::optional<CopyActiveMenuBarDisplayIdentifierFunction> X11SpaceFrameworkImage::copyActiveMenuBarDisplayIdentifier() const {
    return CopyActiveMenuBarDisplayIdentifierFunction([desktop = desktop_](SpaceConnectionID) -> std::optional<PlistValue> {
        if (!desktop->isConnected()) return std::nullopt;
        const auto monitors = desktop->sharedMonitors();
        return PlistValue((*monitors)[desktop->activeMonitor()].uuid);
    });
}

std::optional<ManagedDisplayGetCurrentSpaceFunction> X11SpaceFrameworkImage::managedDisplayGetCurrentSpace() const {
    return ManagedDisplayGetCurrentSpaceFunction([desktop = desktop_](SpaceConnectionID, const std::string& displayIdentifier) -> SpaceID {
        if (!desktop->isConnected()) return 0;
        const auto monitors = desktop->sharedMonitors();
        const auto monitor = x11MonitorIdentified(*monitors, displayIdentifier);
        return x11SpaceOfDesktop(monitor, x11CurrentDesktop(*desktop));
    });
}

// A window is on the Spaces of the monitor that holds most of it: its
// desktop's, or every desktop's when it is on all of them. One in full
// screen stays on its desktop's.
std::optional<CopySpacesForWindowsFunction> X11SpaceFrameworkImage::copySpacesForWindows() const {
    return CopySpacesForWindowsFunction(
        [desktop = desktop_](SpaceConnectionID, std::int32_t, const std::vector<WindowNumber>& windows) -> std::optional<PlistValue> {
            if (!desktop->isConnected()) return std::nullopt;
            const auto count = desktop->desktopCount();
            const auto monitors = desktop->sharedMonitors();
            const std::vector<xcb_window_t> asked(windows.begin(), windows.end());
            const auto snapshots = desktop->readSharedWindows(asked);
            std::set<SpaceID> ids;
            for (std::size_t position = 0; position < snapshots.size(); ++position) {
                const auto& snapshot = snapshots[position];
                if (!snapshot || !snapshot->desktop) continue;
                const std::size_t monitor = monitors->size() < 2 ? 0 : x11MonitorHolding(*monitors, snapshot->outerFrame());
                if (*snapshot->desktop == kX11AllDesktops) {
                    for (std::uint32_t index = 0; index < count; ++index) ids.insert(x11SpaceOfDesktop(monitor, index));
                } else {
                    ids.insert(x11SpaceOfDesktop(monitor, *snapshot->desktop));
                }
            }
            PlistList answer;
            for (auto id : ids) answer.emplace_back(static_cast<std::int64_t>(id));
            return PlistValue(std::move(answer));
        });
}

std::optional<CopySpacesForWindowsFunction> X11SpaceFrameworkImage::copySpacesForWindowsFallback() const { return copySpacesForWindows(); }

// The desktops are switched on every monitor together, so a window moved to
// a Space of any monitor is moved to that Space's desktop.
std::optional<BridgedMoveWindowsFunction> X11SpaceFrameworkImage::bridgedMoveWindowsOperation() const {
    return BridgedMoveWindowsFunction([desktop = desktop_](const std::vector<WindowNumber>& windows, SpaceID space) {
        const auto target = x11DesktopOfSpace(space);
        if (!target) return;
        auto& connection = desktop->connection();
        const std::array<std::uint32_t, 2> data{target->desktop, 2};
        const auto snapshots = desktop->readSharedWindows(std::vector<xcb_window_t>(windows.begin(), windows.end()));
        for (std::size_t index = 0; index < windows.size(); ++index) {
            // A window the user put on every desktop stays there, as the
            // system's own move leaves a window assigned to all Desktops;
            // the window manager would otherwise take it off the others.
            if (index < snapshots.size() && snapshots[index] && snapshots[index]->desktop == kX11AllDesktops) continue;
            connection.sendRootMessage(windows[index], connection.ewmh()._NET_WM_DESKTOP, data);
        }
    });
}

std::shared_ptr<SpaceFrameworkImage> X11SpaceFramework::openFramework(std::string_view) { return std::make_shared<X11SpaceFrameworkImage>(desktop_); }

std::shared_ptr<SpaceFrameworkImage> X11SpaceFramework::openProcessImage() { return std::make_shared<X11SpaceFrameworkImage>(desktop_); }

}  // namespace corvane
