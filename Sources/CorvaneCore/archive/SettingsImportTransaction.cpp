/*
 * Replaces the current settings with an archive's in a chain of asynchronous steps, each started
 * by the previous one's continuation. The chain pauses management, captures the old state, makes
 * the recovery record, replaces the stores and hot keys, reconciles the live workspace and then
 * commits the record. A failure before replacement ends the import at once, a later one before the
 * commit step goes through rollBack, and one from the commit step onwards leaves the new settings
 * in place under a pause. Members filled by early steps, such as memento_, record_ and the
 * previous values, are read by later ones, so the order of steps matters.
 */
#include "CorvaneCore/archive/SettingsImportTransaction.hpp"

#include <set>

#include "CorvaneCore/archive/LayoutManagerSettingsArchiveModelAdapter.hpp"
#include "CorvaneCore/autotile/FeedbackPresenter.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/desktops/LayoutManagerDesktopManagement.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ManagementSnapshot.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/Storage.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

namespace pause = safety_pause_source;

// The settings stores' own pauses, which an import clears and a rollback
// sets again.
const std::set<std::string>& importSettingsStorePauseSources() {
    // kSettingsImport is left out on purpose: the import's own pause must outlast the lifting of
    // these and must not be recorded as something to put back. kSettingsImportRollback is listed
    // so that it is recorded, but liftStorePauses skips it and clears it by a separate call.
    static const std::set<std::string> sources{pause::kLayouts,      pause::kSpaceLayouts, pause::kExcludedApps, pause::kDesktopManagement,
                                               pause::kWindowRules,  pause::kLaunchers,    pause::kSettingsImportRollback};
    return sources;
}

// Puts the separator only between entries: "a" and "b" with ", " give "a, b", one entry stands
// alone and an empty list gives an empty string.
std::string importJoined(const std::vector<std::string>& entries, const std::string& separator) {
    std::string joined;
    for (const auto& entry : entries) joined += (joined.empty() ? "" : separator) + entry;
    return joined;
}

// Rethrows the stored error to learn its type, so the pointer must not be null. Only a
// DesktopProfileError with the superseded code gives true; anything else counts as a real failure
// and is not retried.
bool importStepWasSuperseded(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DesktopProfileError& refused) {
        return refused.code() == DesktopProfileError::Code::focusTransitionSuperseded;
    } catch (...) {
        return false;
    }
}

// A desktop without a mapping counts as managed. With only A mapped, to unmanaged, asking for B
// gives managed, so an archive that omits the active desktop can still change its mode.
DesktopManagementMode importModeOf(const std::map<std::string, DesktopManagementMode>& mappings, const std::string& key) {
    const auto found = mappings.find(key);
    return found == mappings.end() ? DesktopManagementMode::managed : found->second;
}

}  // namespace

// Only stores its arguments; nothing runs until start. The object must be owned by a shared_ptr,
// because the steps call shared_from_this and their continuations keep it alive until the chain
// ends.
SettingsImportTransaction::SettingsImportTransaction(const SettingsArchiveCollaborators& collaborators, CorvaneSettingsArchive archive, bool recovering,
                                                     PreservedRecordHandler onPreservedRecord)
    : services_(collaborators), archive_(std::move(archive)), recovering_(recovering), onPreservedRecord_(std::move(onPreservedRecord)) {}

// Runs the work on the settings work queue and then calls exactly one of the two continuations:
// next when the work returned, failed with the error when it threw. The work returns nothing, so a
// monostate stands in for its result.
void SettingsImportTransaction::onQueue(std::function<void()> work, Step next, Failure failed) {
    services_.work->run<std::monostate>(
        [work = std::move(work)] {
            work();
            return std::monostate{};
        },
        [next = std::move(next), failed = std::move(failed)](SettingsWorkResult<std::monostate> result) {
            if (result) {
                next();
            } else {
                failed(result.error());
            }
        });
}

// A pause the import has just set or lifted reconciles the management
// runtime in a main-queue block, which takes launch and closure authority
// back; admitted before that block ran, the explicit operation would find
// its closure intent superseded and be refused. The step therefore starts
// after the main work queued so far.
void SettingsImportTransaction::explicitly(std::function<void(const Capability&)> body, Step next, Failure failed) {
    // The body takes two hops: first behind the main work already queued, then onto the work
    // queue, where the gate runs it. An exception thrown by the body reaches failed like that of
    // any other queued work.
    auto self = shared_from_this();
    services_.work->afterQueuedMainWork([self, body = std::move(body), next = std::move(next), failed = std::move(failed)]() mutable {
        std::shared_ptr<ExplicitLayoutController> gate = self->services_.explicitGate;
        self->onQueue([gate, body = std::move(body)] { gate->perform(body); }, std::move(next), std::move(failed));
    });
}

// Steps 1 and 2: one import at a time, and management paused while it runs.
void SettingsImportTransaction::start(Completion completion) {
    completion_ = std::move(completion);
    // A second import is refused through its own completion and not through end, because end would
    // clear the in-progress flag that belongs to the import still running.
    if (services_.hotKeys->settingsImportInProgress()) {
        completion_(std::make_exception_ptr(SettingsArchiveError::busy()));
        return;
    }
    services_.hotKeys->setSettingsImportInProgress(true);
    // A recovering import also takes the rollback pause. failBeforeReplacing lifts only the import
    // pause, so management stays paused if a recovery fails before it has replaced anything.
    if (recovering_) services_.managementState->setSafetyPause(pause::kSettingsImportRollback, kRestoringBackupReason);
    services_.managementState->setSafetyPause(pause::kSettingsImport, kImportInProgressReason);
    captureMemento();
}

// Steps 3 and 4.
void SettingsImportTransaction::captureMemento() {
    // The memento is captured before any store changes, since restoreWorkspace depends on it to
    // put back the workspace and the layout settings. The active desktop's key is read only
    // afterwards, and an error in either part ends the import with nothing to undo.
    auto self = shared_from_this();
    explicitly([self](const Capability&) { self->memento_ = self->services_.layoutSettings->captureSettingsImportWorkspaceMemento(); },
               [self] {
                   self->onQueue([self] { self->activeKey_ = self->services_.layoutManager->activeDesktopManagementSnapshot().nativeSpaceID; },
                                 [self] { self->prepare(); }, [self](std::exception_ptr error) { self->failBeforeReplacing(error); });
               },
               [self](std::exception_ptr error) { self->failBeforeReplacing(error); });
}

// Step 5: what a rollback needs, and the new values.
void SettingsImportTransaction::prepare() {
    // These copies must be taken before replaceStores runs, as they are what the rollback writes
    // back. The layout settings are not among them because the memento covers those.
    previousMappings_ = services_.desktopManagement->snapshot().mappings;
    previousExclusions_ = services_.exclusions->all();
    previousRules_ = services_.windowRules->state().rules;
    previousLaunchers_ = services_.launchers->userLaunchers();
    previousHotKeys_ = services_.hotKeys->settingsArchive();
    previousAppearance_ = services_.appearance->settings();

    // Launchers that may not be imported are dropped and logged, and do not fail the import. Later
    // steps use keptLaunchers_, never the archive's full list.
    const LauncherEligibility::ImportSplit split = services_.importableLaunchers(archive_.launchers);
    keptLaunchers_ = split.kept;
    if (!split.dropped.empty()) {
        std::vector<std::string> dropped;
        for (const auto& launcher : split.dropped) dropped.push_back(launcher.bundleIdentifier);
        services_.log.desktop().info("[settings] Import skipped launchers that " + services_.ordinaryApplicationTrait + ": " + importJoined(dropped, ", "));
    }
    // Both modes are looked up for the same desktop, the old one in the current mappings and the
    // new one in the archive. Without an active key they are not set here, so later code checks
    // activeKey_ before comparing them.
    if (activeKey_) {
        previousMode_ = importModeOf(previousMappings_, *activeKey_);
        newMode_ = importModeOf(archive_.desktopManagementMappings, *activeKey_);
    }
    // When the archive has desktop layers, the snapshot is built from them and
    // desktopConfigurations is not used. Otherwise the configurations are taken and the layers
    // stay empty.
    newLayoutSettings_ = archive_.desktopLayers
                             ? WorkspaceLayoutSettingsSnapshot::fromLayers(archive_.customLayouts, *archive_.desktopLayers, archive_.defaultLayoutID)
                             : WorkspaceLayoutSettingsSnapshot{archive_.customLayouts, archive_.desktopConfigurations, std::nullopt, archive_.defaultLayoutID};
    // Keeps the reasons as well as the sources, because liftStorePauses clears them and a rollback
    // has to set the same text again. In a recovering import this includes the rollback pause that
    // start has just set.
    for (const auto& recorded : services_.managementState->safetyPauses())
        if (importSettingsStorePauseSources().contains(recorded.source)) recordedPauses_.push_back(recorded);
    beginRecoveryRecord();
}

// Steps 6 and 7.
void SettingsImportTransaction::beginRecoveryRecord() {
    auto self = shared_from_this();
    // No store is replaced until begin has returned, so an import that is killed halfway always
    // leaves a record to restore from. Passing recovering_ means that only a recovering import may
    // move a damaged record aside; an ordinary one stops here.
    onQueue([self] { self->record_ = self->services_.journal->begin(self->recovering_); },
            [self] {
                // The handler is called after every successful begin, with an empty path when no
                // damaged record was moved.
                if (self->onPreservedRecord_) self->onPreservedRecord_(self->record_->preservedRecord);
                self->replaceStores();
            },
            [self](std::exception_ptr error) {
                // This pause is set before failBeforeReplacing lifts the import pause, so
                // management does not resume in between and stays paused after the import has
                // ended.
                self->services_.managementState->setSafetyPause(pause::kSettingsImportRollback,
                                                                "Settings import could not establish its recovery record: " + SettingsRollback::describe(error));
                self->failBeforeReplacing(error);
            });
}

// Step 8: the first refusal stops the step.
void SettingsImportTransaction::replaceStores() {
    // A throw skips the stores that follow, while those already replaced keep the new values until
    // rollBack restores them. If the launchers are refused, for example, the layouts, mappings,
    // exclusions and rules are already new and the appearance is still old.
    auto self = shared_from_this();
    explicitly(
        [self](const Capability&) {
            const SettingsArchiveCollaborators& s = self->services_;
            s.layoutSettings->replaceWorkspaceLayoutSettings(*self->newLayoutSettings_);
            s.desktopManagement->replaceMappings(self->archive_.desktopManagementMappings);
            s.exclusions->replaceAll(self->archive_.excludedApps);
            s.windowRules->replaceAll(self->archive_.windowRules, /*recovering=*/true, std::nullopt);
            s.launchers->replaceAll(self->keptLaunchers_);
            s.appearance->replace(self->archive_.appearance);
        },
        [self] { self->importHotKeys(); }, [self](std::exception_ptr error) { self->rollBack(error); });
}

// Step 9.
void SettingsImportTransaction::importHotKeys() {
    // The hot keys are imported in the background and report through a callback, where a null
    // error means success. They come after the stores, so a refusal here has to roll all of those
    // back.
    auto self = shared_from_this();
    services_.hotKeys->importSettingsArchiveInBackground(archive_.hotkeys, [self](std::exception_ptr error) {
        if (error) {
            self->rollBack(error);
        } else {
            self->liftStorePauses();
        }
    });
}

// Steps 10 and 11: the stores hold the archive's settings now.
void SettingsImportTransaction::liftStorePauses() {
    // Reached only after every store and the hot keys have accepted the new settings. The import
    // pause is still set, so management does not resume while the live desktop is being brought
    // into line.
    for (const auto& source : importSettingsStorePauseSources())
        if (source != pause::kSettingsImportRollback) services_.managementState->setSafetyPause(source, std::nullopt);
    services_.managementState->temporarilyClearSettingsImportRecoveryPause();
    auto self = shared_from_this();
    // The key is written on the work queue and read in the continuation, so it lives in a shared
    // object that both closures own.
    auto keyNow = std::make_shared<std::optional<std::string>>();
    onQueue([self, keyNow] { *keyNow = self->services_.layoutManager->activeDesktopManagementSnapshot().nativeSpaceID; },
            [self, keyNow] {
                // The live switch is made only if the same desktop is still active and its mode
                // differs. If the user has moved to another desktop since the key was captured,
                // switching now would apply the mode to the wrong one; the imported mapping is
                // already stored either way.
                if (self->activeKey_ && *keyNow == self->activeKey_ && self->previousMode_ != self->newMode_) {
                    self->applyActiveDesktopMode();
                } else {
                    self->reconcileWorkspace();
                }
            },
            [self](std::exception_ptr error) { self->rollBack(error); });
}

// Step 12: the store says the old mode again so that switching the live
// Desktop sees a change and acts on it.
void SettingsImportTransaction::applyActiveDesktopMode() {
    // Set before the first change, so that restoreActiveDesktopMode also undoes a switch that
    // failed halfway. Going from managed to unmanaged, the store already says unmanaged from
    // replaceStores; it is set back to managed first, and then the live switch to unmanaged is
    // made.
    modeChangeStarted_ = true;
    auto self = shared_from_this();
    explicitly([self](const Capability&) { self->services_.desktopManagement->setMode(self->previousMode_, *self->activeKey_); },
               [self] {
                   self->onQueue(
                       [self] { self->services_.layoutManager->desktopManagement().setActiveDesktopManagementMode(self->newMode_, std::nullopt, pause::kSettingsImport); },
                       [self] {
                           if (self->newMode_ == DesktopManagementMode::unmanaged && self->services_.hideOverlays) self->services_.hideOverlays();
                           self->reconcileWorkspace();
                       },
                       [self](std::exception_ptr error) { self->rollBack(error); });
               },
               [self](std::exception_ptr error) { self->rollBack(error); });
}

// Steps 13 and 14. A focus change the program hears of while the
// reconciliation runs supersedes its explicit operation: an application the
// window manager focused as the import's own open panel closed is reported
// after the deferred routing of activations, well after the import began.
// The refused reconciliation has put model, layers and frames back, so it
// runs again under a new operation; only a focus change at every attempt
// ends the import.
void SettingsImportTransaction::reconcileWorkspace(int attempt) {
    auto self = shared_from_this();
    // Compares only the window gap: a change from 8 to 12 asks for the layout to be applied again,
    // while other appearance changes do not.
    const bool reapply = archive_.appearance.windowGap != previousAppearance_.windowGap;
    // Handles errors from the explicit reconciliation only. The steps after it fail straight into
    // rollBack, so they are never repeated by a retry.
    const Failure refused = [self, attempt](std::exception_ptr error) {
        if (attempt < kReconciliationAttempts && importStepWasSuperseded(error)) {
            self->reconcileWorkspace(attempt + 1);
        } else {
            self->rollBack(error);
        }
    };
    explicitly(
        [self, reapply](const Capability& capability) {
            self->services_.layoutSettings->reconcileLoadedProfilesWithWorkspaceLayoutSettings(capability, std::string(pause::kSettingsImport), reapply);
        },
        [self] {
            self->onQueue(
                [self] {
                    // Applications that have a user launcher are detached together with the
                    // excluded ones. An identifier found in both sets appears once in the merged
                    // set.
                    std::set<std::string> excluded = self->services_.exclusions->bundleIdentifiers();
                    excluded.merge(self->services_.launchers->userBundleIdentifiers());
                    // Never fails: windows that could not be detached stay.
                    self->services_.explicitGate->applyUserAppExclusions(excluded, *self->services_.explicitModel);
                },
                [self] {
                    // The order is hot key registration, then dropping the undo operation, then
                    // the commit. The record is still in place during the first two, so a failure
                    // in either can still be rolled back.
                    self->reconcileRegistration([self] { self->onQueue([self] { self->services_.layoutManager->invalidateUndoOperation(); },
                                                                       [self] { self->commitRecoveryRecord(); },
                                                                       [self](std::exception_ptr error) { self->rollBack(error); }); },
                                                [self](std::exception_ptr error) { self->rollBack(error); });
                },
                [self](std::exception_ptr error) { self->rollBack(error); });
        },
        refused);
}

// Whether management is available, asked on the work queue, then given to
// the hot keys on the main thread.
void SettingsImportTransaction::reconcileRegistration(Step next, Failure failed) {
    // next is called outside the try block, so an exception from a later step is not taken for a
    // registration failure, and failed and next are never both called.
    auto self = shared_from_this();
    auto available = std::make_shared<bool>(false);
    onQueue([self, available] { *available = self->services_.layoutManager->effectiveManagementAvailability().isAvailable(); },
            [self, available, next, failed] {
                try {
                    self->services_.hotKeys->reconcileRegistration(*available);
                } catch (...) {
                    rethrowIfRuntimeInterruption(std::current_exception());
                    failed(std::current_exception());
                    return;
                }
                next();
            },
            failed);
}

// Steps 16 and 17. The stored recovery reason goes before the record: a
// kill right after the commit must not bring back a pause for an import
// that succeeded, and a kill before it finds the record, which restores
// the reason it captured.
void SettingsImportTransaction::commitRecoveryRecord() {
    auto self = shared_from_this();
    onQueue(
        [self] {
            // The defaults may be absent, in which case only the record is committed.
            if (self->services_.defaults) self->services_.defaults->removeValue(SettingsImportJournal::kRecoveryReasonKey);
            self->services_.journal->commit(*self->record_);
        },
        [self] {
            // Both pauses are lifted before availability is asked again, because the answer taken
            // earlier was given while the import pause was still set. The record is gone by now,
            // so a registration failure is reported through failAfterCommit and not rolled back.
            self->services_.managementState->setSafetyPause(pause::kSettingsImportRollback, std::nullopt);
            self->services_.managementState->setSafetyPause(pause::kSettingsImport, std::nullopt);
            self->reconcileRegistration([self] { self->finishSuccessfully(); },
                                        [self](std::exception_ptr error) { self->failAfterCommit("Settings were imported, but hotkey registration failed: ", error); });
        },
        [self](std::exception_ptr error) { self->failAfterCommit("Settings import could not commit its recovery record: ", error); });
}

// Steps 19 and 20.
void SettingsImportTransaction::finishSuccessfully() {
    auto self = shared_from_this();
    // The layout is shown only when the appearance changed and a presenter exists. The import has
    // already succeeded, so an error from showing it is dropped and the completion still gets
    // null.
    if (archive_.appearance == previousAppearance_ || !services_.feedback) {
        end(nullptr);
        return;
    }
    onQueue([self] { self->services_.feedback->showLayout(nullptr); }, [self] { self->end(nullptr); }, [self](std::exception_ptr) { self->end(nullptr); });
}

// For errors raised before any store was touched, so there is nothing to restore. Pauses under
// other sources stay as they are.
void SettingsImportTransaction::failBeforeReplacing(std::exception_ptr error) {
    services_.managementState->setSafetyPause(pause::kSettingsImport, std::nullopt);
    end(error);
}

// Keeps the imported settings but leaves management paused with the reason. The new pause is set
// before the import pause is lifted, so there is no moment without one.
void SettingsImportTransaction::failAfterCommit(const std::string& reasonPrefix, std::exception_ptr error) {
    services_.managementState->setSafetyPause(pause::kSettingsImportRollback, reasonPrefix + SettingsRollback::describe(error));
    services_.managementState->setSafetyPause(pause::kSettingsImport, std::nullopt);
    end(error);
}

// Every path that got past the busy check ends here, which is what clears the in-progress flag.
// That happens before the completion is called, so the completion may start another import.
void SettingsImportTransaction::end(std::exception_ptr error) {
    services_.hotKeys->endSettingsImport();
    if (completion_) completion_(error);
}

bool SettingsImportTransaction::activeDesktopModeChanges() const { return activeKey_ && previousMode_ != newMode_; }

void SettingsImportTransaction::rollBack(std::exception_ptr error) {
    // Kept as the error to report at the end. Failures of the rollback itself are collected
    // separately in rollback_, and each rollback step goes on to the next even when it fails.
    failingError_ = error;
    restoreStores();
}

// Rollback step 1: every store back, each tried; any failure is one entry.
void SettingsImportTransaction::restoreStores() {
    auto self = shared_from_this();
    explicitly(
        [self](const Capability&) {
            const SettingsArchiveCollaborators& s = self->services_;
            // A collector local to this step, separate from rollback_. Its failures are thrown on
            // as one error, so if launchers and appearance both fail, rollback_ still gains a
            // single entry.
            SettingsRollback stores;
            stores.attempt("desktop management", [&] { s.desktopManagement->replaceMappings(self->previousMappings_); });
            stores.attempt("app exclusions", [&] { s.exclusions->replaceAll(self->previousExclusions_); });
            stores.attempt("window rules", [&] { s.windowRules->replaceAll(self->previousRules_, /*recovering=*/true, std::nullopt); });
            stores.attempt("launchers", [&] { s.launchers->replaceAll(self->previousLaunchers_); });
            stores.attempt("appearance", [&] { s.appearance->replace(self->previousAppearance_); });
            if (!stores.failures().empty()) std::rethrow_exception(stores.finish(self->failingError_, *s.managementState, s.log));
        },
        [self] { self->restoreHotKeys(); },
        [self](std::exception_ptr error) {
            // Rethrowing inside attempt is how an error that arrived through a callback is added
            // to the list of failures. The later rollback steps use the same form.
            self->rollback_.attempt("desktop management and exclusions", [&] { std::rethrow_exception(error); });
            self->restoreHotKeys();
        });
}

// Rollback step 2.
void SettingsImportTransaction::restoreHotKeys() {
    auto self = shared_from_this();
    services_.hotKeys->importSettingsArchiveInBackground(previousHotKeys_, [self](std::exception_ptr error) {
        if (error) self->rollback_.attempt("hotkeys", [&] { std::rethrow_exception(error); });
        self->restoreActiveDesktopMode();
    });
}

// Rollback step 3: also when the mode change itself failed part-way.
void SettingsImportTransaction::restoreActiveDesktopMode() {
    auto self = shared_from_this();
    // Nothing needs undoing if the live switch was never started, even when the imported mapping
    // differs, because restoreStores has already put the stored mappings back.
    if (!modeChangeStarted_ || !activeDesktopModeChanges()) {
        restoreWorkspace();
        return;
    }
    onQueue(
        [self] {
            const SettingsArchiveCollaborators& s = self->services_;
            // If another desktop is active by now, its mode must not be touched, and returning
            // counts as success. Otherwise the store is first set to the new mode, as in
            // applyActiveDesktopMode, so that the switch back is seen as a change.
            if (s.layoutManager->activeDesktopManagementSnapshot().nativeSpaceID != self->activeKey_) return;
            s.explicitGate->perform([&](const Capability&) { s.desktopManagement->setMode(self->newMode_, *self->activeKey_); });
            s.layoutManager->desktopManagement().setActiveDesktopManagementMode(self->previousMode_, std::nullopt, pause::kSettingsImport);
        },
        [self] { self->restoreWorkspace(); },
        [self](std::exception_ptr error) {
            self->rollback_.attempt("active desktop policy", [&] { std::rethrow_exception(error); });
            self->restoreWorkspace();
        });
}

// Rollback step 4: the memento also puts back the layout settings.
void SettingsImportTransaction::restoreWorkspace() {
    // Runs after the mode has been switched back, so that the workspace is restored under the
    // desktop's old mode. rollBack is only reached once the memento exists, so it can be
    // dereferenced here.
    auto self = shared_from_this();
    explicitly([self](const Capability& capability) { self->services_.layoutSettings->restoreSettingsImportWorkspaceMemento(*self->memento_, capability); },
               [self] { self->restoreRecordedPauses(); },
               [self](std::exception_ptr error) {
                   self->rollback_.attempt("workspace membership, history and frames", [&] { std::rethrow_exception(error); });
                   self->restoreRecordedPauses();
               });
}

// Rollback steps 5 and 6.
void SettingsImportTransaction::restoreRecordedPauses() {
    // Sets again what liftStorePauses cleared, with the original reasons. This comes before the
    // incomplete-recovery pause, which uses the rollback source too and would otherwise be
    // overwritten by the recorded reason.
    for (const auto& recorded : recordedPauses_) services_.managementState->setSafetyPause(recorded.source, recorded.reason);
    const auto incompletePause = [self = shared_from_this()] {
        self->services_.managementState->setSafetyPause(
            pause::kSettingsImportRollback, "Settings recovery is incomplete. Management remains paused. " + importJoined(self->rollback_.failures(), "; "));
    };
    if (!rollback_.failures().empty()) {
        // The record stays: the next start-up restores from it.
        incompletePause();
        finishRollback();
        return;
    }
    auto self = shared_from_this();
    onQueue(
        [self] {
            std::lock_guard<Mutex> held(self->services_.journal->accessLock());
            // When created is false, the record belongs to an earlier unfinished import and holds
            // the settings from before that one. This rollback has only returned to the state
            // before the present import, so the older record must stay, and the throw leads to the
            // incomplete pause.
            if (!self->record_->created) throw SettingsImportJournal::JournalError(SettingsImportJournal::JournalError::Code::pending);
            self->services_.journal->commit(*self->record_);
        },
        [self] { self->finishRollback(); },
        [self, incompletePause](std::exception_ptr error) {
            self->rollback_.attempt("settings recovery record cleanup", [&] { std::rethrow_exception(error); });
            incompletePause();
            self->finishRollback();
        });
}

// Rollback steps 7 to 9.
void SettingsImportTransaction::finishRollback() {
    // Lifted before reconcileRegistration asks for availability, so that the answer depends only
    // on the pauses that remain after the rollback.
    services_.managementState->setSafetyPause(pause::kSettingsImport, std::nullopt);
    auto self = shared_from_this();
    const auto report = [self] {
        const std::exception_ptr reported = self->rollback_.finish(self->failingError_, *self->services_.managementState, self->services_.log);
        self->services_.managementState->setSafetyPause(pause::kSettingsImport, std::nullopt);
        self->end(reported);
    };
    // The report runs whether or not registration succeeds. A failure is added to rollback_ first,
    // so that it is included when finish builds the error given to the completion.
    reconcileRegistration(report, [self, report](std::exception_ptr error) {
        self->rollback_.attempt("hotkey registration", [&] { std::rethrow_exception(error); });
        report();
    });
}

}  // namespace corvane
