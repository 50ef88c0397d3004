/*
 * Compares candidates in two ways of different strictness. Equality looks at the recorded values
 * field by field, while the signature flattens a chosen part of them into one text. The signature
 * leaves out the tracking id, the display, the current focus, the destination evidence and the ids
 * of conflicting records, so two unequal candidates can share a signature.
 */
#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"

#include "CorvaneCore/layout/AppKitRectangleText.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

namespace {

// Two absent identities count as the same; an absent one never equals a present one.
bool restrictedSameNativeIdentity(const std::optional<NativeWindowIdentity>& a, const std::optional<NativeWindowIdentity>& b) {
    return a == b;
}

std::string restrictedFlagText(bool value) { return value ? "true" : "false"; }

// The launch time sits beside the process number because the system can reuse that number for a
// later process.
std::string restrictedNativeIdentityText(const std::optional<NativeWindowIdentity>& identity) {
    if (!identity) return "native:unknown";
    return "native:" + std::to_string(identity->process.pid) + ":" + AppLog::shortestDecimalText(identity->process.launchDate.secondsSince1970()) +
           ":" + std::to_string(identity->windowID);
}

}  // namespace

// Written out by hand because the runtime window has to stay out of it. A field added to the
// struct must be added here too, or a difference in it goes unnoticed, also by the result type's
// defaulted equality.
bool operator==(const RestrictedWindowCandidate& a, const RestrictedWindowCandidate& b) {
    return a.key == b.key && a.trackingID == b.trackingID && a.activeSpaceDescriptor == b.activeSpaceDescriptor &&
           a.activeSpaceID == b.activeSpaceID && a.displayIdentifier == b.displayIdentifier && a.spaceGeneration == b.spaceGeneration &&
           a.operationGeneration == b.operationGeneration && a.observedAXFrame == b.observedAXFrame &&
           a.observedWindowServerFrame == b.observedWindowServerFrame && a.membershipSpaceIDs == b.membershipSpaceIDs &&
           a.destinationWorkAreaID == b.destinationWorkAreaID && a.targetFrame == b.targetFrame &&
           restrictedSameNativeIdentity(a.nativeIdentity, b.nativeIdentity) && a.requiresIdentityBinding == b.requiresIdentityBinding &&
           a.geometryBasis == b.geometryBasis && a.isFocused == b.isFocused && a.enrollmentIntentID == b.enrollmentIntentID &&
           a.destinationEvidence == b.destinationEvidence && a.wasFocusedWhenIntentCaptured == b.wasFocusedWhenIntentCaptured &&
           a.ownershipOnly == b.ownershipOnly && a.commitClassification == b.commitClassification &&
           a.activeConflictTrackingIDs == b.activeConflictTrackingIDs && a.foreignConflictTrackingIDsByProfile == b.foreignConflictTrackingIDsByProfile;
}

std::string restrictedWindowCandidateSignature(const RestrictedWindowCandidate& candidate) {
    // With an exact identity the observed frames give way to a fixed word, so a window that moves
    // between two observations keeps its signature. When the match rests on frames, both frames
    // are part of the text.
    const bool exact = candidate.geometryBasis == RestrictedCandidateGeometryBasis::exactWindowIdentity;
    // Spaces 3 and 7 give "3,7" and an empty set gives an empty text.
    std::string membership;
    for (const std::uint64_t id : candidate.membershipSpaceIDs) {  // a std::set is ascending
        if (!membership.empty()) membership += ",";
        membership += std::to_string(id);
    }
    // Only the profile ids go in: other tracking ids under the same profiles leave the signature
    // unchanged.
    std::string foreignProfiles;
    for (const auto& [profileID, ids] : candidate.foreignConflictTrackingIDsByProfile) {  // a std::map is sorted by text
        if (!foreignProfiles.empty()) foreignProfiles += ",";
        foreignProfiles += profileID;
    }
    // The order is part of the signature. A missing window number is written as 0.
    const std::string parts[] = {
        candidate.activeSpaceDescriptor,
        std::to_string(candidate.activeSpaceID),
        std::to_string(candidate.spaceGeneration),
        std::to_string(candidate.operationGeneration),
        std::to_string(candidate.key.pid),
        std::to_string(candidate.key.windowID.value_or(0)),
        restrictedNativeIdentityText(candidate.nativeIdentity),
        std::string(caseName(candidate.geometryBasis)),
        exact ? std::string("exact-window-identity")
              : appKitRectangleText(candidate.observedAXFrame) + "|" + appKitRectangleText(candidate.observedWindowServerFrame),
        membership,
        std::to_string(candidate.destinationWorkAreaID),
        appKitRectangleText(candidate.targetFrame),
        "binding-required:" + restrictedFlagText(candidate.requiresIdentityBinding),
        "intent:" + (candidate.enrollmentIntentID ? candidate.enrollmentIntentID->uuidString() : std::string("none")),
        "focused-at-capture:" + restrictedFlagText(candidate.wasFocusedWhenIntentCaptured),
        "ownership-only:" + restrictedFlagText(candidate.ownershipOnly),
        "classification:" + std::string(caseName(candidate.commitClassification)),
        foreignProfiles,
    };
    std::string signature;
    for (const auto& part : parts) {
        // Compares addresses to find the first part, which gets no separator. Empty parts keep
        // theirs, so later parts do not shift: "a", "" and "b" become "a||b".
        if (&part != &parts[0]) signature += "|";
        signature += part;
    }
    return signature;
}

}  // namespace corvane
