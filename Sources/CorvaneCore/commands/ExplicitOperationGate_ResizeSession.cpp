// The WorkArea resize session of the explicit-operation gate: one explicit
// operation kept open across the palette's resize mode, its token active
// and every other command refused until the session is finished.

#include <algorithm>
#include <mutex>

#include "CorvaneCore/commands/ExplicitOperationGate.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/WorkAreaResizeError.hpp"
#include "CorvaneCore/model/ExplicitLayoutAdmissionError.hpp"
#include "CorvaneCore/model/WorkArea.hpp"

namespace corvane {

namespace {

constexpr const char* kEditLayoutUndoName = "Edit Layout";

// What opening a session shows for the WorkArea it began on.
WorkAreaResizePreview resizeSessionOpeningPreview(const ExplicitWorkAreaResizeMemento& memento, const DesktopWorkAreaConfiguration& configuration) {
    const auto found = std::find_if(configuration.workAreas.begin(), configuration.workAreas.end(),
                                    [&](const WorkAreaDefinition& definition) { return definition.id == memento.activeWorkAreaID; });
    // Thrown while `beginWorkAreaResize` is still opening the session, so its handler ends the
    // token and no session is stored.
    if (found == configuration.workAreas.end()) throw WorkAreaResizeError::unknownWorkArea();
    // The selected WorkArea and the layout state keep their defaults, as nothing has been edited
    // yet.
    WorkAreaResizePreview preview;
    preview.availableAdjustments = WorkAreaResizePlanner::availableAdjustments(configuration, memento.activeWorkAreaID);
    const WorkArea workArea(found->id, found->xRatio, found->yRatio, found->widthRatio, found->heightRatio);
    preview.activeWorkAreaFrame = LayoutApplier::appKitFrameForWorkArea(workArea, memento.appKitVisibleFrame, memento.windowGap);
    preview.referenceFrame = memento.appKitVisibleFrame;
    preview.configuration = configuration;
    preview.message = "Resizing WorkArea " + std::to_string(memento.activeWorkAreaID) + ".";
    return preview;
}

}  // namespace

bool ExplicitOperationGate::hasOpenWorkAreaResizeSession() const {
    // Waits for a running command to end, and must not be called from inside a body, which already
    // runs under this lock.
    std::lock_guard<Mutex> serialised(*explicitOperationLock_);
    return workAreaResizeSession_.has_value();
}

ExplicitOperationGate::WorkAreaResizeSession& ExplicitOperationGate::openSession(const WorkAreaResizeSessionID& id) {
    // The id of a finished session is refused just as if none were open. The returned reference
    // holds only under the operation lock and until the session is reset.
    if (!workAreaResizeSession_ || workAreaResizeSession_->id != id) throw ExplicitLayoutAdmissionError::authorityUnavailable();
    return *workAreaResizeSession_;
}

WorkAreaResizeSessionStart ExplicitOperationGate::beginWorkAreaResize(bool editingLayout, const std::string& nativeSpaceID, std::int64_t activeWorkAreaID,
                                                                      ExplicitWorkspaceModelAdapter& model) {
    std::lock_guard<Mutex> serialised(*explicitOperationLock_);
    // Has to come before `admit`, which would begin a second token beside the one the open session
    // keeps active.
    if (workAreaResizeSession_) throw ExplicitLayoutAdmissionError::authorityUnavailable();
    const Admission admission = admit();
    try {
        ExplicitWorkAreaResizeMemento memento = model.explicitBeginWorkAreaResize(nativeSpaceID, activeWorkAreaID, admission.capability);
        memento.editingLayout = editingLayout;
        if (editingLayout) {
            // Layout editing starts with a preview equal to the starting layout, so there is a
            // preview state before the first edit. A plain resize keeps whatever the model put in
            // the memento.
            memento.previewLayoutState = memento.originalLayoutState;
            // Only the name changes; the step still holds what the model captured at the start.
            if (memento.resizeUndo) memento.resizeUndo->name = kEditLayoutUndoName;
        }
        const WorkAreaResizeSessionID id{sessionIDs_->makeUuid()};
        // The configuration and the opening preview are both taken from the memento before it is
        // moved into the session below.
        const DesktopWorkAreaConfiguration configuration = memento.originalLayoutState.desktopConfiguration();
        WorkAreaResizePreview preview = resizeSessionOpeningPreview(memento, configuration);
        // Stored only after the model call and the preview have succeeded, so a throw from either
        // leaves no session behind. From here the session owns the token, which stays active until
        // `finishWorkAreaResize` ends it.
        workAreaResizeSession_ = WorkAreaResizeSession{id, admission.token, admission.capability, std::move(memento), configuration};
        return WorkAreaResizeSessionStart{id, std::move(preview)};
    } catch (...) {
        operations_->endExplicitOperation(admission.token);
        throw;
    }
}

WorkAreaResizePreview ExplicitOperationGate::editWorkArea(const WorkAreaResizeSessionID& id, const WorkAreaEditAction& action,
                                                          ExplicitWorkspaceModelAdapter& model) {
    std::lock_guard<Mutex> serialised(*explicitOperationLock_);
    WorkAreaResizeSession& session = openSession(id);
    // A session opened for plain resizing refuses edits. The reverse does not hold:
    // `updateWorkAreaResize` accepts both kinds of session.
    if (!session.memento.editingLayout) throw ExplicitLayoutAdmissionError::authorityUnavailable();
    // The model gets the current preview and returns the next one. If it throws, none of the
    // assignments below run and the session stays as it was.
    WorkAreaResizePreview preview = model.explicitEditWorkArea(action, session.previewConfiguration, session.memento, session.capability);
    // A preview that names no WorkArea or carries no layout state leaves the earlier value in
    // place.
    if (preview.selectedWorkAreaID) session.memento.editWorkAreaID = preview.selectedWorkAreaID;
    if (preview.layoutState) session.memento.previewLayoutState = preview.layoutState;
    // The next edit starts from this configuration, so successive steps add up.
    session.previewConfiguration = preview.configuration;
    return preview;
}

WorkAreaResizePreview ExplicitOperationGate::updateWorkAreaResize(const WorkAreaResizeSessionID& id, WorkAreaFocusDirection direction,
                                                                  WorkAreaResizeAdjustment adjustment, double step, ExplicitWorkspaceModelAdapter& model) {
    std::lock_guard<Mutex> serialised(*explicitOperationLock_);
    WorkAreaResizeSession& session = openSession(id);
    // The adapter takes the step before the adjustment, the other way round from this method. As
    // with an edit, a throw here leaves the session's preview unchanged.
    WorkAreaResizePreview preview =
        model.explicitUpdateWorkAreaResize(direction, step, adjustment, session.previewConfiguration, session.memento, session.capability);
    if (preview.layoutState) session.memento.previewLayoutState = preview.layoutState;
    session.previewConfiguration = preview.configuration;
    return preview;
}

std::string ExplicitOperationGate::finishWorkAreaResize(const WorkAreaResizeSessionID& id, bool commit, ExplicitWorkspaceModelAdapter& model) {
    std::lock_guard<Mutex> serialised(*explicitOperationLock_);
    // A wrong id throws before anything is moved, leaving the open session alone. With the right
    // id the session is moved out and its slot cleared before the model runs, so it is closed even
    // when the commit or cancel throws.
    WorkAreaResizeSession session = std::move(openSession(id));
    workAreaResizeSession_.reset();
    // The token must outlive the model call below, which still works under the session's
    // capability, and is ended on both return and throw.
    struct EndingSession {
        WorkspaceOperationCoordinator& operations;
        WorkspaceOperationCoordinator::ExplicitOperationToken token;
        ~EndingSession() { operations.endExplicitOperation(token); }
    } ending{*operations_, session.token};
    return model.explicitFinishWorkAreaResize(commit, session.previewConfiguration, session.memento, session.capability);
}

}  // namespace corvane
