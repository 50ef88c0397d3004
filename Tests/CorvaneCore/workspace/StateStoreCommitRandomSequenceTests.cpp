/*
 * Runs seeded random commits against a store and checks after each that it took effect as a whole
 * or not at all. A step first plans a commit as a closure, then snapshots the Desktops, registry
 * and windows, runs the closure and compares. Planning leaves the windows it hands in and the
 * publish flag in members that the closure and the checks read later, so a plan has to be run
 * before the next one is made. Store and registry errors count as a normal outcome, provided
 * nothing changed. The test at the end repeats this for 40 seeds, with and without enforced
 * identity.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CorvaneCore/workspace/CommitTestSupport.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;
using M = AutomaticMutation;

constexpr std::uint32_t kCommitSequenceWindowCount = 12;
// Numbers above the pool name windows no map holds.
constexpr std::uint32_t kHighestNumber = kCommitSequenceWindowCount + 2;

// Random proposals, and now and then another kind of commit, against three
// random Desktops whose windows live in the canonical registry. After every
// commit either the model is valid and each Desktop's revision moved by one
// exactly when it changed, or the commit threw and nothing changed at all.
class RandomCommitSequence {
public:
    RandomCommitSequence(std::uint64_t seed, bool enforced) : random_(seed), store_(registry_, enforced, logs_.log) {
        a_ = makeProfile(kDesktopA, seed);
        b_ = makeProfile(kDesktopB, seed + 1000);
        c_ = makeProfile("display:any|space-uuid:C", seed + 2000);
        shape(*a_, halves());
        addLayer(*a_, "Second");
        shape(*b_, halves());
        shape(*c_, columns());
        // The callbacks keep this, so the object must stay at its address while its Desktops can
        // publish.
        for (const auto& profile : profiles()) profile->setOnPublishedMutation([this, key = profile->nativeSpaceID()] { ++publications_[key]; });
        for (std::uint32_t number = 1; number <= kCommitSequenceWindowCount; ++number) {
            // Varies which identity parts are missing. Window 5 gets pid 102, window id 1005 and
            // no launch date; window 4 gets pid 101, a launch date and no window id. Windows 4, 8
            // and 12 lack a window id but have pids 101, 102 and 100, so their keys of pid and
            // window id still differ.
            pool_.add(WindowSpec{.number = number,
                                 .pid = static_cast<std::int32_t>(100 + number % 3),
                                 .launchDate = number % 5 == 0 ? std::nullopt : std::optional(Date{1000}),
                                 .windowID = number % 4 == 0 ? std::nullopt : std::optional<std::int64_t>(1000 + number)});
            scatter(number);
        }
        // The scattered placements were written straight to the Desktops, bypassing the store.
        // They are normalised and then brought into the registry before the first check, so that a
        // later violation can be put down to a step.
        for (const auto& profile : profiles()) WorkspaceStateStore::normalize(*profile);
        store_.synchronizeCanonicalIdentity(profiles(), 0);
        EXPECT_TRUE(violations().empty()) << "the random start is invalid";
    }

    void step(std::uint64_t eventID) {
        const auto target = profiles()[static_cast<std::size_t>(pick(3))];
        // Planned first, so that the windows it hands in are watched too.
        const auto commit = pick(6) == 0 ? planOther(target) : planProposal(target, eventID);
        const auto before = recordOf(profiles(), registry_.get(), watched());
        // Kept by position, which works because profiles() returns the Desktops in the same order
        // each time.
        std::vector<WorkspaceStateStore::ProfileMutationFingerprint> fingerprints;
        for (const auto& profile : profiles()) fingerprints.push_back(WorkspaceStateStore::mutationFingerprint(*profile));
        // Cleared right before the commit, so the counts checked below belong to this step.
        publications_.clear();

        bool committed = false;
        try {
            committed = commit();
        } catch (const WorkspaceStateStore::CommitError& error) {
            lastOutcome_ = error.what();
        } catch (const CanonicalWindowRegistry::Error& error) {
            lastOutcome_ = "registry: " + error.description();
        }
        SCOPED_TRACE("after " + lastAction_ + " → " + (committed ? "committed" : lastOutcome_));
        // Covers a commit that threw as well as one that returned false because it had nothing to
        // do; both must leave the snapshot and the counts untouched.
        if (!committed) {
            expectUnchanged(before, recordOf(profiles(), registry_.get(), watched()));
            EXPECT_TRUE(publications_.empty());
            return;
        }
        const auto found = violations();
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(found.empty()) << found.front();
        for (std::size_t index = 0; index < profiles().size(); ++index) {
            const auto& profile = *profiles()[index];
            const bool changed = WorkspaceStateStore::mutationFingerprint(profile) != fingerprints[index];
            // A Desktop that did not publish has no entry, and the lookup then yields 0.
            const auto published = publications_[profile.nativeSpaceID()];
            EXPECT_LE(published, 1) << profile.nativeSpaceID();
            // Ties the revision to the publications: a revision that moves silently fails here,
            // and so does a publication without a new revision.
            EXPECT_EQ(profile.revision().sequence, before.profiles[index].revision.sequence + static_cast<std::uint64_t>(published))
                << profile.nativeSpaceID();
            // A publication must come with a change in every case. The reverse is asked only when
            // the commit was told to publish, since otherwise the model may change while count and
            // revision stand still.
            EXPECT_TRUE(published == 0 || changed) << profile.nativeSpaceID() << " published without a change";
            EXPECT_TRUE(!changed || !publishes_ || published == 1) << profile.nativeSpaceID() << " changed without publishing";
        }
    }

private:
    std::vector<std::shared_ptr<DesktopProfile>> profiles() const { return {a_, b_, c_}; }

    // What the store validates: the registry takes part only while identity
    // is enforced.
    WorkspaceInvariantValidator::Violations violations() const {
        if (store_.identityIsEnforced()) return WorkspaceInvariantValidator::violations(profiles(), *registry_, false);
        WorkspaceInvariantValidator::Violations all;
        for (const auto& profile : profiles()) {
            const auto texts = WorkspaceInvariantValidator::violations(*profile);
            all.insert(all.end(), texts.begin(), texts.end());
        }
        return all;
    }
    // The bounds are inclusive, so pick(3) gives 0, 1 or 2, and count must be at least 1. The
    // distribution's algorithm is left to the standard library, so a seed repeats the same run
    // only with the same library.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    bool chance(int percent) { return pick(100) < percent; }
    // Yields 1 to 14, of which 13 and 14 are outside the pool.
    std::uint32_t pickNumber() { return static_cast<std::uint32_t>(pick(static_cast<int>(kHighestNumber))) + 1; }
    // Yields 1 to 4 without asking the Desktop which WorkAreas it has, so a user of the number has
    // to allow for a missing one, as the reorder case does.
    std::int64_t pickWorkArea() { return pick(4) + 1; }
    // The result refers into the list, which must not be empty. Callers that pass a temporary,
    // such as the one from profiles(), have to use or copy the element within the same statement.
    template <class T>
    const T& pickFrom(const std::vector<T>& list) {
        return list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))];
    }

    void scatter(std::uint32_t number) {
        const auto profile = pickFrom(profiles());
        const auto layer = pickFrom(profile->layers());
        // Takes a key from the chosen layer's own map, so an assigned placement names a WorkArea
        // that this layer has.
        const auto workArea = std::next(layer->workAreas().begin(), pick(static_cast<int>(layer->workAreas().size())))->first;
        // Three of the six values reach the default, so about half of the windows start out
        // assigned.
        switch (pick(6)) {
            case 0:
                return;  // not held anywhere
            case 1:
                profile->setPlacement(WindowPlacement::unassigned(UnassignedReason::noDestination), pool_(number), layer);
                return;
            case 2:
                profile->setPlacement(WindowPlacement::pending(PendingReason::stability, 1), pool_(number), layer);
                return;
            default:
                profile->setPlacement(WindowPlacement::assigned(profile->nativeSpaceID(), workArea), pool_(number), layer);
        }
    }

    // The object the model holds for a window, else the record's, else the pool's.
    std::shared_ptr<ManagedWindow> current(std::uint32_t number) {
        const auto trackingID = trackingIDNumber(number);
        for (const auto& profile : profiles()) {
            // The Desktops are asked in order and the first layer that holds the id wins. The
            // model's object comes before the pool's because commits can replace the wrapper.
            if (const auto layer = profile->layerContaining(trackingID)) return layer->runtimeWindowRegistry()->runtimeWindow(trackingID);
        }
        if (const auto record = registry_->record(trackingID)) return record->runtimeWindow;
        return pool_(number);
    }

    std::vector<std::shared_ptr<ManagedWindow>> watched() {
        std::vector<std::shared_ptr<ManagedWindow>> windows;
        for (std::uint32_t number = 1; number <= kCommitSequenceWindowCount; ++number) windows.push_back(current(number));
        // Wrappers handed to a commit need not be held by the model, so they are watched
        // separately to show that a refused commit left them alone.
        windows.insert(windows.end(), given_.begin(), given_.end());
        return windows;
    }

    std::string profileIDFor(const std::shared_ptr<DesktopProfile>& target) {
        // The remaining 15 percent draw from all three Desktops, the target included, so a foreign
        // Desktop is named in about 10 percent of the calls.
        return chance(85) ? target->nativeSpaceID() : pickFrom(profiles())->nativeSpaceID();
    }

    // A window for a keyed mutation: the current object, now and then a new
    // wrapper of the same window under the same or a new tracking id.
    AutomaticWindowKey keyed(std::uint32_t number, std::int32_t& pid, std::optional<std::int64_t>& windowID) {
        const auto window = number <= kCommitSequenceWindowCount ? current(number) : makeWindow(WindowSpec{.number = number, .windowID = 1000 + number});
        auto given = window;
        // Half of the new wrappers keep the tracking id and half take a new one, for example the
        // id made from 53 for window 3.
        if (chance(10)) given = window->adoptingTrackingID(chance(50) ? window->trackingID() : trackingIDNumber(50 + number));
        pid = window->pid();
        windowID = window->windowID();
        const AutomaticWindowKey key{pid, windowID};
        // Half of the windows from outside the pool stay out of the map, so the mutation then
        // names a key with no window behind it. When two mutations use the same key, the later
        // window replaces the earlier one in the map, while given_ keeps both.
        if (number <= kCommitSequenceWindowCount || chance(50)) {
            windows_.insert_or_assign(key, given);
            given_.push_back(given);
        }
        return key;
    }

    Uuid tracked(std::uint32_t number) {
        const auto trackingID = trackingIDNumber(number);
        // In one call of ten for a pool window, and for 13 and 14 each time, the id is returned
        // without a window to go with it.
        if (number <= kCommitSequenceWindowCount && chance(90)) trackedWindows_.insert_or_assign(trackingID, current(number));
        return trackingID;
    }

    WindowRetirementAuthorization authorization(std::uint32_t number, const std::shared_ptr<DesktopProfile>& target) {
        const auto window = current(number);
        WindowRetirementAuthorization authorization;
        authorization.trackingID = trackingIDNumber(number);
        authorization.nativeIdentity = window->nativeWindowIdentity();
        authorization.processIdentity = window->processInstanceIdentity();
        authorization.profileID = profileIDFor(target);
        // Looks at the target only, so a window held by another Desktop goes to the second branch
        // like an unplaced one.
        const auto placement = target->placementByTrackingID().find(authorization.trackingID);
        // For a window assigned in the target, 80 percent get its true WorkArea, 6 percent a
        // random one (30 percent of the remaining 20) and 14 percent none. This mixes
        // authorizations that fit with ones that must be refused.
        if (placement != target->placementByTrackingID().end() && placement->second.isAssigned() && chance(80)) {
            authorization.workAreaID = placement->second.asAssigned()->workAreaID;
        } else if (chance(30)) {
            authorization.workAreaID = pickWorkArea();
        }
        if (chance(10)) authorization.nativeIdentity.reset();
        return authorization;
    }

    M randomMutation(const std::shared_ptr<DesktopProfile>& target) {
        const auto number = pickNumber();
        std::int32_t pid = 0;
        std::optional<std::int64_t> windowID;
        switch (pick(18)) {
            case 0:
                // Has to be its own statement before the mutation is built, because it fills pid
                // and windowID through references and the evaluation order of arguments is not
                // fixed.
                keyed(number, pid, windowID);
                return M::place(pid, windowID, profileIDFor(target), pickWorkArea());
            case 1:
                keyed(number, pid, windowID);
                return M::writeFrame(pid, windowID, Rect{{0, 0}, {100, 100}});
            case 2:
                keyed(number, pid, windowID);
                return M::remove(pid, windowID);
            case 3:
                return M::removeTracked(tracked(number));
            case 4:
                keyed(number, pid, windowID);
                return M::retire(pid, windowID, authorization(number, target));
            case 5:
                // Called for its side effect of offering the window in trackedWindows_; the id
                // itself comes from the authorization.
                tracked(number);
                return M::retireTracked(authorization(number, target));
            case 6:
                return M::removeTrackedFromProfile(tracked(number), pickFrom(profiles())->nativeSpaceID());
            case 7:
                keyed(number, pid, windowID);
                return M::setPending(pid, windowID, PendingReason::awaitingWindowServer, 9);
            case 8:
                keyed(number, pid, windowID);
                return M::setUnassigned(pid, windowID, UnassignedReason::excluded);
            case 9:
                return M::initializeProfile(profileIDFor(target));
            case 10: {
                // The number the window would be found under; rarely 0.
                const std::int64_t bound = chance(10) ? 0 : 1000 + number;
                const auto window = number <= kCommitSequenceWindowCount ? current(number) : pool_(1);
                // Filed under the number being bound and not under the window's own id. Window 4,
                // which starts without a window id, is offered as 1004. For 13 and 14 the first
                // pool window is offered instead, under 1013 or 1014.
                windows_.insert_or_assign(AutomaticWindowKey{window->pid(), bound}, window);
                return M::bindIdentity(trackingIDNumber(number), window->pid(), bound);
            }
            case 11:
                // The id made from 50 plus the number is the one keyed() gives to some new
                // wrappers, so focus can name such a wrapper or an id that nothing holds.
                return M::setFocused(chance(20) ? trackingIDNumber(50 + number) : trackingIDNumber(number), pickWorkArea());
            case 12:
                return M::setFocusedPreservingSelection(trackingIDNumber(number), pickWorkArea());
            case 13:
                return M::setWorkAreaFront(trackingIDNumber(number), pickWorkArea());
            case 14:
                return M::placeTracked(tracked(number), profileIDFor(target), pickWorkArea());
            case 15: {
                keyed(number, pid, windowID);
                const auto layerID = chance(90) ? pickFrom(target->layers())->id() : trackingIDNumber(777);
                return M::placeInLayer(pid, windowID, profileIDFor(target), layerID, pickWorkArea());
            }
            case 16:
                return M::writeTrackedFrame(tracked(number), Rect{{1, 1}, {50, 50}});
            default:
                return M::setTrackedUnassigned(tracked(number), UnassignedReason::frameConstraint);
        }
    }

    std::function<bool()> planProposal(const std::shared_ptr<DesktopProfile>& target, std::uint64_t eventID) {
        // Emptied before the mutations are drawn, because drawing them fills these containers.
        windows_.clear();
        trackedWindows_.clear();
        given_.clear();
        AutomaticUpdateProposal proposal{.eventID = eventID, .spaceDescriptor = target->nativeSpaceID(), .mutations = {}, .withholdingReason = {}};
        // Gives 0 to 4 mutations, so empty proposals are committed too.
        const int count = pick(5);
        for (int index = 0; index < count; ++index) proposal.mutations.push_back(randomMutation(target));
        WorkspaceStateStore::ProfilesByID others;
        for (const auto& profile : profiles()) {
            // The target's own entry, when given, must be ignored.
            if (profile != target || chance(20)) others.emplace(profile->nativeSpaceID(), profile);
        }
        publishes_ = chance(80);
        const bool clearsFocus = chance(10);
        lastAction_ = "commit to " + target->nativeSpaceID() + " of";
        for (const auto& mutation : proposal.mutations) lastAction_ += " " + mutation.toJSON().dump();
        // Proposal, target, others and clearsFocus are copied, but the window maps and publishes_
        // are read through this when the closure runs. Another plan made in between would change
        // what is committed.
        return [this, proposal, target, others, clearsFocus] {
            store_.commit(proposal, target, windows_, trackedWindows_, others, publishes_, clearsFocus);
            return true;
        };
    }

    std::function<bool()> planOther(const std::shared_ptr<DesktopProfile>& target) {
        given_.clear();
        // The commits planned here are expected to publish their changes, so step() applies its
        // strict check to them.
        publishes_ = true;
        const auto number = pickNumber();
        const auto workArea = pickWorkArea();
        switch (pick(4)) {
            case 0:
                lastAction_ = "focus " + std::to_string(number) + " in " + std::to_string(workArea) + " of " + target->nativeSpaceID();
                // The two chances are drawn while the closure is created, so running the commit
                // uses no random numbers and the draws stay in planning order.
                return [this, window = current(number), workArea, target, updatesSelection = chance(50), recordsActivation = chance(50)] {
                    return store_.commitFocus(*window, workArea, target, updatesSelection, recordsActivation, true);
                };
            case 1:
                lastAction_ = "clear focus of " + target->nativeSpaceID();
                // The store's own answer is passed on; when it is false, step() expects that
                // nothing changed.
                return [this, target] { return store_.commitAcceptedFocusClear(target, true); };
            case 2: {
                const auto found = target->workAreas().find(workArea);
                std::vector<Uuid> order;
                if (found != target->workAreas().end()) {
                    for (const auto& window : found->second->windows()) order.push_back(window->trackingID());
                }
                // A shuffle of the current ids is a proper reordering. The id added in one case of
                // ten may be foreign to the WorkArea or a duplicate, and a WorkArea that was not
                // found leaves the list empty before that.
                std::shuffle(order.begin(), order.end(), random_);
                if (chance(10)) order.push_back(trackingIDNumber(number));
                lastAction_ = "reorder " + std::to_string(workArea) + " of " + target->nativeSpaceID();
                return [this, order, workArea, target] {
                    store_.commitStackOrder(order, workArea, nullptr, target);
                    return true;
                };
            }
            default: {
                const auto window = current(number);
                const auto identity = window->nativeWindowIdentity();
                lastAction_ = "remove closed " + std::to_string(number) + " from " + std::to_string(workArea) + " of " + target->nativeSpaceID();
                // The removal needs a native identity as a value, so without one the step does
                // nothing and reports false.
                if (!identity) return [] { return false; };
                auto permission = authorization(number, target);
                // Makes the permission agree with the WorkArea named in the call, though the
                // window itself may be elsewhere.
                if (chance(80)) permission.workAreaID = workArea;
                return [this, trackingID = window->trackingID(), identity = *identity, workArea, target, permission] {
                    store_.commitExactClosureRemoval(trackingID, identity, workArea, target, permission);
                    return true;
                };
            }
        }
    }

    std::mt19937_64 random_;
    LogFixture logs_;
    WindowPool pool_;
    std::shared_ptr<CanonicalWindowRegistry> registry_ = std::make_shared<CanonicalWindowRegistry>();
    // Has to be declared after logs_ and registry_: members are initialised in declaration order,
    // and the constructor passes both to the store.
    WorkspaceStateStore store_;
    std::shared_ptr<DesktopProfile> a_, b_, c_;
    std::map<std::string, int> publications_;
    WorkspaceStateStore::KeyedWindows windows_;
    WorkspaceStateStore::TrackedWindows trackedWindows_;
    std::vector<std::shared_ptr<ManagedWindow>> given_;
    // Set while planning and read by step() after the commit to decide whether a change must have
    // been published.
    bool publishes_ = true;
    std::string lastAction_;
    std::string lastOutcome_;
};

TEST(StateStoreCommitRandomSequences, EveryCommitEitherKeepsTheModelValidWithOneRevisionPerChangeOrChangesNothing) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        // Seeds 4, 8 and so on up to 40 run without enforcement, which is 10 of the 40.
        const bool enforced = seed % 4 != 0;
        SCOPED_TRACE("seed " + std::to_string(seed) + (enforced ? " with" : " without") + " canonical identity enforced");
        RandomCommitSequence sequence(seed, enforced);
        // Stops at the first failed check, because further steps on a broken model would only bury
        // the cause; the traces name the seed and the action.
        for (std::uint64_t eventID = 1; eventID <= 150 && !::testing::Test::HasFailure(); ++eventID) sequence.step(eventID);
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace corvane
