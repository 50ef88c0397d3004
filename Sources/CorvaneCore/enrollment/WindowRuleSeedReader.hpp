#pragma once

// Reads, consistently with the Desktop model, what the rule editor offers:
// a seed for every open window of another application, one for the window
// the palette acts on, the Desktops a rule can be limited to, and their
// layer sets. Model reads run as synchronous jobs on the model queue; the
// Accessibility enumeration runs on the calling thread before it.

#include "CorvaneCore/enrollment/WindowRuleSeed.hpp"
#include "CorvaneCore/model/DesktopLayerSet.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace corvane {

class DesktopProfileStore;

class WindowRuleSeedReader {
public:
    struct Collaborators {
        // The model queue "corvane.layout"; the profile store is read on it only.
        std::shared_ptr<DispatchQueue> modelQueue;
        DesktopProfileStore* profileStore = nullptr;
        // Absent: no window is placed on a Space.
        std::shared_ptr<WindowSpaceMembershipProviding> windowSpaceMembershipProvider;
        // The window server's on-screen rows.
        std::function<std::vector<DebugWindowSnapshot>()> snapshotsProvider;
        // Every Accessibility window of the processes owning those rows,
        // unmanaged ones included; throws when the enumeration fails.
        std::function<std::vector<std::shared_ptr<ManagedWindow>>(const std::vector<DebugWindowSnapshot>&)> visibleWindows;
        // The window the command palette acts on, or none.
        std::function<std::shared_ptr<ManagedWindow>()> commandPaletteFocusedWindow;
        // The title a tracked window shows now (a tracked record's may be
        // older); absent: the record's.
        std::function<std::string(const ManagedWindow&)> shownTitle;
        ProcessID ownPID = 0;
    };

    explicit WindowRuleSeedReader(Collaborators collaborators);

    // By application name, then title, in plain text order. Throws what the
    // window enumeration throws.
    std::vector<WindowRuleSeed> windowRuleSeeds() const;
    std::optional<WindowRuleSeed> focusedWindowRuleSeed() const;
    // The Spaces that have a Desktop key, in snapshot order.
    std::vector<NativeSpaceInfo> windowRuleDesktops() const;
    // The layer set of each of those Desktops, by Desktop key.
    std::map<std::string, DesktopLayerSet> windowRuleDesktopLayouts() const;

private:
    // On the model queue.
    WindowRuleSeed ruleSeed(const ManagedWindow& window) const;
    std::optional<NativeSpaceInfo> spaceOf(const ManagedWindow& window, const NativeSpaceSnapshot& snapshot) const;
    bool isSeedable(const std::shared_ptr<ManagedWindow>& window) const;
    std::vector<NativeSpaceInfo> keyedDesktops() const;

    Collaborators collaborators_;
};

}  // namespace corvane
