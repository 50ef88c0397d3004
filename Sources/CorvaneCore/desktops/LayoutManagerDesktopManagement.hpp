#pragma once

// Desktop management mode: switching a Desktop's management off and on, and
// finishing a resume left pending. Each switch runs as an explicit
// operation; the runtime sync handler is told after every change of mode,
// so the management runtime follows it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CorvaneCore/layout/DesktopResumeReconciliation.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/shell/LockedCallback.hpp"

namespace corvane {

class CapturedWindowFrames;
class DesktopProfile;
class LayoutModelAccess;
struct DesktopManagementSnapshot;
struct LayoutModelCollaborators;
struct NativeSpaceInfo;

class LayoutManagerDesktopManagement : public DesktopResumeReconciliation {
public:
    explicit LayoutManagerDesktopManagement(LayoutModelAccess& model);

    // Called after a Desktop's management mode changed, so the management
    // runtime follows it.
    LockedCallback<void>& desktopManagementRuntimeSyncHandler() { return desktopManagementRuntimeSyncHandler_; }
    // Switches the active Desktop's management; turning it on rebuilds the
    // Desktop from its windows now, or leaves it pending while management
    // is paused. The settings import names its own pause as the one a
    // resume ignores.
    DesktopManagementSnapshot setActiveDesktopManagementMode(DesktopManagementMode mode, const std::optional<std::string>& expectedNativeSpaceID = std::nullopt,
                                                             const std::optional<std::string>& resumeIgnoringSafetyPauseSource = std::nullopt);
    // The palette's switch of a Desktop shown on some display, named by the
    // management key its row captured; a Desktop other than the active one
    // is only marked, and resumes when it becomes active.
    DesktopManagementSnapshot setCommandPaletteDesktopManagementMode(DesktopManagementMode mode, const std::string& expectedNativeSpaceID);
    // Finishes the active Desktop's pending resume; true when it did.
    bool reconcilePendingActiveDesktopResumeIfNeeded() override;

private:
    struct ResumeMemento;
    struct ModeSwitchOutcome;
    void runDesktopManagementModeSwitch(ModeSwitchOutcome& outcome, DesktopManagementMode mode, const std::optional<std::string>& expectedNativeSpaceID,
                                        const std::optional<std::string>& resumeIgnoringSafetyPauseSource);
    DesktopManagementSnapshot finishDesktopResume(ModeSwitchOutcome& outcome, const std::optional<std::string>& resumeIgnoringSafetyPauseSource);
    void rollBackFailedDesktopResume(const ModeSwitchOutcome& outcome);
    std::optional<ResumeMemento> resumeMemento(const std::shared_ptr<DesktopProfile>& profile) const;
    CapturedWindowFrames captureVisibleWindowFrames();
    // On the model queue: the automatic placement records (only that
    // Desktop's when a key is given), every frame rejection and every
    // enrollment intent.
    void forgetAutomaticEnrollmentMemory(const std::optional<std::string>& desktopKey);
    void turnOffDesktopManagement(const NativeSpaceInfo& space, const std::string& key, bool finishesFocusTransition);
    void clearDirectionalIntentForModeChange();
    void traceDesktopManagement(std::string_view event, const std::optional<std::string>& key) const;

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
    LockedCallback<void> desktopManagementRuntimeSyncHandler_;
};

}  // namespace corvane
