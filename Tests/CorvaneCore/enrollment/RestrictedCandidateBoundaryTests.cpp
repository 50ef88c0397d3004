/*
 * Takes a candidate that was decided a moment ago, changes one thing about it or its surroundings,
 * and asks three boundary checks whether it still holds: native identity, window identity and the
 * check before the frame is written. The table runs with candidate-scoped and with broad capture,
 * since some changes count in just one of them. A separate test covers when a failed move counts
 * as rolled back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/LayoutManagerRestrictedCandidates.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "RestrictedCandidateWorld.hpp"

namespace corvane::testing {
namespace {

// The moved frames in the table are measured from this one: x 118 is 18 points away, y 119 is 19.
const Rect kBoundaryInbox(100, 100, 400, 300);

// What each boundary answers for the candidate now.
struct BoundaryAnswers {
    bool native = false;
    bool identity = false;
    bool preWrite = false;
    friend bool operator==(const BoundaryAnswers&, const BoundaryAnswers&) = default;
};

// Lets a failed comparison name the three answers instead of printing the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const BoundaryAnswers& answers) {
    return out << "native " << answers.native << ", identity " << answers.identity << ", pre-write " << answers.preWrite;
}

AppConfiguration boundaryConfiguration(bool scoped) {
    AppConfiguration configuration;
    configuration.candidateScopedCaptureEnabled = scoped;
    return configuration;
}

struct BoundaryWorld : RestrictedCandidateWorld {
    explicit BoundaryWorld(bool scoped) : RestrictedCandidateWorld(boundaryConfiguration(scoped)) {
        openOnDesktop("Inbox", kBoundaryInbox);
        // Mail must be frontmost before the decision, because that is when the candidate is marked
        // as focused, and the test requires it to be.
        desktop.frontmost("Mail");
        const auto decision = decide();
        // A constructor cannot use the ASSERT macros, which return from the function, so the
        // expectation is followed by a guard before the result is dereferenced.
        EXPECT_TRUE(decision.candidate());
        if (decision.candidate()) candidate = *decision.candidate();
    }

    BoundaryAnswers answers() {
        const AutomaticCandidateCaptureRequest request(hintFor(windowEvent()));
        // The three checks run inside one task on the model's queue, as the Unlocked names ask of
        // the caller. They answer with an optional, a bool and a pointer, each reduced here to
        // whether it passed.
        return modelRuntime->queue()->syncResult([&] {
            return BoundaryAnswers{manager->restrictedCandidates().restrictedNativeIdentityBoundaryIsCurrentUnlocked(candidate, workspaceEvent(), request).has_value(),
                                   manager->restrictedCandidates().restrictedWindowIdentityBoundaryIsCurrentUnlocked(candidate, workspaceEvent(), request),
                                   manager->restrictedCandidates().restrictedWindowAtPreWriteBoundary(candidate, workspaceEvent(), request) != nullptr};
        });
    }
    std::int64_t number() const { return windowNumbers.at("Inbox"); }

    RestrictedWindowCandidate candidate;
};

// The arrange step runs after the candidate was decided, so it describes what changed since. The
// two flags limit a row to one capture mode.
struct BoundaryCase {
    const char* name;
    std::function<void(BoundaryWorld&)> arrange;
    BoundaryAnswers expected;
    bool scopedOnly = false;
    bool broadOnly = false;
};

TEST(RestrictedCandidateBoundaries, BroadAndScopedTable) {
    const BoundaryAnswers allPass{true, true, true};
    const BoundaryAnswers allFail{false, false, false};
    const std::vector<BoundaryCase> cases{
        {"the candidate's window as it was decided", [](BoundaryWorld&) {}, allPass},
        {"a second row of the same owner and number",
         [](BoundaryWorld& w) {
             w.capturing->adjust = [&w](AutomaticWorkspaceCapture& capture) {
                 for (const auto& row : capture.snapshots) {
                     if (row.windowID == w.number()) {
                         // The loop must end right after this: push_back can move the vector's
                         // storage and leave the loop's iterators dangling.
                         capture.snapshots.push_back(row);
                         break;
                     }
                 }
             };
         },
         allFail, true},
        {"the window on two Spaces", [](BoundaryWorld& w) { w.membership->spacesByWindow[w.number()] = {w.space.id64, 2}; }, allFail},
        {"the candidate's Space no longer current on its display",
         [](BoundaryWorld& w) { w.spaces->show(nativeSpace(2, "SPACE-2", w.displayIdentifier)); }, allFail},
        {"the process relaunched with the same window number",
         [](BoundaryWorld& w) { w.candidate.nativeIdentity->process.launchDate.secondsSinceReferenceDate += 1; }, allFail},
        {"a frame-agreement window 18 points from where it was seen",
         [](BoundaryWorld& w) {
             // Replaces the exact-identity basis the loop sets beforehand, so that the frame is
             // what has to agree. At 18 points the check before the write still passes.
             w.candidate.geometryBasis = RestrictedCandidateGeometryBasis::frameAgreement;
             w.world().moveWindow(w.number(), Rect(118, 100, 400, 300));
         },
         allPass},
        {"a frame-agreement window 19 points from where it was seen",
         [](BoundaryWorld& w) {
             // One point further, the window is still the same one, so both identity checks hold
             // and just the check before the write refuses.
             w.candidate.geometryBasis = RestrictedCandidateGeometryBasis::frameAgreement;
             w.world().moveWindow(w.number(), Rect(100, 119, 400, 300));
         },
         {true, true, false}},
        // The broad native boundary judges the candidate's own record; the
        // broad pre-write boundary a fresh one the controller binds again.
        {"an exact identity whose record was downgraded to a unique frame",
         [](BoundaryWorld& w) {
             w.candidate.runtimeWindow->restoreIdentityEvidence(CGWindowBinding{w.number(), CGWindowBindingEvidence::uniqueFrame}, std::nullopt);
         },
         {false, false, true}, false, true},
        {"an exact identity seen downgraded to a unique frame",
         [](BoundaryWorld& w) { w.capturing->adjust = [&w](AutomaticWorkspaceCapture& capture) { bindByFrameOnly(capture, w.number()); }; }, allFail,
         true},
        {"a focused candidate whose application is no longer frontmost",
         [](BoundaryWorld& w) {
             // The window itself has not changed, so the native check passes; the other two also
             // hold a focused candidate to its application being frontmost.
             w.openOnDesktop("Note", Rect(700, 500, 200, 150), "Notes");
             w.desktop.frontmost("Notes");
         },
         {true, false, false}},
        {"a candidate without a window number", [](BoundaryWorld& w) { w.candidate.key.windowID.reset(); }, allFail},
    };
    for (const bool scoped : {false, true}) {
        for (const auto& c : cases) {
            if ((c.scopedOnly && !scoped) || (c.broadOnly && scoped)) continue;
            // Rows alter the world and the candidate, so each row and mode starts from a new one.
            BoundaryWorld world(scoped);
            ASSERT_TRUE(world.candidate.isFocused) << c.name;
            // Set before arrange, so that a row may choose another basis.
            world.candidate.geometryBasis = RestrictedCandidateGeometryBasis::exactWindowIdentity;
            c.arrange(world);
            EXPECT_EQ(world.answers(), c.expected) << c.name << (scoped ? " (scoped)" : " (broad)");
        }
    }
}

TEST(RestrictedCandidateBoundaries, AFrameMoverRollbackCountsAsProvenWithinTwoPoints) {
    const Rect before(100, 100, 400, 300);
    // The tolerance applies to size as well as position: 102 against 100 is 2 points off and
    // proven, a width of 402.5 against 400 is 2.5 off and not. Without an observed frame nothing
    // is proven.
    for (const auto& [rolledBack, proven] : std::vector<std::pair<std::optional<Rect>, bool>>{
             {Rect(102, 100, 400, 300), true}, {Rect(100, 100, 402.5, 300), false}, {std::nullopt, false}}) {
        WindowMoveDiagnostics diagnostics;
        diagnostics.rollbackObservedFrame = rolledBack;
        EXPECT_EQ(LayoutManagerRestrictedCandidates::restrictedFrameMoverProvedRollback(std::make_exception_ptr(WindowError::cannotMoveWindow(diagnostics)), before), proven);
    }
    // An exception that is not a move failure carries no observed frame, so it cannot prove a
    // rollback.
    EXPECT_FALSE(LayoutManagerRestrictedCandidates::restrictedFrameMoverProvedRollback(std::make_exception_ptr(std::runtime_error("other")), before));
}

}  // namespace
}  // namespace corvane::testing
