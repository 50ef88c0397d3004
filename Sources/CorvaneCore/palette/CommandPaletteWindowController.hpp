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
#include <set>
#include <string>
#include <utility>

#include "CorvaneCore/navigation/DesktopWindowSearchResult.hpp"
#include "CorvaneCore/overlays/OverlayColor.hpp"
// Resize mode.
#include <exception>
#include <map>
#include <vector>

#include "CorvaneCore/commands/WorkAreaResizeSession.hpp"
#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"
#include "CorvaneCore/palette/CommandPaletteResizeKeyIntent.hpp"
#include "CorvaneCore/palette/CommandPaletteResizeServices.hpp"
#include "CorvaneCore/palette/ResizeModeKeyboardEventTapDriver.hpp"
#include "CorvanePlatform/Notifications.hpp"
// End of resize mode's includes.
#include "CorvaneCore/palette/CommandPaletteModel.hpp"
#include "CorvaneCore/palette/CommandPalettePanel.hpp"
#include "CorvaneCore/palette/CommandPalettePresentationLifecycle.hpp"
#include "CorvaneCore/palette/CommandPaletteSnapshot.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/DesktopSystemNames.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class CommandPaletteCommandPerformer;
class CurrentAppearanceSettings;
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
        std::shared_ptr<CurrentAppearanceSettings> appearance;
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
        // How the palette's texts name the system the Desktops belong to.
        DesktopSystemNames desktopSystemNames{};
        // Called each time the palette comes up; absent: nobody is told.
        std::function<void()> onShown{};
        // Called each time `visibility()` turns, after it did; absent: nobody is told.
        std::function<void()> onVisibilityChanged{};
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
    // The hot-key refusals this palette has not shown yet, now taken as shown.
    std::string takeUnshownRefusals();
    void setVisibility(bool visible) {
        const bool turned = visibility_.withLock([visible](bool& value) { return std::exchange(value, visible) != visible; });
        if (turned && collaborators_.onVisibilityChanged) collaborators_.onVisibilityChanged();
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
    // Windows took new titles while the window search ran.
    bool retitlesAfterWindowSearch_ = false;
    std::optional<std::string> lastTargetDisplayIdentifier_;
    // Each refusal is told once a run, at the first presentation after it.
    std::set<std::string> shownRefusals_;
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
    // After windows took new titles, with the palette up: the snapshot is
    // refreshed, and a listed window search shows the new titles where it
    // lists those windows, its list and selection kept.
    void refreshTitlesIfVisible();

private:
    void finishWindowSearch(const DesktopWindowSearchResult& result, const Uuid& requestID, const std::string& nativeSpaceID);
    void finishWindowRetitling(const DesktopWindowSearchResult& result, const std::string& nativeSpaceID);

    // ---- Resize mode: session, input, overlays and edit guide ----
public:
    // The controller with resize mode's services; its keyboard tap thread
    // starts here, once for the life of the controller.
    static std::shared_ptr<CommandPaletteWindowController> make(Collaborators collaborators, CommandPaletteResizeServices resize);

    // Entering directly (hot key, stack-bar control); nothing while open.
    void showResizeMode();
    // Opens a session for the palette's current model; true when the mode is shown.
    bool beginResize();
    void commitResize();
    // Harmless when no session is open.
    void cancelActiveResizeSession();
    bool isResizeSessionOpen() const { return resizeSessionID_.has_value(); }
    // `step` is a fraction of the display's width (left, right) or height.
    void updateResize(WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment, double step);
    void editLayout(const WorkAreaEditAction& action);
    // Carries out a resolved key while a session is open.
    void performResizeKeyIntent(const CommandPaletteResizeKeyIntent& intent);

    // Input while the mode is open. Points are screen coordinates.
    bool installResizeInputMonitoringIfNeeded();
    void removeResizeInputMonitoring();
    bool handleResizeClick(const Point& point);
    void updateResizeModifierState(std::uint64_t modifierFlags);
    void dragResizeEdge(WorkAreaFocusDirection direction, const Point& point);

    // Installed by the start-up routine: true when a session's presentation
    // starts, false when it ends.
    std::function<void(bool isResizing)> onResizeStateChanged;

    // What the mode shows, for its observers.
    std::int64_t editWorkAreaID() const { return editWorkAreaID_; }
    const std::optional<WorkAreaResizePreview>& editPreview() const { return editPreview_; }
    const std::optional<WorkAreaDisplayNumbering>& editDisplayNumbering() const { return editDisplayNumbering_; }
    bool resizeUpdateInFlight() const { return resizeUpdateInFlight_; }
    WorkAreaResizeAdjustment resizeAdjustment() const { return resizeAdjustment_; }
    const std::optional<Rect>& resizeWorkAreaFrame() const { return resizeWorkAreaFrame_; }
    bool resizeInputMonitoringInstalled() const { return resizeInputMonitoringInstalled_; }
    const std::shared_ptr<ResizeModeKeyboardEventTapDriver>& resizeKeyboardEventTap() const { return resizeKeyboardEventTap_; }
    ResizeModeWindow* resizePanel() const { return resizePanel_.get(); }
    ResizeModeGuideWindow* resizeGuidePanel() const { return resizeGuidePanel_.get(); }
    ResizeModeHandleWindow* resizeHandlePanel(WorkAreaFocusDirection direction) const;
    ResizeModeWindow* resizeDividerPanel(WorkAreaFocusDirection direction) const;
    ResizeModeWindow* editBackdropPanel() const { return editBackdropPanel_.get(); }
    ResizeModeTileWindow* editSelectionPanel(std::int64_t workAreaID) const;
    std::size_t editSelectionPanelCount() const { return editSelectionPanels_.size(); }

private:
    void prepareResizeKeyboardEventTap();
    void stopResizeKeyboardEventTap();
    void runResizeStep(const WorkAreaResizeSessionID& id, WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment, double step);
    void finishResizeUpdate(const WorkAreaResizeSessionID& id, WorkAreaFocusDirection direction, const std::optional<WorkAreaResizePreview>& preview,
                            std::exception_ptr error);
    void runAfterResizeUpdate();
    void releaseResizeSession(const WorkAreaResizeSessionID& id);
    void finishResizePresentation();
    void showResizeRefusal(const std::string& description);
    void logResize(bool isError, const std::string& message) const;
    // Overlays.
    OverlayColor resizeAccentColor() const;
    int resizeWindowGap() const;
    void showResizeOverlay(std::int64_t workAreaID, const WorkAreaResizePreview& preview);
    void updateResizeOverlayFrame(const Rect& frame, WorkAreaFocusDirection moving, const WorkAreaAdjustmentMap& availableAdjustments);
    void updateResizeHandlePanels(const Rect& frame, const WorkAreaAdjustmentMap& availableAdjustments, bool animated);
    void updateResizeDividers(const Rect& frame, const WorkAreaAdjustmentMap& availableAdjustments);
    void configureEditGuide();
    void configureEditTiles(const DesktopWorkAreaConfiguration& configuration, const WorkAreaNumbers& numbers);
    void placeResizeGuide(const Rect& workAreaFrame, bool animated);
    void setGuideFrames(const Rect& workAreaFrame);
    double resizeFadeSeconds() const;

    CommandPaletteResizeServices resize_;
    std::shared_ptr<ResizeModeKeyboardEventTapDriver> resizeKeyboardEventTap_;
    std::optional<WorkAreaResizeSessionID> resizeSessionID_;
    // Cancelled while its step was running; released when the step returns.
    std::optional<WorkAreaResizeSessionID> abandonedResizeSessionID_;
    std::int64_t editWorkAreaID_ = 1;
    std::optional<WorkAreaResizePreview> editPreview_;
    std::optional<WorkAreaDisplayNumbering> editDisplayNumbering_;
    bool resizeUpdateInFlight_ = false;
    // One commit or edit waiting for the running step; the newest wins.
    std::function<void()> afterResizeUpdate_;
    // The newest drag target that arrived while a step was running.
    std::optional<std::pair<WorkAreaFocusDirection, Point>> pendingResizeDrag_;
    WorkAreaResizeAdjustment resizeAdjustment_ = WorkAreaResizeAdjustment::expand;
    std::optional<Rect> resizeWorkAreaFrame_;
    Rect resizeReferenceFrame_{};
    WorkAreaAdjustmentMap resizeAvailableAdjustments_;
    bool resizeInputMonitoringInstalled_ = false;
    std::vector<NotificationObserverToken> resizeMenuObservers_;
    std::optional<EventMonitorToken> resizeGlobalMonitor_;
    bool resizeLocalMouseMonitor_ = false;
    std::shared_ptr<DispatchQueue> resizeStepQueue_;
    std::unique_ptr<ResizeModeWindow> resizePanel_;
    std::unique_ptr<ResizeModeGuideWindow> resizeGuidePanel_;
    std::map<WorkAreaFocusDirection, std::unique_ptr<ResizeModeHandleWindow>> resizeHandlePanels_;
    std::map<WorkAreaFocusDirection, std::unique_ptr<ResizeModeWindow>> resizeDividerPanels_;
    std::unique_ptr<ResizeModeWindow> editBackdropPanel_;
    std::map<std::int64_t, std::unique_ptr<ResizeModeTileWindow>> editSelectionPanels_;
    // ---- end of resize mode ----
};

}  // namespace corvane
