/*
 * Checks which mutations the automatic planners propose, and in what order, by comparing whole
 * mutation lists with expected ones. Helpers make an observation of windows and a planning state
 * for the same profile. A table row passes them either to the builder alone or to the assembler,
 * which also takes identity and lifecycle mutations and the bootstrap settings. One loop then runs
 * every row twice and checks mutations, withholding reason, Space descriptor and event number. A
 * separate test calls the bootstrap bound directly with a smaller budget. Nothing here touches a
 * window or a running manager.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/automatic/AutomaticPlanners.hpp"
#include "CorvaneCore/automatic/AutomaticProposalAssembler.hpp"

namespace corvane {
namespace {

using Mutations = std::vector<AutomaticMutation>;
using Key = AutomaticWindowKey;

// Serves both as the observation's Space descriptor and as the state's profile, so the two agree
// unless a row resets or replaces one.
const std::string kPlanningProfile = "display:any|space-uuid:77AA";
// Areas 1 and 2 are the left and right halves of area 3: x runs from 0 to 720 and from 720 to
// 1440, with the same top and height. A write to the wrong area therefore always shows as a
// different frame.
const Rect kArea1(0, 25, 720, 875);
const Rect kArea2(720, 25, 720, 875);
const Rect kArea3(0, 25, 1440, 875);

// The same number gives the same identifier each time, so a row can name in its expected list the
// identifier it put into the context.
Uuid planningID(std::uint8_t n) {
    Uuid::Bytes bytes{};
    bytes[0] = 0xB0;
    bytes[15] = n;
    return Uuid(bytes);
}

WorkspaceObservation planningObservation(std::vector<WorkspaceObservation::Window> windows) {
    WorkspaceObservation observation;
    observation.event = WorkspaceEvent{41, WorkspaceEventKind::windowServer, Date{700'000'000}};
    observation.spaceDescriptor = kPlanningProfile;
    observation.geometryIsAuthoritative = true;
    observation.windows = std::move(windows);
    return observation;
}

// The default frame lies far from all three area frames, so a window at rest in its area must be
// given that area's frame explicitly. Without a window number the key has a process only.
WorkspaceObservation::Window observed(std::int32_t pid, std::optional<std::int64_t> window, Rect frame = Rect(5, 5, 300, 200)) {
    return {pid, window, frame, std::nullopt};
}

// Windows without a destination map are enrolled in the active WorkArea. Frames exist for areas 1
// to 3 only, so passing 4 gives a destination that has no frame.
AutomaticPlanningState planningState(std::int64_t activeWorkArea = 3) {
    AutomaticPlanningState state;
    state.profileID = kPlanningProfile;
    state.activeWorkAreaID = activeWorkArea;
    state.workAreaFrames = {{1, kArea1}, {2, kArea2}, {3, kArea3}};
    return state;
}

// Each window gives a placement directly followed by its frame write. Lists are compared element
// by element, so grouping all placements before all writes would fail.
Mutations enrolled(const std::vector<Key>& keys, std::int64_t workArea, const Rect& frame) {
    Mutations mutations;
    for (const auto& key : keys) {
        mutations.push_back(AutomaticMutation::place(key.pid, key.windowID, kPlanningProfile, workArea));
        mutations.push_back(AutomaticMutation::writeFrame(key.pid, key.windowID, frame));
    }
    return mutations;
}

Mutations operator+(Mutations a, const Mutations& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `count` unplaced windows of process 500, numbered from 1.
WorkspaceObservation unplacedWindows(int count) {
    std::vector<WorkspaceObservation::Window> windows;
    for (int number = 1; number <= count; ++number) windows.push_back(observed(500, number));
    return planningObservation(std::move(windows));
}

// Both ends are included: 1 to 8 gives eight keys. A start above the end gives none.
std::vector<Key> unplacedKeys(int from, int to) {
    std::vector<Key> keys;
    for (int number = from; number <= to; ++number) keys.push_back({500, number});
    return keys;
}

// Window n of process 500 is tracked as planningID(n), for 1 to 12. Rows rely on this:
// planningID(2) and planningID(9) mean windows 2 and 9, while planningID(40) belongs to no window
// key.
AutomaticProposalAssemblyContext bootstrapContext() {
    AutomaticProposalAssemblyContext context;
    context.state = planningState(3);
    context.isBootstrap = true;
    context.initializationProfileID = kPlanningProfile;
    for (int number = 1; number <= 12; ++number) context.trackingIDByWindowKey[{500, number}] = planningID(static_cast<std::uint8_t>(number));
    return context;
}

// The plan is a function, not a finished proposal, so that the loop can run it again. A row that
// leaves out the last two fields expects no withholding reason and the planning profile as
// descriptor.
struct PlanningCase {
    const char* name;
    std::function<AutomaticUpdateProposal()> plan;
    Mutations expected;
    std::optional<std::string> reason = std::nullopt;
    std::string spaceDescriptor = kPlanningProfile;
};

AutomaticUpdateProposal built(const WorkspaceObservation& observation, const AutomaticPlanningState& state) {
    return AutomaticProposalBuilder{8, 2.0}.build(observation, state);
}

AutomaticUpdateProposal assembled(const WorkspaceObservation& observation, const AutomaticProposalAssemblyContext& context) {
    return AutomaticProposalAssembler{}.assemble(observation, context);
}

// Only the placement is set; whether a window has drifted depends on the frame the row observes
// for it, measured against area 1.
AutomaticPlanningState assignedInArea1(std::vector<Key> keys, std::string profile = kPlanningProfile) {
    auto state = planningState();
    for (const auto& key : keys) state.placements.insert_or_assign(key, WindowPlacement::assigned(profile, 1));
    return state;
}

TEST(ProposalPlanning, PlannersBuilderAndAssemblerTable) {
    const std::vector<PlanningCase> cases{
        {"focused first, then by process and window number, an absent number before 0",
         [] {
             // The input order is deliberately mixed. Window 1 of process 300 would sort last but
             // leads because it has the focus; process 100 follows, with its absent number before
             // 0, then 3 and 5 of process 200.
             auto state = planningState(3);
             state.focusedWindow = Key{300, 1};
             return built(planningObservation({observed(200, 5), observed(100, 0), observed(300, 1), observed(200, 3), observed(100, {})}),
                          state);
         },
         enrolled({{300, 1}, {100, {}}, {100, 0}, {200, 3}, {200, 5}}, 3, kArea3)},
        {"a destination map restricts enrollment to the windows it names",
         [] {
             auto state = planningState(3);
             state.enrollmentDestinations = {{Key{100, 1}, 2}};
             return built(planningObservation({observed(100, 1), observed(100, 2)}), state);
         },
         enrolled({{100, 1}}, 2, kArea2)},
        {"a destination without a frame gets nothing",
         [] { return built(planningObservation({observed(100, 1)}), planningState(4)); }, {}},
        {"assigned and pending windows: only the pending one is enrolled",
         [] {
             // Window 1 is observed exactly on area 1, so no drift repair mixes with the pair
             // expected for window 2.
             auto state = assignedInArea1({{100, 1}});
             state.placements.insert_or_assign(Key{100, 2}, WindowPlacement::pending(PendingReason::stability, 3));
             return built(planningObservation({observed(100, 1, kArea1), observed(100, 2)}), state);
         },
         enrolled({{100, 2}}, 3, kArea3)},
        {"drift of 1.5 and exactly 2.0 points is none; 2.5 points is repaired",
         [] {
             // Measured against area 1, the left edge is off by 1.5, the top by 27 - 25 = 2.0 and
             // the width by 722.5 - 720 = 2.5. Only the last exceeds the tolerance of 2.0, and its
             // repair is a write alone, since the placement already stands.
             return built(planningObservation({observed(100, 1, Rect(-1.5, 25, 720, 875)), observed(100, 2, Rect(0, 27, 720, 875)),
                                               observed(100, 3, Rect(0, 25, 722.5, 875))}),
                          assignedInArea1({{100, 1}, {100, 2}, {100, 3}}));
         },
         {AutomaticMutation::writeFrame(100, 3, kArea1)}},
        {"suppressed windows and windows of another profile are left alone",
         [] {
             // Both windows are far off their area, so only the suppression of the first and the
             // foreign profile of the second can explain an empty plan.
             auto state = assignedInArea1({{100, 1}});
             state.placements.insert_or_assign(Key{100, 2}, WindowPlacement::assigned("other-profile", 1));
             state.suppressedDriftWindows = std::set<Key>{{100, 1}};
             return built(planningObservation({observed(100, 1, Rect(400, 400, 10, 10)), observed(100, 2, Rect(400, 400, 10, 10))}), state);
         },
         {}},
        {"an empty suppressed set plans like an absent one",
         [] {
             auto state = assignedInArea1({{100, 1}});
             state.suppressedDriftWindows = std::set<Key>{};
             return built(planningObservation({observed(100, 1, Rect(400, 400, 10, 10))}), state);
         },
         {AutomaticMutation::writeFrame(100, 1, kArea1)}},
        {"an observation without a native Space plans nothing",
         [] {
             auto observation = planningObservation({observed(100, 1)});
             observation.spaceDescriptor.reset();
             return built(observation, planningState());
         },
         {}, "missing native Space", "unknown"},
        {"the assembler withholds the same observation as a Space mismatch",
         [] {
             auto observation = planningObservation({observed(100, 1)});
             observation.spaceDescriptor.reset();
             AutomaticProposalAssemblyContext context;
             context.state = planningState();
             // The identity mutation is there to show that a Space mismatch withholds everything,
             // unlike the write breaker, which lets identity mutations through.
             context.identityMutations = {AutomaticMutation::bindIdentity(planningID(1), 100, 1)};
             return assembled(observation, context);
         },
         {}, "Space lease mismatch", "unknown"},
        {"bootstrap over twelve windows keeps eight pairs and leaves the Desktop uninitialised",
         [] { return assembled(unplacedWindows(12), bootstrapContext()); }, enrolled(unplacedKeys(1, 8), 3, kArea3)},
        {"bootstrap over seven windows keeps them all and initialises last",
         [] { return assembled(unplacedWindows(7), bootstrapContext()); },
         enrolled(unplacedKeys(1, 7), 3, kArea3) + Mutations{AutomaticMutation::initializeProfile(kPlanningProfile)}},
        {"bootstrap drops the focus of a window whose write was cut, keeps a lone placement",
         [] {
             // Nine windows exceed the budget of eight writes, so window 9 loses its pair and the
             // focus on planningID(9) goes with it. Window 2 keeps its write and its focus.
             // planningID(40) has no key and no write to lose, so its placement stays.
             auto context = bootstrapContext();
             context.initializationProfileID.reset();
             context.lifecycleMutations = {AutomaticMutation::setFocused(planningID(9), 3), AutomaticMutation::setFocused(planningID(2), 3),
                                           AutomaticMutation::placeTracked(planningID(40), kPlanningProfile, 3)};
             return assembled(unplacedWindows(9), context);
         },
         enrolled(unplacedKeys(1, 8), 3, kArea3) + Mutations{AutomaticMutation::setFocused(planningID(2), 3),
                                                             AutomaticMutation::placeTracked(planningID(40), kPlanningProfile, 3)}},
        {"focus of a keyed window that no WorkArea holds is dropped; of a placed one kept; of an unkeyed one kept",
         [] {
             // Window 7 is unassigned and gains no place in this pass, so its focus is dropped.
             // Window 1 has no placement beforehand either, but the same proposal enrolls it in
             // area 2, which is enough to keep its focus.
             AutomaticProposalAssemblyContext context;
             context.state = planningState(2);
             context.state.placements.insert_or_assign(Key{100, 7}, WindowPlacement::unassigned(UnassignedReason::excluded));
             context.trackingIDByWindowKey = {{Key{100, 1}, planningID(1)}, {Key{100, 7}, planningID(7)}};
             context.lifecycleMutations = {AutomaticMutation::setFocused(planningID(7), 2), AutomaticMutation::setFocused(planningID(1), 2),
                                           AutomaticMutation::setWorkAreaFront(planningID(99), 2)};
             auto state = context.state;
             state.enrollmentDestinations = {{Key{100, 1}, 2}};
             context.state = state;
             return assembled(planningObservation({observed(100, 1), observed(100, 7)}), context);
         },
         enrolled({{100, 1}}, 2, kArea2) + Mutations{AutomaticMutation::setFocused(planningID(1), 2),
                                                     AutomaticMutation::setWorkAreaFront(planningID(99), 2)}},
        {"nine enrollments trip the write breaker but keep identity and lifecycle mutations",
         [] {
             // Bootstrap is not requested here, so nine pairs are not cut to eight: all of them
             // go, placements as well as writes, and the proposal carries a reason beside the
             // mutations that remain.
             AutomaticProposalAssemblyContext context;
             context.state = planningState(3);
             context.identityMutations = {AutomaticMutation::bindIdentity(planningID(1), 500, 1)};
             context.lifecycleMutations = {AutomaticMutation::setTrackedUnassigned(planningID(2), UnassignedReason::inaccessible)};
             return assembled(unplacedWindows(9), context);
         },
         {AutomaticMutation::bindIdentity(planningID(1), 500, 1),
          AutomaticMutation::setTrackedUnassigned(planningID(2), UnassignedReason::inaccessible)},
         "automatic write circuit breaker"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto proposal = c.plan();
        EXPECT_EQ(proposal.mutations, c.expected);
        EXPECT_EQ(proposal.withholdingReason, c.reason);
        EXPECT_EQ(proposal.spaceDescriptor, c.spaceDescriptor);
        EXPECT_EQ(proposal.eventID, 41u);
        // A second run on fresh inputs catches a plan that depends on leftover state or on an
        // unstable order.
        EXPECT_EQ(c.plan(), proposal) << "planning twice must give the same proposal";
    }
}

TEST(ProposalPlanning, BootstrapBoundKeepsALonePlacementAfterTheBudget) {
    Mutations mutations;
    for (int number = 1; number <= 3; ++number) mutations.push_back(AutomaticMutation::writeFrame(600, number, kArea1));
    mutations.push_back(AutomaticMutation::place(600, 9, kPlanningProfile, 1));
    mutations.push_back(AutomaticMutation::initializeProfile(kPlanningProfile));
    // With a budget of 2, the writes for windows 1 and 2 fit and the one for window 3 is cut. The
    // placement of window 9 has no write of its own, so it survives although it comes after the
    // cut. The initialization is dropped because the pass is incomplete.
    const auto bounded = AutomaticProposalAssembler::boundedBootstrapMutations(mutations, 2, {{Key{600, 3}, planningID(3)}});
    EXPECT_EQ(bounded, (Mutations{mutations[0], mutations[1], mutations[3]}));
}

}  // namespace
}  // namespace corvane
