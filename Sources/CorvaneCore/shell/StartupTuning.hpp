#pragma once

// The deadlines, retry schedules, lifetimes and tolerances the start-up
// routine hands to the components it builds, in one place, so that every
// component runs with the production values whatever defaults its own
// constructor has. Times are seconds of system uptime; lengths are points.

#include <array>

namespace corvane::startup_tuning {

// Run marker.
inline constexpr double kPowerOffRearmDelay = 90.0;

// Activation intent tracking.
inline constexpr double kMaximumLauncherAge = 1.5;
inline constexpr double kInternalActivationLifetime = 3.0;

// Activation routing: the focus event router's lifetimes, and the ages the
// launch arbiter's parking status is asked with.
inline constexpr double kFocusRouteHandoffLifetime = 1.5;
inline constexpr double kFocusRoutePossibleSpaceChangeGrace = 0.45;
// Where the platform reports a Space change before the activation that
// caused it, no Space change can follow an activation: none is waited for,
// and a new program's first window is placed as fast as a later one.
inline constexpr double kFocusRoutePossibleSpaceChangeGraceWhenSpacesChangeFirst = 0;
inline constexpr double kFocusRouteMinimumPreSpaceActivationLeadTime = 0.08;
inline constexpr double kFocusRoutePostSpaceActivationWindow = 0.25;
inline constexpr double kFocusRouteWithholdLifetime = 0.5;
inline constexpr double kFocusRouteCompensationWatchdogLifetime = 5.0;
inline constexpr double kParkingMaximumCandidateAge = 3.0;
inline constexpr double kParkingMaximumSessionAge = 3.0;

// The Accessibility window controller. An application may apply a frame
// write a moment after it returns, so the frame is sampled until it settles;
// where the platform answers a write before it returns, the one sample right
// after it tells the outcome, and every later one would wait for nothing.
inline constexpr std::array<double, 4> kMoveVerificationDelays{0, 0.03, 0.08, 0.16};
inline constexpr std::array<double, 1> kAnsweredWriteMoveVerificationDelays{0};
inline constexpr float kMessagingTimeout = 0.1f;
inline constexpr double kNaturalActivationTimeout = 0.12;
inline constexpr double kRequestedActivationTimeout = 0.12;
inline constexpr double kCorrectionRetryDelay = 0.05;
inline constexpr double kActivationCorrelationLifetime = 2.0;
inline constexpr bool kObservesApplicationActivations = false;
// How long the focus executor's hand-off waits for the main thread.
inline constexpr double kActivationPresentationHandoffTimeout = 0.25;
// How old a launcher hand-off may be and still defer a completed focus recovery.
inline constexpr double kPendingLauncherHandoffMaximumAge = 1.5;

// The layout manager.
inline constexpr std::array<double, 4> kExternalFocusObservationDelays{0, 0.03, 0.08, 0.16};
inline constexpr double kVisibleProfileLayoutStabilizationDelay = 0.1;
inline constexpr double kFocusExecutionTimeout = 0.5;
inline constexpr std::array<double, 3> kZOrderVerificationDelays{0, 0.016, 0.05};

// The window-closure focus coordinator.
inline constexpr double kClosureCorrelationLifetime = 0.5;
inline constexpr double kClosureEventOrderingTolerance = 0.05;
inline constexpr double kClosureReservationLifetime = 1.5;
inline constexpr double kClosureFallbackFirstClaimLifetime = 0.1;
inline constexpr double kClosureTransactionLifetime = 1.25;
inline constexpr double kClosurePostVerificationDrainLifetime = 0.25;

// The window retirement coordinator.
inline constexpr double kRetirementMinimumCorroborationInterval = 0.1;
inline constexpr int kRetirementRequiredCorroborationCount = 2;
inline constexpr double kRetirementMaximumAuthorizationAge = 0.25;
inline constexpr double kRetirementTombstoneLifetime = 5.0;
inline constexpr double kRetirementDestructionEventReplayGuardLifetime = 5.0;

// The workspace model runtime's first layer-curtain settle.
inline constexpr double kLayerCurtainHoldAfterSettle = 0.15;

// Automatic Space ownership and geometry authority.
inline constexpr double kSpaceOwnershipActivationSettlingInterval = 2.25;
inline constexpr double kSpaceOwnershipMinimumStableObservationInterval = 0.1;
// The Desktop shortcut router: the final confirmation after the key-down,
// and how long a press whose Desktop was already shown may claim what follows.
inline constexpr double kDesktopShortcutConfirmationDelay = 0.7;
inline constexpr double kDesktopShortcutNoOpOwnershipLifetime = 0.75;
inline constexpr double kGeometryAuthorityFrameTolerance = 18;
inline constexpr double kGeometryAuthorityMinimumConvergenceInterval = 0.1;

// The main run-loop turn monitor, in milliseconds.
inline constexpr double kTurnTraceThresholdMs = 40;
inline constexpr double kHangSamplerThresholdMs = 15;

// Moving restored windows between Spaces.
inline constexpr double kSpaceMoveTimeout = 1.5;

// Automatic tiling.
inline constexpr double kAutoTileFullScanInterval = 3.0;
// The safety nets at rest: the full update an unforced tick runs and the
// event source's listing of every application's windows catch a change
// whose notification came late or never. Where the platform reports every
// change as it happens they find nothing new, while each look costs time in
// proportion to the windows, more than everything else at rest with many
// of them: they look less often once a look found nothing to do. Forced
// ticks still run at the tick's period.
inline constexpr double kAutoTileUnforcedUpdateSpacingAtRestWhenChangesAreReported = 30.0;
inline constexpr double kWindowEventSourceWatchdogIntervalWhenChangesAreReported = 30.0;
inline constexpr double kAutoTileErrorLogInterval = 10.0;
inline constexpr std::array<double, 6> kCandidateRetryDelays{0, 0.04, 0.1, 0.2, 0.4, 0.8};
inline constexpr int kCandidateMaximumAttempts = 6;
inline constexpr double kCandidateStabilityConfirmationDelay = 0.025;
inline constexpr double kManualFrameSettleDelay = 0.25;
inline constexpr std::array<double, 7> kManualFrameReconciliationRetryDelays{0, 0.15, 0.3, 0.9, 2.3, 2.45, 2.6};
inline constexpr bool kWorkspaceObserverLifecycleEnabled = true;
inline constexpr double kSpaceTransferReleaseBackstopDelay = 0.5;
inline constexpr std::array<double, 4> kSpaceTransferRetryDelays{0.05, 0.15, 0.3, 0.5};
inline constexpr double kSpaceTransferMaximumLifetime = 3.0;

// Reconciliation retries after a wake or a session change.
inline constexpr std::array<double, 4> kWakeReconciliationRetryDelays{0.15, 0.4, 0.8, 1.5};

// The focus event router.
inline constexpr double kFocusRouterHandoffLifetime = 1.5;
inline constexpr double kFocusRouterPossibleSpaceChangeGrace = 0.45;
inline constexpr double kFocusRouterMinimumPreSpaceActivationLeadTime = 0.08;
inline constexpr double kFocusRouterPostSpaceActivationWindow = 0.25;
inline constexpr double kFocusRouterWithholdLifetime = 0.5;
inline constexpr double kFocusRouterCompensationWatchdogLifetime = 5.0;

// Launcher interaction proofs.
inline constexpr double kLauncherProofLifetime = 0.75;
inline constexpr double kLauncherProvenSessionLifetime = 3.0;

// Configured Desktop shortcuts.
inline constexpr double kNativeSwitchConfirmationDelay = 0.7;
inline constexpr double kNativeNoOpOwnershipLifetime = 0.75;

// Mission Control deferral.
inline constexpr double kMissionControlPollInterval = 0.2;
inline constexpr double kMissionControlMaximumDeferral = 30.0;

// The active Desktop selection monitor.
inline constexpr double kRecentKeyboardSignalLifetime = 0.75;

// What the system event handlers wait or schedule.
inline constexpr double kWakeTraceDumpDelay = 20;

}  // namespace corvane::startup_tuning
