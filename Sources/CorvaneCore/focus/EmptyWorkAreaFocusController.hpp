#pragma once

// Holds keyboard focus on a WorkArea that has no window. When the logical
// WorkArea focus names an empty WorkArea of the visible Desktop, an
// invisible, click-through panel of this application is shown over it, made
// key and this application activated, so key presses leave the previous
// application and end in the panel. One controller lives for the whole
// process; its operations run on the main thread, target computations on a
// concurrent queue that enters the model queue.
//
// A closure's empty focus is shown at once, before the model has retired
// the closed window, for as long as the closure coordinator's reservation
// (or the closure that took it over) owns it; when the logical focus
// settles on the same WorkArea the presentation is adopted as it is.
//
// A request generation makes a later refresh or dismissal win over an
// earlier refresh still in flight. A refresh whose target another change of
// the model overtook before it was checked reads the model again. An
// activation that the window server applies only later is checked again
// then: it still stands only while the panel shows the same focus and the
// model still names that WorkArea, empty, as the focused one, and no other
// application was activated since the focus came to it: a window the user
// launched meanwhile keeps the keyboard even before the model has taken it
// into the WorkArea.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "CorvaneCore/focus/EmptyWorkAreaFocusModel.hpp"
#include "CorvaneCore/focus/EmptyWorkAreaPanelKeyboardHold.hpp"
#include "CorvaneCore/focus/EmptyWorkAreaPanel.hpp"
#include "CorvaneCore/system/ApplicationActivationRequestEvent.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AppLog;
class UuidGenerator;
class Uuid;

class EmptyWorkAreaFocusController : public std::enable_shared_from_this<EmptyWorkAreaFocusController> {
public:
    static constexpr const char* kTargetQueueLabel = "corvane.empty-workarea-focus";
    // How long a panel dismissed while key stays, so a presentation right
    // after it does not flicker through another application.
    static constexpr double kKeyDismissalDelay = 0.5;
    // How often a provisional presentation asks whether it is still owned.
    static constexpr double kProvisionalLifetimeCheckInterval = 0.025;

    struct Collaborators {
        Runtime& runtime;
        const AppLog& log;
        std::shared_ptr<EmptyWorkAreaFocusModel> model;
        std::shared_ptr<EmptyWorkAreaPanelHost> host;
        std::shared_ptr<UuidGenerator> activationRequestIDs;
        // Records this application's own activation requests, before it
        // activates itself.
        std::function<void(const ApplicationActivationRequestEvent&)> onApplicationActivationRequest;
        // Tells the window manager's fallback from the user's choice when
        // the panel loses the keyboard; absent: every loss is the user's.
        std::shared_ptr<EmptyWorkAreaPanelKeyboardHold> keyboardHold{};
        // Calls its argument once the input taps have seen every input made
        // so far; absent: at once.
        std::function<void(std::function<void()>)> afterInputSeen{};
        // Follows the window that has the keyboard now, when a loss withheld
        // as the window manager's turned out to be the user's.
        std::function<void()> followFocusedWindow{};
        // Called when the panel takes the keyboard for a focus.
        std::function<void()> onKeyboardTaken{};
        // Advances with every activation a client asked the window manager
        // for and every window another program maps; absent: every other
        // program's activation counts as its taking the keyboard.
        std::function<std::uint64_t()> requestedActivationRevision{};
    };

    // Installs the logical focus's change handler, which refreshes on the
    // main thread while the controller exists, and the closure
    // coordinator's empty-focus request handler, which computes the
    // provisional target off the main thread and presents it there.
    static std::shared_ptr<EmptyWorkAreaFocusController> make(Collaborators collaborators);

    EmptyWorkAreaFocusController(const EmptyWorkAreaFocusController&) = delete;
    EmptyWorkAreaFocusController& operator=(const EmptyWorkAreaFocusController&) = delete;

    // Re-evaluates the settled target. Main thread.
    void refresh();
    // Hides the panel and forgets the presented focus. Main thread.
    void dismiss();
    // The panel stopped being key. The user's choice (a click on another
    // application, a key) hides it, and it stays hidden for the same
    // logical focus until that focus is chosen again (a Desktop visit back
    // to it, a focus key); the window manager's fallback with no input
    // since the panel took the keyboard is undone: the panel takes it back.
    void windowDidResignKey();
    // Whether the panel stands for that focus as its keyboard holder: it
    // has the keyboard, or it is shown for it and its activation is still on
    // its way, or a refresh for it is on its way to show it or found its
    // WorkArea holding a window before it could; not once the user's choice
    // hid it, nor while another window of this application (the palette,
    // Settings) is shown.
    bool holdsKeyboardFor(const LogicalWorkAreaFocus& focus) const;

    // Shows the panel for a settled target, unless it already stands for
    // that focus. Main thread.
    void present(const EmptyWorkAreaFocusTarget& target);

    // Shows the panel for a closure's empty focus, once per reservation and
    // only while the coordinator authorizes it. Main thread.
    void presentProvisional(const ProvisionalEmptyWorkAreaFocusTarget& target);

    // An application became the active one (the workspace's notice). Main
    // thread.
    void noteApplicationActivated(std::int32_t pid);

    // The panel's window number while one exists; any thread.
    std::set<WindowNumber> panelWindowNumbers() const;
    std::optional<LogicalWorkAreaFocus> presentedFocus() const { return presentedFocus_; }
    bool hasProvisionalTarget() const { return provisionalTarget_.has_value(); }

private:
    explicit EmptyWorkAreaFocusController(Collaborators collaborators);

    // Reads the settled target off the main thread and applies it there;
    // `rejected`: the target an earlier reading of this refresh found no
    // longer current.
    void computeTarget(std::uint64_t generation, std::optional<EmptyWorkAreaFocusTarget> rejected);
    void applyRefreshResult(std::uint64_t generation, const std::optional<EmptyWorkAreaFocusTarget>& target,
                            const std::optional<EmptyWorkAreaFocusTarget>& rejected);
    void lookAgain(std::uint64_t generation, const EmptyWorkAreaFocusTarget& rejected);
    // Shows the panel for that focus unless it already stands for it;
    // whether it was presented now.
    bool present(const LogicalWorkAreaFocus& focus, const Rect& frame, int displayNumber, const EmptyWorkAreaActivationIsCurrent& isCurrent);
    void showPanel(const Rect& frame);
    void checkProvisionalLifetime(const Uuid& reservationID);
    bool provisionalOwnershipIsCurrent() const;
    void dismissUnlessProvisionallyOwned();
    void requestOwnActivation(const EmptyWorkAreaActivationIsCurrent& isCurrent);
    EmptyWorkAreaActivationIsCurrent activationCheck(const EmptyWorkAreaFocusTarget& target);
    bool activationIsCurrent(const EmptyWorkAreaFocusTarget& target);
    void noteLogicalFocusChanged();
    void takeKeyboardBackOrLetGo();
    void hideByUsersChoice();
    bool standsFor(const LogicalWorkAreaFocus& focus) const;
    bool isComingFor(const LogicalWorkAreaFocus& focus) const;
    bool keyboardLeftWithoutUserChoice() const;
    std::uint64_t requestedActivations() const;

    Collaborators collaborators_;
    std::shared_ptr<DispatchQueue> targetQueue_;
    std::shared_ptr<EmptyWorkAreaPanel> panel_;
    std::optional<LogicalWorkAreaFocus> presentedFocus_;
    std::optional<ProvisionalEmptyWorkAreaFocusTarget> provisionalTarget_;
    std::uint64_t requestGeneration_ = 0;
    // Activations of other applications so far, and the count when the
    // logical focus last changed (taken on the model's queue, as it
    // changes), until a presentation takes it. The application active when
    // the focus changed is not counted again: its own activation may still
    // be on its way from the focus step before.
    struct ActivationCount {
        std::uint64_t foreign = 0;
        std::optional<std::int32_t> lastActivated;
        std::optional<std::uint64_t> foreignAtFocusChange;
        std::optional<std::int32_t> activeAtFocusChange;
        // The requested-activation revision at the last activation told.
        std::uint64_t requestedAtLastActivation = 0;
    };
    StateLocked<ActivationCount> activations_{ActivationCount{}, "empty-workarea-activations"};
    // The count the presented focus was taken under. Main thread.
    std::uint64_t foreignActivationsAtPresentation_ = 0;
    // The requested-activation revision then: a window another program
    // maps, or an activation a client asks for, is seen there before its
    // activation is told. Main thread.
    std::uint64_t requestedActivationsAtPresentation_ = 0;
    // The presented focus's check for a late activation. Main thread.
    EmptyWorkAreaActivationIsCurrent presentedActivationCheck_;
    // The panel took the keyboard back from the window manager's pick since
    // it was presented, whose focus change was therefore not followed. Main
    // thread.
    bool tookKeyboardBack_ = false;
    // The logical focus the latest refresh set out to show the panel for,
    // kept when that refresh found the WorkArea holding a window: the
    // keyboard meant for the panel then goes to that window. Main thread.
    std::optional<LogicalWorkAreaFocus> comingFor_;
    // The logical focus's generation when the user's choice hid the panel
    // it still stands for. Main thread.
    std::optional<std::uint64_t> hiddenByChoiceAtGeneration_;
    // Read by the excluded-window observer off the main thread.
    StateLocked<std::optional<WindowNumber>> panelWindowNumber_{std::nullopt, "empty-workarea-panel-number"};
};

}  // namespace corvane
