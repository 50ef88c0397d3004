#pragma once

// The Layers pane without its widgets: the Desktops and their layers as the
// live model has them, kept current (after every command it runs, on every
// "corvane.layers-did-change" and on every change of the active Space), the
// user's selection, and the six actions. Each change runs as one layer
// command on the settings work queue, one at a time (requests made while
// one runs are dropped); its outcome is shown as a red error or as feedback
// on screen. Main thread; completions and observers hold the controller
// weakly and do nothing once it is gone.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/settings/LayerSettingsModel.hpp"
#include "CorvaneCore/shell/ViewObservers.hpp"
#include "CorvanePlatform/Notifications.hpp"

namespace corvane {

class AlertPresenter;
class AlertSheetHost;
class DispatchQueue;
class FeedbackPresenter;
class SettingsArchiveWork;

class LayerSettingsController : public std::enable_shared_from_this<LayerSettingsController> {
public:
    enum class Action { add, rename, remove, activate, moveUp, moveDown };
    static constexpr Action kActions[] = {Action::add, Action::rename, Action::remove, Action::activate, Action::moveUp, Action::moveDown};

    // What the name alert shows; the pane's view asks the user.
    struct NameRequest {
        std::string messageText;
        std::string informativeText;
        std::string buttonTitle;
        std::string initialName;
    };
    // Calls the commit with the typed text when the action button is chosen.
    using NamePrompt = std::function<void(const NameRequest&, std::function<void(const std::string&)> commit)>;

    struct Services {
        // Read on the model queue; the main thread waits.
        std::function<std::vector<LayerSettingsDesktop>()> layerSettingsDesktops;
        // The layer commands, each one explicit operation (none: the active Desktop).
        std::function<void(const std::string& name, const std::string& nativeSpaceID)> createLayer;
        std::function<void(const Uuid&, const std::string& name, const std::string& nativeSpaceID)> renameLayer;
        std::function<void(const Uuid&, const std::string& nativeSpaceID)> deleteLayer;
        std::function<void(const std::vector<Uuid>&, const std::string& nativeSpaceID)> reorderLayers;
        std::function<void(const Uuid&, const std::string& nativeSpaceID)> activateLayer;
        std::shared_ptr<FeedbackPresenter> feedbackPresenter;
        std::shared_ptr<SettingsArchiveWork> work;
        std::shared_ptr<AlertPresenter> alerts;
        std::shared_ptr<DispatchQueue> mainQueue;
        // The default centre ("corvane.layers-did-change") and the workspace's (the active Space).
        std::shared_ptr<NotificationCenter> notifications;
        std::shared_ptr<NotificationCenter> workspaceNotifications;
    };

    static std::shared_ptr<LayerSettingsController> make(Services services);
    ~LayerSettingsController();

    // The pane's view asks for names with this; none answers Cancel.
    ViewObservers<void(const NameRequest&, std::function<void(const std::string&)>)> promptForName;
    // The views redraw.
    ViewObservers<void()> onChange;
    // The window alerts attach to; may be null.
    AlertSheetHost* hostWindow = nullptr;

    void reloadFromModel();
    const LayerSettingsModel& model() const { return model_; }
    bool isBusy() const { return isBusy_; }
    bool isEnabled(Action action) const;
    const std::optional<std::string>& errorText() const { return errorText_; }

    // What the user does.
    void desktopChanged(const std::string& nativeSpaceID);
    void tableSelectionChanged(std::optional<std::size_t> row);
    void renameSelected();
    void run(Action action);

    // The table's texts: "1 window", "<n> windows", "—" when unknown.
    static std::string windowsText(const LayerSettingsLayer& layer);

private:
    explicit LayerSettingsController(Services services);
    void observe();
    void changed() const;
    void confirmRemoval(const LayerSettingsLayer& layer, std::function<void()> confirmed);
    void perform(bool showsLayer, bool redrawsLayout, std::function<void()> operation);
    void askForName(NameRequest request, std::function<void(const std::string&)> commit);

    Services services_;
    LayerSettingsModel model_;
    bool isBusy_ = false;
    std::optional<std::string> errorText_;
    std::vector<std::pair<std::shared_ptr<NotificationCenter>, NotificationObserverToken>> observers_;
};

}  // namespace corvane
