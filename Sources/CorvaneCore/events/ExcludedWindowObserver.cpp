/*
 * Works out which parts of excluded windows are visible on screen and reports them when they
 * change. Notifications and a repeating timer lead to publishCurrentFrames on the main queue,
 * which gathers the inputs; framesOfCurrentRows computes on a serial work queue, and
 * applyPublishedFrames takes the result back on the main queue. Requests made while a result is
 * awaited collapse into one further run. Generation numbers let blocks from before a stop or a
 * newer burst be ignored. The bundle identifier cache is replaced as a whole, not edited, because
 * the work queue reads it too.
 */
#include "CorvaneCore/events/ExcludedWindowObserver.hpp"

#include "CorvaneCore/system/DebugWindows.hpp"

#include <algorithm>
#include <tuple>

namespace corvane {

namespace {

std::optional<Rect> intersection(const Rect& first, const Rect& second) {
    const double minX = std::max(first.minX(), second.minX());
    const double minY = std::max(first.minY(), second.minY());
    const double maxX = std::min(first.maxX(), second.maxX());
    const double maxY = std::min(first.maxY(), second.maxY());
    // Rectangles that only touch do not intersect, so an occluder beside a piece leaves it in one
    // part.
    if (maxX <= minX || maxY <= minY) return std::nullopt;
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// The parts of `piece` outside `occluder`: above, below, left and right of
// their intersection, each kept only with a positive size.
void appendUncovered(const Rect& piece, const Rect& occluder, std::vector<Rect>& out) {
    const auto covered = intersection(piece, occluder);
    if (!covered) {
        out.push_back(piece);
        return;
    }
    // Above and below take the full width, left and right only the covered height, so the parts do
    // not overlap. A 100 x 100 piece at the origin covered from (20, 30) to (70, 70) leaves 100 x
    // 30 above, 100 x 30 below, 20 x 40 left and 30 x 40 right: 8000 of its 10000 square points.
    const Rect parts[] = {
        Rect(piece.minX(), piece.minY(), piece.width(), covered->minY() - piece.minY()),
        Rect(piece.minX(), covered->maxY(), piece.width(), piece.maxY() - covered->maxY()),
        Rect(piece.minX(), covered->minY(), covered->minX() - piece.minX(), covered->height()),
        Rect(covered->maxX(), covered->minY(), piece.maxX() - covered->maxX(), covered->height()),
    };
    // A side without room has size 0 here, so a wholly covered piece adds nothing.
    for (const Rect& part : parts) {
        if (part.width() > 0 && part.height() > 0) out.push_back(part);
    }
}

// A dialog over a WorkArea's bottom edge would have the light bar drawn
// across it: it reaches from above the edge to the edge or below it, and
// shares part of the edge's width.
bool reachesBottomEdge(const DebugWindowSnapshot& window, const std::vector<Rect>& workAreas) {
    // In these coordinates y grows downwards, so maxY is the bottom. With a WorkArea ending at
    // 900, a dialog from 700 to 900 counts; one from 700 to 899 stays above the edge, and one
    // starting at 900 lies below it.
    const Rect frame = window.bounds.rect();
    return std::ranges::any_of(workAreas, [&](const Rect& workArea) {
        return frame.minY() < workArea.maxY() && frame.maxY() >= workArea.maxY() && frame.minX() < workArea.maxX() && frame.maxX() > workArea.minX();
    });
}

// Orders by all four numbers, so the same frames found in another stacking order end up in the
// same sequence and are not announced as a change.
bool frameOrder(const Rect& first, const Rect& second) {
    return std::make_tuple(first.minX(), first.minY(), first.width(), first.height()) <
           std::make_tuple(second.minX(), second.minY(), second.width(), second.height());
}

}  // namespace

std::shared_ptr<ExcludedWindowObserver> ExcludedWindowObserver::make(Services services, Parameters parameters) {
    // The scheduled blocks rely on weak_from_this, so a shared_ptr has to own the observer before
    // start is called.
    return std::shared_ptr<ExcludedWindowObserver>(new ExcludedWindowObserver(std::move(services), std::move(parameters)));
}

ExcludedWindowObserver::SnapshotsProvider ExcludedWindowObserver::systemSnapshotsProvider(std::shared_ptr<WindowServer> windowServer) {
    return [windowServer = std::move(windowServer)] { return DebugWindows::sharedSnapshots(*windowServer); };
}

ExcludedWindowObserver::BundleIdentifierProvider ExcludedWindowObserver::systemBundleIdentifierProvider(std::shared_ptr<ApplicationWorkspace> applications) {
    return [applications = std::move(applications)](ProcessID pid) -> std::optional<std::string> {
        const auto application = applications->application(pid);
        return application != nullptr ? application->bundleIdentifier() : std::nullopt;
    };
}

ExcludedWindowObserver::ExcludedWindowObserver(Services services, Parameters parameters)
    : services_(std::move(services)),
      parameters_(std::move(parameters)),
      mainQueue_(services_.runtime.mainQueue()),
      workQueue_(services_.runtime.makeSerialQueue(std::string(kWorkQueueLabel), QualityOfService::userInitiated)) {}

void ExcludedWindowObserver::start() {
    if (isRunning_) return;
    // Set before the first publish at the end of this method, which would otherwise return without
    // doing anything.
    isRunning_ = true;
    const auto weak = weak_from_this();

    for (const auto name : {workspace_notification::kApplicationDidActivate, workspace_notification::kApplicationDidLaunch,
                            workspace_notification::kApplicationDidTerminate, workspace_notification::kApplicationDidHide,
                            workspace_notification::kApplicationDidUnhide, workspace_notification::kActiveSpaceDidChange}) {
        // A launch or a quit may hand a pid to another application.
        const bool forgetsBundleIdentifiers =
            name == workspace_notification::kApplicationDidLaunch || name == workspace_notification::kApplicationDidTerminate;
        // The callback only queues a block, so the observer's state is touched on the main queue
        // whichever thread posts. The weak pointer keeps the registration from holding the
        // observer alive.
        workspaceObservers_.push_back(services_.workspaceNotifications.addObserver(std::string(name), [weak, forgetsBundleIdentifiers, mainQueue = mainQueue_](const Notification&) {
            mainQueue->async([weak, forgetsBundleIdentifiers] {
                auto observer = weak.lock();
                if (observer == nullptr) return;
                // A new empty map takes the place of the old one, which a computation on the work
                // queue may still be reading.
                if (forgetsBundleIdentifiers) observer->bundleIdentifiersByPID_ = std::make_shared<const BundleIdentifierCache>();
                observer->scheduleLifecycleReconciliation();
            });
        }));
    }

    const auto onDefault = [&](std::string_view name, NotificationSender sender, void (ExcludedWindowObserver::*action)()) {
        auto block = [weak, action, mainQueue = mainQueue_](const Notification&) {
            mainQueue->async([weak, action] {
                if (auto observer = weak.lock()) ((*observer).*action)();
            });
        };
        ownWindowObservers_.push_back(sender != nullptr ? services_.defaultNotifications.addObserver(std::string(name), sender, std::move(block))
                                                        : services_.defaultNotifications.addObserver(std::string(name), std::move(block)));
    };
    // These can arrive in streams, as during a drag, and take the single coalesced refresh; the
    // group below takes the repeated one.
    for (const auto name : {default_notification::kManagedWindowOverlayGeometryDidChange, default_notification::kWindowDidMove,
                            default_notification::kWindowDidBecomeKey, default_notification::kWindowDidResize}) {
        onDefault(name, nullptr, &ExcludedWindowObserver::scheduleGeometryRefresh);
    }
    for (const auto name : {default_notification::kWindowDidMiniaturize, default_notification::kWindowDidDeminiaturize,
                            default_notification::kWindowWillClose, default_notification::kApplicationDidChangeScreenParameters,
                            default_notification::kWindowRulesDidChange}) {
        onDefault(name, nullptr, &ExcludedWindowObserver::scheduleLifecycleReconciliation);
    }
    // The exclusion store announces its changes with itself as the sender.
    const NotificationSender exclusionStore = static_cast<const UserAppExclusionStore*>(parameters_.exclusionStore.get());
    // Without an exclusion store the sender is null, and the helper above then registers for this
    // name from any sender.
    onDefault(default_notification::kUserAppExclusionsDidChange, exclusionStore, &ExcludedWindowObserver::scheduleLifecycleReconciliation);

    // The timer limits how long a change that none of these notifications reports can go
    // unnoticed.
    reconciliationTimer_ = services_.runtime.scheduleRepeatingTimer(mainQueue_, kReconciliationInterval, kReconciliationInterval, [weak] {
        if (auto observer = weak.lock()) observer->publishCurrentFrames();
    });
    publishCurrentFrames();
}

void ExcludedWindowObserver::stop() {
    isRunning_ = false;
    // A result still on its way now carries an old number and is dropped on arrival. As the drop
    // does not clear the in-flight flag, it is cleared here; otherwise publishing would stay
    // blocked after the next start.
    ++publishGeneration_;
    publishInFlight_ = false;
    publishRequested_ = false;
    cancelGeometryRefresh();
    // This one number guards both the geometry refresh and the lifecycle refreshes, should a block
    // get past its cancellation.
    ++lifecycleRefreshGeneration_;
    for (const auto& item : lifecycleRefreshWorkItems_) item->cancel();
    lifecycleRefreshWorkItems_.clear();
    if (reconciliationTimer_ != nullptr) reconciliationTimer_->cancel();
    reconciliationTimer_ = nullptr;
    for (const auto& token : workspaceObservers_) services_.workspaceNotifications.removeObserver(token);
    workspaceObservers_.clear();
    for (const auto& token : ownWindowObservers_) services_.defaultNotifications.removeObserver(token);
    ownWindowObservers_.clear();
    // The last frames and the bundle identifier cache remain.
}

void ExcludedWindowObserver::cancelGeometryRefresh() {
    if (geometryRefreshWorkItem_ != nullptr) geometryRefreshWorkItem_->cancel();
    geometryRefreshWorkItem_ = nullptr;
}

void ExcludedWindowObserver::scheduleGeometryRefresh() {
    // The first event fixes the time of the refresh and later ones are absorbed until it has run.
    // A long drag therefore keeps producing refreshes instead of pushing a single one back.
    if (!isRunning_ || geometryRefreshWorkItem_ != nullptr) return;
    geometryRefreshWorkItem_ = mainQueue_->asyncAfter(kGeometryRefreshDelay, [weak = weak_from_this(), generation = lifecycleRefreshGeneration_] {
        auto observer = weak.lock();
        // An outdated block leaves before it clears the work item, since that member may already
        // hold a newer one.
        if (observer == nullptr || !observer->isRunning_ || observer->lifecycleRefreshGeneration_ != generation) return;
        observer->geometryRefreshWorkItem_ = nullptr;
        observer->publishCurrentFrames();
    });
}

void ExcludedWindowObserver::scheduleLifecycleReconciliation() {
    if (!isRunning_) return;
    // A burst supersedes everything pending.
    cancelGeometryRefresh();
    // The call publishes once for each delay in the list, so a window list that settles only after
    // the notification is still picked up by a later run. Raising the number also voids blocks
    // that cancel comes too late for.
    const std::uint64_t generation = ++lifecycleRefreshGeneration_;
    for (const auto& item : lifecycleRefreshWorkItems_) item->cancel();
    lifecycleRefreshWorkItems_.clear();
    for (const double delay : kLifecycleRefreshDelays) {
        lifecycleRefreshWorkItems_.push_back(mainQueue_->asyncAfter(delay, [weak = weak_from_this(), generation] {
            auto observer = weak.lock();
            if (observer != nullptr && observer->lifecycleRefreshGeneration_ == generation) observer->publishCurrentFrames();
        }));
    }
}

void ExcludedWindowObserver::publishCurrentFrames() {
    if (!isRunning_) return;
    if (publishInFlight_) {
        // However many requests come in during a run, they leave one flag, and
        // applyPublishedFrames answers it with a single run on fresh inputs.
        publishRequested_ = true;
        return;
    }
    publishInFlight_ = true;
    const std::uint64_t generation = ++publishGeneration_;

    // Everything that belongs to the main queue is collected here, so the computation works on its
    // own copy and reads no member of the observer.
    ComputationInputs inputs;
    inputs.excludedBundleIdentifiers = parameters_.exclusionStore != nullptr ? parameters_.exclusionStore->bundleIdentifiers() : std::set<std::string>{};
    const auto screens = services_.screens.screens();
    inputs.firstScreenTop = screens.empty() ? 0 : screens.front().frame.maxY();
    inputs.ownPID = services_.processServices.currentProcessID();
    if (services_.emptyWorkAreaPanelWindowNumbers) inputs.emptyWorkAreaPanels = services_.emptyWorkAreaPanelWindowNumbers();
    if (parameters_.windowRulePolicy != nullptr) inputs.ruleExcludedWindowIDs = parameters_.windowRulePolicy->excludedWindowIDs();
    inputs.bundleIdentifiers = bundleIdentifiersByPID_;
    if (services_.shownWorkAreaFrames) {
        // The framework's coordinates to the window server's: the same flip
        // at the first screen's edge, which is its own inverse.
        for (const Rect& frame : services_.shownWorkAreaFrames()) inputs.workAreas.push_back(screenRectFromGlobal(frame, inputs.firstScreenTop));
    }

    // The slot with the last computation is used only inside these blocks, which the serial queue
    // runs one after another, so it needs no lock. The block shares ownership of it and can finish
    // after the observer is gone.
    workQueue_->async([weak = weak_from_this(), mainQueue = mainQueue_, inputs = std::move(inputs), snapshots = parameters_.snapshotsProvider,
                       bundles = parameters_.bundleIdentifierProvider, last = lastComputation_, generation] {
        auto result = framesOfCurrentRows(*last, inputs, snapshots, bundles);
        mainQueue->async([weak, result = std::move(result), generation] {
            if (auto observer = weak.lock()) observer->applyPublishedFrames(result.frames, result.lookups, generation);
        });
    });
}

ExcludedWindowObserver::ComputationResult ExcludedWindowObserver::framesOfCurrentRows(LastComputationSlot& last, const ComputationInputs& inputs,
                                                                                      const SnapshotsProvider& snapshotsProvider,
                                                                                      const BundleIdentifierProvider& bundleIdentifierProvider) {
    Rows rows = snapshotsProvider ? snapshotsProvider() : nullptr;
    if (rows == nullptr) rows = std::make_shared<const std::vector<DebugWindowSnapshot>>();
    // When neither pointer orders before the other, both belong to the same control block: it is
    // the same list, recognised without comparing rows. The empty list that stands in for a null
    // answer is new each time and does not match.
    const bool sameRows = last && !last->rows.owner_before(rows) && !rows.owner_before(last->rows);
    if (sameRows && last->inputs == inputs) return {last->frames, {}};
    auto result = computeFrames(inputs, *rows, bundleIdentifierProvider);
    // The provider's answers may change meanwhile.
    if (result.lookups.empty()) {
        last = LastComputation{rows, inputs, result.frames};
    } else {
        // A result that needed lookups is not reused. Its answers go into the cache through
        // applyPublishedFrames, and a later run that finds them there can be kept.
        last.reset();
    }
    return result;
}

// Filters the rows, marks the excluded ones and leaves the geometry to visibleCutoutFrames.
// Ordinary windows stay in the list although they are not cut out, because they can cover excluded
// ones.
ExcludedWindowObserver::ComputationResult ExcludedWindowObserver::computeFrames(const ComputationInputs& inputs, const std::vector<DebugWindowSnapshot>& rows,
                                                                                const BundleIdentifierProvider& bundleIdentifierProvider) {
    ComputationResult result;
    // The rows are the list's own, pointed at rather than copied.
    std::vector<const DebugWindowSnapshot*> snapshots;
    snapshots.reserve(rows.size());
    std::set<std::int64_t> dialogIDs;
    for (const auto& snapshot : rows) {
        if (snapshot.bounds.width < 1 || snapshot.bounds.height < 1) continue;
        const bool own = snapshot.ownerPID == inputs.ownPID;
        // This program's panels (the palette, Find Window) and pop-ups (a
        // menu, a drop-down list) lie above the normal layer and are cut
        // out too; the other windows it places itself are the overlays,
        // which must not cut themselves away.
        const bool ownPanel = own && (!snapshot.isPlacedByClient || snapshot.isPopUp);
        const bool overBottomEdge = snapshot.isDialog && reachesBottomEdge(snapshot, inputs.workAreas);
        // A row on another layer that is neither an own panel nor a dialog over the edge is
        // dropped here, so it neither cuts nor covers.
        if (snapshot.layer != 0 && !ownPanel && !overBottomEdge) continue;
        // Such a dialog is cut out whichever application owns it, even one that is not excluded.
        if (overBottomEdge) dialogIDs.insert(snapshot.windowID);
        // Leaving the panel out of the list means that it is not cut out and does not hide an
        // excluded window behind it either.
        if (own && inputs.emptyWorkAreaPanels.contains(static_cast<WindowNumber>(snapshot.windowID))) continue;
        snapshots.push_back(&snapshot);
    }

    // Answered in place, not copied: a map's entries stay where they are
    // while others are added.
    const auto bundleIdentifier = [&](ProcessID pid) -> const std::optional<std::string>& {
        // A cached entry without an identifier is an answer too: that process is not asked about
        // again. New answers are collected apart, because the shared cache is read-only here.
        if (const auto cached = inputs.bundleIdentifiers->find(pid); cached != inputs.bundleIdentifiers->end()) return cached->second;
        if (const auto looked = result.lookups.find(pid); looked != result.lookups.end()) return looked->second;
        return result.lookups.emplace(pid, bundleIdentifierProvider ? bundleIdentifierProvider(pid) : std::nullopt).first->second;
    };
    std::set<std::int64_t> excludedIDs = inputs.ruleExcludedWindowIDs;
    excludedIDs.insert(dialogIDs.begin(), dialogIDs.end());
    for (const DebugWindowSnapshot* snapshot : snapshots) {
        const auto owner = static_cast<ProcessID>(snapshot->ownerPID);
        // The pid is compared first, so this program's own windows need no identifier lookup.
        bool excluded = owner == inputs.ownPID;
        if (!excluded) {
            const auto& identifier = bundleIdentifier(owner);
            excluded = identifier && inputs.excludedBundleIdentifiers.contains(*identifier);
        }
        if (excluded) excludedIDs.insert(snapshot->windowID);
    }

    for (const Rect& frame : visibleCutoutFrames(std::move(snapshots), excludedIDs)) {
        // Window-server coordinates to the framework's, flipped at the first
        // screen's top edge.
        result.frames.push_back(screenRectFromGlobal(frame, inputs.firstScreenTop));
    }
    std::sort(result.frames.begin(), result.frames.end(), frameOrder);
    return result;
}

std::vector<Rect> ExcludedWindowObserver::visibleCutoutFrames(const std::vector<DebugWindowSnapshot>& snapshots, const std::set<std::int64_t>& excludedIDs) {
    std::vector<const DebugWindowSnapshot*> listed;
    listed.reserve(snapshots.size());
    // The pointers lead into the caller's vector, which outlives the call; the returned rectangles
    // are copies.
    for (const auto& snapshot : snapshots) listed.push_back(&snapshot);
    return visibleCutoutFrames(std::move(listed), excludedIDs);
}

std::vector<Rect> ExcludedWindowObserver::visibleCutoutFrames(std::vector<const DebugWindowSnapshot*> frontToBack, const std::set<std::int64_t>& excludedIDs) {
    // Without an excluded window there is nothing to cut out, whatever covers what.
    if (excludedIDs.empty()) return {};
    // The lowest order is the frontmost window, and rows of equal order keep the sequence they
    // came in. The loop below depends on this: what it has already passed lies in front.
    std::stable_sort(frontToBack.begin(), frontToBack.end(), [](const auto* first, const auto* second) { return first->order < second->order; });

    std::vector<Rect> occluders;
    std::vector<Rect> cutouts;
    for (const DebugWindowSnapshot* listed : frontToBack) {
        const DebugWindowSnapshot& snapshot = *listed;
        // A window on another layer counts only when it is excluded; otherwise it does not even
        // hide what is behind it.
        if (snapshot.layer != 0 && !excludedIDs.contains(snapshot.windowID)) continue;
        const Rect frame = snapshot.bounds.rect();
        if (frame.width() <= 0 || frame.height() <= 0) continue;
        if (excludedIDs.contains(snapshot.windowID)) {
            // The window starts as one piece and each window in front cuts it further. If an
            // ordinary window covers the left 50 points of an excluded 100 x 100 window at the
            // origin, the piece (50, 0) of 50 x 100 remains.
            std::vector<Rect> pieces{frame};
            for (const Rect& occluder : occluders) {
                if (pieces.empty()) break;
                std::vector<Rect> remaining;
                for (const Rect& piece : pieces) appendUncovered(piece, occluder, remaining);
                pieces = std::move(remaining);
            }
            cutouts.insert(cutouts.end(), pieces.begin(), pieces.end());
        }
        // Added after its own turn, as a window would otherwise cover itself. Excluded windows are
        // added too, so where two of them overlap the area is cut out once, for the front one.
        occluders.push_back(frame);
    }
    return cutouts;
}

void ExcludedWindowObserver::applyPublishedFrames(const std::vector<Rect>& frames, const BundleIdentifierCache& lookups, std::uint64_t generation) {
    // Made void by stop() or a restart.
    if (generation != publishGeneration_ || !isRunning_) return;
    publishInFlight_ = false;
    // Entries learnt since the computation began are newer: they stay.
    const bool learnt = std::ranges::any_of(lookups, [&](const auto& entry) { return !bundleIdentifiersByPID_->contains(entry.first); });
    if (learnt) {
        // Merged into a copy because the current map may be shared with the work queue; emplace
        // leaves pids that are already present as they are.
        auto merged = std::make_shared<BundleIdentifierCache>(*bundleIdentifiersByPID_);
        for (const auto& [pid, identifier] : lookups) merged->emplace(pid, identifier);
        bundleIdentifiersByPID_ = std::move(merged);
    }
    // The last frames outlive stop, so a restart that finds the same ones announces nothing. They
    // are stored before the callback, so a call that leads back here compares with the new frames.
    if (frames != lastFrames_) {
        lastFrames_ = frames;
        if (parameters_.onFramesChanged) parameters_.onFramesChanged(frames);
    }
    // The in-flight flag is already cleared above; were it still set, this call would only record
    // another request and start nothing.
    if (publishRequested_) {
        publishRequested_ = false;
        publishCurrentFrames();
    }
}

}  // namespace corvane
