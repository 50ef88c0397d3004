/*
 * Plays random steps against the retirement coordinator and checks its authorisations against the
 * simulated desktop's own record of live windows, first when they are handed out and again when
 * they are committed. The map of tracked windows ties the parts together: steps pick their targets
 * from it, a pass turns its entries into observations, and a commit is the one place that removes
 * an entry, so a closed window stays tracked until it is retired. The choices of a sequence draw
 * on one seeded generator, so a seed replays the same steps. Evidence, passes and commits take
 * their times from the runtime's uptime, which moves on between a step and its judgement.
 */
#include "CorvaneCore/retirement/WindowRemovalVerification.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "RetirementTestSupport.hpp"
#include "Support/SimDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace corvane {
namespace {

// The retirement judge's callers played against a simulated desktop that a
// seeded sequence of user, system and fault steps drives: after every step
// the shown Desktop is captured and judged as an automatic pass does, and
// every authorisation is committed at once. A window that still exists must
// never be authorised.
class RetirementSequence {
public:
    // Opens nine windows, three for each application with two on Desktop 1 and one on Desktop 2,
    // so that both Desktops have something to judge. The services must be taken before tracking,
    // which reads process identities through them.
    RetirementSequence(DeterministicRuntime& runtime, std::uint64_t seed)
        : runtime_(runtime), desktop_(runtime), random_(seed), uuids_(seed) {
        desktop_.display(Rect(0, 0, 1440, 900), 2);
        for (const char* app : {"Editor", "Viewer", "Mail"}) {
            desktop_.app(app);
            for (int desktopNumber : {1, 1, 2}) desktop_.window(std::string(app) + std::to_string(windowSerial_++), Rect(40, 60, 500, 400), desktopNumber);
        }
        services_ = desktop_.services();
        // The snapshot is a copy: keep it alive for the whole loop.
        const SimDesktopState opened = world().snapshot();
        for (const auto& [number, window] : opened.windows) track(number);
    }

    void step() {
        // Twelve equally likely draws: closing a window has two of them, and 11 changes nothing,
        // so that absences can also ripen without a new event.
        switch (std::uniform_int_distribution<int>(0, 11)(random_)) {
            case 0: sleep(); break;
            case 1: wake(); break;
            case 2: world().showSpace(desktop_.desktop(coin() ? 1 : 2)); break;
            case 3: failRoleReads(coin() ? AXError::cannotComplete : AXError::invalidUIElement); break;
            case 4: world().configure([&](SimDesktopState& state) { state.windowListLag = coin() ? 0.0 : 0.3; }); break;
            case 5: breakWindowList(); break;
            case 6:
            case 7: closeWindow(); break;
            case 8: quitApplication(); break;
            case 9: relaunchOnAReusedPID(); break;
            case 10: openWindow(); break;
            default: break;  // only time passes
        }
        // Between 0.01 and 0.30 seconds pass, so successive passes fall on both sides of the tenth
        // of a second that two absence samples must lie apart.
        runtime_.sleep(std::uniform_int_distribution<int>(1, 30)(random_) / 100.0);
        judgeShownDesktop();
    }

    int retiredCount() const { return retired_; }
    int retiredByAbsenceCount() const { return retiredByAbsence_; }

private:
    struct Tracked {
        WindowNumber number = 0;
        NativeWindowIdentity identity;
        // Set when tracking starts and not updated, so a window belongs to the Desktop it was
        // first found on.
        std::string profileID;
    };

    SimDesktop& world() { return *desktop_.world(); }
    bool coin() { return std::uniform_int_distribution<int>(0, 1)(random_) == 1; }
    // Reads the coordinator's own clock, so the times passed in agree with those it takes itself.
    double now() const { return coordinator_.uptimeProvider()(); }

    static std::string profileOf(SpaceID space) { return "space-" + std::to_string(space); }
    // The first display suffices because the constructor sets up just one.
    std::string shownProfile() { return profileOf(world().snapshot().displays.front().currentSpace); }

    void track(WindowNumber number) {
        const SimDesktopState state = world().snapshot();
        const SimWindow& window = state.windows.at(number);
        const auto process = ProcessInstanceIdentity::current(window.pid, *services_.processServices);
        // A window whose process cannot be identified, or which is not live, is left out without
        // an error, since no exact identity could be formed for it.
        if (!process || window.presence != SimWindowPresence::live) return;
        tracked_[uuids_.makeUuid()] = {number, {*process, number}, profileOf(*window.spaces.begin())};
    }

    template <class Pick>
    std::optional<std::pair<Uuid, Tracked>> randomTracked(Pick&& accept) {
        // Entries are copied, so the caller can keep using its pick after a commit has erased it
        // from the map.
        std::vector<std::pair<Uuid, Tracked>> candidates;
        for (const auto& entry : tracked_) {
            if (accept(entry.second)) candidates.push_back(entry);
        }
        // Must come before the draw: with no candidates, size() - 1 would wrap round to a huge
        // upper bound.
        if (candidates.empty()) return std::nullopt;
        return candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(random_)];
    }

    // Asks the simulated world's state and not the accessibility service or window list, so
    // injected faults cannot colour the answer that the authorisations are checked against.
    bool exists(const Tracked& window) {
        const auto state = world().snapshot();
        const auto found = state.windows.find(window.number);
        return found != state.windows.end() && found->second.presence == SimWindowPresence::live;
    }

    std::unordered_set<Uuid> trackedIDsOf(const std::string& profileID) const {
        std::unordered_set<Uuid> ids;
        for (const auto& [id, window] : tracked_) {
            if (window.profileID == profileID) ids.insert(id);
        }
        return ids;
    }

    // The sleep note: a new quarantine, then the cohort of the Desktop shown.
    void sleep() {
        world().systemWillSleep();
        // The generation is handed straight on, since a cohort is accepted just for the sleep it
        // belongs to.
        const auto generation = coordinator_.enterSleepingQuarantine();
        const std::string profile = shownProfile();
        coordinator_.recordPreSleepCohort(generation, profile, trackedIDsOf(profile));
    }

    // Can be drawn without a sleep before it or several times in a row, so the coordinator also
    // meets repeated and unannounced wakes.
    void wake() {
        world().systemDidWake();
        const std::string profile = shownProfile();
        coordinator_.reinforceWakeRecovery(profile, trackedIDsOf(profile));
    }

    void failRoleReads(AXError error) {
        // Picks a window that still exists: the point is to make a live window look dead. With
        // invalidUIElement the role read reports it as invalid, with cannotComplete as unknown,
        // for the next one to six reads.
        const auto window = randomTracked([&](const Tracked& w) { return exists(w); });
        if (!window) return;
        world().injectWindowFault(window->second.number,
                                  SimAXFault{.call = AXCall::read, .name = "AXRole", .error = error, .remainingUses = std::uniform_int_distribution<int>(1, 6)(random_)});
        // A busy application's window often drops out of the server's list too.
        if (coin()) world().configureWindow(window->second.number, [](SimWindow& w) { w.malformedListRow = true; });
    }

    void breakWindowList() {
        // 0 leaves the list unanswered, 1 makes it empty, 2 toggles one window's malformed row,
        // and 3 adds no fault. Both list settings are written in each case, so 2 and 3 also repair
        // what an earlier 0 or 1 left behind.
        const int kind = std::uniform_int_distribution<int>(0, 3)(random_);
        world().configure([&](SimDesktopState& state) {
            state.windowListUnanswered = kind == 0;
            state.windowListReplacement = kind == 1 ? std::optional(PlistValue::list({})) : std::nullopt;
        });
        if (kind == 2) {
            if (const auto window = randomTracked([&](const Tracked& w) { return exists(w); })) {
                world().configureWindow(window->second.number, [](SimWindow& w) { w.malformedListRow = !w.malformedListRow; });
            }
        }
    }

    // A real close, noted as the event source does: with corroborated
    // evidence when the removal verification confirms it.
    void closeWindow() {
        const auto window = randomTracked([&](const Tracked& w) { return exists(w); });
        if (!window) return;
        // The element is fetched before the window goes, as the verification needs the one that
        // belonged to it.
        const auto element = world().element(window->second.number);
        if (coin()) {
            world().detachWindowBacking(window->second.number);
        } else {
            world().closeWindow(window->second.number);
        }
        auto evidence = WindowDestructionEvidence::accessibilityNotification;
        // Half of the closes skip the verification and keep the plain notification, and so does a
        // close the verification does not confirm. Both the one-sample and the two-sample proof
        // are exercised this way.
        if (coin()) {
            const auto confirmed = verification_->confirm({{element, window->second.identity}});
            if (confirmed.contains(window->second.identity)) evidence = WindowDestructionEvidence::corroboratedWindowRemoval;
        }
        // The time is read after the verification, which may have waited and moved the clock. Half
        // of the notices also set a deadline 0.2 seconds ahead for a window that is still listed.
        coordinator_.recordAXDestruction(window->second.identity, "windowDestroyed", now(), coin() ? std::optional(now() + 0.2) : std::nullopt,
                                         evidence);
    }

    // The termination retirement: every tracked window of the process,
    // each committed in its own transaction.
    void quitApplication() {
        const auto window = randomTracked([&](const Tracked& w) { return exists(w); });
        if (!window) return;
        const auto process = window->second.identity.process;
        world().quitApplication(process.pid);
        quitPIDs_.push_back(process.pid);
        std::vector<WindowRetirementObservation> observations;
        for (const auto& [id, tracked] : tracked_) {
            // Matches the process instance and not just the pid, so windows of a later process on
            // a reused pid are left alone. The observations are collected first because each
            // commit below erases from the map this loop walks.
            if (tracked.identity.process == process) observations.push_back(observationOf(id, tracked, WindowLiveness::invalid, false, false));
        }
        for (const auto& authorization : coordinator_.authorizeProcessTermination(process, observations, now())) {
            commit({.authorization = authorization, .profileID = authorization.profileID, .nativeIdentity = authorization.nativeIdentity});
        }
    }

    void relaunchOnAReusedPID() {
        if (quitPIDs_.empty()) return;
        // Takes back the pid that quit last and removes it from the list, so one quit allows one
        // relaunch. The new window shares its pid with retired ones, which tests that identities
        // are not confused by number alone.
        const ProcessID pid = quitPIDs_.back();
        quitPIDs_.pop_back();
        world().launchApplication({.pid = pid, .name = "Relaunched" + std::to_string(pid)});
        track(world().openWindow({.pid = pid, .title = "Again" + std::to_string(windowSerial_++)}));
    }

    void openWindow() {
        // Borrows the process of a window that still exists, which ensures that the application is
        // running.
        const auto window = randomTracked([&](const Tracked& w) { return exists(w); });
        if (!window) return;
        track(world().openWindow({.pid = window->second.identity.process.pid, .title = "New" + std::to_string(windowSerial_++)}));
    }

    // The work area is fixed and a fresh wrapper is never reported, so these sequences recover
    // windows through a valid role or a listed row.
    WindowRetirementObservation observationOf(const Uuid& id, const Tracked& window, WindowLiveness liveness, bool listed,
                                              bool processEvidence) const {
        return {.trackingID = id,
                .nativeIdentity = window.identity,
                .processIdentity = window.identity.process,
                .profileID = window.profileID,
                .workAreaID = 1,
                .liveness = liveness,
                .exactCGWindowIsPresent = listed,
                .freshWrapperIsPresent = false,
                .targetProcessEvidenceIsPresent = processEvidence};
    }

    WindowLiveness liveness(const Tracked& window) {
        const auto role = services_.accessibility->copyAttributeValue(world().element(window.number), "AXRole");
        if (role) return WindowLiveness::valid;
        // An invalid element speaks for a destroyed window; another error, such as a busy
        // application's cannotComplete, says nothing either way and must not count as absence.
        return role.error() == AXError::invalidUIElement ? WindowLiveness::invalid : WindowLiveness::unknown;
    }

    // An automatic pass over the shown Desktop.
    void judgeShownDesktop() {
        const std::string profile = shownProfile();
        // Health, signature and listing are derived from this one reading, so they cannot
        // contradict each other through a change in between.
        const auto rows = DebugWindows::snapshots(*services_.windowServer);
        const auto signature = WindowRetirementSnapshotSignature::fromSnapshots(rows);
        // Rows that give no signature count as partial, which withholds authorisation for windows
        // that rest on a capture.
        const auto health = rows.empty() ? WindowRetirementCaptureHealth::empty
                                         : (signature ? WindowRetirementCaptureHealth::stableAuthoritative : WindowRetirementCaptureHealth::partial);
        std::vector<WindowRetirementObservation> observations;
        for (const auto& [id, window] : tracked_) {
            // Windows of the other Desktop are naturally missing from the screen, so judging them
            // here would mistake a hidden window for an absent one.
            if (window.profileID != profile) continue;
            const bool listed = DebugWindows::containsOnScreenWindow(window.identity, rows);
            const bool processEvidence = signature && signature->hasTargetProcessEvidence(window.identity, window.identity.windowID);
            observations.push_back(observationOf(id, window, liveness(window), listed, processEvidence));
        }
        const auto dispositions = coordinator_.observe(observations, health, signature, WorkspaceEventKind::timer, now());
        for (const auto& disposition : dispositions) {
            const auto authorization = testing::authorizationOf(disposition);
            if (!authorization) continue;
            // A fatal assertion leaves just this method; the loop over the steps then sees the
            // failure and stops the sequence.
            ASSERT_FALSE(exists(tracked_.at(authorization->trackingID))) << "authorised a window that still exists";
            // Retirements through the end of a process are left out, so this number shows whether
            // the harder proof by absence was reached at all.
            if (authorization->reason != WindowRetirementReason::processTerminated) ++retiredByAbsence_;
            // Passes on the very capture the authorisation was judged by, with nothing slept or
            // changed since, so the commit is checked against matching facts.
            commit({.authorization = *authorization,
                    .profileID = profile,
                    .nativeIdentity = authorization->nativeIdentity,
                    .captureHealth = health,
                    .captureSignature = signature,
                    .targetProcessEvidenceIsPresent = true});
        }
    }

    void commit(const WindowRetirementCommitValidation& validation) {
        const Uuid id = validation.authorization.trackingID;
        // The erasing and counting sit in the callback, so a window whose commit does not go
        // through stays tracked and comes up in later passes.
        coordinator_.commitIfCurrent({validation}, now(), [&] {
            EXPECT_FALSE(exists(tracked_.at(id))) << "retired a window that still exists";
            tracked_.erase(id);
            ++retired_;
        });
    }

    DeterministicRuntime& runtime_;
    SimDesktopBuilder desktop_;
    std::mt19937_64 random_;
    SeededUuidGenerator uuids_;
    PlatformServices services_;
    int windowSerial_ = 1;
    // An ordered map keyed by seeded UUIDs gives the same iteration order on each run; random
    // picks and the order of observations depend on it.
    std::map<Uuid, Tracked> tracked_;
    std::vector<ProcessID> quitPIDs_;
    int retired_ = 0;
    int retiredByAbsence_ = 0;

    TestClock clock_{0};
    RecordingSystemLog systemLog_;
    SessionHealthMonitor sessionHealth_;
    AppLog log_{clock_, systemLog_, sessionHealth_};
    // Built on the runtime and the log, so it is declared after them. Its uptime comes from the
    // runtime, which means that a simulated sleep also ages evidence and deadlines.
    WindowRetirementCoordinator coordinator_{runtime_, log_, {}, [this] { return runtime_.uptime(); }};
    // Uses the same simulated services as the passes, so injected faults reach the verification
    // too. The detached-backing probe answers false throughout, which leaves the role read and the
    // window list to confirm a removal, and waiting moves simulated time.
    std::shared_ptr<WindowRemovalVerification> verification_ = std::make_shared<WindowRemovalVerification>(WindowRemovalVerification::Probes{
        .readRole =
            [this](const AXElement& element) {
                const auto role = services_.accessibility->copyAttributeValue(element, "AXRole");
                return role ? AXError::success : role.error();
            },
        .captureIDs = [this] { return WindowRemovalVerification::allWindowIDs(*services_.windowServer); },
        .confirmDetachedBacking = [](const ObservedWindowRemovalCandidate&, double) { return false; },
        .wait = [this](double seconds) { runtime_.sleep(seconds); },
        .now = [this] { return runtime_.uptime(); },
    });
};

TEST(RetirementRandomSequences, NoWindowThatStillExistsIsEverAuthorised) {
    int retired = 0;
    int retiredByAbsence = 0;
    forEachSeed(40, [&](DeterministicRuntime& runtime, std::uint64_t seed) {
        RetirementSequence sequence(runtime, seed);
        // Stops at the first failure, since further steps would pile later errors on top of the
        // one that matters.
        for (int step = 0; step < 100 && !::testing::Test::HasFailure(); ++step) sequence.step();
        // Summed over the seeds because a single sequence may retire few windows; the check at the
        // end needs more than 10 by absence in total.
        retired += sequence.retiredCount();
        retiredByAbsence += sequence.retiredByAbsenceCount();
    });
    // The sequences do retire windows, closed ones by absence too, so the
    // property is not vacuous.
    if (sweepsEverySeed()) EXPECT_GT(retiredByAbsence, 10) << retired;
}

}  // namespace
}  // namespace corvane
