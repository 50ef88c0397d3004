/*
 * Carries out the layer edits of the settings pane and keeps its model current. An edit goes from
 * run, through a name prompt or a confirmation where it needs one, to perform, which hands it to
 * the work runner; completion reloads the model and shows feedback or an error. isBusy_ admits one
 * operation at a time. Layer and active-space notifications also cause a reload, as a later
 * main-queue task. Prompts and operations work on copies, because any reload replaces model_.
 */
#include "CorvaneCore/settings/LayerSettingsController.hpp"
#include "CorvaneCore/shell/ExceptionDescription.hpp"

#include <exception>

#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/autotile/FeedbackPresenter.hpp"
#include "CorvaneCore/layers/LayersDidChangeNotification.hpp"
#include "CorvaneCore/shell/AlertPresenter.hpp"

namespace corvane {

// Observing waits until the shared pointer exists, because weak_from_this is empty inside the
// constructor.
std::shared_ptr<LayerSettingsController> LayerSettingsController::make(Services services) {
    auto controller = std::shared_ptr<LayerSettingsController>(new LayerSettingsController(std::move(services)));
    controller->observe();
    return controller;
}

LayerSettingsController::LayerSettingsController(Services services) : services_(std::move(services)) {}

LayerSettingsController::~LayerSettingsController() {
    // A token is valid only with the center that issued it, so the two are stored as a pair.
    for (const auto& [center, token] : observers_) center->removeObserver(token);
}

void LayerSettingsController::observe() {
    std::weak_ptr<LayerSettingsController> weakSelf = weak_from_this();
    // Never inside the poster's call: the reload is a main-queue task of its own.
    const auto reloadLater = [weakSelf, main = services_.mainQueue](const Notification&) {
        // Without a main queue a notification is dropped, not handled in place.
        if (!main) return;
        main->async([weakSelf] {
            if (const auto self = weakSelf.lock()) self->reloadFromModel();
        });
    };
    if (services_.notifications) observers_.emplace_back(services_.notifications, services_.notifications->addObserver(kLayersDidChangeNotification, reloadLater));
    if (services_.workspaceNotifications) {
        observers_.emplace_back(services_.workspaceNotifications,
                                services_.workspaceNotifications->addObserver(std::string(workspace_notification::kActiveSpaceDidChange), reloadLater));
    }
}

void LayerSettingsController::changed() const {
    onChange.notify();
}

// The selected ids are carried into the new model, so a reload need not lose the user's place.
// Without a provider the list is empty.
void LayerSettingsController::reloadFromModel() {
    std::vector<LayerSettingsDesktop> rows = services_.layerSettingsDesktops ? services_.layerSettingsDesktops() : std::vector<LayerSettingsDesktop>{};
    model_ = LayerSettingsModel(std::move(rows), model_.selectedDesktopID, model_.selectedLayerID);
    changed();
}

// While an operation runs every action is disabled, whatever the model allows.
bool LayerSettingsController::isEnabled(Action action) const {
    if (isBusy_) return false;
    switch (action) {
        case Action::add: return model_.desktop() && model_.desktop()->isEditable;
        case Action::rename: return model_.canRename();
        case Action::remove: return model_.canRemove();
        case Action::activate: return model_.canActivate();
        case Action::moveUp: return model_.canMoveUp();
        case Action::moveDown: return model_.canMoveDown();
    }
    return false;
}

// Reuses the desktops already loaded. The layer selection is dropped because it belonged to the
// previous desktop, and so is an error left from work there.
void LayerSettingsController::desktopChanged(const std::string& nativeSpaceID) {
    model_ = LayerSettingsModel(model_.desktops, nativeSpaceID, std::nullopt);
    errorText_.reset();
    changed();
}

// No row, or one past the end, clears the selection: with three layers, row 2 selects the last and
// row 3 selects nothing.
void LayerSettingsController::tableSelectionChanged(std::optional<std::size_t> row) {
    const LayerSettingsDesktop* desktop = model_.desktop();
    if (desktop && row && *row < desktop->layers.size()) model_.selectLayer(desktop->layers[*row].id);
    else model_.selectLayer(std::nullopt);
    changed();
}

void LayerSettingsController::renameSelected() {
    if (model_.canRename()) run(Action::rename);
}

// An unknown count shows a dash, which keeps it apart from a known zero, "0 windows".
std::string LayerSettingsController::windowsText(const LayerSettingsLayer& layer) {
    if (!layer.windowCount) return "\u2014";
    if (*layer.windowCount == 1) return "1 window";
    return std::to_string(*layer.windowCount) + " windows";
}

void LayerSettingsController::askForName(NameRequest request, std::function<void(const std::string&)> commit) {
    promptForName.askNewest(request, std::move(commit));
}

void LayerSettingsController::run(Action action) {
    if (isBusy_ || !model_.desktop()) return;
    // Copied because a notification can replace model_ while a prompt is open; the edit still
    // applies to the desktop it was started on.
    const LayerSettingsDesktop desktop = *model_.desktop();
    errorText_.reset();
    changed();
    std::weak_ptr<LayerSettingsController> weakSelf = weak_from_this();
    const std::string spaceID = desktop.nativeSpaceID;
    switch (action) {
        case Action::add:
            askForName({"New Layer", "Name the new layer. It starts empty with a copy of the active layer\u2019s layout and becomes the active layer.", "Add",
                        model_.newLayerDefaultName()},
                       [weakSelf, desktop, spaceID](const std::string& name) {
                           const auto self = weakSelf.lock();
                           if (!self) return;
                           // The new layer becomes active, so it is shown only if its desktop was
                           // the current one when the prompt opened. The operation captures its
                           // own copy of the services and doesn't need the controller to stay
                           // alive.
                           self->perform(desktop.isCurrent, false, [services = self->services_, name, spaceID] { services.createLayer(name, spaceID); });
                       });
            return;
        case Action::rename: {
            const LayerSettingsLayer* selected = model_.selectedLayer();
            if (!selected) return;
            // The pointer leads into model_ and would dangle after a reload, so the callback gets
            // a copy.
            const LayerSettingsLayer layer = *selected;
            askForName({"Rename Layer", "Enter a new name for \u201C" + layer.name + "\u201D.", "Rename", layer.name},
                       [weakSelf, desktop, layer, spaceID](const std::string& name) {
                           const auto self = weakSelf.lock();
                           if (!self) return;
                           // Only the active layer of the current desktop is on view, so renaming
                           // any other gives no feedback.
                           self->perform(false, desktop.isCurrent && layer.isActive,
                                         [services = self->services_, id = layer.id, name, spaceID] { services.renameLayer(id, name, spaceID); });
                       });
            return;
        }
        case Action::remove: {
            const LayerSettingsLayer* selected = model_.selectedLayer();
            // The main layer can't be removed, even if a caller gets here without asking
            // isEnabled.
            if (!selected || selected->isMain) return;
            const LayerSettingsLayer layer = *selected;
            confirmRemoval(layer, [weakSelf, desktop, layer, spaceID] {
                const auto self = weakSelf.lock();
                if (!self) return;
                // Removing the active layer of the current desktop changes which layer is on view,
                // so the layer feedback follows; removing an inactive one shows nothing.
                self->perform(desktop.isCurrent && layer.isActive, false, [services = self->services_, id = layer.id, spaceID] { services.deleteLayer(id, spaceID); });
            });
            return;
        }
        case Action::activate: {
            const LayerSettingsLayer* selected = model_.selectedLayer();
            if (!selected) return;
            // Activation needs no prompt and starts at once. The id is copied into the operation,
            // so the selection may change while it runs.
            perform(true, false, [services = services_, id = selected->id, spaceID] { services.activateLayer(id, spaceID); });
            return;
        }
        case Action::moveUp:
        case Action::moveDown: {
            // The model gives the order with the selected layer moved one place, -1 for up and 1
            // for down, or nothing when no move is possible.
            const auto ids = model_.order(action == Action::moveUp ? -1 : 1);
            if (!ids) return;
            perform(false, false, [services = services_, ids = *ids, spaceID] { services.reorderLayers(ids, spaceID); });
            return;
        }
    }
}

// The confirmed action runs only on the first button; without an alert presenter nothing is
// removed.
void LayerSettingsController::confirmRemoval(const LayerSettingsLayer& layer, std::function<void()> confirmed) {
    if (!services_.alerts) return;
    Alert alert{Alert::Style::warning, "Remove Layer \u201C" + layer.name + "\u201D?", model_.removalExplanation(layer), {"Remove", "Cancel"}};
    services_.alerts->present(alert, hostWindow, [confirmed = std::move(confirmed)](int response) {
        if (response == AlertPresenter::firstButtonResponse) confirmed();
    });
}

// Checks isBusy_ again because run checked it before the prompt opened. If another operation has
// started by the time the name is entered, this one is dropped without an error.
void LayerSettingsController::perform(bool showsLayer, bool redrawsLayout, std::function<void()> operation) {
    if (isBusy_ || !services_.work) return;
    isBusy_ = true;
    // Views redraw now so that isEnabled turns their actions off until the work completes.
    changed();
    std::weak_ptr<LayerSettingsController> weakSelf = weak_from_this();
    services_.work->run<void>(std::move(operation), [weakSelf, showsLayer, redrawsLayout](SettingsWorkResult<void> result) {
        const auto self = weakSelf.lock();
        // If the pane has gone, the operation has still run; only its display is skipped.
        if (!self) return;
        self->isBusy_ = false;
        // Runs after a failure too, so the rows show what the provider reports now and not what
        // the edit intended.
        self->reloadFromModel();
        if (result) {
            self->errorText_.reset();
            if (self->services_.feedbackPresenter) {
                // Layer feedback takes precedence over layout feedback, and neither appears after
                // a failure.
                if (showsLayer) self->services_.feedbackPresenter->showLayer(std::nullopt, nullptr);
                else if (redrawsLayout) self->services_.feedbackPresenter->showLayout(nullptr);
            }
        } else {
            self->errorText_ = describeException(result.error());
        }
        // reloadFromModel notified before errorText_ was settled, so the views need a second
        // notification to show the result.
        self->changed();
    });
}

}  // namespace corvane
