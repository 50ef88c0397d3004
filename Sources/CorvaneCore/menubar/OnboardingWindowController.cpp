/*
 * Leads the user through the pages by keeping one window state and handing it whole to the window
 * after a change. Navigation moves the current step and rebuilds its page; the step outlives the
 * window, so a reopened one can resume there. A changed control is committed to its store first
 * and the outcome then published. Completion raises a flag, stores the finished version and hands
 * out an action that closes the window. The finish callback and a timer can both lead to that
 * action, and the flag makes it work only once; closing the window clears flag and timer.
 */
#include "CorvaneCore/menubar/OnboardingWindowController.hpp"
#include "CorvaneCore/shell/ExceptionDescription.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "CorvaneCore/autotile/FeedbackPresenter.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "CorvaneCore/menubar/LaunchAtLoginController.hpp"
#include "CorvaneCore/menubar/OnboardingPages.hpp"
#include "CorvaneCore/menubar/OnboardingStateStore.hpp"
#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace onboarding_controller_detail {

// Plain arithmetic without a range check: goForward does not call this on the Controls step, nor
// goBack its counterpart on the welcome step, so the result stays a real step.
OnboardingStep stepAfter(OnboardingStep step) { return static_cast<OnboardingStep>(static_cast<int>(step) + 1); }
OnboardingStep stepBefore(OnboardingStep step) { return static_cast<OnboardingStep>(static_cast<int>(step) - 1); }

}  // namespace onboarding_controller_detail

using namespace onboarding_controller_detail;

// The constructor is private, which rules out std::make_shared. The object must be owned by a
// shared_ptr, because weak_from_this supplies the window's delegate and the completion callbacks.
std::shared_ptr<OnboardingWindowController> OnboardingWindowController::make(Collaborators collaborators) {
    return std::shared_ptr<OnboardingWindowController>(new OnboardingWindowController(std::move(collaborators)));
}

OnboardingWindowController::OnboardingWindowController(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

// An open window is reused. When no window can be made, the call ends before the step is touched,
// so a later call still resumes where the user was.
void OnboardingWindowController::show(bool startAtBeginning) {
    if (!window_) {
        window_ = collaborators_.makeWindow ? collaborators_.makeWindow(weak_from_this()) : nullptr;
        if (!window_) return;
    }
    if (startAtBeginning) currentStep_ = OnboardingStep::welcome;
    showCurrentStep();
    if (window_) window_->present();
}

// The step is set before the call, and false keeps show from putting it back to the welcome page.
void OnboardingWindowController::showResumingAccessibilitySetup() {
    currentStep_ = OnboardingStep::controls;
    show(false);
}

// The page is built anew on each visit, so status lines from an earlier visit do not come back.
// Without a window the page is just left empty.
void OnboardingWindowController::showCurrentStep() {
    state_.page = {};
    if (!window_) return;
    switch (currentStep_) {
        case OnboardingStep::welcome: state_.page = onboarding_pages::welcome(collaborators_.systemTexts); break;
        case OnboardingStep::concepts: state_.page = onboarding_pages::concepts(collaborators_.systemTexts); break;
        case OnboardingStep::layout:
            // Must run before the next line reads the default layout, or the page would mark the
            // old default while the recommended one is already stored.
            offerRecommendedLayoutOnce();
            state_.page = onboarding_pages::layout(collaborators_.layoutDefinitions(), collaborators_.defaultLayoutID());
            break;
        case OnboardingStep::appearance:
            state_.page = onboarding_pages::appearance();
            refreshPersonalizationControls();
            break;
        case OnboardingStep::controls:
            state_.page = onboarding_pages::controls(collaborators_.systemTexts, collaborators_.keyName ? collaborators_.keyName : onboarding_pages::shortcutWords,
                                                     collaborators_.systemAccessTexts,
                                                     {.shortcut = collaborators_.shortcut,
                                                      .hasSystemTray = !collaborators_.hasSystemTray || collaborators_.hasSystemTray()});
            state_.page.launchAtLoginOn = isLaunchAtLoginWished();
            break;
    }
    // The step's number counts from zero and the text from one: a step with the value 2 reads
    // "STEP 3".
    state_.progress = "STEP " + std::to_string(static_cast<int>(currentStep_) + 1) + " OF " + std::to_string(kOnboardingStepCount);
    state_.isBackHidden = currentStep_ == OnboardingStep::welcome;
    if (currentStep_ == OnboardingStep::controls) {
        configureAccessibilityNextButton();
    } else {
        state_.nextTitle = "Continue";
        state_.isNextEnabled = true;
    }
    // Returns at once except on the Controls page, where it fills in the access status and draws;
    // the publish below is what draws the other pages.
    refresh();
    publish();
}

void OnboardingWindowController::refresh() {
    if (currentStep_ != OnboardingStep::controls || !window_) return;
    // Comes before the wish is read, so that the switch shows the state just taken from the
    // system.
    if (collaborators_.launchAtLogin) collaborators_.launchAtLogin->refreshFromSystem();
    if (state_.page.launchAtLoginOn) state_.page.launchAtLoginOn = isLaunchAtLoginWished();
    refreshAccessibilityStatus();
    publish();
}

void OnboardingWindowController::goBack() {
    if (currentStep_ == OnboardingStep::welcome) return;
    currentStep_ = stepBefore(currentStep_);
    showCurrentStep();
}

// On the last page the permission is asked for again instead of relying on the button having been
// enabled: it may have been withdrawn since the last refresh. In that case the page shows the new
// status and nothing is completed.
void OnboardingWindowController::goForward() {
    if (currentStep_ != OnboardingStep::controls) {
        currentStep_ = stepAfter(currentStep_);
        showCurrentStep();
        return;
    }
    if (collaborators_.accessibilityHealth() == AccessibilityHealth::trusted) {
        completeOnboarding();
    } else {
        refreshAccessibilityStatus();
        publish();
    }
}

void OnboardingWindowController::setUpLater() {
    if (window_) window_->close();
}

void OnboardingWindowController::close() {
    // Set before closing, because the close leads to windowWillClose, which would otherwise log
    // the notice.
    hasToldHowToContinue_ = true;
    if (window_) window_->close();
}

void OnboardingWindowController::windowWillClose() {
    // "Set Up Later", Escape or the window's close button: management stays
    // held, which nothing on screen shows.
    if (!collaborators_.stateStore->isCompleted()) tellHowToContinueOnce();
    // A close during completion also ends up here. Cancelling the timer and clearing the flag turn
    // a completion action that arrives later into a no-op, so it cannot close a window opened
    // since. The current step is kept for the next show.
    if (completionFallback_) completionFallback_->cancel();
    completionFallback_.reset();
    isCompletingOnboarding_ = false;
    window_.reset();
    state_.page = {};
}

// Layout page.

void OnboardingWindowController::offerRecommendedLayoutOnce() {
    if (recommendedLayoutOffered_) return;
    // Set before the checks, so the offer is decided once per controller, even when a check below
    // turns it down. A user who picks Full, goes back and returns to this page keeps Full.
    recommendedLayoutOffered_ = true;
    // Before Getting Started was ever finished, the built-in Full is the
    // default only because the layouts file starts so: nobody chose it. The
    // page starts on the layout it recommends, stored as the default so that
    // what it shows is what Continue keeps; the user's own pick stays.
    if (collaborators_.stateStore && collaborators_.stateStore->completedVersion() > 0) return;
    if (collaborators_.defaultLayoutID() != BuiltInLayouts::full().id) return;
    // The recommended layout is stored only if it is among the current definitions.
    const auto definitions = collaborators_.layoutDefinitions();
    const bool offered = std::any_of(definitions.begin(), definitions.end(),
                                     [](const LayoutDefinition& definition) { return definition.id == onboarding_pages::kRecommendedLayoutID; });
    if (!offered) return;
    try {
        collaborators_.setDefaultLayout(onboarding_pages::kRecommendedLayoutID);
    } catch (...) {
        // The page then shows the default as it is stored.
    }
}

// The tag is the choice's position in the page's list, so with three choices 0 to 2 are accepted
// and anything else is ignored.
void OnboardingWindowController::defaultLayoutChanged(int tag) {
    auto& choices = state_.page.layoutChoices;
    if (tag < 0 || tag >= static_cast<int>(choices.size())) return;
    try {
        // May throw, so it runs before the marks change: after a failure the earlier choice is
        // still marked, and publishing draws it again.
        const std::string message = collaborators_.setDefaultLayout(choices[static_cast<std::size_t>(tag)].definition.id);
        for (std::size_t index = 0; index < choices.size(); ++index) choices[index].isOn = static_cast<int>(index) == tag;
        state_.page.layoutStatus = OnboardingStatusLine{message, OnboardingTone::secondary};
    } catch (...) {
        state_.page.layoutStatus = OnboardingStatusLine{describeException(std::current_exception(), "The change could not be saved."), OnboardingTone::red};
    }
    publish();
}

// Appearance page.

void OnboardingWindowController::refreshPersonalizationControls() {
    if (currentStep_ != OnboardingStep::appearance) return;
    // Taken from the store, not from the control, so after a failed save the page goes back to
    // what is really stored.
    state_.page.appearance = collaborators_.appearanceSettings->settings();
}

void OnboardingWindowController::borderChanged(bool visible) {
    auto record = collaborators_.appearanceSettings->settings();
    record.showWorkAreaBorders = visible;
    updateAppearance(record);
}

void OnboardingWindowController::colorModeChanged(int index) {
    auto record = collaborators_.appearanceSettings->settings();
    // Index 1 means custom; any other index falls back to the system accent.
    record.borderColorMode = index == 1 ? WorkAreaBorderColorMode::custom : WorkAreaBorderColorMode::systemAccent;
    updateAppearance(record);
}

// Picking a colour also switches the mode to custom. A colour that could not be converted is
// stored as the default border colour.
void OnboardingWindowController::customColorChanged(std::optional<WorkAreaBorderColor> color) {
    auto record = collaborators_.appearanceSettings->settings();
    record.customBorderColor = color.value_or(AppearanceSettings::kDefaultBorderColor);
    record.borderColorMode = WorkAreaBorderColorMode::custom;
    updateAppearance(record);
}

void OnboardingWindowController::stackBarChanged(int index) {
    // The index is cast straight to the enum, so the order of the control's entries and the enum's
    // values must match. The size control below depends on the same match.
    if (index < 0 || index > 3) return;
    auto record = collaborators_.appearanceSettings->settings();
    record.stackBarPosition = static_cast<StackBarPosition>(index);
    updateAppearance(record);
}

void OnboardingWindowController::stackBarSizeChanged(int index) {
    if (index < 0 || index > 2) return;
    auto record = collaborators_.appearanceSettings->settings();
    record.stackBarSize = static_cast<StackBarSize>(index);
    updateAppearance(record);
}

void OnboardingWindowController::gapChanged(std::int64_t value) {
    auto record = collaborators_.appearanceSettings->settings();
    // Out-of-range input is pulled to the nearest limit, not refused: -5 is stored as 0.
    record.windowGap = std::clamp<std::int64_t>(value, 0, AppearanceSettings::kMaximumWindowGap);
    updateAppearance(record);
}

void OnboardingWindowController::updateAppearance(const AppearanceSettings& record) {
    // Read before the replacement, since afterwards the store would return the new gap and the
    // comparison below would find no change.
    const std::int64_t previousGap = collaborators_.appearanceSettings->settings().windowGap;
    try {
        collaborators_.performExplicitly([&] { collaborators_.appearanceSettings->replace(record); });
        // While Getting Started holds management a new gap is only stored;
        // it applies once management begins.
        if (record.windowGap != previousGap && collaborators_.isManagementAvailable()) {
            // Only a gap change gets here: turning the border on or off leaves the gap equal and
            // does not re-apply the layout. The undo operation is invalidated before the windows
            // are laid out again.
            collaborators_.invalidateUndoOperation();
            collaborators_.applyLayout();
        }
    } catch (...) {
        state_.page.personalizationStatus = OnboardingStatusLine{describeException(std::current_exception(), "The change could not be saved."), OnboardingTone::red};
        refreshPersonalizationControls();
        publish();
        return;
    }
    // Runs after a successful change of any appearance setting; nullptr because nothing waits for
    // the feedback to end.
    if (collaborators_.feedbackPresenter) collaborators_.feedbackPresenter->showLayout(nullptr);
    state_.page.personalizationStatus = OnboardingStatusLine{"Appearance saved.", OnboardingTone::secondary};
    refreshPersonalizationControls();
    publish();
}

// Controls page.

bool OnboardingWindowController::isLaunchAtLoginWished() const {
    // A requested registration counts as wished even before the system has registered it, so the
    // switch stays on during the setup, when only the wish is stored.
    if (!collaborators_.launchAtLogin) return false;
    using Mode = LaunchAtLoginPreferenceState::Mode;
    const Mode mode = collaborators_.launchAtLogin->snapshot().preferenceMode;
    return mode == Mode::enableRequested || mode == Mode::registered;
}

void OnboardingWindowController::launchAtLoginChanged(bool on) {
    if (!state_.page.launchAtLoginOn || !collaborators_.launchAtLogin) return;
    LaunchAtLoginController& controller = *collaborators_.launchAtLogin;
    if (collaborators_.stateStore->isCompleted()) {
        controller.setDesiredEnabledFromSettings(on);
    } else {
        // Only the wish is kept; completion reconciles it with the system.
        controller.clearLastError();
        using Mode = LaunchAtLoginPreferenceState::Mode;
        controller.preferenceStore().replace(LaunchAtLoginPreferenceState{1, on ? Mode::enableRequested : Mode::disableRequested});
    }
    // Reads the wish back, so the switch shows what the store now holds even if it differs from
    // what was clicked.
    state_.page.launchAtLoginOn = isLaunchAtLoginWished();
    publish();
}

void OnboardingWindowController::enableAccessibility() {
    if (collaborators_.promptForAccessibility) collaborators_.promptForAccessibility();
    // Follows the prompt, so the status drawn below rests on a health check made after it.
    if (collaborators_.refreshAccessibilityHealth) collaborators_.refreshAccessibilityHealth();
    refreshAccessibilityStatus();
    publish();
}

void OnboardingWindowController::refreshAccessibilityStatus() {
    // The status line is replaced only on a page that has one; the button below is brought up to
    // date either way.
    if (state_.page.accessibilityStatus) {
        const SystemAccessTexts& texts = collaborators_.systemAccessTexts;
        state_.page.accessibilityStatus = collaborators_.accessibilityHealth() == AccessibilityHealth::trusted
                                              ? OnboardingStatusLine{texts.gettingStartedGranted, OnboardingTone::green}
                                              : OnboardingStatusLine{texts.gettingStartedRequired, OnboardingTone::orange};
    }
    configureAccessibilityNextButton();
}

void OnboardingWindowController::configureAccessibilityNextButton() {
    // While completion runs, the button has to stay disabled with its "Preparing Desktop…" title;
    // without the last test a refresh in that time would enable it again.
    if (currentStep_ != OnboardingStep::controls || !window_ || isCompletingOnboarding_) return;
    const bool trusted = collaborators_.accessibilityHealth() == AccessibilityHealth::trusted;
    state_.nextTitle = trusted ? "Continue" : collaborators_.systemAccessTexts.continueWhenRequired;
    state_.isNextEnabled = trusted;
}

void OnboardingWindowController::tellHowToContinueOnce() {
    // Without a log the flag stays unset, as nothing was said.
    if (hasToldHowToContinue_ || !collaborators_.log) return;
    hasToldHowToContinue_ = true;
    const onboarding_pages::ControlsFacts facts{.shortcut = collaborators_.shortcut};
    // Gives "" when the palette has no shortcut, and the notice then leaves out the brackets.
    const std::string palette = onboarding_pages::shortcutRun({HotKeyCommand::showCommandPalette}, facts,
                                                              collaborators_.keyName ? collaborators_.keyName : onboarding_pages::shortcutWords);
    collaborators_.log->notice("Corvane waits for Getting Started before it manages any window. To continue it, open the command palette" +
                               (palette.empty() ? std::string() : " (" + palette + ")") + " and choose Corvane Menu, then Continue Getting Started…");
}

// Completion.

void OnboardingWindowController::completeOnboarding() {
    // A second call while the first is still under way would store the completion and call the
    // finish callback again.
    if (isCompletingOnboarding_) return;
    isCompletingOnboarding_ = true;
    state_.nextTitle = "Preparing Desktop…";
    state_.isNextEnabled = false;
    publish();
    // The new title shows before the steps below, which may take a while.
    if (window_) window_->displayImmediately();
    // Never finished before: the Desktops met meanwhile only have the
    // default of start-up, which the layout page may have changed since.
    if (collaborators_.stateStore->completedVersion() == 0 && collaborators_.adoptChosenDefaultLayout) collaborators_.adoptChosenDefaultLayout();
    // Has to come after the test for version 0, which it would make false, and before the finish
    // callback, which synchronizes the management gate from the stored version.
    collaborators_.stateStore->complete();
    Runtime& runtime = collaborators_.runtime;
    // Queued, so it runs after the current main-queue work. It captures the launch controller
    // itself and therefore does not depend on this object staying alive.
    runtime.mainQueue()->async([launchAtLogin = collaborators_.launchAtLogin] {
        if (launchAtLogin) launchAtLogin->reconcileAfterOnboarding();
    });
    if (completionFallback_) completionFallback_->cancel();
    // Armed before the finish callback is called: if that runs the completion action at once, the
    // close finds the timer and cancels it. The weak reference keeps a pending timer from
    // prolonging the controller's life.
    completionFallback_ = runtime.mainQueue()->asyncAfter(kCompletionFallbackDelay, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->presentInitialLayoutAndCloseAfterFallback();
    });
    if (collaborators_.onFinish) {
        collaborators_.onFinish(completionAction());
    }
}

// Each action made here checks the same flag, so whichever runs first closes the window and later
// ones do nothing. It holds the controller weakly and may outlive it.
std::function<void()> OnboardingWindowController::completionAction() {
    return [weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self || !self->isCompletingOnboarding_) return;
        // Lowered before the close, so a second action run from within it returns early.
        self->isCompletingOnboarding_ = false;
        if (self->window_) self->window_->close();
    };
}

void OnboardingWindowController::presentInitialLayoutAndCloseAfterFallback() {
    // Nothing is left to do if the completion action has already run or the window was closed.
    if (!isCompletingOnboarding_ || !window_) return;
    if (completionFallback_) completionFallback_->cancel();
    completionFallback_.reset();
    if (collaborators_.feedbackPresenter) {
        // The flag stays up until the presenter runs the action, so a finish callback that answers
        // meanwhile can still close the window first. Without a presenter the action runs right
        // away.
        collaborators_.feedbackPresenter->showLayout(completionAction());
    } else {
        completionAction()();
    }
}

// Hands over the whole state each time; with no window open the call does nothing, so callers need
// not check.
void OnboardingWindowController::publish() {
    if (window_) window_->show(state_);
}

}  // namespace corvane
