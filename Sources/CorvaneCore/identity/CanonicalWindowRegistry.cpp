/*
 * Keeps the records and their identity index in one block of tables, which is copied before a
 * change while a snapshot still shares it. Registering, binding and replacing a wrapper follow one
 * course: compare what record, wrapper and caller say of the identity, ask owner() whether another
 * record holds it, then commit through store(). Retiring checks its authorization and hands over
 * to release(). Wrappers are shared objects outside the tables, so a snapshot saves their evidence
 * separately and restore() puts back both halves.
 */
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "CorvaneCore/identity/WindowRetirementAuthorization.hpp"

namespace corvane {
namespace {

// Indexed by the numeric value of Kind, so the names must stay in the order of that enum and grow
// with it.
constexpr std::array<std::string_view, 7> kErrorNames{"duplicateTrackingID",      "duplicateNativeIdentity",  "unknownTrackingID",
                                                      "invalidNativeIdentity",    "processEpochMismatch",     "identityEvidenceMismatch",
                                                      "identityEvidenceUnavailable"};

std::string describe(const NativeWindowIdentity& identity) {
    return "pid " + std::to_string(identity.process.pid) + " launched " + std::to_string(identity.process.launchDate.secondsSince1970()) +
           " window " + std::to_string(identity.windowID);
}

// Same pid and the same launch date, two unknown dates counting as equal.
bool compatibleProcessEpoch(const ManagedWindow& first, const ManagedWindow& second) { return first.hasCompatibleProcessEpoch(second); }

}  // namespace

CanonicalWindowRegistry::Error::Error(Kind kind, std::optional<Uuid> trackingID, std::optional<NativeWindowIdentity> nativeIdentity)
    : kind_(kind), trackingID_(std::move(trackingID)), nativeIdentity_(std::move(nativeIdentity)) {
    description_ = std::string(kErrorNames[static_cast<std::size_t>(kind_)]);
    if (nativeIdentity_) {
        // The owner can be read without a check: duplicateNativeIdentity is the one factory that
        // passes an identity, and it passes the owner with it.
        description_ += "(" + describe(*nativeIdentity_) + ", owner " + trackingID_->uuidString() + ")";
    } else if (trackingID_) {
        description_ += "(" + trackingID_->uuidString() + ")";
    }
}

std::optional<CanonicalWindowRecord> CanonicalWindowRegistry::record(const Uuid& trackingID) const {
    const auto found = recordsByTrackingID().find(trackingID);
    if (found == recordsByTrackingID().end()) return std::nullopt;
    return found->second;
}

std::optional<NativeWindowIdentity> CanonicalWindowRegistry::nativeIdentity(const Uuid& trackingID) const {
    const auto found = recordsByTrackingID().find(trackingID);
    if (found == recordsByTrackingID().end()) return std::nullopt;
    return found->second.nativeIdentity;
}

std::optional<Uuid> CanonicalWindowRegistry::trackingID(const NativeWindowIdentity& identity) const {
    const auto found = trackingIDByNativeIdentity().find(identity);
    if (found == trackingIDByNativeIdentity().end()) return std::nullopt;
    return found->second;
}

std::optional<Uuid> CanonicalWindowRegistry::owner(const NativeWindowIdentity& identity, const std::optional<Uuid>& excluding) const {
    // A hit on the excluded record does not end the search, since another record's wrapper may
    // still report the same identity.
    if (const auto indexed = trackingID(identity); indexed && indexed != excluding) return indexed;
    // A record whose wrapper learned its window number after registration
    // owns the identity without an index entry.
    for (const auto& [id, record] : recordsByTrackingID()) {
        if (id == excluding) continue;
        // An identity nobody holds costs a walk over all records, reading each live wrapper on the
        // way.
        if (record.nativeIdentity == identity || record.runtimeWindow->nativeWindowIdentity() == identity) return id;
    }
    return std::nullopt;
}

CanonicalWindowRegistry::Tables& CanonicalWindowRegistry::writableTables() {
    // Counted on every call, so callers ask for the tables only once they are sure to change
    // something.
    ++changeCount_;
    // The copy leaves the snapshot's tables untouched. Iterators and references taken before this
    // call may belong to the old block, so look entries up again in the returned one.
    if (tables_.use_count() > 1) tables_ = std::make_shared<Tables>(*tables_);
    return *tables_;
}

void CanonicalWindowRegistry::store(CanonicalWindowRecord record, const std::optional<NativeWindowIdentity>& previousIdentity) {
    Tables& tables = writableTables();
    // When an identity changes, its old index entry goes too, but only if it still names this
    // record; an entry that has passed to another record stays.
    if (previousIdentity && previousIdentity != record.nativeIdentity) {
        const auto entry = tables.trackingIDByNativeIdentity.find(*previousIdentity);
        if (entry != tables.trackingIDByNativeIdentity.end() && entry->second == record.trackingID) tables.trackingIDByNativeIdentity.erase(entry);
    }
    // The index is written first because the next line moves the record away.
    if (record.nativeIdentity) tables.trackingIDByNativeIdentity.insert_or_assign(*record.nativeIdentity, record.trackingID);
    tables.recordsByTrackingID.insert_or_assign(record.trackingID, std::move(record));
}

CanonicalWindowRecord CanonicalWindowRegistry::registerNewWindow(const std::shared_ptr<ManagedWindow>& window, const std::string&,
                                                                 std::uint64_t eventID) {
    if (window->cgIdentityMismatch()) throw Error::identityEvidenceMismatch();
    const Uuid& trackingID = window->trackingID();
    if (recordsByTrackingID().contains(trackingID)) throw Error::duplicateTrackingID(trackingID);
    // Read once, so that the identity checked for an owner is the very one stored, even if the
    // wrapper's answer changes in between.
    const auto identity = window->nativeWindowIdentity();
    if (identity) {
        if (const auto existing = owner(*identity, trackingID)) throw Error::duplicateNativeIdentity(*identity, *existing);
    }
    CanonicalWindowRecord record{trackingID, identity, window, 0, eventID};
    store(record, std::nullopt);
    return record;
}

CanonicalWindowRecord CanonicalWindowRegistry::bindNativeIdentity(const NativeWindowIdentity& identity, const Uuid& trackingID,
                                                                  const std::optional<CGWindowBindingEvidence>& evidence,
                                                                  std::uint64_t eventID) {
    if (identity.windowID < 1) throw Error::invalidNativeIdentity();
    const auto found = recordsByTrackingID().find(trackingID);
    if (found == recordsByTrackingID().end()) throw Error::unknownTrackingID(trackingID);
    CanonicalWindowRecord record = found->second;
    const auto& wrapper = *record.runtimeWindow;
    // Compares the full process identity, so a reused pid with another launch date is refused.
    if (wrapper.processInstanceIdentity() != identity.process) throw Error::processEpochMismatch();
    const auto wrapperIdentity = wrapper.nativeWindowIdentity();
    // A wrapper that does not know its window yet passes; one that recorded a mismatch or names
    // another window does not.
    if (wrapper.cgIdentityMismatch() || (wrapperIdentity && *wrapperIdentity != identity)) throw Error::identityEvidenceMismatch();
    if (const auto existing = owner(identity, trackingID)) throw Error::duplicateNativeIdentity(identity, *existing);

    const auto previousIdentity = record.nativeIdentity;
    record.nativeIdentity = identity;
    // Events may arrive out of order: a record last seen at event 9 keeps 9 when event 5 binds it.
    record.lastObservedEventID = std::max(record.lastObservedEventID, eventID);
    store(record, previousIdentity);
    // The record copy and the stored record point to the same wrapper, so this binding shows in
    // both. It comes after every refusal above, because a wrapper is not covered by the tables'
    // copying.
    if (evidence) record.runtimeWindow->bindCGWindowID(identity.windowID, *evidence);
    return record;
}

CanonicalWindowRecord CanonicalWindowRegistry::replaceRuntimeWrapper(const std::shared_ptr<ManagedWindow>& window, const Uuid& trackingID,
                                                                     const std::optional<NativeWindowIdentity>& nativeIdentity,
                                                                     const std::optional<CGWindowBindingEvidence>& evidence,
                                                                     std::uint64_t eventID) {
    const auto found = recordsByTrackingID().find(trackingID);
    if (found == recordsByTrackingID().end()) throw Error::unknownTrackingID(trackingID);
    CanonicalWindowRecord record = found->second;
    if (!compatibleProcessEpoch(*record.runtimeWindow, *window)) throw Error::processEpochMismatch();
    if (window->cgIdentityMismatch()) throw Error::identityEvidenceMismatch();
    const auto ownIdentity = window->nativeWindowIdentity();
    if (ownIdentity && record.nativeIdentity && *ownIdentity != *record.nativeIdentity) throw Error::identityEvidenceMismatch();
    if (nativeIdentity && ownIdentity && *nativeIdentity != *ownIdentity) throw Error::identityEvidenceMismatch();
    // The caller's identity comes first, but the check above has made sure it equals the wrapper's
    // own where both are known.
    const auto candidate = nativeIdentity ? nativeIdentity : ownIdentity;

    if (!candidate && record.nativeIdentity) {
        // A bound record is never unbound by a replacement.
        throw Error::identityEvidenceUnavailable();
    }
    if (candidate) {
        // Stricter than the compatibility check above: the wrapper's process must equal the
        // candidate's exactly. A window number below 1 is reported as the same error here, while
        // bindNativeIdentity has its own for it.
        if (candidate->windowID < 1 || window->processInstanceIdentity() != candidate->process) throw Error::processEpochMismatch();
        // Catches an identity that came from the caller alone; the wrapper's own was compared with
        // the record's earlier.
        if (record.nativeIdentity && *record.nativeIdentity != *candidate) throw Error::identityEvidenceMismatch();
        if (const auto existing = owner(*candidate, trackingID)) throw Error::duplicateNativeIdentity(*candidate, *existing);
    }

    // The adopted wrapper is referenced by nothing else until the commit, so
    // a binding written on it before a refusal harms nobody.
    auto adopted = window->adoptingTrackingID(trackingID);
    // A wrapper that cannot name its window needs evidence to be bound; a caller's bare claim is
    // not enough.
    if (candidate && !adopted->nativeWindowIdentity()) {
        if (!evidence) throw Error::identityEvidenceUnavailable();
        adopted->bindCGWindowID(candidate->windowID, *evidence);
        // The binding is read back, since the wrapper may not have taken it as asked.
        if (adopted->nativeWindowIdentity() != candidate) throw Error::identityEvidenceMismatch();
    }
    const auto adoptedIdentity = adopted->nativeWindowIdentity();
    if (adoptedIdentity && record.nativeIdentity && *adoptedIdentity != *record.nativeIdentity) throw Error::identityEvidenceMismatch();

    const auto previousIdentity = record.nativeIdentity;
    record.nativeIdentity = candidate;
    record.runtimeWindow = std::move(adopted);
    // Moves on with each replacement, so a holder of an older copy of the record can tell that its
    // wrapper is no longer the current one.
    record.wrapperGeneration += 1;
    record.lastObservedEventID = std::max(record.lastObservedEventID, eventID);
    store(record, previousIdentity);
    return record;
}

void CanonicalWindowRegistry::retire(const Uuid& trackingID, const WindowRetirementAuthorization& authorization) {
    if (authorization.trackingID != trackingID) return;
    const auto found = recordsByTrackingID().find(trackingID);
    if (found == recordsByTrackingID().end()) return;
    // An authorization issued before the record was bound to its present identity no longer
    // matches and removes nothing.
    if (found->second.nativeIdentity != authorization.nativeIdentity) return;
    release(trackingID);
}

void CanonicalWindowRegistry::release(const Uuid& trackingID) {
    const auto found = recordsByTrackingID().find(trackingID);
    if (found == recordsByTrackingID().end()) return;
    // Copied before the tables are asked for, as `found` may point into the block a snapshot
    // keeps; the removals below therefore go by key in the new block.
    const auto identity = found->second.nativeIdentity;
    Tables& tables = writableTables();
    if (identity) {
        const auto entry = tables.trackingIDByNativeIdentity.find(*identity);
        if (entry != tables.trackingIDByNativeIdentity.end() && entry->second == trackingID) tables.trackingIDByNativeIdentity.erase(entry);
    }
    tables.recordsByTrackingID.erase(trackingID);
}

CanonicalWindowRegistry::Snapshot CanonicalWindowRegistry::snapshot() const {
    // Taking the tables costs one shared pointer; the evidence is copied by value, because the
    // wrappers go on changing after the snapshot.
    Snapshot snapshot{tables_, {}};
    snapshot.identityEvidence.reserve(recordsByTrackingID().size());
    for (const auto& [id, record] : recordsByTrackingID()) {
        const auto& window = record.runtimeWindow;
        snapshot.identityEvidence.emplace_back(window, IdentityEvidenceSnapshot{window->cgBinding(), window->cgIdentityMismatch()});
    }
    return snapshot;
}

void CanonicalWindowRegistry::restore(const Snapshot& snapshot) {
    // Shared with the snapshot again; the next change copies them.
    tables_ = std::const_pointer_cast<Tables>(snapshot.tables);
    // The count goes forward, not back to its value at the snapshot, so whoever compares counts
    // sees the restore as a change.
    ++changeCount_;
    // The restored records hold exactly these wrappers.
    for (const auto& [window, evidence] : snapshot.identityEvidence) window->restoreIdentityEvidence(evidence.binding, evidence.mismatch);
}

}  // namespace corvane
