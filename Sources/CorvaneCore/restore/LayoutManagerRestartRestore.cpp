// Starting the restore, sealing at power-off, the questions enrollment asks
// about a window, enrollment notes and the diagnostics component.

#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/restore/LayoutManagerRestartRestore.hpp"

#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/restore/RestartRestoreWindowMoving.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/ProcessServices.hpp"

namespace corvane {

// Runs start in startRestartRestore, which turns the journal's pending restore into a run whose
// callbacks come back here for the initialised Desktops, the census and each pass. Journal saves
// and the power-off seal gather their content on the model queue and differ in the journal call
// they end with. Enrollment asks restartRestoreHolds and restartRestoreDecides, which combine
// pending moves, held bundles and the placement store. The engine is reached through a weak
// pointer locked for each call, so a call made after the engine is gone ends early with an empty
// or negative answer.
LayoutManagerRestartRestore::LayoutManagerRestartRestore(Services services)
    : manager_(std::move(services.manager)),
      runtime_(services.runtime),
      log_(services.log),
      journal_(std::move(services.journal)),
      journalDirectory_(std::move(services.journalDirectory)),
      windowServer_(std::move(services.windowServer)),
      applications_(std::move(services.applications)),
      refocusQueue_(runtime_.makeSerialQueue("corvane.restart-restore.refocus", QualityOfService::userInitiated)) {}

bool LayoutManagerRestartRestore::journalIsEnabled() const { return journal_ && journal_->isEnabled(); }

void LayoutManagerRestartRestore::setSpaceMover(std::shared_ptr<RestartRestoreWindowMoving> mover) {
    spaceMover_.withLock([&](auto& current) { current = std::move(mover); });
}

void LayoutManagerRestartRestore::setRefocus(std::function<void()> refocus) {
    refocus_.withLock([&](auto& current) { current = std::move(refocus); });
}

// The platform's answers read through the engine's collaborators; the
// callers hold the engine, so the answers without it are never asked for.
double LayoutManagerRestartRestore::restartRestoreInputIdleTime() const {
    // An installed provider is asked first and needs no engine.
    if (restartRestoreInputIdleTime_) return restartRestoreInputIdleTime_();
    const auto manager = manager_.lock();
    return manager ? manager->collaborators().inputServices->secondsSinceLastInputEvent() : 0.0;
}

std::optional<ProcessInstanceIdentity> LayoutManagerRestartRestore::restartRestoreProcessIdentity(std::int32_t pid) const {
    if (restartRestoreProcessIdentity_) return restartRestoreProcessIdentity_(pid);
    const auto manager = manager_.lock();
    if (!manager) return std::nullopt;
    return ProcessInstanceIdentity::current(pid, *manager->collaborators().processServices);
}

// Both providers are plain members without a lock, while the census reads the process identity
// provider on the run's queue. They have to be in place before startRestartRestore.
void LayoutManagerRestartRestore::setRestartRestoreInputIdleTime(InputIdleTimeProvider provider) { restartRestoreInputIdleTime_ = std::move(provider); }

void LayoutManagerRestartRestore::setRestartRestoreProcessIdentity(ProcessIdentityProvider provider) {
    restartRestoreProcessIdentity_ = std::move(provider);
}

// Without a journal, or when the journal hands out nothing, run_ stays null and the diagnostics
// report ranThisLaunch as false. The object must already be owned by a shared_ptr, or
// weak_from_this() is empty and the callbacks do nothing.
void LayoutManagerRestartRestore::startRestartRestore() {
    if (!journal_) return;
    auto pending = journal_->beginRestore();
    if (!pending) return;
    // This object keeps the run in run_, so a strong capture in the run's callbacks would form a
    // cycle and neither would be freed.
    std::weak_ptr<LayoutManagerRestartRestore> weakSelf = weak_from_this();
    auto run = std::make_shared<RestartRestoreRun>(
        runtime_, log_, std::move(*pending), journal_, journalDirectory_ / RestartRestoreRun::kReportFileName, kPassInterval,
        RestartRestoreJournal::wallClock(runtime_.clock()),
        [weakSelf]() -> std::set<std::string> {
            const auto self = weakSelf.lock();
            const auto manager = self ? self->manager_.lock() : nullptr;
            if (!manager) return {};
            // Profiles are read on the model queue and the caller blocks for the answer, so this
            // callback must not run on that queue itself.
            return manager->collaborators().runtime->queue()->syncResult([&] { return self->initializedDesktopIDsOnModelQueue(); });
        },
        [weakSelf]() -> std::optional<RestartRestoreRun::Census> {
            const auto self = weakSelf.lock();
            return self ? self->restartRestoreCensus() : std::nullopt;
        },
        [weakSelf](const RestartRestorePass& pass) {
            if (const auto self = weakSelf.lock()) self->applyRestartRestorePass(pass);
        });
    // Published before start(), which returns only after the first pass, so run() and the
    // diagnostics can already see the run while that pass is under way.
    run_.withLock([&](auto& current) { current = run; });
    run->start();
}

std::set<std::string> LayoutManagerRestartRestore::initializedDesktopIDsOnModelQueue() const {
    std::set<std::string> initialized;
    const auto manager = manager_.lock();
    if (!manager) return initialized;
    for (const auto& [key, profile] : manager->collaborators().runtime->components().profileStore->profilesBySpaceID()) {
        // The set holds each profile's nativeSpaceID, the same key the journal content uses for
        // its Desktops, not the key of the map being walked.
        if (profile->isInitialized()) initialized.insert(profile->nativeSpaceID());
    }
    return initialized;
}

// The seal has two halves: beginSeal runs at once on the calling thread, completeSeal later on the
// model queue, where the content can be read. Calling this from the model queue would leave the
// queued block unable to start before the wait gave up.
void LayoutManagerRestartRestore::sealRestartRestoreJournalForPowerOff(double timeout) {
    if (!journal_) return;
    journal_->beginSeal();
    const auto manager = manager_.lock();
    if (!manager) return;
    // The block shares ownership of the semaphore, so a signal that comes after the time-out still
    // has a live object to act on.
    auto sealed = runtime_.makeSemaphore(0);
    std::weak_ptr<LayoutManagerRestartRestore> weakSelf = weak_from_this();
    manager->collaborators().runtime->queue()->async([weakSelf, sealed] {
        if (const auto self = weakSelf.lock()) {
            auto [content, initialized] = self->restartRestoreContentOnModelQueue();
            self->journal_->completeSeal(std::move(content), std::move(initialized));
        }
        // Signalled even when this object is gone, so power-off does not sit out the whole
        // time-out for nothing.
        sealed->signal();
    });
    // Power-off goes on when the model queue is too busy to seal in time;
    // the seal still completes there if the process lives on.
    sealed->wait(timeout);
}

void LayoutManagerRestartRestore::saveJournalOnModelQueue() const {
    if (!journal_) return;
    auto [content, initialized] = restartRestoreContentOnModelQueue();
    journal_->save(std::move(content), std::move(initialized));
}

void LayoutManagerRestartRestore::saveJournalForTerminationOnModelQueue() const {
    if (!journal_) return;
    auto [content, initialized] = restartRestoreContentOnModelQueue();
    journal_->saveForTermination(std::move(content), std::move(initialized));
}

// The tests run from the strongest claim to the weakest. A pending move holds the window whatever
// its bundle; otherwise a window whose bundle is not held is free. For a held bundle the placement
// store can still release the single window, so two windows of one application may get different
// answers.
bool LayoutManagerRestartRestore::restartRestoreHolds(const ManagedWindow& window) const {
    if (const auto windowID = window.windowID()) {
        const AutomaticWindowKey key{window.pid(), *windowID};
        // The moves lock is released before the held bundles are read, which keeps the rule that
        // no two of these locks are held together.
        if (moves_.withLock([&](const RestartRestoreMoveState& moves) { return moves.pending.contains(key); })) return true;
    }
    const std::string bundle = window.bundleIdentifier();
    if (!heldBundles_.withLock([&](const std::set<std::string>& held) { return held.contains(bundle); })) return false;
    const auto manager = manager_.lock();
    const auto& store = manager ? manager->placementMemory().windowPlacementStore() : nullptr;
    if (!store) return false;
    const auto identity = window.nativeWindowIdentity();
    // Without an identity neither store lookup below is possible, so the held bundle alone
    // decides.
    if (!identity) return true;
    // The application outlived a restart of this program alone: regular
    // placement memory knows the exact window.
    if (store->holdsExactEntry(*identity)) return false;
    // A noted restart placement ends the hold for this window even while its bundle stays held:
    // the place to put it is now known.
    return !store->hasRestartPlacement(*identity);
}

// Wider than restartRestoreHolds. Once a restart placement is noted, a window with no move pending
// is no longer held, yet this still answers true because the placement settles where it goes.
bool LayoutManagerRestartRestore::restartRestoreDecides(const ManagedWindow& window) const {
    if (restartRestoreHolds(window)) return true;
    const auto identity = window.nativeWindowIdentity();
    const auto manager = manager_.lock();
    const auto& store = manager ? manager->placementMemory().windowPlacementStore() : nullptr;
    return identity && store && store->hasRestartPlacement(*identity);
}

void LayoutManagerRestartRestore::noteRestartRestoreEnrollment(const ManagedWindow& window) {
    const auto manager = manager_.lock();
    const auto store = manager ? manager->placementMemory().windowPlacementStore() : nullptr;
    const auto identity = window.nativeWindowIdentity();
    // A store can only have come from a live engine, so passing this test also means manager is
    // not null below.
    if (!store || !identity || !store->hasRestartPlacement(*identity)) return;
    if (finished_.snapshot()) {
        // Forgotten on a later turn, after the enrollment that asked for it.
        manager->collaborators().runtime->queue()->async([store, identity = *identity] { store->forgetRestartPlacement(identity); });
        return;
    }
    // A set, so a window enrolled more than once before the finish is recorded once.
    enrolled_.withLock([&](auto& enrolled) { enrolled.insert(*identity); });
}

// The answer has three shapes: disabled, enabled without a run in this launch, and the full
// report. The report and the move counts are copied one after the other, so during a pass they can
// stem from slightly different moments.
nlohmann::json LayoutManagerRestartRestore::restartRestoreDiagnostics() const {
    if (!journalIsEnabled()) return {{"enabled", false}};
    const auto run = run_.snapshot();
    if (!run) return {{"enabled", true}, {"ranThisLaunch", false}};
    const RestartRestoreReport report = run->publishedReport();
    const RestartRestoreMoveState moves = moves_.snapshot();
    // Created as an object explicitly, because a default json value is null and a report without
    // matches would export null instead of {}.
    nlohmann::json tiers = nlohmann::json::object();
    for (const auto& [tier, count] : report.matchesByTier) tiers[restartRestoreMatchTierName(tier)] = count;
    // secondsToResolve is -1.0 while the report has no value, so the key is present and numeric in
    // each full report.
    return {{"enabled", true},
            {"ranThisLaunch", true},
            {"trigger", restartRestoreTriggerName(report.trigger)},
            {"slots", report.slots},
            {"matchesByTier", std::move(tiers)},
            {"wouldMove", report.wouldMove},
            {"ambiguous", report.ambiguous},
            {"unmatched", report.unmatched},
            {"waitingForApp", report.waitingForApp},
            {"displayAbsent", report.displayAbsent},
            {"missingDesktops", report.missingDesktops},
            {"moved", moves.moved},
            {"moveFailed", moves.failed},
            {"movesDisabled", moves.isDisabled},
            {"passes", report.passes},
            {"secondsToResolve", report.secondsToResolve.value_or(-1.0)},
            {"isClosed", report.isClosed}};
}

}  // namespace corvane
