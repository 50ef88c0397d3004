/*
 * Hands out the Space functions as closures over the simulated world. Opening the framework or the
 * process image checks the load setting and gives an image, whose getters return nullopt for
 * functions listed as missing. Missing functions therefore count when a function is looked up,
 * while replaced answers and the rest of the state are read when it is called: a closure already
 * handed out keeps working after its function is marked missing. Each closure shares ownership of
 * the world, so it may outlive its image.
 */
#include "CorvanePlatform/sim/SimSpaceFramework.hpp"

#include "CorvanePlatform/sim/SimDesktop.hpp"

namespace corvane {

namespace {

// A replaced answer of `function`, when the test gave one: nullopt inside
// means "no answer".
const std::optional<PlistValue>* replacedAnswer(const SimDesktopState& state, std::string_view function) {
    auto found = state.spaceAnswerOverrides.find(function);
    // Two levels of absence: null means nothing was replaced and the caller computes its answer,
    // while a pointer to an empty optional is itself the answer. The pointer leads into the state,
    // so it is used only within the mutate call that supplied the state.
    return found == state.spaceAnswerOverrides.end() ? nullptr : &found->second;
}

void recordScreenUpdate(SimDesktopState& state, SimEffectKind kind, double now, std::int32_t result) {
    SimEffect effect;
    effect.kind = kind;
    effect.uptime = now;
    // The effect keeps only success or failure; the exact code goes back to the caller of
    // disableUpdate alone.
    effect.result = result == 0 ? AXError::success : AXError::failure;
    state.effects.push_back(std::move(effect));
}

}  // namespace

std::shared_ptr<SpaceFrameworkImage> SimSpaceFramework::openFramework(std::string_view path) {
    const auto load = world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.spaceFrameworkLoad; });
    if (load != SimSpaceFrameworkLoad::framework || path != kSpaceFrameworkPath) return nullptr;
    return std::make_shared<SimSpaceFrameworkImage>(world_);
}

std::shared_ptr<SpaceFrameworkImage> SimSpaceFramework::openProcessImage() {
    const auto load = world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.spaceFrameworkLoad; });
    // Only `unavailable` blocks the process image, so under the `framework` setting both ways of
    // opening succeed.
    if (load == SimSpaceFrameworkLoad::unavailable) return nullptr;
    return std::make_shared<SimSpaceFrameworkImage>(world_);
}

bool SimSpaceFrameworkImage::has(std::string_view function) const {
    // Functions are present unless listed, so a name this class does not know counts as present
    // too.
    return world_->inspect([&](const SimDesktopState& state) { return !state.missingSpaceFunctions.contains(function); });
}

std::optional<MainConnectionIDFunction> SimSpaceFrameworkImage::mainConnectionID() const {
    if (!has(space_function::kMainConnectionID)) return std::nullopt;
    return MainConnectionIDFunction([world = world_] {
        return world->mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.connectionID; });
    });
}

std::optional<CopyManagedDisplaySpacesFunction> SimSpaceFrameworkImage::copyManagedDisplaySpaces() const {
    if (!has(space_function::kCopyManagedDisplaySpaces)) return std::nullopt;
    return CopyManagedDisplaySpacesFunction([world = world_](SpaceConnectionID) {
        return world->mutate([](SimDesktopState& state, SimPendingEffects&, double) -> std::optional<PlistValue> {
            // The replacement wins over the computed answer even when it is empty.
            if (const auto* replaced = replacedAnswer(state, space_function::kCopyManagedDisplaySpaces)) return *replaced;
            return sim::managedDisplaySpaces(state);
        });
    });
}

std::optional<CopyActiveMenuBarDisplayIdentifierFunction> SimSpaceFrameworkImage::copyActiveMenuBarDisplayIdentifier() const {
    if (!has(space_function::kCopyActiveMenuBarDisplayIdentifier)) return std::nullopt;
    return CopyActiveMenuBarDisplayIdentifierFunction([world = world_](SpaceConnectionID) {
        return world->mutate([](SimDesktopState& state, SimPendingEffects&, double) -> std::optional<PlistValue> {
            if (const auto* replaced = replacedAnswer(state, space_function::kCopyActiveMenuBarDisplayIdentifier)) return *replaced;
            if (!state.activeDisplay) return std::nullopt;
            const auto* display = sim::display(state, *state.activeDisplay);
            // No answer comes back in three cases: no active display is set, its id finds no
            // display, or the display has no uuid.
            if (display == nullptr || !display->uuid) return std::nullopt;
            return PlistValue(*display->uuid);
        });
    });
}

std::optional<ManagedDisplayGetCurrentSpaceFunction> SimSpaceFrameworkImage::managedDisplayGetCurrentSpace() const {
    if (!has(space_function::kManagedDisplayGetCurrentSpace)) return std::nullopt;
    return ManagedDisplayGetCurrentSpaceFunction([world = world_](SpaceConnectionID, const std::string& identifier) {
        return world->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> SpaceID {
            if (const auto* replaced = replacedAnswer(state, space_function::kManagedDisplayGetCurrentSpace)) {
                // This function returns a bare id and cannot say "no answer", so an empty
                // replacement becomes 0, as does one that holds neither a signed nor an unsigned
                // integer.
                if (!*replaced) return 0;
                if (const auto* value = (*replaced)->get<std::int64_t>()) return static_cast<SpaceID>(*value);
                if (const auto* value = (*replaced)->get<std::uint64_t>()) return *value;
                return 0;
            }
            for (const auto& display : state.displays) {
                // A display without a uuid matches no identifier, not even an empty one. If two
                // displays share a uuid, the first in the list answers.
                if (display.uuid == identifier) return display.currentSpace;
            }
            return 0;
        });
    });
}

std::optional<CopySpacesForWindowsFunction> SimSpaceFrameworkImage::spacesForWindows(std::string_view function) const {
    if (!has(function)) return std::nullopt;
    // The name is copied into the closure because `function` is only a view, and the closure may
    // be called long after the viewed text is gone.
    return CopySpacesForWindowsFunction(
        [world = world_, name = std::string(function)](SpaceConnectionID, std::int32_t, const std::vector<WindowNumber>& windows) {
            return world->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> std::optional<PlistValue> {
                // The name serves only to find a replacement. The primary and fallback functions
                // can thus be given different answers, but without replacements they compute the
                // same one.
                if (const auto* replaced = replacedAnswer(state, name)) return *replaced;
                return sim::spacesOfWindows(state, windows);
            });
        });
}

std::optional<CopySpacesForWindowsFunction> SimSpaceFrameworkImage::copySpacesForWindows() const {
    return spacesForWindows(space_function::kCopySpacesForWindows);
}

std::optional<CopySpacesForWindowsFunction> SimSpaceFrameworkImage::copySpacesForWindowsFallback() const {
    return spacesForWindows(space_function::kCopySpacesForWindowsFallback);
}

std::optional<ScreenUpdateFunction> SimSpaceFrameworkImage::disableUpdate() const {
    if (!has(space_function::kDisableUpdate)) return std::nullopt;
    return ScreenUpdateFunction([world = world_](SpaceConnectionID) {
        return world->mutate([](SimDesktopState& state, SimPendingEffects&, double now) {
            const auto result = state.disableUpdateResult;
            // Only a successful disable counts. With result 0 the depth goes from 0 to 1; with any
            // other result it stays at 0, though the attempt is still recorded and the code
            // returned.
            if (result == 0) ++state.screenUpdateDisableDepth;
            recordScreenUpdate(state, SimEffectKind::screenUpdatesDisabled, now, result);
            return result;
        });
    });
}

std::optional<ScreenUpdateFunction> SimSpaceFrameworkImage::reenableUpdate() const {
    if (!has(space_function::kReenableUpdate)) return std::nullopt;
    return ScreenUpdateFunction([world = world_](SpaceConnectionID) {
        return world->mutate([](SimDesktopState& state, SimPendingEffects&, double now) {
            // The counter may go below zero: an unpaired re-enable is a fault
            // tests want to see, not one to hide.
            --state.screenUpdateDisableDepth;
            // Re-enabling has no failure setting: it is recorded as a success and returns 0,
            // whatever the depth.
            recordScreenUpdate(state, SimEffectKind::screenUpdatesReenabled, now, 0);
            return std::int32_t{0};
        });
    });
}

std::optional<BridgedMoveWindowsFunction> SimSpaceFrameworkImage::bridgedMoveWindowsOperation() const {
    if (!has(space_function::kBridgedMoveWindowsOperation)) return std::nullopt;
    return BridgedMoveWindowsFunction([world = world_](const std::vector<WindowNumber>& windows, SpaceID space) {
        world->mutate([&](SimDesktopState& state, SimPendingEffects&, double now) {
            SimEffect effect;
            effect.kind = SimEffectKind::spaceMove;
            effect.uptime = now;
            effect.space = space;
            for (auto number : windows) effect.arguments.push_back(std::to_string(number));
            // Recorded before the checks below, so a request that will move nothing still shows up
            // among the effects.
            state.effects.push_back(std::move(effect));
            // The windows do not move here; the move is queued with the time it falls due, so at
            // 10 with a delay of 0.5 that is 10.5. For an unknown space, or when moves never
            // arrive, nothing is queued, and the caller is not told because the function returns
            // nothing. Delay and arrival are fixed at the request, so later changes to the
            // settings leave queued moves alone.
            if (state.spaces.contains(space) && state.spaceMoveArrival != SimSpaceMoveArrival::never) {
                state.pendingSpaceMoves.push_back({now + state.spaceMoveDelay, windows, space, state.spaceMoveArrival});
            }
        });
    });
}

}  // namespace corvane
