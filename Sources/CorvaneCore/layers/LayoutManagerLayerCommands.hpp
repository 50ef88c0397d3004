#pragma once

// Making another layer of a Desktop the active one: the public entries
// (callable from any thread but the model queue, which they enter
// synchronously), the model-queue transaction that commits and saves the new
// active layer, the choice of the WorkArea to select in it, the focus step
// after the change and what follows a change of the active layer. The
// windows on screen follow through the Desktop layers facet's switch frames.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"

namespace corvane {

class ActiveWorkAreaLaunchDestinationPublishing;
struct CrossLayerActivationRequest;
class DesktopLayer;
class DesktopProfile;
struct LayerChangeMemento;
class ExplicitVisibleProfileFocusTransactionStore;
class LayoutManagerExplicitModel;
class LayoutModelAccess;
class LogicalWorkAreaFocusStore;
class NotificationCenter;
class WorkspaceFocusExecutor;

class LayoutManagerLayerCommands {
public:
    struct Services {
        std::weak_ptr<LayoutModelAccess> layoutManager;
        // The target Desktop of a command and its undo lease.
        std::shared_ptr<LayoutManagerExplicitModel> explicitModel;
        // Absent: the focus step after a change is left out.
        std::shared_ptr<WorkspaceFocusExecutor> focusExecutor;
        std::shared_ptr<ExplicitVisibleProfileFocusTransactionStore> visibleProfileFocusTransactions;
        // Absent: no launch destination is published after the focus.
        std::shared_ptr<ActiveWorkAreaLaunchDestinationPublishing> launchDestinations;
        // Where an empty WorkArea the change leaves selected becomes the
        // logical focus, for its panel to take the keyboard; absent: none.
        std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus;
        // Where "corvane.layers-did-change" is posted; none posts nothing.
        std::shared_ptr<NotificationCenter> notifications;
        // Moving windows: redraws the Desktop's structure after a move; none draws nothing.
        std::function<void(const DesktopProfile&, FocusTransitionID)> publishStructure;
        // Tells automatic Space ownership that the active layer changed: a
        // new ownership generation, older enrollment intents dropped, traced.
        // None only advances the ownership generation.
        std::function<void()> noteActiveLayerDidChange;
    };

    explicit LayoutManagerLayerCommands(Services services) : services_(std::move(services)) {}

    // Each one explicit operation of its own, then "corvane.layers-did-change";
    // the message, or throws.
    std::string activateLayer(const Uuid& layerID, const std::optional<std::string>& nativeSpaceID, bool movesFocus);
    std::string activateLayer(const Uuid& layerID, const std::optional<std::string>& nativeSpaceID, const std::optional<Uuid>& focusing,
                              bool movesFocus);
    // A switch the system makes by itself: the request's layer on its
    // Desktop, focusing its window. `validate` checks the request against
    // the Desktop on the model queue before anything changes, and throws to
    // refuse it.
    std::string activateLayer(const CrossLayerActivationRequest& request, const std::function<void(const DesktopProfile&)>& validate);
    // -1 previous, +1 next, wrapping; "This Desktop has only one layer." on one.
    std::string activateAdjacentLayer(int offset, const std::optional<std::string>& nativeSpaceID);
    // The same inside a running explicit operation (the hot keys post the
    // notification themselves).
    std::string activateAdjacentLayer(int offset, const std::optional<std::string>& nativeSpaceID, const ExplicitWorkspaceOperationCapability& capability);

    // The commands that change a Desktop's layer set (none: the active
    // Desktop), each one explicit operation followed by
    // "corvane.layers-did-change". Create makes the new layer active and
    // answers its id; delete merges the layer's windows into Main.
    Uuid createLayer(const std::string& name, const std::optional<std::string>& nativeSpaceID);
    void renameLayer(const Uuid& layerID, const std::string& name, const std::optional<std::string>& nativeSpaceID);
    void reorderLayers(const std::vector<Uuid>& layerIDs, const std::optional<std::string>& nativeSpaceID);
    std::string deleteLayer(const Uuid& layerID, const std::optional<std::string>& nativeSpaceID);
    // The name as it would be stored; throws the name's error.
    std::string validatedNewLayerName(const std::string& name, const std::string& nativeSpaceID) const;

    // Model queue: what the other layer commands share with the activation.
    std::int64_t layerActivationWorkArea(const DesktopLayer& entering, const DesktopProfile& profile, const std::optional<Uuid>& focusing) const;
    std::optional<std::string> bestEffortLayerFocus(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile,
                                                    WindowFocusRestoration restoration, FocusTransitionID transactionID,
                                                    const ExplicitWorkspaceOperationCapability& capability);
    void didChangeActiveLayer(const std::shared_ptr<DesktopProfile>& profile, const ExplicitWorkspaceOperationCapability& capability,
                              FocusTransitionID transactionID);
    void postLayersDidChange() const;

    // Moving one window to another layer of its Desktop (none: the active
    // Desktop), each one explicit operation followed by
    // "corvane.layers-did-change"; the message, or throws. Without a
    // WorkArea (or one the layer lacks) the layer's selected WorkArea, else
    // its primary one, receives the window.
    std::string moveWindow(const Uuid& trackingID, const Uuid& layerID, std::optional<std::int64_t> workAreaID,
                           const std::optional<std::string>& nativeSpaceID, bool clearsUndo);
    // The focused window of the active layer to the next layer, wrapping;
    // "This Desktop has only one layer." on one.
    std::string moveFocusedWindowToNextLayer(const std::optional<std::string>& nativeSpaceID);
    // The same inside a running explicit operation (the hot keys post the
    // notification themselves).
    std::string moveFocusedWindowToNextLayer(const std::optional<std::string>& nativeSpaceID, const ExplicitWorkspaceOperationCapability& capability);
    // The window moved while staying shown, then its layer activated with it
    // focused; the activation's message. A failed activation keeps the move.
    std::string moveWindowActivatingLayer(const Uuid& trackingID, const Uuid& layerID, std::int64_t workAreaID, const std::string& nativeSpaceID);

private:
    LayoutModelAccess& manager() const;
    // The activation body inside an explicit operation: curtain, management
    // check, launch reset, focus transition, transaction, transition end,
    // curtain dismissal.
    using RequestValidation = std::function<void(const DesktopProfile&)>;
    // One explicit operation, then "corvane.layers-did-change".
    std::string activateLayerValidating(const Uuid& layerID, const std::optional<std::string>& nativeSpaceID, const std::optional<Uuid>& focusing,
                                        bool movesFocus, const RequestValidation& validate);
    std::string activateInOperation(const Uuid& layerID, const std::optional<std::string>& nativeSpaceID, const std::optional<Uuid>& focusing,
                                     bool movesFocus, bool showsCurtain, const ExplicitWorkspaceOperationCapability& capability,
                                     const RequestValidation& validate = {});
    std::string explicitActivateLayer(const Uuid& layerID, const std::optional<std::string>& nativeSpaceID, const std::optional<Uuid>& focusing,
                                      bool movesFocus, const ExplicitWorkspaceOperationCapability& capability, FocusTransitionID transition,
                                      const RequestValidation& validate = {});
    std::optional<Uuid> adjacentLayerID(int offset, const std::optional<std::string>& nativeSpaceID) const;
    // Runs the body as one explicit operation, then posts the notification.
    void performLayerCommand(const std::function<void(const ExplicitWorkspaceOperationCapability&)>& body);
    // Around the model-queue work: the curtain put up before (dismissed at
    // the end), the management check, the launch reset and one focus
    // transition of that cause. An activation is focus the user asked for
    // and names its Desktop as the transition's destination; a window move
    // is focus the user asked for without a destination.
    enum class LayerTransitionKind { layerSet, windowMove, activation };
    // Dismisses a curtain that was put up once the work under it ends,
    // however it ends.
    struct DismissingCurtain {
        LayoutModelAccess& layout;
        bool presented;
        ~DismissingCurtain();
    };
    void inLayerTransition(bool curtainPresented, const std::optional<std::string>& nativeSpaceID, const std::string& cause, LayerTransitionKind kind,
                           const std::function<void(FocusTransitionID)>& work);
    Uuid explicitCreateLayer(const std::string& name, const std::optional<std::string>& nativeSpaceID, const ExplicitWorkspaceOperationCapability& capability,
                             FocusTransitionID transition);
    void explicitRenameLayer(const Uuid& layerID, const std::string& name, const std::optional<std::string>& nativeSpaceID,
                             const ExplicitWorkspaceOperationCapability& capability);
    void explicitReorderLayers(const std::vector<Uuid>& layerIDs, const std::optional<std::string>& nativeSpaceID,
                               const ExplicitWorkspaceOperationCapability& capability);
    std::string explicitDeleteLayer(const Uuid& layerID, const std::optional<std::string>& nativeSpaceID, const ExplicitWorkspaceOperationCapability& capability,
                                    FocusTransitionID transition);
    // Saves the profile's layers; on failure the change is rolled back and the error rethrown.
    void saveLayersOrRollBack(const std::shared_ptr<DesktopProfile>& profile, const ExplicitWorkspaceOperationCapability& capability,
                              const LayerChangeMemento& memento);

    // Moving windows, on the model queue: the move's commit, frame and focus;
    // no tracking id moves the focused window of the active layer.
    std::string explicitMoveWindow(const std::optional<Uuid>& trackingID, const Uuid& layerID, std::optional<std::int64_t> workAreaID,
                                   const std::optional<std::string>& nativeSpaceID, bool clearsUndo, bool keepsWindowShown,
                                   const ExplicitWorkspaceOperationCapability& capability, FocusTransitionID transition);
    // The active layer's window that has system focus; throws when none does.
    Uuid focusedActiveLayerTrackingID(const DesktopProfile& profile) const;

    Services services_;
};

}  // namespace corvane
