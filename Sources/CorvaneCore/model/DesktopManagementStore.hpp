#pragma once

// The persisted management policy of the native Desktops
// ("desktop-management.json"): which Desktops are unmanaged (a Desktop
// without a mapping is managed) and which must be reconciled with their
// current windows before management resumes on them. Every successful change
// advances a generation; a lease taken before it is no longer current, so an
// operation that holds a lease cannot act on a Desktop whose policy changed
// while it ran.
//
// Any thread may call the store. One lock guards the state and is held
// through the encoding and the file write of a change, so the file and the
// memory never disagree and two changes never interleave their writes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/DesktopManagementRecoveryState.hpp"
#include "CorvanePlatform/Bytes.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvaneCore/shell/SettingsFile.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class DesktopManagementStore {
public:
    using Mappings = std::map<std::string, DesktopManagementMode>;
    using PendingKeys = std::set<std::string>;

    static constexpr std::int64_t kSchemaVersion = 1;

    struct State {
        Mappings mappings;
        DesktopManagementRecoveryState recovery;
        PendingKeys pendingReconciliations;
        std::uint64_t generation = 0;
    };

    // "desktop-management.json" in the settings folder.
    static std::filesystem::path defaultFileURL(const std::filesystem::path& applicationSupportDirectory);

    // Loads the file, recovering through its backup; never fails. `log`
    // receives the settings-file messages.
    DesktopManagementStore(std::filesystem::path fileURL, Logger log);

    DesktopManagementStore(const DesktopManagementStore&) = delete;
    DesktopManagementStore& operator=(const DesktopManagementStore&) = delete;

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // An invalid key reads as unmanaged: such a Desktop can never be managed.
    DesktopManagementMode mode(const std::string& nativeSpaceID) const;
    DesktopManagementRecoveryState recovery() const;
    State snapshot() const;

    // The changes. Each throws DesktopManagementError::stableIdentityUnavailable(0)
    // for an invalid key, DesktopManagementError::recoveryRequired() while
    // the file is unavailable, or the encoding or write error; a change that
    // throws leaves the state as it was. A change that changes nothing
    // writes nothing and keeps every lease current.
    void setMode(DesktopManagementMode mode, const std::string& nativeSpaceID);
    void replaceMappings(const Mappings& mappings);
    void markPendingReconciliation(const std::string& nativeSpaceID);
    void clearPendingReconciliation(const std::string& nativeSpaceID);
    // Clears every mapping and pending key; the one change allowed while
    // the file is unavailable, and the way out of that state.
    void reset();

    bool requiresReconciliation(const std::string& nativeSpaceID) const;

    // A lease for a managed Desktop that is not pending reconciliation.
    std::optional<DesktopManagementLease> acquireManagedLease(const std::string& nativeSpaceID) const;
    // A lease for a managed Desktop that is pending reconciliation.
    std::optional<DesktopManagementLease> acquireResumeLease(const std::string& nativeSpaceID) const;
    // Whether nothing changed since the lease was taken, the Desktop is still
    // the active one and managed, and it is still pending (resume lease,
    // `permitsPending` true) or still settled (managed lease, false).
    bool isCurrent(const DesktopManagementLease& lease, const std::optional<std::string>& activeNativeSpaceID, bool permitsPending) const;

    // The file's envelope for these maps, pretty-printed with sorted keys.
    static Bytes encodeEnvelope(const Mappings& mappings, const PendingKeys& pending);

private:
    struct Loaded;

    Loaded load() const;
    void applyLoaded(const Loaded& loaded);
    // Runs `change` on copies of the mappings and pending keys and, when
    // they differ, writes them and commits, all under the lock.
    void mutate(const std::function<void(Mappings&, PendingKeys&)>& change);
    std::optional<DesktopManagementLease> acquireLease(const std::string& nativeSpaceID, bool pending) const;

    std::filesystem::path fileURL_;
    SettingsFile settingsFile_;
    StateLocked<State> state_{State{}, "desktop-management-store"};
};

}  // namespace corvane
