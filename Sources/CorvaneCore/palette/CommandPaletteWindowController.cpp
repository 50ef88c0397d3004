/*
 * Brings the command palette up and takes it down again, with the lifecycle phase and its id
 * deciding whether a fade that has ended may still act. Showing takes a new id and a loading
 * model, builds the panel if there is none, places it and fades it in, then asks for the real
 * snapshot. Dismissing moves the same id to the dismissing phase, and the end of the fade finishes
 * the hiding. Callbacks on the panel's view change the shared model and render it again. The panel
 * is kept between presentations, while each show replaces the model.
 */
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/HotKeyError.hpp"
#include "CorvaneCore/layout/CurrentAppearanceSettings.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/overlays/PlaceholderOverlayModel.hpp"
#include "CorvaneCore/palette/CommandPalettePanelPlacement.hpp"
#include "CorvanePlatform/Screens.hpp"

namespace corvane {

std::shared_ptr<CommandPaletteWindowController> CommandPaletteWindowController::make(Collaborators collaborators) {
    return make(std::move(collaborators), CommandPaletteResizeServices{});
}

CommandPaletteWindowController::CommandPaletteWindowController(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

// The body runs before the members are destroyed, so the panel and the input service can still be
// told to drop their monitors.
CommandPaletteWindowController::~CommandPaletteWindowController() {
    removeLocalMonitor();
    stopResizeKeyboardEventTap();
}

// Calling this while a dismissal is still fading is allowed: the new id and phase make the old
// fade's completion return without touching the panel or the new model.
void CommandPaletteWindowController::show() {
    lifecycle_.phase = CommandPalettePresentationLifecycle::visible(collaborators_.uuids->makeUuid());
    model_ = std::make_shared<CommandPaletteModel>(loadingSnapshot(), collaborators_.hotKeyManager);
    if (!panel_) panel_ = makePanel();
    if (!panel_) return;
    panel_->contentView().setNotice(takeUnshownRefusals());
    clearSearchField();
    render();

    // The focused work area's display wins over the last remembered one; with neither, the main
    // screen is used.
    std::optional<std::string> target = lastTargetDisplayIdentifier_;
    if (collaborators_.logicalWorkAreaFocus) {
        if (const auto focus = collaborators_.logicalWorkAreaFocus->focus()) target = focus->displayIdentifier;
    }
    position(*panel_, target);
    installLocalMonitorIfNeeded();
    // Visibility turns before onShown is called, so a listener that reads visibility() there
    // already sees true.
    setVisibility(true);
    if (collaborators_.onShown) collaborators_.onShown();

    // The panel is made transparent before it is ordered front; otherwise it would appear at full
    // strength for a moment before the fade.
    panel_->setAlpha(0);
    panel_->orderFrontAndMakeKey();
    panel_->contentView().makeSearchFieldFirstResponder();
    panel_->animateAlpha(1, fadeSeconds(kFadeInSeconds), {});
    loadSnapshot(model_);
}

std::string CommandPaletteWindowController::takeUnshownRefusals() {
    const auto manager = collaborators_.hotKeyManager.lock();
    if (!manager) return {};
    std::vector<std::string> unshown;
    for (const std::string& refusal : manager->registrationFailures()) {
        // insert() reports true only for a text not yet in the set. If the first show finds
        // refusals A and B, both are told; if a later one finds A, B and C, only C is.
        if (shownRefusals_.insert(refusal).second) unshown.push_back(refusal);
    }
    return hotKeyRefusalNotice(unshown);
}

void CommandPaletteWindowController::toggle() {
    // An open resize session is tested first, so the toggle ends that session and neither shows
    // nor dismisses the palette in the same call.
    if (isResizeSessionOpen()) {
        cancelActiveResizeSession();
        return;
    }
    if (lifecycle_.isVisible()) {
        dismiss();
    } else {
        show();
    }
}

// A second call at the layers level closes the palette. From any other level show() makes a new
// model first, so the layers are pushed onto that and not onto the level left behind.
void CommandPaletteWindowController::showFindLayers() {
    if (lifecycle_.isVisible() && model_ && model_->level() == CommandPaletteModel::Level::layers) {
        dismiss();
        return;
    }
    cancelActiveResizeSession();
    show();
    if (!model_) return;
    model_->pushLayers();
    clearSearchField();
    render();
    if (panel_) panel_->contentView().makeSearchFieldFirstResponder();
}

void CommandPaletteWindowController::dismiss(std::function<void()> completion) {
    // These three cancellations come before the id is tested, so pending work ends even when no
    // palette is visible. Without a visible id the completion is dropped.
    cancelActiveResizeSession();
    forgetWindowSearch();
    cancelSnapshotLoad();
    const auto id = lifecycle_.visibleID();
    if (!id) return;
    lifecycle_.phase = CommandPalettePresentationLifecycle::dismissing(*id);
    if (!panel_) return;
    // Visibility turns and the monitors go at the start of the fade, so keys typed during it are
    // no longer taken by the palette.
    setVisibility(false);
    removeLocalMonitor();
    panel_->animateAlpha(0, fadeSeconds(kFadeOutSeconds), [weak = weak_from_this(), id = *id, completion = std::move(completion)] {
        const auto controller = weak.lock();
        // A newer presentation owns the panel now: this fade's end does nothing.
        if (!controller || !controller->lifecycle_.isDismissing(id)) return;
        controller->lifecycle_.phase = CommandPalettePresentationLifecycle::hidden();
        controller->panel_->orderOut();
        // Full alpha is restored only after the panel is off screen, so it does not flash.
        controller->panel_->setAlpha(1);
        controller->model_.reset();
        // The completion runs last: a show() made from it keeps its new phase and model, which the
        // steps above would otherwise wipe.
        if (completion) completion();
    });
}

// Clearing awaitingWindowResults also matters to handleKey, which would otherwise put off Return
// until the search ends.
void CommandPaletteWindowController::forgetWindowSearch() {
    retitlesAfterWindowSearch_ = false;
    if (!model_) return;
    model_->windowSearchRequestID.reset();
    model_->awaitingWindowResults = false;
}

double CommandPaletteWindowController::fadeSeconds(double seconds) const {
    // The setting is asked for at each fade, so a change applies to the next one.
    return collaborators_.reducesMotion && collaborators_.reducesMotion() ? 0.0 : seconds;
}

// The placeholder shown until the capture arrives: only the management
// state is real.
CommandPaletteSnapshot CommandPaletteWindowController::loadingSnapshot() const {
    CommandPaletteSnapshot snapshot;
    if (collaborators_.managementSnapshot) snapshot.management = collaborators_.managementSnapshot();
    snapshot.desktop = DesktopManagementSnapshot{0, "", std::nullopt, std::nullopt};
    // While this is set, handleKey only remembers Return and does not run a placeholder row.
    snapshot.isLoading = true;
    snapshot.desktopSystemNames = collaborators_.desktopSystemNames;
    return snapshot;
}

std::unique_ptr<CommandPalettePanel> CommandPaletteWindowController::makePanel() {
    if (!collaborators_.makePanel) return nullptr;
    const auto appearance = collaborators_.appearance;
    const AppearanceSettings settings = appearance ? appearance->settings() : AppearanceSettings::defaults();
    const OverlayColor systemAccent = collaborators_.systemAccentColor ? collaborators_.systemAccentColor() : OverlayColor::defaultAccent();
    // The accent colour is worked out once, when the panel is built, while the row limit is a
    // function that reads the current settings each time it is called.
    CommandPalettePanelConfiguration configuration{
        .accentColor = borderColor(settings, systemAccent),
        .maximumVisibleWindowResults = [appearance] {
            return (appearance ? appearance->settings() : AppearanceSettings::defaults()).findWindowMaximumVisibleResults;
        }};
    auto panel = collaborators_.makePanel(configuration);
    if (panel) installViewCallbacks(panel->contentView());
    return panel;
}

void CommandPaletteWindowController::installViewCallbacks(CommandPaletteContentView& view) {
    // The controller owns the panel, so a strong pointer in the view's callbacks could keep both
    // alive forever.
    const std::weak_ptr<CommandPaletteWindowController> weak = weak_from_this();
    view.setCallbacks({
        .onQueryChanged =
            [weak](const std::string& query) {
                const auto controller = weak.lock();
                if (!controller || !controller->model_) return;
                controller->model_->query = query;
                // A new query changes the list, so the old index could point at an unrelated row.
                controller->model_->selectFirstRow();
                controller->model_->setSelectionFollowsActiveLayer(false);
                controller->render();
            },
        .onSelect =
            [weak](int index) {
                const auto controller = weak.lock();
                if (!controller) return;
                // An index outside the current list leaves the selection as it is: with three
                // rows, 0 to 2 are taken, and 3 or -1 only renders again.
                if (const auto& model = controller->model_; model && index >= 0 && static_cast<std::size_t>(index) < model->visibleCommands().size()) {
                    model->setSelectionFollowsActiveLayer(false);
                    model->selectedIndex = index;
                }
                controller->render();
            },
        .onRun =
            [weak](int index) {
                if (const auto controller = weak.lock()) controller->runCommand(index);
            },
    });
}

void CommandPaletteWindowController::position(CommandPalettePanel& panel, const std::optional<std::string>& displayIdentifier) const {
    const auto visibleFrame = targetVisibleFrame(displayIdentifier);
    // Without any screen the panel stays where it is.
    if (!visibleFrame) return;
    panel.setFrameOrigin(commandPalettePanelOrigin(*visibleFrame, panel.frame().size));
}

// The named display's screen; else the main screen, else the first; none
// without screens.
std::optional<Rect> CommandPaletteWindowController::targetVisibleFrame(const std::optional<std::string>& displayIdentifier) const {
    if (!collaborators_.screens) return std::nullopt;
    const std::vector<ScreenDescription> screens = collaborators_.screens->screens();
    if (displayIdentifier && collaborators_.displays) {
        if (const auto geometry = collaborators_.displays->exactGeometry(displayIdentifier)) {
            for (const auto& screen : screens) {
                // Display and screen are matched by exactly equal full frames, but the visible
                // frame is returned. A display that matches no screen falls through to the main
                // screen.
                if (screen.frame == geometry->appKitFrame) return screen.visibleFrame;
            }
        }
    }
    if (const auto main = collaborators_.screens->mainScreen()) return main->visibleFrame;
    if (!screens.empty()) return screens.front().visibleFrame;
    return std::nullopt;
}

void CommandPaletteWindowController::render() {
    if (panel_ && model_) panel_->contentView().render(*model_);
}

void CommandPaletteWindowController::clearSearchField() {
    if (panel_) panel_->contentView().setSearchText("");
}

}  // namespace corvane
