#pragma once

// Exactly one canonical record per real window. A record ties the model's
// tracking id of a window to the window's native identity (process launch
// plus window number) once it is known, and to the current runtime wrapper
// through which the system reaches the live Accessibility window.
// Accessibility wrappers are not stable: an application can hand out a new
// element for the same window, wrappers are rebuilt after a wake, and a
// window can be seen before its window number is known. The registry lets
// the model swap wrappers and bind identities while guaranteeing that one
// window never ends up under two tracking ids and that a record never moves
// to another launch of its process.
//
// Every call comes from the model queue; the registry has no lock of its
// own. The only lock it takes is a wrapper's own state lock, one wrapper at
// a time. An operation that throws has changed nothing.

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CorvaneCore/identity/RegistryAgreementStamp.hpp"
#include "CorvaneCore/model/CGWindowBinding.hpp"
#include "CorvaneCore/model/CGWindowIdentityMismatch.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowRetirementAuthorization;

struct CanonicalWindowRecord {
    // The model's tracking id; never changes.
    Uuid trackingID{};
    // Absent until the window number is known.
    std::optional<NativeWindowIdentity> nativeIdentity{};
    // The current wrapper; it always carries the record's tracking id.
    std::shared_ptr<ManagedWindow> runtimeWindow;
    // 0 at registration, one more at each wrapper replacement.
    std::uint64_t wrapperGeneration = 0;
    // The highest workspace event id that registered, bound or replaced the record.
    std::uint64_t lastObservedEventID = 0;

    friend bool operator==(const CanonicalWindowRecord&, const CanonicalWindowRecord&) = default;
};

class CanonicalWindowRegistry {
public:
    // Why the registry refused an operation. No user-facing text: callers
    // turn it into their own commit errors.
    class Error : public std::exception {
    public:
        enum class Kind {
            duplicateTrackingID,
            duplicateNativeIdentity,
            unknownTrackingID,
            invalidNativeIdentity,
            processEpochMismatch,
            identityEvidenceMismatch,
            identityEvidenceUnavailable,
        };

        static Error duplicateTrackingID(const Uuid& trackingID) { return Error(Kind::duplicateTrackingID, trackingID, std::nullopt); }
        static Error duplicateNativeIdentity(const NativeWindowIdentity& identity, const Uuid& owner) {
            return Error(Kind::duplicateNativeIdentity, owner, identity);
        }
        static Error unknownTrackingID(const Uuid& trackingID) { return Error(Kind::unknownTrackingID, trackingID, std::nullopt); }
        static Error invalidNativeIdentity() { return Error(Kind::invalidNativeIdentity, std::nullopt, std::nullopt); }
        static Error processEpochMismatch() { return Error(Kind::processEpochMismatch, std::nullopt, std::nullopt); }
        static Error identityEvidenceMismatch() { return Error(Kind::identityEvidenceMismatch, std::nullopt, std::nullopt); }
        static Error identityEvidenceUnavailable() { return Error(Kind::identityEvidenceUnavailable, std::nullopt, std::nullopt); }

        Kind kind() const { return kind_; }
        // The tracking id of duplicateTrackingID and unknownTrackingID, or
        // the current owner of duplicateNativeIdentity.
        const std::optional<Uuid>& trackingID() const { return trackingID_; }
        // The identity of duplicateNativeIdentity.
        const std::optional<NativeWindowIdentity>& nativeIdentity() const { return nativeIdentity_; }

        // The case and its values, for logs and commit errors.
        const std::string& description() const { return description_; }
        const char* what() const noexcept override { return description_.c_str(); }

        friend bool operator==(const Error& a, const Error& b) {
            return a.kind_ == b.kind_ && a.trackingID_ == b.trackingID_ && a.nativeIdentity_ == b.nativeIdentity_;
        }

    private:
        Error(Kind kind, std::optional<Uuid> trackingID, std::optional<NativeWindowIdentity> nativeIdentity);

        Kind kind_;
        std::optional<Uuid> trackingID_;
        std::optional<NativeWindowIdentity> nativeIdentity_;
        std::string description_;
    };

    // The wrapper's binding and mismatch record at snapshot time. They live
    // in the shared wrapper, not in the record, so a snapshot must carry
    // them to undo a binding written by the registry.
    struct IdentityEvidenceSnapshot {
        std::optional<CGWindowBinding> binding{};
        std::optional<CGWindowIdentityMismatch> mismatch{};
    };

    // Records ordered by tracking id, which is also the order of their
    // upper-case text form.
    using RecordMap = std::map<Uuid, CanonicalWindowRecord>;
    using IdentityIndex = std::unordered_map<NativeWindowIdentity, Uuid>;

    // The records and their index. Snapshots share them, and the first
    // change after a snapshot copies them: the model takes a snapshot of
    // every window's record for each transaction but changes few.
    struct Tables {
        RecordMap recordsByTrackingID;
        IdentityIndex trackingIDByNativeIdentity;
    };

    struct Snapshot {
        std::shared_ptr<const Tables> tables;
        // Each record's wrapper with its evidence, in tracking-id order.
        std::vector<std::pair<std::shared_ptr<ManagedWindow>, IdentityEvidenceSnapshot>> identityEvidence;
    };

    CanonicalWindowRegistry() = default;
    CanonicalWindowRegistry(const CanonicalWindowRegistry&) = delete;
    CanonicalWindowRegistry& operator=(const CanonicalWindowRegistry&) = delete;

    std::optional<CanonicalWindowRecord> record(const Uuid& trackingID) const;
    // The record's stored identity; none without a record or for an unbound one.
    std::optional<NativeWindowIdentity> nativeIdentity(const Uuid& trackingID) const;
    std::optional<Uuid> trackingID(const NativeWindowIdentity& identity) const;

    const RecordMap& recordsByTrackingID() const { return tables_->recordsByTrackingID; }
    const IdentityIndex& trackingIDByNativeIdentity() const { return tables_->trackingIDByNativeIdentity; }
    // One more at every change of the records or their index, a restore included.
    std::uint64_t changeCount() const { return changeCount_; }

    // The model the registry was last found to agree with, its profiles all
    // valid; none before the first such check.
    const std::optional<RegistryAgreementStamp>& lastAgreedModel() const { return lastAgreedModel_; }
    void setLastAgreedModel(std::optional<RegistryAgreementStamp> stamp) { lastAgreedModel_ = std::move(stamp); }

    // A new record for a wrapper, bound when the wrapper already knows its
    // window. The profile id is accepted, not stored.
    CanonicalWindowRecord registerNewWindow(const std::shared_ptr<ManagedWindow>& window, const std::string& profileID,
                                            std::uint64_t eventID);
    // Gives the record its identity; with evidence, also binds the wrapper.
    CanonicalWindowRecord bindNativeIdentity(const NativeWindowIdentity& identity, const Uuid& trackingID,
                                             const std::optional<CGWindowBindingEvidence>& evidence, std::uint64_t eventID);
    // Puts a new wrapper of the same process launch into the record. The
    // returned record's wrapper is a copy of the given one under the
    // record's tracking id; the caller must use it from now on.
    CanonicalWindowRecord replaceRuntimeWrapper(const std::shared_ptr<ManagedWindow>& window, const Uuid& trackingID,
                                                const std::optional<NativeWindowIdentity>& nativeIdentity,
                                                const std::optional<CGWindowBindingEvidence>& evidence, std::uint64_t eventID);
    // Removes the record when the authorization names it and its identity;
    // a mismatching authorization is ignored.
    void retire(const Uuid& trackingID, const WindowRetirementAuthorization& authorization);
    // Removes the record of a window that leaves the model while it lives
    // (its application excluded): no retirement vouches for it, and none is
    // needed, since the window is not taken for gone. No record, no change.
    void release(const Uuid& trackingID);

    Snapshot snapshot() const;
    // Returns the registry and its wrappers' identity evidence to the snapshot.
    void restore(const Snapshot& snapshot);

private:
    // The record that owns an identity, by the index first, else by a scan
    // in tracking-id order of stored and live wrapper identities.
    std::optional<Uuid> owner(const NativeWindowIdentity& identity, const std::optional<Uuid>& excluding) const;
    void store(CanonicalWindowRecord record, const std::optional<NativeWindowIdentity>& previousIdentity);
    // The tables to change, copied first while a snapshot shares them.
    Tables& writableTables();

    std::shared_ptr<Tables> tables_ = std::make_shared<Tables>();
    std::uint64_t changeCount_ = 0;
    std::optional<RegistryAgreementStamp> lastAgreedModel_;
};

}  // namespace corvane
