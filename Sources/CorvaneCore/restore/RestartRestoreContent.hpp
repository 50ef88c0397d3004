#pragma once

// What the restart-restore journal keeps: the Desktops as the model saw
// them, each Desktop's active layer and selected WorkAreas, and one slot per
// managed window; the envelope of the journal file and the record of a
// restore run in progress. Records are equal member by member (lists in
// order, maps by key).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/Date.hpp"
#include "CorvaneCore/retirement/RestartRestoreSlot.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct RestartRestoreSavedSpace {
    std::string desktopKey;
    std::string displayIdentifier;
    std::int64_t desktopIndex = 0;

    friend bool operator==(const RestartRestoreSavedSpace&, const RestartRestoreSavedSpace&) = default;
};

struct RestartRestoreSavedDesktop {
    std::optional<Uuid> activeLayerID{};
    std::map<Uuid, std::int64_t> selectedWorkAreaByLayerID{};

    friend bool operator==(const RestartRestoreSavedDesktop&, const RestartRestoreSavedDesktop&) = default;
};

struct RestartRestoreContent {
    std::vector<RestartRestoreSavedSpace> spaces{};
    // By the Desktop's Space key.
    std::map<std::string, RestartRestoreSavedDesktop> desktops{};
    std::vector<RestartRestoreSlot> windows{};

    friend bool operator==(const RestartRestoreContent&, const RestartRestoreContent&) = default;
};

// Written as its case name.
enum class RestartRestoreTrigger {
    // The journal was sealed at power-off or log-out.
    sealed,
    // The machine restarted without a seal.
    bootChanged,
};

const char* restartRestoreTriggerName(RestartRestoreTrigger trigger);
std::optional<RestartRestoreTrigger> restartRestoreTriggerNamed(const std::string& name);

// "restart-restore.json".
struct RestartRestoreEnvelope {
    static constexpr std::int64_t kSchemaVersion = 1;

    std::int64_t schemaVersion = kSchemaVersion;
    std::optional<std::string> bootSessionUUID{};
    // Absent: unsealed.
    std::optional<Date> sealedAt{};
    // Set only by the save at quit.
    bool quitCleanly = false;
    Date savedAt{};
    RestartRestoreContent content{};

    friend bool operator==(const RestartRestoreEnvelope&, const RestartRestoreEnvelope&) = default;
};

// "restart-restore-pending.json": a restore run in progress.
struct RestartRestorePending {
    Date startedAt{};
    std::optional<std::string> bootSessionUUID{};
    RestartRestoreTrigger trigger = RestartRestoreTrigger::sealed;
    RestartRestoreContent content{};

    friend bool operator==(const RestartRestorePending&, const RestartRestorePending&) = default;
};

}  // namespace corvane
