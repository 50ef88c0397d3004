#pragma once

// Services of subsystems built after the layout manager, handed to it once
// at start-up and read by several concerns of the window model (the engine
// and its facets alike). Each may be absent, and then answers as if it had
// nothing. Shared pointers only: a file includes the full type of what it
// uses.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace corvane {

class AutomaticFocusedEnrollmentPublishing;
class AutomaticObservationCapturing;
class CommittedSpaceTransferFocusing;
class DesktopLayerEnrollmentOperations;
class DesktopLayerVisibilityOperations;
class DesktopProfile;
class DirectionalNavigationLayoutOperations;
class FocusAdoptionLayoutOperations;
class FocusPresentationPublisher;
class FocusedWindowLocating;
class ManagedWindow;
class ObservedFocusPresentationPublishing;
class RestartRestoreLayoutOperations;
class UuidGenerator;
class WindowPlacementMemoryLayoutOperations;
class WindowSpaceMembershipProviding;
class WorkspaceFocusExecutor;

// Window enrollment's: automatic placement records, the first model of a
// Desktop and of the visible Desktops.
struct LayoutManagerEnrollmentServices {
    // The Spaces a window-server window belongs to; absent when they
    // cannot be asked.
    std::shared_ptr<const WindowSpaceMembershipProviding> windowSpaceMembershipProvider;
    // Absent while placement memory is off.
    std::shared_ptr<WindowPlacementMemoryLayoutOperations> placementMemory;
    std::shared_ptr<DesktopLayerEnrollmentOperations> layers;
    std::shared_ptr<const RestartRestoreLayoutOperations> restartRestore;
    std::shared_ptr<FocusedWindowLocating> focusLocation;
    // The presentation controller's lifecycle refresh.
    std::function<void()> requestLifecycleRefresh;
    // Ids of new enrollment intents.
    std::shared_ptr<UuidGenerator> uuids;
    // Whether the window the system focuses now is no choice of the user's:
    // the window manager's own pick while the empty-WorkArea panel holds the
    // keyboard. Such a focus tells nothing of where a new window belongs.
    // Absent: every focus may be the user's.
    std::function<bool()> systemFocusIsNoUserChoice;
};

// The event-driven enrollment of one window's. Without a capture factory the
// automatic coordinator's is used; without a focus publisher a focused
// enrollment has no baseline to publish.
struct LayoutManagerRestrictedCandidateServices {
    std::shared_ptr<AutomaticObservationCapturing> observationFactory;
    std::shared_ptr<AutomaticFocusedEnrollmentPublishing> focusedEnrollment;
    std::shared_ptr<CommittedSpaceTransferFocusing> spaceTransferFocus;
};

// Desktop management mode's, Space changes' and outside activations'.
struct LayoutManagerSpaceChangeServices {
    std::shared_ptr<DirectionalNavigationLayoutOperations> navigation;
    std::shared_ptr<DesktopLayerVisibilityOperations> layerVisibility;
    std::shared_ptr<FocusAdoptionLayoutOperations> focusAdoption;
    std::shared_ptr<ObservedFocusPresentationPublishing> observedFocusPresentation;
    // Schedules a trace dump with the label after the delay.
    std::function<void(std::string_view label, double afterSeconds)> scheduleTraceDump;
    // Counts the activations other programs asked for (a task bar's, a
    // pager's): one that comes during a visit is the user's newer choice.
    // Absent where no program asks for one.
    std::function<std::uint64_t()> requestedActivationRevision{};
    // Counts the user's presses of keys and buttons: a click during a visit
    // is the user's newer choice too, though the window manager focuses the
    // clicked window without asking anyone. Absent where input is not seen.
    std::function<std::uint64_t()> userInputRevision{};
    // Whether the quit has begun (any thread): it shows hidden windows and
    // saves while a visit may still run, then stops the model under it, so
    // a visit that fails meanwhile was ended by the quit, not by a fault.
    // Absent: only the model's own shutdown counts.
    std::function<bool()> quitHasBegun{};
};

// The focus model's: without a presentation publisher nothing is presented
// and no Desktop has visible-target evidence, without an executor no visit
// adopts or focuses a window.
struct LayoutManagerFocusModelServices {
    std::shared_ptr<FocusPresentationPublisher> presentation;
    std::shared_ptr<WorkspaceFocusExecutor> executor;
    // Clears the directional intent with the reason; absent: nothing to clear.
    std::function<void(const std::string& reason)> clearAllDirectionalIntent{};
    // Makes the WorkArea the launch destination after a verified focus.
    std::function<void(const DesktopProfile& profile, std::int64_t workAreaID, const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow)>
        publishActiveWorkAreaLaunchDestination{};
};

}  // namespace corvane
