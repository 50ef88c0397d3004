/*
 * Runs proposals through two validators and compares what comes back with either the untouched
 * proposal or a withheld one. Both tests with case tables work alike: each row takes fresh inputs
 * that pass, changes as little as it needs, and names the reason expected, or none. The engine's
 * rules are tested first, on event, Space, geometry, targets and number of writes. The restricted
 * validator is then tested on one focused enrollment, and its last row shows that a proposal
 * meeting its own rules can still be withheld for an engine reason. Rows that break several rules
 * at once pin the order of the checks, because only the first failing rule's text is reported.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/workspace/AutomaticUpdateEngine.hpp"
#include "CorvaneCore/workspace/AutomationTestSupport.hpp"
#include "CorvaneCore/workspace/RestrictedFocusedEnrollmentProposalValidator.hpp"

namespace corvane {
namespace {

using testing::kProfile;
using testing::passingObservation;
using testing::uuidNumber;

// Spans x 0 to 1440 and y 25 to 900. The frames in the rows below are chosen against these edges,
// so changing it changes which rows pass.
const Rect kDisplay(0, 25, 1440, 875);

// Each write gets its own pid and window number (400 and 100, then 401 and 101), so no two address
// the same window. The default frame is the left half of kDisplay, which keeps the target rule
// quiet when a row is only about the number of writes.
std::vector<AutomaticMutation> frameWrites(int count, Rect frame = Rect(0, 25, 720, 875)) {
    std::vector<AutomaticMutation> writes;
    for (int index = 0; index < count; ++index) writes.push_back(AutomaticMutation::writeFrame(400 + index, 100 + index, frame));
    return writes;
}

TEST(AutomaticUpdateEngine, EachRuleWithholdsWithItsTextAndTheFirstFailingRuleWins) {
    // A row without a reason expects the proposal back unchanged; a row with one expects it
    // withheld with exactly that text.
    struct Case {
        std::string name;
        std::function<void(AutomaticUpdateProposal&, WorkspaceObservation&)> change;
        std::optional<std::string> reason;
    };
    // Rows with negative sizes show that a frame is judged by the area it covers. Origin (1440,
    // 900) with size -100 by -100 covers x 1340 to 1440 and y 800 to 900, which is inside. Origin
    // x 50 with width -100 covers -50 to 50, which crosses the left edge and is withheld.
    const std::vector<Case> cases{
        {"passing", [](auto&, auto&) {}, std::nullopt},
        {"stale event even when every rule fails",
         [](AutomaticUpdateProposal& p, WorkspaceObservation& o) {
             // Every rule in this table is broken at once: the events differ, the descriptor is
             // gone, the operation is superseded, geometry is ambiguous, 9 changes exceed the 3
             // that pass, the frame starts left of the display, and 12 writes exceed 8. Only the
             // event's text may come back.
             p.eventID = 7;
             o.event.id = 8;
             o.spaceDescriptor.reset();
             o.workspaceOperationIsCurrent = false;
             o.geometryIsAuthoritative = false;
             o.simultaneousGeometryChanges = 9;
             p.mutations = frameWrites(12, Rect(-5, 0, 10, 10));
         },
         "stale event"},
        {"no Space descriptor", [](auto&, WorkspaceObservation& o) { o.spaceDescriptor.reset(); }, "Space lease mismatch"},
        {"another Space descriptor", [](AutomaticUpdateProposal& p, auto&) { p.spaceDescriptor = kProfile + " "; }, "Space lease mismatch"},
        {"superseded", [](auto&, WorkspaceObservation& o) { o.workspaceOperationIsCurrent = false; },
         "explicit workspace operation superseded observation"},
        {"judged current", [](auto&, WorkspaceObservation& o) { o.workspaceOperationIsCurrent = true; }, std::nullopt},
        {"superseded before ambiguous", [](auto&, WorkspaceObservation& o) {
             // Both flags fail, so the expected text shows that supersession is checked ahead of
             // geometry.
             o.workspaceOperationIsCurrent = false;
             o.geometryIsAuthoritative = false;
         },
         "explicit workspace operation superseded observation"},
        {"ambiguous geometry", [](auto&, WorkspaceObservation& o) { o.geometryIsAuthoritative = false; }, "ambiguous geometry"},
        {"3 simultaneous changes", [](auto&, WorkspaceObservation& o) { o.simultaneousGeometryChanges = 3; }, std::nullopt},
        {"4 simultaneous changes", [](auto&, WorkspaceObservation& o) { o.simultaneousGeometryChanges = 4; }, "simultaneous geometry circuit breaker"},
        {"touching right edge", [](AutomaticUpdateProposal& p, auto&) { p.mutations = frameWrites(1, Rect(720, 25, 720, 875)); }, std::nullopt},
        {"a fraction beyond, even with too many writes",
         [](AutomaticUpdateProposal& p, auto&) {
             // Eight writes plus the tracked one make nine, one over the limit, and the tracked
             // frame ends at 720.5 + 720 = 1440.5, half a point past the right edge. The target
             // text must win, which also shows that tracked writes have their targets checked.
             p.mutations = frameWrites(8);
             p.mutations.push_back(AutomaticMutation::writeTrackedFrame(uuidNumber(1), Rect(720.5, 25, 720, 875)));
         },
         "target outside visible display"},
        {"negative size turned around", [](AutomaticUpdateProposal& p, auto&) { p.mutations = frameWrites(1, Rect(1440, 900, -100, -100)); },
         std::nullopt},
        {"negative size reaching outside", [](AutomaticUpdateProposal& p, auto&) { p.mutations = frameWrites(1, Rect(50, 100, -100, 10)); },
         "target outside visible display"},
        {"no display frame skips the target rule",
         [](AutomaticUpdateProposal& p, WorkspaceObservation& o) {
             // With no frame to compare against, even a target at x -5000 passes.
             o.visibleDisplayFrame.reset();
             p.mutations = frameWrites(1, Rect(-5000, 0, 10, 10));
         },
         std::nullopt},
        {"8 writes", [](AutomaticUpdateProposal& p, auto&) { p.mutations = frameWrites(8); }, std::nullopt},
        {"9 writes", [](AutomaticUpdateProposal& p, auto&) { p.mutations = frameWrites(9); }, "automatic write circuit breaker"},
        {"model mutations are not counted",
         [](AutomaticUpdateProposal& p, auto&) {
             // The list holds 28 mutations but only 8 frame writes, so the breaker must count
             // writes and not the length of the list.
             p.mutations = frameWrites(8);
             for (int index = 0; index < 20; ++index) p.mutations.push_back(AutomaticMutation::place(1, index, kProfile, 1));
         },
         std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Holds one placement from the start, so that the check for empty mutations on a withheld
        // result means something in rows that leave the mutations alone.
        AutomaticUpdateProposal proposal{5, kProfile, {AutomaticMutation::place(1, 2, kProfile, 1)}, std::nullopt};
        WorkspaceObservation observation = passingObservation(5);
        observation.visibleDisplayFrame = kDisplay;
        testCase.change(proposal, observation);
        // The 8 is the write limit that the rows with 8 and 9 writes sit on either side of.
        const auto result = AutomaticUpdateEngine{8}.validate(proposal, observation);
        if (!testCase.reason) {
            EXPECT_EQ(result, proposal);
            continue;
        }
        EXPECT_EQ(result.withholdingReason, testCase.reason);
        EXPECT_EQ(result.eventID, proposal.eventID);
        EXPECT_EQ(result.spaceDescriptor, proposal.spaceDescriptor);
        EXPECT_TRUE(result.mutations.empty());
    }
}

// Passing neither clears an earlier reason nor drops the mutations beside it: the whole proposal
// is compared.
TEST(AutomaticUpdateEngine, APassingProposalKeepsTheReasonItAlreadyCarried) {
    const AutomaticUpdateProposal proposal{5, kProfile, frameWrites(2), "missing native Space"};
    EXPECT_EQ(AutomaticUpdateEngine{8}.validate(proposal, passingObservation(5)), proposal);
}

// Validating an already withheld proposal again must give an equal one, with the same event,
// descriptor, empty mutations and reason.
TEST(AutomaticUpdateEngine, ASupersededObservationWithholdsItsRecordedProposalAgain) {
    const auto observation = passingObservation(5).supersededByExplicitOperation();
    const AutomaticUpdateProposal recorded{5, kProfile, {}, "explicit workspace operation superseded observation"};
    EXPECT_EQ(AutomaticUpdateEngine{8}.validate(recorded, observation), recorded);
}

// Bundles the four inputs of one validation so that a row can change any of them through a single
// reference.
struct FocusedEnrollment {
    ConfirmedEnrollmentCandidate candidate;
    AutomaticActivationToken activation;
    WorkspaceObservation observation;
    AutomaticUpdateProposal proposal;
};

// Process 412, window 9031, tracking number 1 and WorkArea 2 recur in the candidate, observation
// and mutations. They must stay in step, or the unchanged enrollment would no longer pass.
FocusedEnrollment focusedEnrollment() {
    FocusedEnrollment enrollment;
    const NativeWindowIdentity identity{{412, Date{600}}, 9031};
    enrollment.candidate.key = {412, 9031};
    enrollment.candidate.trackingID = uuidNumber(1);
    enrollment.candidate.destinationWorkAreaID = 2;
    enrollment.candidate.targetFrame = Rect(720, 25, 720, 875);
    enrollment.candidate.nativeIdentity = identity;
    enrollment.activation.sourceSpaceDescriptor = kProfile;
    enrollment.observation = passingObservation(5);
    // The window is observed away from its target frame but with the candidate's identity. That
    // identity includes the launch date: a row that moves it from 600 to 601 expects a mismatch
    // although pid and window number still agree.
    enrollment.observation.windows = {{412, 9031, Rect(100, 100, 500, 400), identity}};
    // Rows replace mutations by position: 0 binds, 1 places, 2 writes, 4 focuses. Reordering this
    // list would make them test something else. The binding repeated at 3 is accepted, unlike a
    // repeated write.
    enrollment.proposal = AutomaticUpdateProposal{5,
                                                  kProfile,
                                                  {AutomaticMutation::bindIdentity(uuidNumber(1), 412, 9031),
                                                   AutomaticMutation::place(412, 9031, kProfile, 2),
                                                   AutomaticMutation::writeFrame(412, 9031, Rect(720, 25, 720, 875)),
                                                   AutomaticMutation::bindIdentity(uuidNumber(1), 412, 9031),
                                                   AutomaticMutation::setFocused(uuidNumber(1), 2)},
                                                  std::nullopt};
    return enrollment;
}

// The table also fixes the order of the stages. Swapping the plain write for a tracked one leaves
// no plain write at all, yet the expected text is that the mutation is not permitted, so each
// mutation is judged before places, writes and focuses are counted.
TEST(RestrictedFocusedEnrollmentProposalValidator, AllowsOnlyPlacingWritingAndFocusingTheOneWindow) {
    struct Case {
        std::string name;
        std::function<void(FocusedEnrollment&)> change;
        std::optional<std::string> reason;
    };
    const Uuid other = uuidNumber(2);
    const std::vector<Case> cases{
        {"the enrollment", [](FocusedEnrollment&) {}, std::nullopt},
        {"candidate without a window number", [](FocusedEnrollment& e) { e.candidate.key.windowID.reset(); }, "restricted activation mismatch"},
        {"proposal for another event",
         [](FocusedEnrollment& e) {
             // Clearing the mutations also breaks the rule of one place, one write and one focus,
             // so the expected text shows that the activation check comes first.
             e.proposal.eventID = 6;
             e.proposal.mutations.clear();
         },
         "restricted activation mismatch"},
        {"activation from another Desktop", [](FocusedEnrollment& e) { e.activation.sourceSpaceDescriptor = "elsewhere"; },
         "restricted activation mismatch"},
        {"observation without a descriptor", [](FocusedEnrollment& e) { e.observation.spaceDescriptor.reset(); }, "restricted activation mismatch"},
        {"identity not observed", [](FocusedEnrollment& e) { e.observation.windows[0].nativeIdentity->process.launchDate = Date{601}; },
         "restricted native identity mismatch"},
        {"candidate without identity skips the identity rule",
         [](FocusedEnrollment& e) {
             // No window is left to match, yet the enrollment passes: observed identities matter
             // only when the candidate carries one.
             e.candidate.nativeIdentity.reset();
             e.observation.windows.clear();
         },
         std::nullopt},
        {"foreign identity binding", [other](FocusedEnrollment& e) { e.proposal.mutations[0] = AutomaticMutation::bindIdentity(other, 412, 9031); },
         "restricted unrelated identity"},
        {"foreign placement wins over a later foreign mutation",
         [](FocusedEnrollment& e) {
             // Both the placement and the focus are foreign. The one earlier in the list decides
             // the text.
             e.proposal.mutations[1] = AutomaticMutation::place(412, 9031, kProfile, 3);
             e.proposal.mutations[4] = AutomaticMutation::setFocused(uuidNumber(9), 2);
         },
         "restricted unrelated placement"},
        {"placement into another profile", [](FocusedEnrollment& e) { e.proposal.mutations[1] = AutomaticMutation::place(412, 9031, "p", 2); },
         "restricted unrelated placement"},
        {"placement without a window number",
         [](FocusedEnrollment& e) { e.proposal.mutations[1] = AutomaticMutation::place(412, std::nullopt, kProfile, 2); },
         "restricted unrelated placement"},
        {"frame other than the target",
         [](FocusedEnrollment& e) { e.proposal.mutations[2] = AutomaticMutation::writeFrame(412, 9031, Rect(720, 25, 720, 874.5)); },
         "restricted unrelated frame"},
        {"focus into another WorkArea", [](FocusedEnrollment& e) { e.proposal.mutations[4] = AutomaticMutation::setFocused(uuidNumber(1), 1); },
         "restricted unrelated focus"},
        {"focus preserving selection",
         [](FocusedEnrollment& e) { e.proposal.mutations[4] = AutomaticMutation::setFocusedPreservingSelection(uuidNumber(1), 2); },
         "restricted mutation is not permitted"},
        {"tracked frame write",
         [](FocusedEnrollment& e) { e.proposal.mutations[2] = AutomaticMutation::writeTrackedFrame(uuidNumber(1), Rect(720, 25, 720, 875)); },
         "restricted mutation is not permitted"},
        {"a second matching write",
         [](FocusedEnrollment& e) { e.proposal.mutations.push_back(AutomaticMutation::writeFrame(412, 9031, Rect(720, 25, 720, 875))); },
         "restricted enrollment must place, write, and focus one window"},
        {"no focus", [](FocusedEnrollment& e) { e.proposal.mutations.pop_back(); },
         "restricted enrollment must place, write, and focus one window"},
        {"then the common gate",
         [](FocusedEnrollment& e) {
             // The target ends at 720 + 720 = 1440, beyond the narrowed display's right edge at
             // 1000, while all restricted rules still hold.
             e.observation.visibleDisplayFrame = Rect(0, 25, 1000, 875);
         },
         "target outside visible display"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Built anew for each row, since the change edits it in place and would otherwise carry
        // over into later rows.
        auto enrollment = focusedEnrollment();
        testCase.change(enrollment);
        const auto result = RestrictedFocusedEnrollmentProposalValidator{}.validate(enrollment.proposal, enrollment.candidate,
                                                                                    enrollment.activation, enrollment.observation);
        if (!testCase.reason) {
            EXPECT_EQ(result, enrollment.proposal);
            continue;
        }
        // Compares the whole proposal with the one the row handed in, as withheld, so event and
        // descriptor are checked along with the reason.
        EXPECT_EQ(result, enrollment.proposal.withheld(*testCase.reason));
    }
}

}  // namespace
}  // namespace corvane
