#pragma once

// The single owner of the command palette's window. It shows the palette
// as a floating panel on the display the user works on, fades it in and
// out, loads the snapshot it shows off the main thread and drops stale
// results, routes keys and clicks while it is up, moves between levels,
// and runs the chosen row once the palette has faded out.
//
// Main thread only, except `visibility()`, which any thread may read.
// Deferred steps (fade completions, captures, monitors) hold the controller
// weakly and find it gone after it is released.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/navigation/DesktopWindowSearchResult.hpp"
#include "CorvaneCore/overlays/OverlayColor.hpp"
#include "CorvaneCore/palette/CommandPaletteModel.hpp"
#include "CorvaneCore/palette/CommandPalettePanel.hpp"
#include "CorvaneCore/palette/CommandPalettePresentationLifecycle.hpp"
#include "CorvaneCore/palette/CommandPaletteSnapshot.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AppearanceSettingsStore;
class CommandPaletteCommandPerformer;
class DisplayGeometryProviding;
class GlobalHotKeyManager;
class InputServices;
class LayoutManagerCommandPalette;
class LogicalWorkAreaFocusStore;
class Runtime;
class Screens;
class UserAppExclusionFileStore;
class UuidGenerator;

class CommandPaletteWindowController : public std::enable_shared_from_this<CommandPaletteWindowController> {
public:
    static constexpr double kFadeInSeconds = 0.2;
    static constexpr double kFadeOutSeconds = 0.18;

    // Searches every Desktop for the expected Desktop and active layer.
    using WindowSearch = std::function<void(const std::string& expectedNativeSpaceID, const std::optional<Uuid>& expectedActiveLayerID,
                                            std::function<void(DesktopWindowSearchResult)> completion)>;

    struct Collaborators {
        // Captures arrive here on the main queue.
        Runtime& runtime;
        // The capture of what the palette shows.
        std::shared_ptr<LayoutManagerCommandPalette> capture;
        // Where the user works: the palette opens on its display.
        std::shared_ptr<LogicalWorkAreaFocusStore> logicalWorkAreaFocus;
        // The management state shown, taken when each snapshot is built.
        std::function<ManagementSnapshot()> managementSnapshot;
        // Shortcut texts of the commands and the layouts.
        std::weak_ptr<const GlobalHotKeyManager> hotKeyManager;
        // The accent colour and the window-search row limit.
        std::shared_ptr<AppearanceSettingsStore> appearance;
        // Absent: no application is offered for exclusion.
        std::shared_ptr<UserAppExclusionFileStore> exclusions;
        // Carries out a row's action once the palette has faded out.
        std::shared_ptr<CommandPaletteCommandPerformer> performer;
        // The window search: the model's search over every Desktop (it
        // completes on any thread), and the system beep when it fails.
        WindowSearch windowSearch{};
        std::function<void()> beep{};
        // Builds the panel on the first show.
        CommandPalettePanelFactory makePanel;
        std::shared_ptr<DisplayGeometryProviding> displays;
        std::shared_ptr<Screens> screens;
        // Other applications' mouse-downs dismiss the palette.
        std::shared_ptr<InputServices> input;
        // The pointer in screen coordinates (origin bottom left).
        std::function<std::optional<Point>()> mouseLocation;
        // The system's reduce-motion setting: fades then take no time;
        // absent: they always run.
        std::function<bool()> reducesMotion{};
        // The system's control accent colour, opaque; absent: its default blue.
        std::function<OverlayColor()> systemAccentColor{};
        std::shared_ptr<UuidGenerator> uuids;
    };

    static std::shared_ptr<CommandPaletteWindowController> make(Collaborators collaborators);
    ~CommandPaletteWindowController();
    CommandPaletteWindowController(const CommandPaletteWindowController&) = delete;
    CommandPaletteWindowController& operator=(const CommandPaletteWindowController&) = delete;

    // Presenting.
    void show();
    void toggle();
    void showFindLayers();
    // The completion runs after the fade, and never when the presentation
    // changed meanwhile or none was visible.
    void dismiss(std::function<void()> completion = {});

    // Input while the palette is up.
    bool handleKey(const CommandPaletteLocalEvent& event);
    // A point in screen coordinates.
    void dismissPaletteIfOutside(const Point& point);
    void pushSelected();
    void pop();

    // Loading the snapshot.
    void loadSnapshot(const std::shared_ptr<CommandPaletteModel>& model);
    CommandPaletteSnapshot snapshot(const CommandPaletteCapture& capture) const;
    void cancelSnapshotLoad();
    // After a change of the management state, with the palette up.
    void refreshIfVisible();
    // Hides at once, without fade or completion (the system changed under it).
    void cancelPalettePresentation();

    // Running rows.
    void runSelected();
    void runCommand(std::int64_t index);

    // True while the palette (or the resize mode) is on screen; any thread.
    bool visibility() const { return visibility_.snapshot(); }
    const CommandPalettePresentationLifecycle& presentationLifecycle() const { return lifecycle_; }
    const std::shared_ptr<CommandPaletteModel>& model() const { return model_; }
    CommandPalettePanel* panel() const { return panel_.get(); }
    const std::optional<Uuid>& pendingSnapshotID() const { return pendingSnapshotID_; }
    bool runsSelectionAfterSnapshot() const { return runsSelectionAfterSnapshot_; }
    const std::optional<Uuid>& runsSelectionAfterWindowSearch() const { return runsSelectionAfterWindowSearch_; }
    const std::optional<std::string>& lastTargetDisplayIdentifier() const { return lastTargetDisplayIdentifier_; }

    // Resize mode joins here when it is built; until then no resize session
    // is ever open and its entries do nothing.
    bool isResizeSessionOpen() const { return false; }
    void cancelActiveResizeSession() {}
    void beginResize() {}

private:
    explicit CommandPaletteWindowController(Collaborators collaborators);

    std::unique_ptr<CommandPalettePanel> makePanel();
    void installViewCallbacks(CommandPaletteContentView& view);
    void position(CommandPalettePanel& panel, const std::optional<std::string>& displayIdentifier) const;
    std::optional<Rect> targetVisibleFrame(const std::optional<std::string>& displayIdentifier) const;
    void installLocalMonitorIfNeeded();
    void removeLocalMonitor();
    bool handleLocalEvent(const CommandPaletteLocalEvent& event);
    void render();
    void clearSearchField();
    void setVisibility(bool visible) {
        visibility_.withLock([visible](bool& value) { value = visible; });
    }
    double fadeSeconds(double seconds) const;
    CommandPaletteSnapshot loadingSnapshot() const;
    void installSnapshot(const Uuid& requestID, const std::shared_ptr<CommandPaletteModel>& model, const CommandPaletteCapture& capture);
    // The visible row at the selection, when the selection lies in the list.
    std::optional<CommandPaletteDescriptor> selectedCommand() const;
    void forgetWindowSearch();
    static bool opensLevel(const CommandPaletteAction& action);
    // The window search and resize mode: true when the action enters one.
    bool enterModeLevel(const CommandPaletteAction& action);
    // The layouts, layers and move-to-layer lists: true when one was pushed.
    bool pushListLevel(const CommandPaletteAction& action);

    Collaborators collaborators_;
    std::unique_ptr<CommandPalettePanel> panel_;
    std::shared_ptr<CommandPaletteModel> model_;
    CommandPalettePresentationLifecycle lifecycle_;
    std::optional<Uuid> pendingSnapshotID_;
    bool startsWindowSearchAfterSnapshot_ = false;
    bool runsSelectionAfterSnapshot_ = false;
    std::optional<Uuid> runsSelectionAfterWindowSearch_;
    std::optional<std::string> lastTargetDisplayIdentifier_;
    bool localMonitorInstalled_ = false;
    std::optional<EventMonitorToken> outsideClickMonitor_;
    StateLocked<bool> visibility_{false, "command-palette-visibility"};

    // The window search (CommandPaletteWindowController_WindowSearch.cpp).
public:
    // The Find Window hot key: closes an open window search, otherwise
    // opens the palette at the window search, which starts once the
    // snapshot has loaded.
    void showFindWindows();
    // Issues a new request; the results of every earlier one are ignored.
    void openWindowSearch(bool keepingQuery);

private:
    void finishWindowSearch(const DesktopWindowSearchResult& result, const Uuid& requestID, const std::string& nativeSpaceID);
};

}  // namespace corvane
