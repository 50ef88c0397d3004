/*
 * Turns changes from the appearance controls into edits of the stored settings. Each handler
 * copies the current record, changes its own fields and hands the copy to apply, which saves it,
 * re-applies the layout when the window gap changed, and publishes the outcome as a status through
 * onChange. The selected section decides which fields a reset touches.
 */
#include "CorvaneCore/menubar/AppearanceSettingsController.hpp"
#include "CorvaneCore/shell/ExceptionDescription.hpp"

#include <algorithm>
#include <exception>

#include "CorvaneCore/autotile/FeedbackPresenter.hpp"

namespace corvane {

namespace {

// Turns a control's index into an enumerator by casting, so it relies on the enumerators being
// numbered from 0 in the order of the control's choices. The count must match the number of
// enumerators: with 3, index 2 converts, while 3 and -1 give nothing.
template <class Enum>
std::optional<Enum> caseAt(int index, int count) {
    if (index < 0 || index >= count) return std::nullopt;
    return static_cast<Enum>(index);
}

}  // namespace

AppearanceSettingsController::AppearanceSettingsController(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

void AppearanceSettingsController::selectSection(int section) {
    // An index outside the titles is pulled to the nearest section, so -1 selects 0. The old
    // status is dropped with the switch, and onChange is not called here.
    selectedSection_ = std::clamp(section, 0, static_cast<int>(kSectionTitles.size()) - 1);
    status_ = {};
}

void AppearanceSettingsController::borderVisibilityChanged(bool visible) {
    auto record = settings();
    record.showWorkAreaBorders = visible;
    apply(record, false);
}

void AppearanceSettingsController::colorModeChanged(int index) {
    auto record = settings();
    // Every index other than 1, including a negative one, means the system accent; unlike the
    // handlers that use caseAt, none is ignored.
    record.borderColorMode = index == 1 ? WorkAreaBorderColorMode::custom : WorkAreaBorderColorMode::systemAccent;
    apply(record, false);
}

void AppearanceSettingsController::customColorChanged(std::optional<WorkAreaBorderColor> color) {
    auto record = settings();
    // A missing colour stores the default border colour, and the mode still becomes custom.
    record.customBorderColor = color.value_or(AppearanceSettings::kDefaultBorderColor);
    record.borderColorMode = WorkAreaBorderColorMode::custom;
    apply(record, false);
}

void AppearanceSettingsController::stackBarPositionChanged(int index) {
    const auto position = caseAt<StackBarPosition>(index, 4);
    // An invalid index ends here, before apply, so nothing is saved, no status changes and
    // onChange does not run.
    if (!position) return;
    auto record = settings();
    record.stackBarPosition = *position;
    apply(record, false);
}

void AppearanceSettingsController::stackBarStyleChanged(int index) {
    const auto style = caseAt<StackBarStyle>(index, 2);
    if (!style) return;
    auto record = settings();
    record.stackBarStyle = *style;
    apply(record, false);
}

void AppearanceSettingsController::stackBarSizeChanged(int index) {
    const auto size = caseAt<StackBarSize>(index, 3);
    if (!size) return;
    auto record = settings();
    record.stackBarSize = *size;
    apply(record, false);
}

void AppearanceSettingsController::layerCoverStyleChanged(int index) {
    const auto style = caseAt<LayerCoverStyle>(index, 2);
    if (!style) return;
    auto record = settings();
    record.layerCoverStyle = *style;
    apply(record, false);
}

void AppearanceSettingsController::windowGapChanged(std::int64_t value) {
    auto record = settings();
    // Clamped before saving, so an entry of -3 is stored as 0.
    record.windowGap = std::clamp<std::int64_t>(value, 0, AppearanceSettings::kMaximumWindowGap);
    apply(record, true);
}

void AppearanceSettingsController::findWindowLimitChanged(std::int64_t value) {
    auto record = settings();
    record.findWindowMaximumVisibleResults =
        std::clamp<std::int64_t>(value, AppearanceSettings::kMinimumFindWindowResults, AppearanceSettings::kMaximumFindWindowResults);
    apply(record, false);
}

void AppearanceSettingsController::resetToDefaults() {
    const auto defaults = AppearanceSettings::defaults();
    const auto stored = settings();
    // Starts from the stored record, so fields that belong to other sections keep their values.
    auto record = stored;
    switch (selectedSection_) {
        case 0:
            record.showWorkAreaBorders = defaults.showWorkAreaBorders;
            record.borderColorMode = defaults.borderColorMode;
            record.customBorderColor = defaults.customBorderColor;
            record.stackBarVisibility = defaults.stackBarVisibility;
            record.stackBarPosition = defaults.stackBarPosition;
            record.stackBarStyle = defaults.stackBarStyle;
            record.stackBarSize = defaults.stackBarSize;
            break;
        case 1:
            record.windowGap = defaults.windowGap;
            record.layerCoverStyle = defaults.layerCoverStyle;
            break;
        default: record.findWindowMaximumVisibleResults = defaults.findWindowMaximumVisibleResults; break;
    }
    // Resetting the section with the gap asks for a new layout only if the gap really differs. If
    // just the cover style changes, the undo step survives.
    apply(record, record.windowGap != stored.windowGap);
}

// Saves first and lays out second, so a failed save leaves the layout and the undo step alone.
// Pass retile as true only when the gap has changed, since it discards the undo step.
void AppearanceSettingsController::apply(const AppearanceSettings& record, bool retile) {
    // Nothing is saved for an equal record and the status stays, but onChange still runs. A
    // listener can then restore a control whose entry was clamped back: with a stored gap of 0,
    // entering -3 ends here.
    if (record == settings()) {
        if (onChange) onChange();
        return;
    }
    try {
        collaborators_.performExplicitly([&] { collaborators_.store->replace(record); });
    } catch (...) {
        report({describeException(std::current_exception(), "The appearance could not be updated."), StatusTone::red});
        return;
    }
    const bool available = collaborators_.isManagementAvailable();
    std::string message = "Appearance updated.";
    // The undo step is dropped even while management is unavailable, because the saved gap has
    // already changed; only the layout itself has to wait.
    if (retile) {
        // The undo step holds frames computed with the old gap.
        collaborators_.invalidateUndoOperation();
        if (available) {
            try {
                collaborators_.applyLayout();
            } catch (...) {
                // The settings stay saved and the overlays show them; only
                // the re-application failed.
                if (collaborators_.feedbackPresenter) collaborators_.feedbackPresenter->showLayout(nullptr);
                report({describeException(std::current_exception(), "The appearance could not be updated."), StatusTone::red});
                return;
            }
            message = "Window gap updated for the active Desktop.";
        } else {
            message = "Window gap saved and will apply when management resumes.";
        }
    }
    if (collaborators_.feedbackPresenter) collaborators_.feedbackPresenter->showLayout(nullptr);
    report({std::move(message), StatusTone::secondary});
}

void AppearanceSettingsController::report(Status status) {
    // The status is stored before onChange runs, so a listener that reads it sees the new one.
    status_ = std::move(status);
    if (onChange) onChange();
}

}  // namespace corvane
