/*
 * Joins identity mutations, the builder's plan and lifecycle mutations into one list, prunes it
 * and has the engine validate it with the context's write limit. Focus mutations of unplaced
 * windows go first; a bootstrap pass then cuts the list to its write budget. Both steps translate
 * window keys to tracking ids through the context's map, because placements may name a window by
 * key while focus mutations name it by tracking id. List order matters: pairing looks at
 * neighbours, and a cut affects only the focus mutations behind it.
 */
#include "CorvaneCore/automatic/AutomaticProposalAssembler.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "CorvaneCore/automatic/AutomaticPlanners.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateEngine.hpp"

namespace corvane {
namespace {

constexpr double kAssemblerDriftTolerance = 2.0;

std::optional<Uuid> assemblerTrackingID(const std::map<AutomaticWindowKey, Uuid>& trackingIDByWindowKey, const AutomaticWindowKey& key) {
    auto found = trackingIDByWindowKey.find(key);
    if (found == trackingIDByWindowKey.end()) return std::nullopt;
    return found->second;
}

// The tracking id of a focus mutation; none for every other case.
std::optional<Uuid> focusMutationTrackingID(const AutomaticMutation& mutation) {
    if (const auto* focus = mutation.as<AutomaticMutation::SetFocused>()) return focus->trackingID;
    if (const auto* focus = mutation.as<AutomaticMutation::SetFocusedPreservingSelection>()) return focus->trackingID;
    if (const auto* front = mutation.as<AutomaticMutation::SetWorkAreaFront>()) return front->trackingID;
    return std::nullopt;
}

// The key of a `place` or `placeInLayer`; none for every other case.
std::optional<AutomaticWindowKey> keyedPlacementKey(const AutomaticMutation& mutation) {
    if (const auto* place = mutation.as<AutomaticMutation::Place>()) return AutomaticWindowKey{place->pid, place->windowID};
    if (const auto* place = mutation.as<AutomaticMutation::PlaceInLayer>()) return AutomaticWindowKey{place->pid, place->windowID};
    return std::nullopt;
}

// Joins the windows placed by this list with those the state already holds. A keyed placement
// whose window has no tracking id adds nothing.
std::set<Uuid> placedTrackingIDs(const std::vector<AutomaticMutation>& mutations, const AutomaticProposalAssemblyContext& context) {
    std::set<Uuid> placed;
    for (const auto& mutation : mutations) {
        if (const auto* tracked = mutation.as<AutomaticMutation::PlaceTracked>()) {
            placed.insert(tracked->trackingID);
        } else if (auto key = keyedPlacementKey(mutation)) {
            if (auto id = assemblerTrackingID(context.trackingIDByWindowKey, *key)) placed.insert(*id);
        }
    }
    // Assigned windows get no new placement from the planner, so without this pass their focus
    // mutations would be dropped.
    for (const auto& [key, placement] : context.state.placements) {
        if (!placement.isAssigned()) continue;
        if (auto id = assemblerTrackingID(context.trackingIDByWindowKey, key)) placed.insert(*id);
    }
    return placed;
}

// Focus mutations for keyed windows that no WorkArea will hold are dropped.
std::vector<AutomaticMutation> withoutUnplacedFocus(std::vector<AutomaticMutation> mutations, const AutomaticProposalAssemblyContext& context) {
    // Both sets list every window of the desktop: without a focus mutation
    // there is nothing to check against them.
    if (std::ranges::none_of(mutations, [](const AutomaticMutation& mutation) { return focusMutationTrackingID(mutation).has_value(); })) {
        return mutations;
    }
    std::set<Uuid> keyed;
    for (const auto& [key, id] : context.trackingIDByWindowKey) keyed.insert(id);
    const auto placed = placedTrackingIDs(mutations, context);
    // An id missing from the map cannot be judged and stays. With A and B keyed and only A placed,
    // focus on A and on an unkeyed C survives, focus on B is removed.
    std::erase_if(mutations, [&](const AutomaticMutation& mutation) {
        const auto id = focusMutationTrackingID(mutation);
        return id && keyed.contains(*id) && !placed.contains(*id);
    });
    return mutations;
}

struct BootstrapBound {
    std::int64_t budget;
    const std::map<AutomaticWindowKey, Uuid>& trackingIDByWindowKey;
    std::vector<AutomaticMutation> kept{};
    std::int64_t writes = 0;
    std::set<Uuid> deferred{};
    std::optional<AutomaticMutation> initialization{};
    bool cut = false;

    void defer(std::optional<Uuid> id) {
        if (id) deferred.insert(*id);
        // Set without an id too: the cut must hold back initialisation even when there is no
        // window id to remember.
        cut = true;
    }
    // Keeps a frame write (with the placement before it) while the budget
    // lasts, moved out of the list; a deferred one is left where it is.
    void admit(std::span<AutomaticMutation> group, std::optional<Uuid> deferredID) {
        // Counts groups, not mutations, so a placement with its write costs one. `writes` never
        // falls, so after the first refusal every later write is refused as well.
        if (writes < budget) {
            ++writes;
            for (auto& mutation : group) kept.push_back(std::move(mutation));
        } else {
            defer(deferredID);
        }
    }
};

// The write that completes a placement, when the next mutation is one.
bool completesPlacement(const AutomaticMutation& placement, const AutomaticMutation& next) {
    if (auto key = keyedPlacementKey(placement)) {
        const auto* write = next.as<AutomaticMutation::WriteFrame>();
        return write && write->pid == key->pid && write->windowID == key->windowID;
    }
    if (const auto* tracked = placement.as<AutomaticMutation::PlaceTracked>()) {
        const auto* write = next.as<AutomaticMutation::WriteTrackedFrame>();
        return write && write->trackingID == tracked->trackingID;
    }
    return false;
}

// Needs a placing mutation: anything else would dereference null in the last line.
std::optional<Uuid> deferredIDOfPlacement(const AutomaticMutation& placement, const std::map<AutomaticWindowKey, Uuid>& trackingIDByWindowKey) {
    if (auto key = keyedPlacementKey(placement)) return assemblerTrackingID(trackingIDByWindowKey, *key);
    return placement.as<AutomaticMutation::PlaceTracked>()->trackingID;
}

std::optional<Uuid> deferredIDOfWrite(const AutomaticMutation& write, const std::map<AutomaticWindowKey, Uuid>& trackingIDByWindowKey) {
    if (const auto* keyed = write.as<AutomaticMutation::WriteFrame>()) {
        return assemblerTrackingID(trackingIDByWindowKey, {keyed->pid, keyed->windowID});
    }
    return write.as<AutomaticMutation::WriteTrackedFrame>()->trackingID;
}

bool isPlacingMutation(const AutomaticMutation& mutation) {
    return keyedPlacementKey(mutation) || mutation.as<AutomaticMutation::PlaceTracked>();
}

}  // namespace

// With a limit of 2, the list place A, write A, place B, write B, place C, write C, focus C,
// initialise returns its first four entries: C's pair is refused and its id deferred, so its focus
// goes, and the cut drops the initialisation. A limit of 0 admits no write.
std::vector<AutomaticMutation> AutomaticProposalAssembler::boundedBootstrapMutations(std::vector<AutomaticMutation> mutations,
                                                                                     std::int64_t maximumWrites,
                                                                                     const std::map<AutomaticWindowKey, Uuid>& trackingIDByWindowKey) {
    BootstrapBound bound{maximumWrites, trackingIDByWindowKey};
    const std::span<AutomaticMutation> all(mutations);
    for (std::size_t index = 0; index < mutations.size(); ++index) {
        auto& mutation = mutations[index];
        if (isPlacingMutation(mutation)) {
            if (index + 1 < mutations.size() && completesPlacement(mutation, mutations[index + 1])) {
                // Read before `admit`, which may move the placement out.
                const auto deferredID = deferredIDOfPlacement(mutation, trackingIDByWindowKey);
                bound.admit(all.subspan(index, 2), deferredID);
                // The write was handled with its placement; visiting it again would charge the
                // budget twice.
                ++index;
            } else {
                // Without its own write directly behind it, a placement costs nothing and stays
                // even when the budget is spent.
                bound.kept.push_back(std::move(mutation));
            }
        } else if (mutation.isFrameWrite()) {
            const auto deferredID = deferredIDOfWrite(mutation, trackingIDByWindowKey);
            bound.admit(all.subspan(index, 1), deferredID);
        } else if (auto focusID = focusMutationTrackingID(mutation)) {
            // Sees only cuts made earlier in the list; a focus mutation ahead of its window's cut
            // write stays.
            if (!bound.deferred.contains(*focusID)) bound.kept.push_back(std::move(mutation));
        } else if (mutation.as<AutomaticMutation::InitializeProfile>()) {
            // Held back until the loop ends, since a later write may still be cut.
            bound.initialization = std::move(mutation);
        } else {
            bound.kept.push_back(std::move(mutation));
        }
    }
    if (!bound.cut && bound.initialization) bound.kept.push_back(*bound.initialization);
    // A member is not moved implicitly on return; without the move the list would be copied.
    return std::move(bound.kept);
}

AutomaticUpdateProposal AutomaticProposalAssembler::assemble(const WorkspaceObservation& observation,
                                                             const AutomaticProposalAssemblyContext& context) const {
    // A bootstrap plan must reach the cut below whole, so the builder validates it without a
    // practical limit; the context's limit applies afterwards.
    const std::int64_t builderLimit = context.isBootstrap ? std::numeric_limits<std::int64_t>::max() : context.maximumWrites;
    auto planned = AutomaticProposalBuilder{builderLimit, kAssemblerDriftTolerance}.build(observation, context.state);
    std::vector<AutomaticMutation> mutations;
    mutations.reserve(context.identityMutations.size() + planned.mutations.size() + context.lifecycleMutations.size() + 1);
    mutations.insert(mutations.end(), context.identityMutations.begin(), context.identityMutations.end());
    // A bootstrap plan holds a placement and a write for every window: moved, not copied.
    mutations.insert(mutations.end(), std::make_move_iterator(planned.mutations.begin()), std::make_move_iterator(planned.mutations.end()));
    mutations.insert(mutations.end(), context.lifecycleMutations.begin(), context.lifecycleMutations.end());
    // Runs on the joined list because a planner placement can justify a focus mutation from the
    // lifecycle list.
    mutations = withoutUnplacedFocus(std::move(mutations), context);
    if (context.initializationProfileID) mutations.push_back(AutomaticMutation::initializeProfile(*context.initializationProfileID));
    if (context.isBootstrap) mutations = boundedBootstrapMutations(std::move(mutations), context.maximumWrites, context.trackingIDByWindowKey);
    // Event id, Space and withholding reason come from the builder, so a plan withheld for a
    // missing Space keeps its reason even with identity or lifecycle mutations attached.
    const AutomaticUpdateProposal proposal{planned.eventID, planned.spaceDescriptor, std::move(mutations), planned.withholdingReason};
    return AutomaticUpdateEngine{context.maximumWrites}.validate(proposal, observation);
}

}  // namespace corvane
