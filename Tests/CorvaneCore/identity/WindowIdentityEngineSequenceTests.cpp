// Random cohorts against the identity engine, with its actions applied to a
// canonical registry the way the model applies them: after every step each
// real window has at most one canonical record, and every association made
// on a direct window number names the right window.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/identity/IdentityTestSupport.hpp"
#include "CorvaneCore/identity/WindowIdentityEngine.hpp"

namespace corvane {
namespace {

using testing::makeWindow;
using testing::WindowSpec;
using Evidence = CGWindowBindingEvidence;

constexpr std::int32_t kSequencePID = 100;
// The real windows are numbered 1 to 5. The decoy rows use 40 and 41, so they can't collide with a
// real number.
constexpr int kRealWindows = 5;

// Keeps the true state of a small simulated desktop beside the registry that the engine's actions
// build up. Frames, element generations and records live on from step to step. All random choices
// draw from random_, so a seed repeats the same run.
class EngineSequence {
public:
    explicit EngineSequence(std::uint32_t seed) : random_(seed) {
        for (int window = 1; window <= kRealWindows; ++window) frames_[window] = randomFrame();
    }

    // Records are read before the actions are applied, so the engine sees what earlier steps left
    // behind. The resolution is checked before it is applied and the registry after.
    void step() {
        moveSomeWindows();
        std::vector<WindowIdentityCandidate> candidates;
        // Skipped windows make the two numberings drift apart: if window 1 is not listed,
        // candidate 0 is window 2. The checks need this map to get back to the true window.
        std::map<int, int> realWindowOfCandidate;
        for (int window = 1; window <= kRealWindows; ++window) {
            if (pick(5) == 0) continue;  // Accessibility does not list it this time.
            // The index equals the position in candidates, which apply depends on when it looks a
            // candidate up.
            const int index = static_cast<int>(candidates.size());
            candidates.push_back(makeCandidate(index, window));
            realWindowOfCandidate[index] = window;
        }
        std::vector<DebugWindowSnapshot> rows;
        for (int window = 1; window <= kRealWindows; ++window) {
            if (pick(6) == 0) continue;  // On another Desktop.
            rows.push_back(testing::row({.windowID = window, .pid = kSequencePID, .bounds = frames_[window], .order = pick(9)}));
        }
        // Two decoys with frames that match real windows: one belongs to another process, the
        // other lies on layer 25. An association with either fails in checkResolution.
        rows.push_back(testing::row({.windowID = 40, .pid = kSequencePID + 1, .bounds = frames_[1]}));
        rows.push_back(testing::row({.windowID = 41, .pid = kSequencePID, .bounds = frames_[2], .layer = 25}));
        // Without the shuffle a row's position would follow its window number, and an engine that
        // mixed up the two could still pass.
        std::shuffle(rows.begin(), rows.end(), random_);

        const WindowIdentityCohortInput input{kSequencePID, candidates, rows, existingRecords()};
        const auto resolution = WindowIdentityEngine{}.resolve(input);
        EXPECT_EQ(WindowIdentityEngine{}.resolve(input), resolution) << "the same input resolved differently";
        checkResolution(input, resolution, realWindowOfCandidate);
        apply(input, resolution);
        checkRegistry();
    }

private:
    // The distribution includes both ends, hence count - 1. The count must be at least 1.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

    // Few distinct places, so that windows often look alike.
    Rect randomFrame() { return Rect(100.0 * pick(3) + pick(3) * 7, 100.0 * pick(2), 400, 300); }

    // Each window has one chance in four of a new frame. That frame comes from only 18 places
    // (nine left edges, two top edges), so it may equal the old one or another window's.
    void moveSomeWindows() {
        for (auto& [window, frame] : frames_) {
            if (pick(4) == 0) frame = randomFrame();
        }
    }

    WindowIdentityCandidate makeCandidate(int index, int window) {
        // The application sometimes hands out a new element for the window.
        if (pick(4) == 0) ++elementGeneration_[window];
        // Window 2 starts with element 200 and gets 201 after its first change. The generation
        // grows by at most one a step, so 25 steps can't carry it into the range of window 3.
        const std::uint64_t element = static_cast<std::uint64_t>(window) * 100 + elementGeneration_[window];
        std::optional<std::int64_t> stored;
        Evidence evidence = Evidence::uniqueFrame;
        // A quarter of the wrappers carry their true number with any of four kinds of evidence, a
        // quarter carry a random number, and half carry none. The random number is claimed by
        // frame evidence alone, so a wrong number is never presented as a direct one.
        switch (pick(4)) {
            case 0: stored = window; evidence = static_cast<Evidence>(pick(4)); break;
            case 1: stored = 1 + pick(kRealWindows); evidence = Evidence::uniqueFrame; break;  // possibly stale
            default: break;
        }
        // Every candidate comes with a fresh tracking id, so a window can keep its identity over
        // the steps only by way of an existing record.
        auto wrapper = makeWindow(WindowSpec{.number = ++nextTrackingNumber_, .windowID = stored, .evidence = evidence, .elementObjectID = element});
        std::optional<std::int64_t> publicID;
        std::optional<std::int64_t> privateID;
        // Public and private numbers, when present, are the true ones. This is what entitles
        // checkResolution to demand that exact associations name the right window.
        if (pick(3) == 0) publicID = window;
        if (pick(4) == 0) privateID = window;
        std::optional<Rect> frame = frames_[window];
        if (pick(6) == 0) frame.reset();
        return WindowIdentityCandidate{index, std::move(wrapper), frame, publicID, privateID};
    }

    std::vector<ExistingWindowIdentityRecord> existingRecords() const {
        std::vector<ExistingWindowIdentityRecord> records;
        for (const auto& [id, record] : registry_.recordsByTrackingID()) {
            records.push_back({id, "profile", record.runtimeWindow, record.nativeIdentity});
        }
        return records;
    }

    void checkResolution(const WindowIdentityCohortInput& input, const WindowIdentityResolution& resolution,
                         const std::map<int, int>& realWindowOfCandidate) {
        std::set<int> candidatesSeen;
        std::set<int> rowsSeen;
        std::set<Uuid> trackingIDsSeen;
        for (const auto& association : resolution.associations) {
            // insert reports false in second when the value is already there, which exposes a
            // candidate, row or tracking id used twice.
            EXPECT_TRUE(candidatesSeen.insert(association.candidateIndex).second) << "a candidate associated twice";
            EXPECT_TRUE(rowsSeen.insert(association.snapshotIndex).second) << "a row associated twice";
            // ASSERT leaves this method, so the next line does not dereference an empty id.
            ASSERT_TRUE(association.trackingID);
            EXPECT_TRUE(trackingIDsSeen.insert(*association.trackingID).second) << "a tracking id continued twice";
            const auto& row = input.windowServerSnapshots[static_cast<std::size_t>(association.snapshotIndex)];
            EXPECT_EQ(row.ownerPID, kSequencePID);
            EXPECT_EQ(row.layer, 0);
            if (association.nativeIdentity) {
                EXPECT_EQ(association.nativeIdentity->windowID, row.windowID);
            }
            // Associations of lower confidence are not held to the true window, because windows
            // can share a frame and a lookalike may be the only one listed.
            if (association.confidence == WindowIdentityConfidence::exact) {
                EXPECT_EQ(row.windowID, realWindowOfCandidate.at(association.candidateIndex)) << "a direct number named the wrong window";
            }
        }
        for (const auto& provisional : resolution.provisionalCandidates) {
            EXPECT_FALSE(candidatesSeen.contains(provisional.candidateIndex));
        }
    }

    // What the model does with each association.
    void apply(const WindowIdentityCohortInput& input, const WindowIdentityResolution& resolution) {
        for (const auto& association : resolution.associations) {
            const auto& window = input.axCandidates.at(static_cast<std::size_t>(association.candidateIndex)).window;
            const auto& identity = association.nativeIdentity;
            try {
                switch (association.action) {
                    case WindowIdentityAction::createCanonicalWindow:
                        // The binding comes before the registration, so the wrapper already
                        // carries its number when the registry receives it.
                        if (association.evidence) window->bindCGWindowID(identity->windowID, *association.evidence);
                        registry_.registerNewWindow(window, "profile", ++eventID_);
                        break;
                    case WindowIdentityAction::bindNativeIdentity:
                        // The event id is advanced before the call, so a refused action uses one
                        // up as well and ids are not repeated.
                        registry_.bindNativeIdentity(*identity, *association.trackingID, association.evidence, ++eventID_);
                        break;
                    case WindowIdentityAction::replaceRuntimeWrapper:
                        registry_.replaceRuntimeWrapper(window, *association.trackingID, identity, association.evidence, ++eventID_);
                        break;
                    case WindowIdentityAction::reuseCanonicalWindow:
                    case WindowIdentityAction::remainProvisional: break;
                }
            } catch (const CanonicalWindowRegistry::Error&) {
                // A refusal is the registry protecting itself; it must leave
                // the one-record-per-window rule intact, which is checked next.
            }
        }
    }

    void checkRegistry() {
        std::map<std::int64_t, int> recordsPerWindow;
        for (const auto& [id, record] : registry_.recordsByTrackingID()) {
            // A record can name a window in two places, its own identity and that of its wrapper.
            // The set counts a number once when both agree, and counts both numbers when they
            // differ, so a wrapper still bound to another record's window shows up as a count of
            // 2.
            std::set<std::int64_t> owned;
            if (record.nativeIdentity) owned.insert(record.nativeIdentity->windowID);
            if (const auto live = record.runtimeWindow->nativeWindowIdentity()) owned.insert(live->windowID);
            for (const auto windowID : owned) ++recordsPerWindow[windowID];
        }
        for (const auto& [windowID, count] : recordsPerWindow) EXPECT_EQ(count, 1) << "window " << windowID << " has " << count << " records";
        // The index from identity to tracking id has to lead back to the same identity through the
        // record.
        for (const auto& [identity, id] : registry_.trackingIDByNativeIdentity()) EXPECT_EQ(registry_.nativeIdentity(id), identity);
    }

    std::mt19937 random_;
    std::map<int, Rect> frames_;
    std::map<int, std::uint64_t> elementGeneration_;
    CanonicalWindowRegistry registry_;
    std::uint32_t nextTrackingNumber_ = 0;
    std::uint64_t eventID_ = 0;
};

TEST(WindowIdentityEngine, RandomCohortsKeepOneRecordPerWindowAndResolveAlike) {
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        EngineSequence sequence(seed);
        for (int step = 0; step < 25; ++step) {
            sequence.step();
            // Later steps would build on a registry that is already wrong, so the run ends at the
            // first failure and the trace names its seed. A full pass covers 200 seeds of 25
            // steps, or 5000 resolutions.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace corvane
