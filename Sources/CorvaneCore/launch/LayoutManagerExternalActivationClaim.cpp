// Registering, polling and judging the external activation window claim;
// the raise itself is in its own file.

#include "CorvaneCore/launch/LayoutManagerExternalActivationClaim.hpp"

#include <algorithm>

#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

// A raise blocks the queue thread that runs the check for up to the 0.5 s confirmation wait. The
// width of two lets the polling chain of a newer registration go on meanwhile.
constexpr const char* kClaimPollingQueueLabel = "corvane.external-activation-claim";
constexpr int kClaimPollingQueueWidth = 2;

// For the trace only: the IDs 12 and 34 give "12,34", and an empty list gives an empty string.
std::string joinedWindowIDs(const std::vector<std::int64_t>& windowIDs) {
    std::string text;
    for (const auto id : windowIDs) {
        if (!text.empty()) text += ",";
        text += std::to_string(id);
    }
    return text;
}

// The size limit is inclusive and applies to each side: a 100 by 100 window passes, one of 99 by
// 800 does not. A layer other than 0 rules a window out whatever its size.
bool isClaimCandidateRow(const DebugWindowSnapshot& row, std::int32_t pid) {
    return row.ownerPID == pid && row.layer == 0 && row.bounds.width >= LayoutManagerExternalActivationClaim::kMinimumWindowSide &&
           row.bounds.height >= LayoutManagerExternalActivationClaim::kMinimumWindowSide;
}

}  // namespace

// The claim object must be owned by a shared pointer, because polling captures weak_from_this();
// without such an owner each scheduled check would find nothing to lock and stop. The constructor
// is private, which also keeps std::make_shared from being used here.
std::shared_ptr<LayoutManagerExternalActivationClaim> LayoutManagerExternalActivationClaim::make(Services services,
                                                                                                 std::shared_ptr<ExternalActivationClaimStore> claims) {
    return std::shared_ptr<LayoutManagerExternalActivationClaim>(new LayoutManagerExternalActivationClaim(std::move(services), std::move(claims)));
}

// The queue is made from the member services_, as the parameter has already been moved from. This
// relies on services_ being declared before pollingQueue_.
LayoutManagerExternalActivationClaim::LayoutManagerExternalActivationClaim(Services services, std::shared_ptr<ExternalActivationClaimStore> claims)
    : services_(std::move(services)),
      claims_(std::move(claims)),
      pollingQueue_(services_.dispatch.makeConcurrentQueue(kClaimPollingQueueLabel, kClaimPollingQueueWidth, QualityOfService::userInitiated)) {}

void LayoutManagerExternalActivationClaim::registerExternalActivationWindowClaim(const ExternalActivationIntent& intent, const DesktopProfile& profile,
                                                                                 FocusTransitionID transactionID) {
    const NativeSpaceSnapshot snapshot = services_.spaces->spaceSnapshot();
    std::optional<NativeSpaceInfo> space;
    // The first match wins, so the current Spaces are consulted only for a Space that the full
    // list lacks.
    for (const auto* list : {&snapshot.allSpaces, &snapshot.currentSpaces}) {
        const auto found = std::ranges::find_if(*list, [&](const NativeSpaceInfo& info) { return info.key() == profile.nativeSpaceID(); });
        if (found != list->end()) {
            space = *found;
            break;
        }
    }
    // This return comes before the store is touched, so an earlier claim stays in place and its
    // polling goes on.
    if (!space) return;
    // A missing process identifier becomes 0, which then has to match a window's owner like any
    // other. A missing bundle identifier becomes the empty string, which the raise takes as no
    // condition on the bundle. The deadline is in uptime: a claim registered at 100.0 has 103.0.
    // The input revision is the one at registration, and each observation brings the current one
    // to set against it.
    ExternalActivationWindowClaim claim{.pid = intent.targetProcessIdentifier.value_or(0),
                                        .bundleIdentifier = intent.targetBundleIdentifier.value_or(""),
                                        .space = *space,
                                        .visitTransactionID = transactionID,
                                        .inputRevision = claims_->inputRevision(),
                                        .deadline = services_.uptime() + kClaimLifetime};
    // Copied out because the next line moves the claim into the store, while the trace still needs
    // the process identifier.
    const std::int32_t pid = claim.pid;
    const std::uint64_t generation = claims_->replace(std::move(claim));
    services_.log.trace("external-activation.claim.registered", TraceTransactionID(transactionID.rawValue),
                        {{"targetPID", std::to_string(pid)}, {"nativeSpaceID", space->key()}}, services_.log.desktop());
    scheduleExternalActivationClaimCheck(generation);
}

// Plans one check, not a repeating timer: the check plans the next one itself while the decision
// is to wait. The generation ties the chain to a single registration. When the store does not
// schedule polling, a claim is examined only by direct calls of
// checkExternalActivationWindowClaim.
void LayoutManagerExternalActivationClaim::scheduleExternalActivationClaimCheck(std::uint64_t generation) {
    if (!claims_->schedulesPolling()) return;
    // The weak capture keeps a pending check from prolonging the life of this object; once the
    // object or the layout manager is gone, the chain ends without a decision.
    pollingQueue_->asyncAfter(kPollInterval, [weak = weak_from_this(), generation] {
        const auto self = weak.lock();
        if (!self || !self->services_.layoutManager.lock()) return;
        const auto held = self->claims_->current();
        // A newer registration runs a chain of its own.
        if (!held || held->generation != generation) return;
        const auto decision = self->checkExternalActivationWindowClaim();
        // No decision means that the claim was gone or replaced, and a raise or cancellation has
        // already removed it, so only waiting continues the chain.
        if (decision && std::holds_alternative<Decision::Wait>(decision->value)) self->scheduleExternalActivationClaimCheck(generation);
    });
}

std::optional<LayoutManagerExternalActivationClaim::Decision> LayoutManagerExternalActivationClaim::checkExternalActivationWindowClaim(
    const std::function<void(bool confirmed)>& completion) {
    const auto held = claims_->current();
    if (!held) return std::nullopt;
    const ExternalActivationWindowClaim& claim = held->claim;
    const auto observation = externalActivationClaimObservation(claim);
    const Decision decision = claim.decide(observation);
    // Waiting leaves the claim in the store, for the next check to find.
    if (std::holds_alternative<Decision::Wait>(decision.value)) return decision;
    // The claim is taken out before anything is done about it. If it is no longer the held
    // generation, the decision belongs to an outdated claim and is dropped without a raise or a
    // trace.
    if (!claims_->removeIfCurrent(held->generation)) return std::nullopt;
    if (const auto* raise = std::get_if<Decision::Raise>(&decision.value)) {
        // This blocks the caller for the work on the model queue and then for the focus
        // confirmation. The completion is called for a raise alone; waiting, cancelling and a
        // missing claim show only in the return value.
        const bool confirmed = raiseExternalActivationClaimWindow(claim, raise->windowID);
        if (completion) completion(confirmed);
        return decision;
    }
    // With waiting and raising handled above, the decision must hold a cancellation here. A
    // further kind of decision would need its own branch, or std::get throws.
    traceCancellation(claim, observation, std::get<Decision::Cancel>(decision.value).cause);
    return decision;
}

// Gathers the facts one after another, not as one atomic picture. The windows come first and the
// time after them, so the time spent listing windows counts towards the deadline.
ExternalActivationWindowClaim::Observation LayoutManagerExternalActivationClaim::externalActivationClaimObservation(
    const ExternalActivationWindowClaim& claim) const {
    ExternalActivationWindowClaim::Observation observation;
    for (const auto& row : services_.snapshotsProvider()) {
        if (!isClaimCandidateRow(row, claim.pid)) continue;
        // A window whose Space cannot be told, or that shows on several, is
        // not the one the visit is about.
        if (services_.membership && !reportsWindowOnlyOnSpace(*services_.membership, row.windowID, claim.space)) continue;
        observation.targetWindowIDs.push_back(row.windowID);
    }
    observation.now = services_.uptime();
    observation.inputRevision = claims_->inputRevision();
    // Without a selected Space the field keeps its initial value.
    if (const auto selected = services_.spaces->spaceSnapshot().selectedSpace) observation.activeNativeSpaceID = selected->key();
    const auto layout = services_.layoutManager.lock();
    // A layout manager that is gone is reported as paused.
    observation.isPaused = !layout || layout->isManagementPaused();
    observation.lastTransitionID = services_.focusTransitions.lastIssuedTransitionID();
    observation.transitionInProgress = services_.focusTransitions.currentSnapshot().has_value();
    // Without a provider the frontmost process stays unset, and a cancellation traces it as
    // "unknown".
    if (const auto& frontmost = services_.accessibility.frontmostApplicationProvider()) observation.frontmostPID = frontmost();
    return observation;
}

// Lists the process's windows without the candidate tests, so the trace also shows those passed
// over for their layer, size or Space. It takes a new snapshot, which may differ from the one the
// decision rested on. Window 42 on layer 0 in Spaces 3 and 5 starts with "42:layer0:" and ends
// with ":spaces3+5"; windows are separated by semicolons.
std::string LayoutManagerExternalActivationClaim::externalActivationClaimTargetWindowsTrace(const ExternalActivationWindowClaim& claim) const {
    std::string text;
    for (const auto& row : services_.snapshotsProvider()) {
        if (row.ownerPID != claim.pid) continue;
        // This stays "unknown" without a membership service or when the service has no answer; an
        // answer with no Spaces leaves the part after "spaces" empty.
        std::string spaces = "unknown";
        if (services_.membership) {
            if (const auto ids = services_.membership->spaceIDs(row.windowID)) {
                spaces.clear();
                for (const auto id : *ids) spaces += (spaces.empty() ? "" : "+") + std::to_string(id);
            }
        }
        if (!text.empty()) text += ";";
        text += std::to_string(row.windowID) + ":layer" + std::to_string(row.layer) + ":" + std::to_string(row.bounds.width) + "x" +
                std::to_string(row.bounds.height) + ":spaces" + spaces;
    }
    return text;
}

void LayoutManagerExternalActivationClaim::traceCancellation(const ExternalActivationWindowClaim& claim,
                                                             const ExternalActivationWindowClaim::Observation& observation,
                                                             const std::string& cause) const {
    // The cancelled claim began no transition of its own, so the transaction argument is left
    // empty and the visit's transaction goes into a field.
    services_.log.trace("external-activation.claim.cancelled", {},
                        {{"cause", cause},
                         {"targetPID", std::to_string(claim.pid)},
                         {"frontmostPID", observation.frontmostPID ? std::to_string(*observation.frontmostPID) : "unknown"},
                         {"targetWindowIDs", joinedWindowIDs(observation.targetWindowIDs)},
                         {"targetOnScreenWindows", externalActivationClaimTargetWindowsTrace(claim)},
                         {"lastTransitionID", observation.lastTransitionID ? observation.lastTransitionID->traceText() : "none"},
                         {"visitTransactionID", claim.visitTransactionID.traceText()}},
                        services_.log.desktop());
}

}  // namespace corvane
