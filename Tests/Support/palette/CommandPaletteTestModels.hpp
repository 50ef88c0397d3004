/*
 * Builds fixed palette data that view tests can take as it is or change before use. The snapshot
 * feeds the model, and the small-number ids let a test name the same layer or window again without
 * keeping the object. Each call returns a fresh value, so changes in one test do not reach
 * another.
 */
#pragma once

// Models and screens for the palette's view tests: a managed Desktop with
// two layouts and one layer, window results, and one fixed display.

#include <string>
#include <vector>

#include "CorvaneCore/palette/CommandPaletteModel.hpp"
#include "CorvanePlatform/Screens.hpp"

namespace corvane::testing {

// The number goes in the last byte and the other fifteen are zero, so equal numbers give equal ids
// and different numbers different ones.
inline Uuid paletteViewTestUuid(std::uint8_t n) {
    Uuid::Bytes bytes{};
    bytes[15] = n;
    return Uuid(bytes);
}

inline CommandPaletteSnapshot paletteViewTestSnapshot() {
    CommandPaletteSnapshot snapshot;
    // Uses id 1, the same as the layer below, so the two must change together.
    snapshot.session = CommandPaletteSessionContext{"space-A", 1, std::nullopt, paletteViewTestUuid(1)};
    snapshot.management = ManagementSnapshot{.effective = true};
    snapshot.desktop = DesktopManagementSnapshot{2, "main", "space-A", DesktopManagementMode::managed};
    snapshot.layers = {CommandPaletteLayer{paletteViewTestUuid(1), "Main", true, true, 3}};
    // The title has to match activeLayoutTitle below. Only this layout sets the two trailing
    // flags; "Halves" leaves them at their defaults.
    snapshot.layouts = {CommandPaletteLayout{LayoutDefinition{.id = "full", .title = "Full", .workAreas = {{1, 0, 0, 1, 1}}}, true, true},
                        CommandPaletteLayout{LayoutDefinition{.id = "halves", .title = "Halves", .workAreas = {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}}}};
    snapshot.activeLayoutTitle = "Full";
    snapshot.ruleWindow = WindowRuleSeed{.applicationName = "Mail", .bundleIdentifier = "com.mail", .desktopID = "d", .workAreaID = 4, .workAreaNumber = 2};
    snapshot.excludableApplication = snapshot.ruleWindow;
    return snapshot;
}

inline CommandPaletteModel paletteViewTestModel(CommandPaletteSnapshot snapshot = paletteViewTestSnapshot()) {
    // Every command has a shortcut.
    return CommandPaletteModel(std::move(snapshot), [](HotKeyCommand) -> std::optional<HotKeyBinding> {
        HotKeyBinding binding;
        binding.display = "Option+P";
        return binding;
    });
}

// Only the id, application name and title vary; windows made with different numbers still share
// pid 7 and work area 1.
inline DesktopWindowSearchItem paletteViewTestWindow(std::uint8_t n, std::string app, std::string title) {
    DesktopWindowSearchItem item;
    item.workAreaID = 1;
    item.displayNumber = 1;
    item.window = StackHUDItem{.trackingID = paletteViewTestUuid(n), .pid = 7, .bundleIdentifier = "b", .appName = std::move(app), .title = std::move(title)};
    item.isCurrentDesktop = true;
    return item;
}

// One 1920x1080 display with 30 points of menu bar at the top.
class FixedPaletteScreens final : public Screens {
public:
    // The second rectangle ends at y 1050 of 1080, leaving the top 30 points out, with y growing
    // upward.
    std::vector<ScreenDescription> all{ScreenDescription{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1050), 1}};
    std::vector<ScreenDescription> screens() override { return all; }
    std::optional<ScreenDescription> mainScreen() override {
        // A test may clear the list to act out having no display; front() on an empty vector would
        // be undefined.
        if (all.empty()) return std::nullopt;
        return all.front();
    }
};

}  // namespace corvane::testing
