// Visible-window captures come one after another while little changes on
// the desktop: a tiling pass moves a few windows of many. A process whose
// windows the platform reports unchanged since its last capture is built
// again from what that capture read, as new records with new tracking ids,
// instead of asking its application again. Only what a fresh read would
// give exactly is rebuilt so: nothing traced or logged while it was read,
// no window rule, no subrole re-read (which depends on time), and frames
// read through the same Accessibility service whose revision is kept.

#include <algorithm>

#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowIdentityMatching.hpp"

namespace corvane {
namespace {

// More processes than a desktop runs at once; past it, the ones gone are
// forgotten together.
constexpr std::size_t kMostRememberedProcesses = 4096;
// Every this many captures, the processes none of the last this many asked
// for are forgotten: the broad capture of every pass asks for every process
// with a window.
constexpr std::uint64_t kCapturesBeforeForgetting = 64;

bool isWithin(int index, std::size_t size) { return index >= 0 && index < static_cast<int>(size); }

// Whether every verdict says the application is ignored (true), none does
// (false), or they differ (absent: the stores changed during the reads).
std::optional<bool> ignoredByEveryVerdict(const std::vector<WindowManageability>& verdicts, const std::string& appName) {
    const WindowManageability ignored = WindowManageability::ignoredApplication(appName);
    const auto count = std::count_if(verdicts.begin(), verdicts.end(), [&](const WindowManageability& verdict) { return verdict == ignored; });
    if (count == 0) return false;
    if (count == static_cast<std::ptrdiff_t>(verdicts.size())) return true;
    return std::nullopt;
}

}  // namespace

std::set<std::string> AccessibilityWindowController::ruledBundleIdentifiers() const {
    std::set<std::string> bundles;
    for (const WindowRule& rule : windowRules_->state().rules) {
        if (rule.enabled) bundles.insert(rule.bundleIdentifier);
    }
    return bundles;
}

void AccessibilityWindowController::forgetProcessesNotCapturedLately() {
    rememberedCohorts_.withLock([](RememberedCaptureCohorts& remembered) {
        ++remembered.captures;
        if (remembered.captures % kCapturesBeforeForgetting != 0) return;
        std::erase_if(remembered.byPID,
                      [&](const auto& entry) { return remembered.captures - entry.second.lastCapture >= kCapturesBeforeForgetting; });
    });
}

std::vector<std::optional<std::uint64_t>> AccessibilityWindowController::cohortRevisions(const std::vector<ProcessID>& pids) {
    // Frames read elsewhere move with nothing the revision counts.
    if (frameAccessor_->framesReadFrom() != &accessibility()) return std::vector<std::optional<std::uint64_t>>(pids.size());
    return accessibility().windowsRevisions(pids);
}

AccessibilityWindowController::CaptureCohort AccessibilityWindowController::canonicalCohort(ProcessID pid, std::vector<DebugWindowSnapshot> snapshots,
                                                                                            std::optional<std::uint64_t> revision,
                                                                                            bool includingUnmanaged,
                                                                                            const std::set<std::string>& ruledBundles) {
    if (revision) {
        if (auto remembered = rememberedCohort(pid, *revision, snapshots, includingUnmanaged, ruledBundles)) return std::move(*remembered);
    }
    auto cohort = captureCohort(pid, std::move(snapshots), includingUnmanaged);
    const auto legacy = identityMatching_->matchSnapshots(cohort.snapshots, cohort.candidates);
    const bool traced = logCanonicalIdentityShadow(pid, legacy.associations, cohort.snapshots, cohort.candidates, cohort.resolution);
    if (revision) {
        rememberCohort(cohort, *revision, includingUnmanaged, traced, ruledBundles);
    } else {
        rememberedCohorts_.withLock([&](RememberedCaptureCohorts& remembered) { remembered.byPID.erase(pid); });
    }
    return cohort;
}

std::optional<AccessibilityWindowController::CaptureCohort> AccessibilityWindowController::rememberedCohort(
    ProcessID pid, std::uint64_t windowsRevision, std::vector<DebugWindowSnapshot>& snapshots, bool includingUnmanaged,
    const std::set<std::string>& ruledBundles) {
    const auto remembered = rememberedCohorts_.withLock([&](RememberedCaptureCohorts& cohorts) -> std::shared_ptr<const RememberedCaptureCohort> {
        const auto found = cohorts.byPID.find(pid);
        if (found == cohorts.byPID.end()) return nullptr;
        found->second.lastCapture = cohorts.captures;
        return found->second.cohort;
    });
    if (!remembered || remembered->windowsRevision != windowsRevision || remembered->includingUnmanaged != includingUnmanaged ||
        remembered->snapshots != snapshots) {
        return std::nullopt;
    }
    if (remembered->ignoredApplication) {
        const auto& owner = remembered->listed.front();
        if (ruledBundles.contains(owner.bundleIdentifier)) return std::nullopt;
        if (isIgnoredApplication(owner.bundleIdentifier, owner.appName) != *remembered->ignoredApplication) return std::nullopt;
    }

    CaptureCohort cohort{.pid = pid, .snapshots = std::move(snapshots), .isRemembered = true};
    std::vector<Uuid> earlierIDs;
    for (std::size_t index = 0; index < remembered->listed.size(); ++index) {
        ManagedWindow::Init init = remembered->listed[index];
        // Every listed window takes an id, as when it is read anew.
        init.trackingID = uuids_->makeUuid();
        if (!remembered->kept[index]) continue;
        earlierIDs.push_back(remembered->listed[index].trackingID);
        cohort.windows.push_back(ManagedWindow::make(init));
    }
    for (std::size_t index = 0; index < cohort.windows.size(); ++index) {
        cohort.candidates.push_back(
            WindowIdentityCandidate{static_cast<int>(index), cohort.windows[index], remembered->frames[index], std::nullopt, std::nullopt});
    }
    cohort.resolution = remembered->resolution;
    for (auto& association : cohort.resolution.associations) {
        if (!association.trackingID || !isWithin(association.candidateIndex, cohort.windows.size())) continue;
        const auto index = static_cast<std::size_t>(association.candidateIndex);
        if (*association.trackingID == earlierIDs[index]) association.trackingID = cohort.windows[index]->trackingID();
    }
    return cohort;
}

void AccessibilityWindowController::rememberCohort(const CaptureCohort& cohort, std::uint64_t windowsRevision, bool includingUnmanaged, bool traced,
                                                   const std::set<std::string>& ruledBundles) {
    const auto rememberable = [&]() -> std::shared_ptr<const RememberedCaptureCohort> {
        if (traced) return nullptr;
        const auto& listed = cohort.listed;
        if (std::any_of(listed.begin(), listed.end(), [](const auto& init) { return init.identityMismatch.has_value(); })) return nullptr;
        auto remembered = std::make_shared<RememberedCaptureCohort>();
        remembered->windowsRevision = windowsRevision;
        remembered->includingUnmanaged = includingUnmanaged;
        remembered->snapshots = cohort.snapshots;
        remembered->listed = listed;
        remembered->kept = cohort.kept;
        for (const auto& candidate : cohort.candidates) remembered->frames.push_back(candidate.frame);
        remembered->resolution = cohort.resolution;
        if (includingUnmanaged || listed.empty()) return remembered;
        // The manageability tests read rules only for a bundle that one
        // names, and re-read a subrole other than the standard one on a
        // clock; a rule looked for before and after the reads was there
        // for none of them.
        const auto& owner = listed.front();
        if (ruledBundles.contains(owner.bundleIdentifier) || ruledBundleIdentifiers().contains(owner.bundleIdentifier)) return nullptr;
        if (std::any_of(listed.begin(), listed.end(), [](const auto& init) { return init.subrole != ax_value::kStandardWindowSubrole; })) {
            return nullptr;
        }
        remembered->ignoredApplication = ignoredByEveryVerdict(cohort.verdicts, owner.appName);
        if (!remembered->ignoredApplication) return nullptr;
        return remembered;
    }();
    rememberedCohorts_.withLock([&](RememberedCaptureCohorts& remembered) {
        auto& cohorts = remembered.byPID;
        if (!rememberable) {
            cohorts.erase(cohort.pid);
            return;
        }
        if (cohorts.size() >= kMostRememberedProcesses && !cohorts.contains(cohort.pid)) cohorts.clear();
        cohorts[cohort.pid] = RememberedCaptureCohorts::Entry{rememberable, remembered.captures};
    });
}

}  // namespace corvane
