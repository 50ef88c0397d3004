/*
 * The validator table starts every case from a complete enrollment that passes, changes a few
 * parts of the candidate, the mutations or the observation, and compares the exact refusal. Two
 * further tests fix the candidate's signature text, its equality and the flags derived from its
 * classification. All values are built in memory, without a manager or a simulated desktop. The
 * builders depend on each other: mutations, observation and proposal repeat the ids, frames and
 * event number of the candidate they belong to, so a change to one usually needs the same change
 * in the others.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/RestrictedWindowProposalValidator.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"

namespace corvane {
namespace {

using M = AutomaticMutation;
using Classification = RestrictedCandidateCommitClassification;

// The Desktop of the candidate, the proposal and the placement; the other one is home only to the
// stale foreign record.
const std::string kDesktop = "display:any|space-uuid:DESKTOP-2";
const std::string kForeign = "display:any|space-uuid:DESKTOP-5";
// The left half of the 1440 by 900 display below a strip of 25: 720 is half the width and 25 + 875
// reaches 900. The last table case narrows the display to 700, so this frame sticks out by 20 and
// is refused.
const Rect kTarget(0, 25, 720, 875);
// The launch date is part of the identity, so the same pid and window number with Date{6} count as
// another process launch.
const NativeWindowIdentity kIdentity{ProcessInstanceIdentity{412, Date{5}}, 4711};

// Id 1 is the candidate, 2 the stale record on this Desktop and 3 the one on the foreign Desktop;
// higher numbers stand for records unrelated to the base candidate.
Uuid validatorID(std::uint32_t number) { return testing::trackingIDNumber(number); }

// A focused new window of Desktop 2 with one stale record here and one on
// Desktop 5, bound by frame.
RestrictedWindowCandidate newWindow() {
    // Every field set here is matched by a mutation in the complete enrollment. The flag for focus
    // at intent capture keeps its default, which the signature test shows as false.
    RestrictedWindowCandidate candidate;
    candidate.key = {412, 4711};
    candidate.trackingID = validatorID(1);
    candidate.activeSpaceDescriptor = kDesktop;
    candidate.destinationWorkAreaID = 2;
    candidate.targetFrame = kTarget;
    candidate.nativeIdentity = kIdentity;
    candidate.requiresIdentityBinding = true;
    candidate.isFocused = true;
    candidate.commitClassification = Classification::newOwnership;
    candidate.activeConflictTrackingIDs = {validatorID(2)};
    candidate.foreignConflictTrackingIDsByProfile = {{kForeign, {validatorID(3)}}};
    return candidate;
}

// The same window already placed, needing only its frame back.
void makeRepair(RestrictedWindowCandidate& candidate, Classification classification) {
    candidate.commitClassification = classification;
    // The binding flag and both conflict collections are cleared because a repair that still has
    // conflicts is refused as a candidate mismatch before its mutations matter. The focus flag
    // stays true, which a transferred repair needs to restore focus.
    candidate.requiresIdentityBinding = false;
    candidate.activeConflictTrackingIDs.clear();
    candidate.foreignConflictTrackingIDsByProfile.clear();
}

std::vector<M> enrollmentMutations() {
    // Table cases edit this list by position: 0 binds, 1 removes the local record, 2 the foreign
    // one, 3 places, 4 writes the frame and 5 focuses. Reordering or inserting here would make
    // those cases change the wrong mutation.
    return {M::bindIdentity(validatorID(1), 412, 4711), M::removeTracked(validatorID(2)), M::removeTrackedFromProfile(validatorID(3), kForeign),
            M::place(412, 4711, kDesktop, 2), M::writeFrame(412, 4711, kTarget), M::setFocused(validatorID(1), 2)};
}

WorkspaceObservation observationOf(const RestrictedWindowCandidate& candidate) {
    WorkspaceObservation observation;
    // The event id has to equal the 9 in the proposal built by the table test; the case that sets
    // 10 is refused as an observation mismatch.
    observation.event = {9, WorkspaceEventKind::windowServer, Date{}};
    observation.spaceDescriptor = candidate.activeSpaceDescriptor;
    observation.geometryIsAuthoritative = true;
    // The observed frame deliberately differs from the target, 700 by 860 against 720 by 875, and
    // the base case still passes, so a window need not be in place yet.
    observation.windows = {{candidate.key.pid, candidate.key.windowID, Rect(0, 25, 700, 860), candidate.nativeIdentity}};
    observation.visibleDisplayFrame = Rect(0, 0, 1440, 900);
    // Three states matter: true and an unset value both pass, and only an explicit false refuses
    // the proposal.
    observation.workspaceOperationIsCurrent = true;
    return observation;
}

// The change receives an observation already built from the unchanged candidate, so editing the
// candidate does not alter the observation. An empty refusal means the proposal must pass.
struct ValidatorCase {
    const char* name;
    std::function<void(RestrictedWindowCandidate&, std::vector<M>&, WorkspaceObservation&)> change;
    std::optional<std::string> refusal;
};

TEST(RestrictedProposalValidator, RulesInOrderTable) {
    const std::vector<ValidatorCase> cases{
        {"a complete enrollment passes", [](auto&, auto&, auto&) {}, std::nullopt},
        {"an observation of another Space descriptor", [](auto&, auto&, auto& o) { o.spaceDescriptor = kForeign; }, "restricted observation mismatch"},
        {"an observation of another event", [](auto&, auto&, auto& o) { o.event.id = 10; }, "restricted observation mismatch"},
        {"an observation without judgement of the operation passes", [](auto&, auto&, auto& o) { o.workspaceOperationIsCurrent.reset(); },
         std::nullopt},
        {"an observation superseded by an explicit operation", [](auto&, auto&, auto& o) { o.workspaceOperationIsCurrent = false; },
         "restricted observation mismatch"},
        {"an observed window of another process launch",
         [](auto&, auto&, auto& o) { o.windows[0].nativeIdentity->process.launchDate = Date{6}; }, "restricted native identity mismatch"},
        {"a candidate without native identity skips the identity rule",
         [](auto& c, auto&, auto& o) {
             // With the identity present, window number 1 against 4711 would be a mismatch.
             // Removing it from the candidate leaves the rule nothing to compare with, so the
             // differing observation passes.
             c.nativeIdentity.reset();
             o.windows[0].nativeIdentity->windowID = 1;
         },
         std::nullopt},
        {"a transferred repair with one mutation",
         [](auto& c, auto& m, auto&) {
             // The candidate is still focused, so a transferred repair has to bring a focus
             // mutation along with the frame write; the write alone is refused.
             makeRepair(c, Classification::spaceTransferRepair);
             m = {M::writeTrackedFrame(c.trackingID, kTarget)};
         },
         "restricted frame-repair mutation"},
        {"a transferred repair focusing another WorkArea",
         [](auto& c, auto& m, auto&) {
             // Both mutations are present this time, but focus goes to WorkArea 1 while the
             // candidate's destination is 2, which gives a different refusal from a missing
             // mutation.
             makeRepair(c, Classification::spaceTransferRepair);
             m = {M::writeTrackedFrame(c.trackingID, kTarget), M::setFocused(c.trackingID, 1)};
         },
         "restricted transfer focus mismatch"},
        {"a plain repair that also focuses",
         [](auto& c, auto& m, auto&) {
             // The same pair of mutations with the right WorkArea, yet a plain repair may not
             // touch focus even though the candidate is focused.
             makeRepair(c, Classification::frameRepair);
             m = {M::writeTrackedFrame(c.trackingID, kTarget), M::setFocused(c.trackingID, 2)};
         },
         "restricted frame-repair mutation"},
        {"a repair that is also ownership-only is judged as a repair with conflicts",
         [](auto& c, auto& m, auto&) {
             // Sets the classification directly instead of using the helper, so both conflicts
             // remain. The repair message, and not an ownership-only one, shows that the repair
             // rules are applied first.
             c.commitClassification = Classification::frameRepair;
             c.ownershipOnly = true;
             m = {M::writeTrackedFrame(c.trackingID, kTarget)};
         },
         "restricted frame-repair candidate mismatch"},
        {"an ownership-only proposal without mutations",
         [](auto& c, auto& m, auto&) {
             // The foreign conflict is still listed and no mutation removes it, so the transfer
             // counts as incomplete.
             c.ownershipOnly = true;
             c.activeConflictTrackingIDs.clear();
             m.clear();
         },
         "restricted ownership-only transfer incomplete"},
        {"an ownership-only proposal that writes a frame",
         [](auto& c, auto& m, auto&) {
             // The removal itself is what the transfer needs; the added frame write alone causes
             // the refusal, although it writes the candidate's own target.
             c.ownershipOnly = true;
             c.activeConflictTrackingIDs.clear();
             m = {M::removeTrackedFromProfile(validatorID(3), kForeign), M::writeFrame(412, 4711, kTarget)};
         },
         "restricted ownership-only mutation"},
        {"an ownership-only candidate with an active conflict",
         [](auto& c, auto& m, auto&) {
             // Differs from the passing transfer below only in keeping the active conflict 2, so
             // the candidate is at fault here and not its mutations.
             c.ownershipOnly = true;
             m = {M::removeTrackedFromProfile(validatorID(3), kForeign)};
         },
         "restricted ownership-only candidate mismatch"},
        {"a complete ownership transfer passes",
         [](auto& c, auto& m, auto&) {
             // The one foreign removal is enough. The candidate is focused and has a target, yet
             // neither focus nor a frame is demanded, so those enrollment rules do not apply to
             // ownership-only proposals.
             c.ownershipOnly = true;
             c.activeConflictTrackingIDs.clear();
             m = {M::removeTrackedFromProfile(validatorID(3), kForeign)};
         },
         std::nullopt},
        {"an empty enrollment", [](auto&, auto& m, auto&) { m.clear(); }, "restricted enrollment must place and write one window"},
        {"place with placeTracked counts two placements", [](auto&, auto& m, auto&) { m.insert(m.begin() + 3, M::placeTracked(validatorID(1), kDesktop, 2)); },
         "restricted enrollment must place and write one window"},
        {"a placement into another WorkArea", [](auto&, auto& m, auto&) { m[3] = M::place(412, 4711, kDesktop, 1); }, "restricted unrelated placement"},
        {"a frame write of another frame", [](auto&, auto& m, auto&) { m[4] = M::writeFrame(412, 4711, Rect(0, 25, 720, 874)); },
         "restricted unrelated frame"},
        {"setPending is never allowed", [](auto&, auto& m, auto&) { m.push_back(M::setPending(412, 4711, PendingReason::awaitingWindowServer, 9)); },
         "restricted mutation is not permitted"},
        {"a tracked frame write is not an enrollment's", [](auto&, auto& m, auto&) { m.push_back(M::writeTrackedFrame(validatorID(1), kTarget)); },
         "restricted mutation is not permitted"},
        {"removing a record that is no conflict", [](auto&, auto& m, auto&) { m[1] = M::removeTracked(validatorID(9)); },
         "restricted unrelated active removal"},
        {"removing a foreign record under another Desktop", [](auto&, auto& m, auto&) { m[2] = M::removeTrackedFromProfile(validatorID(3), kDesktop); },
         "restricted unrelated foreign removal"},
        {"removing the same conflict twice passes", [](auto&, auto& m, auto&) { m.insert(m.begin() + 1, M::removeTracked(validatorID(2))); },
         std::nullopt},
        {"a binding the candidate does not call for",
         [](auto& c, auto&, auto&) { c.requiresIdentityBinding = false; }, "restricted unrelated identity"},
        {"a required binding may be left out", [](auto&, auto& m, auto&) { m.erase(m.begin()); }, std::nullopt},
        {"a stale record left in place", [](auto&, auto& m, auto&) { m.erase(m.begin() + 2); }, "restricted ownership transfer is incomplete"},
        {"focus for an unfocused candidate", [](auto& c, auto&, auto&) { c.isFocused = false; }, "restricted unrelated focus"},
        {"a focused candidate without focus", [](auto&, auto& m, auto&) { m.pop_back(); }, "restricted focus policy mismatch"},
        {"a front change for an unfocused window whose intent had focus",
         [](auto& c, auto& m, auto&) {
             // Without current focus the window may not take it, as an earlier case shows, but
             // focus at the time of the intent still permits bringing it to the front of its
             // destination, WorkArea 2.
             c.isFocused = false;
             c.wasFocusedWhenIntentCaptured = true;
             m.back() = M::setWorkAreaFront(c.trackingID, 2);
         },
         std::nullopt},
        {"a target outside the visible display", [](auto&, auto&, auto& o) { o.visibleDisplayFrame = Rect(0, 0, 700, 900); },
         "target outside visible display"},
    };
    for (const auto& c : cases) {
        // Candidate, mutations and observation are rebuilt for each case, since the changes edit
        // them in place and would otherwise carry over to later cases.
        auto candidate = newWindow();
        auto mutations = enrollmentMutations();
        auto observation = observationOf(candidate);
        c.change(candidate, mutations, observation);
        // Built after the change, so it holds the edited mutations, while its event id and Desktop
        // stay fixed. A case that alters the observation's event or descriptor therefore produces
        // a disagreement.
        const AutomaticUpdateProposal proposal{9, kDesktop, mutations, std::nullopt};

        const auto validated = RestrictedWindowProposalValidator{}.validate(proposal, candidate, observation);

        EXPECT_EQ(validated.withholdingReason, c.refusal) << c.name;
        if (c.refusal) {
            // A refused proposal must come back without any mutation, so a caller cannot apply the
            // part of it that was acceptable.
            EXPECT_TRUE(validated.mutations.empty()) << c.name;
        } else {
            // The whole proposal is compared, so validation may not reorder or merge anything; the
            // duplicate removal, for instance, has to come back twice.
            EXPECT_EQ(validated, proposal) << c.name;
        }
    }
}

TEST(RestrictedWindowCandidateRecord, SignatureNamesWhatMustStayTheSameAndNothingElse) {
    const auto base = newWindow();
    const std::string signature = restrictedWindowCandidateSignature(base);
    // The literal fixes the order and format of all parts. Date{5} shows as 978307205.0, counted
    // from 1970 instead of 2001. Focus at capture reads false although the candidate is focused
    // now, and the foreign conflict adds only its Desktop's name at the end, not its ids.
    EXPECT_EQ(signature,
              "display:any|space-uuid:DESKTOP-2|0|0|0|412|4711|native:412:978307205.0:4711|frameAgreement|{{0, 0}, {0, 0}}|{{0, 0}, {0, 0}}||2|"
              "{{0, 25}, {720, 875}}|binding-required:true|intent:none|focused-at-capture:false|ownership-only:false|classification:newOwnership|" +
                  kForeign);

    const std::vector<std::pair<const char*, std::function<void(RestrictedWindowCandidate&)>>> ignored{
        {"focus", [](auto& c) { c.isFocused = false; }},
        {"tracking id", [](auto& c) { c.trackingID = validatorID(8); }},
        {"conflict ids", [](auto& c) {
             // Only the ids change; the foreign Desktop key stays the same, because that name is
             // part of the signature.
             c.activeConflictTrackingIDs = {validatorID(7)};
             c.foreignConflictTrackingIDsByProfile[kForeign] = {validatorID(6)};
         }},
        {"display", [](auto& c) { c.displayIdentifier = "OTHER"; }},
    };
    for (const auto& [name, change] : ignored) {
        auto changed = base;
        change(changed);
        EXPECT_EQ(restrictedWindowCandidateSignature(changed), signature) << name;
    }
    // Each of these must alter the text. The observed frame counts here because the base candidate
    // is matched by frame agreement; under exact identity it does not, as checked further down.
    const std::vector<std::pair<const char*, std::function<void(RestrictedWindowCandidate&)>>> counted{
        {"destination", [](auto& c) { c.destinationWorkAreaID = 1; }},
        {"observed frame", [](auto& c) { c.observedAXFrame = Rect(1, 0, 0, 0); }},
        {"space generation", [](auto& c) { c.spaceGeneration = 1; }},
        {"operation generation", [](auto& c) { c.operationGeneration = 1; }},
    };
    for (const auto& [name, change] : counted) {
        auto changed = base;
        change(changed);
        EXPECT_NE(restrictedWindowCandidateSignature(changed), signature) << name;
    }

    auto exact = base;
    exact.geometryBasis = RestrictedCandidateGeometryBasis::exactWindowIdentity;
    exact.nativeIdentity.reset();
    exact.key.windowID.reset();
    exact.membershipSpaceIDs = {9, 3};
    const auto exactSignature = restrictedWindowCandidateSignature(exact);
    // A missing window number is written as 0 and a missing identity as unknown. A fixed word
    // takes the place of the observed frames, and the Spaces given as 9 and 3 come out ascending.
    // Only this middle part is searched for, as the rest is covered by the full literal above.
    EXPECT_NE(exactSignature.find("|412|0|native:unknown|exactWindowIdentity|exact-window-identity|3,9|"), std::string::npos) << exactSignature;
    auto moved = exact;
    moved.observedAXFrame = Rect(50, 50, 10, 10);
    // Moving the window leaves the signature alone under exact identity, so a window still in
    // motion remains the same candidate.
    EXPECT_EQ(restrictedWindowCandidateSignature(moved), exactSignature);
}

TEST(RestrictedWindowCandidateRecord, EqualityLeavesOutOnlyTheRuntimeWindowAndFlagsFollowTheClassification) {
    auto a = newWindow();
    auto b = newWindow();
    b.runtimeWindow = std::shared_ptr<ManagedWindow>();
    EXPECT_EQ(a, b);
    b.wasFocusedWhenIntentCaptured = true;
    EXPECT_NE(a, b);

    // Covers six combinations: both repair classifications count as frame repairs whatever the
    // focus, and transferred focus is repaired in just one combination, a focused
    // spaceTransferRepair.
    for (const auto classification : {Classification::frameRepair, Classification::spaceTransferRepair, Classification::newOwnership}) {
        for (const bool focused : {false, true}) {
            a.commitClassification = classification;
            a.isFocused = focused;
            EXPECT_EQ(a.isFrameRepair(), classification != Classification::newOwnership);
            EXPECT_EQ(a.repairsTransferredFocus(), classification == Classification::spaceTransferRepair && focused);
        }
    }
    EXPECT_EQ(caseNamed<Classification>("wrapperReplacement"), Classification::wrapperReplacement);
    // The name has to match the enumerator exactly; the spaced form gives an empty result and not
    // the nearest case.
    EXPECT_EQ(caseNamed<Classification>("frame repair"), std::nullopt);
}

}  // namespace
}  // namespace corvane
