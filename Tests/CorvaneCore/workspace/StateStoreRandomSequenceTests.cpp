/*
 * Drives a Desktop, its canonical window registry and a state store through seeded runs of random
 * operations and checks the model after each one. The test feeds rising event ids to step(), which
 * lets operate() change the model directly and commit() tidy and validate it. About one step in
 * five is then undone from a snapshot taken beforehand. Operations may ask for things that don't
 * fit together, such as focus on a window no layer holds, and normalisation has to bring the model
 * back to a valid state.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CorvaneCore/identity/WindowRetirementAuthorization.hpp"
#include "CorvaneCore/workspace/StateStoreTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;

// Names the profile both when it is made and in each assigned placement, so the two must stay the
// same string.
const std::string kRandomSequenceKey = "display:any|space-uuid:RANDOM";
constexpr std::uint32_t kSequenceWindowCount = 10;

// Random model operations on a three-layer Desktop whose windows are kept in
// step with the canonical registry. After every operation the Desktop is
// normalised and synchronised like a commit does, and must then be valid;
// some operations are rolled back through a snapshot, which must give back
// exactly the model from before.
class RandomModelSequence {
public:
    explicit RandomModelSequence(std::uint64_t seed) : random_(seed), profile_(makeProfile(kRandomSequenceKey, seed)) {
        // Shaping comes before addLayer(), which models each new layer on the active one.
        shape(*profile_, columns());
        addLayer(*profile_, "Second");
        addLayer(*profile_, "Third");
        // Windows 9 and 10 start without a window number.
        for (std::uint32_t number = kSequenceWindowCount - 1; number <= kSequenceWindowCount; ++number) {
            pool_.add(WindowSpec{.number = number, .windowID = std::nullopt});
        }
    }

    void step(std::uint64_t eventID) {
        const bool rollsBack = pick(5) == 0;
        // Both are taken before operate() touches the model: restore() goes back to the snapshot,
        // and the fingerprint shows separately that it got there.
        const auto before = WorkspaceStateStore::mutationFingerprint(*profile_);
        const auto snapshot = store_.snapshot(*profile_);
        operate(eventID);
        commit(eventID);
        // An ASSERT inside commit() leaves only the function it stands in, so a failure has to be
        // looked for here before going on to the rollback.
        if (!rollsBack || ::testing::Test::HasFailure()) return;
        ASSERT_TRUE(store_.restore(snapshot, *profile_));
        ASSERT_EQ(WorkspaceStateStore::mutationFingerprint(*profile_), before) << "after rolling back " << lastOperation_;
        expectValid("after rolling back " + lastOperation_);
    }

private:
    // Gives 0 to count - 1, so count must be at least 1. How the distribution maps random bits to
    // numbers is up to the standard library, so a seed is sure to repeat its run only with the
    // same one.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    std::uint32_t pickWindow() { return static_cast<std::uint32_t>(pick(static_cast<int>(kSequenceWindowCount))) + 1; }
    std::shared_ptr<DesktopLayer> pickLayer() { return profile_->layers()[static_cast<std::size_t>(pick(static_cast<int>(profile_->layers().size())))]; }
    std::int64_t pickWorkArea(const DesktopLayer& layer) {
        auto area = layer.workAreas().begin();
        std::advance(area, pick(static_cast<int>(layer.workAreas().size())));
        return area->first;
    }

    // The object the model holds for a window, else the record's, else a new one.
    std::shared_ptr<ManagedWindow> current(std::uint32_t number) {
        const auto trackingID = trackingIDNumber(number);
        // The layer is asked first because a step can swap in a new wrapper there, and pool_ is
        // not told about it.
        if (const auto layer = profile_->layerContaining(trackingID)) return layer->runtimeWindowRegistry()->runtimeWindow(trackingID);
        if (const auto record = registry_->record(trackingID)) return record->runtimeWindow;
        return pool_(number);
    }

    void operate(std::uint64_t eventID) {
        const std::uint32_t number = pickWindow();
        const auto trackingID = trackingIDNumber(number);
        const auto layer = pickLayer();
        // Placing takes two of the ten draws, so windows are placed about twice as often as any
        // other operation is tried.
        switch (pick(10)) {
            case 0:
            case 1: {
                const auto workArea = pickWorkArea(*layer);
                lastOperation_ = "place " + std::to_string(number) + " in " + std::to_string(workArea);
                // The drawn layer need not be the one holding the window, so this also asks for
                // moves between layers.
                const auto window = store_.canonicalRuntimeWindow(current(number), *profile_, eventID);
                profile_->setPlacement(WindowPlacement::assigned(kRandomSequenceKey, workArea), window, layer);
                break;
            }
            case 2:
                lastOperation_ = "unassign " + std::to_string(number);
                profile_->setPlacement(WindowPlacement::unassigned(UnassignedReason::noDestination),
                                       store_.canonicalRuntimeWindow(current(number), *profile_, eventID), layer);
                break;
            case 3:
                lastOperation_ = "set pending " + std::to_string(number);
                profile_->setPlacement(WindowPlacement::pending(PendingReason::stability, eventID),
                                       store_.canonicalRuntimeWindow(current(number), *profile_, eventID), layer);
                break;
            case 4: {
                lastOperation_ = "retire " + std::to_string(number);
                if (!profile_->layerContaining(trackingID)) break;
                // Detached first, so that no layer is left holding a window whose record is gone.
                // A window no layer holds is skipped above.
                profile_->detachFromOwningLayer(current(number));
                WindowRetirementAuthorization authorization;
                authorization.trackingID = trackingID;
                authorization.nativeIdentity = registry_->nativeIdentity(trackingID);
                registry_->retire(trackingID, authorization);
                break;
            }
            case 5: {
                const auto workArea = pickWorkArea(*profile_->activeLayer());
                lastOperation_ = "focus " + std::to_string(number) + " in " + std::to_string(workArea);
                // Window and WorkArea are drawn independently, and each is cleared one time in
                // four, so the focus can name a window that is elsewhere or only half of a pair.
                profile_->setFocusedWorkAreaID(pick(4) == 0 ? std::nullopt : std::optional(workArea));
                profile_->setFocusedWindowTrackingID(pick(4) == 0 ? std::nullopt : std::optional(trackingID));
                if (pick(2) == 0) profile_->activeLayer()->runtimeWindowRegistry()->recordActivatedTrackingID(trackingID, workArea);
                break;
            }
            case 6: {
                const auto workArea = pickWorkArea(*layer);
                lastOperation_ = "front index in " + std::to_string(workArea);
                // The index runs from -1 to 3, so it can be negative or lie past the end of a
                // short stack.
                layer->runtimeWindowRegistry()->setFocusedIndex(pick(5) - 1, workArea);
                break;
            }
            case 7:
                lastOperation_ = "restoration state";
                layer->setRestorationState(static_cast<WorkAreaRestorationState>(pick(5)), pick(4) + 1);
                break;
            case 8:
                lastOperation_ = "switch layer";
                // Keeps the same layers and changes only which is active; drawing the active one
                // changes nothing.
                profile_->installLayers(profile_->layers(), layer->id());
                break;
            case 9: {
                const auto window = current(number);
                if (!profile_->layerContaining(trackingID)) break;
                // A window without a number gets one derived from its own, such as 2009 for window
                // 9; one that has a number gets a fresh wrapper under the same tracking id.
                if (!window->windowID()) {
                    lastOperation_ = "learn the number of " + std::to_string(number);
                    window->bindCGWindowID(2000 + number, CGWindowBindingEvidence::axWindowNumber);
                } else {
                    lastOperation_ = "new wrapper for " + std::to_string(number);
                    profile_->layerContaining(trackingID)->runtimeWindowRegistry()->replaceRuntimeWindow(window->adoptingTrackingID(trackingID), trackingID);
                }
                break;
            }
        }
    }

    void commit(std::uint64_t eventID) {
        WorkspaceStateStore::normalize(*profile_);
        try {
            store_.synchronizeCanonicalIdentity({profile_}, eventID);
        } catch (const std::exception& error) {
            // Turned into a failure naming the operation, which also ends the run, since both
            // step() and the test look at HasFailure().
            ADD_FAILURE() << "after " << lastOperation_ << ": " << error.what();
            return;
        }
        expectValid("after " + lastOperation_);
    }

    void expectValid(const std::string& when) {
        const auto violations = WorkspaceInvariantValidator::violations({profile_}, *registry_, true);
        // The message is built only when the assertion fails, so front() is never called on an
        // empty list.
        ASSERT_TRUE(violations.empty()) << when << ": " << violations.front();
    }

    std::mt19937_64 random_;
    LogFixture logs_;
    WindowPool pool_;
    std::shared_ptr<CanonicalWindowRegistry> registry_ = std::make_shared<CanonicalWindowRegistry>();
    // Members are built in declaration order, so registry_ and logs_ must stay above the store
    // that takes them.
    WorkspaceStateStore store_{registry_, true, logs_.log};
    std::shared_ptr<DesktopProfile> profile_;
    std::string lastOperation_;
};

TEST(StateStoreRandomSequences, KeepTheModelsInvariantsAfterEveryNormalisedCommit) {
    // Up to 50 runs of 200 steps, 10,000 in all. The first failure stops everything, so later
    // steps don't add failures that only follow from it.
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomModelSequence sequence(seed);
        for (std::uint64_t eventID = 1; eventID <= 200 && !::testing::Test::HasFailure(); ++eventID) sequence.step(eventID);
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace corvane
