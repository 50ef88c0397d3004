#pragma once

// The Appearance page's logic: which section shows, what each control
// changes, and the one commit path that stores a record as an explicit
// operation, re-applies the layout when the gap changed and redraws the
// overlays. The page's view calls the handlers and redraws from `settings()`
// and `status()`. Main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"

namespace corvane {

class FeedbackPresenter;

class AppearanceSettingsController {
public:
    struct Collaborators {
        std::shared_ptr<AppearanceSettingsStore> store;
        // Runs the body as one explicit operation, serialised with the
        // user's other commands; passes the body's errors and refusals on.
        std::function<void(const std::function<void()>& body)> performExplicitly;
        // Re-applies the active Desktop's layout as an explicit operation;
        // throws when it cannot.
        std::function<void()> applyLayout;
        // Whether management may act on the active Desktop now.
        std::function<bool()> isManagementAvailable;
        // Drops the single undo step, which remembers frames of the old gap.
        std::function<void()> invalidateUndoOperation;
        std::shared_ptr<FeedbackPresenter> feedbackPresenter;
    };

    enum class StatusTone { secondary, red };
    struct Status {
        std::string text;
        StatusTone tone = StatusTone::secondary;
        friend bool operator==(const Status&, const Status&) = default;
    };

    static constexpr std::array<const char*, 3> kSectionTitles{"Indicator & Stack Bar", "Windows", "Command Palette"};

    explicit AppearanceSettingsController(Collaborators collaborators);

    AppearanceSettings settings() const { return collaborators_.store->settings(); }
    const Status& status() const { return status_; }
    int selectedSection() const { return selectedSection_; }
    // Shows another section (its view commits a typed value first) and
    // clears the status line.
    void selectSection(int section);

    // The control handlers: each starts from the stored record and changes
    // only its own fields.
    void borderVisibilityChanged(bool visible);
    void colorModeChanged(int index);
    // Absent: the colour could not be converted to sRGB.
    void customColorChanged(std::optional<WorkAreaBorderColor> color);
    void stackBarPositionChanged(int index);
    void stackBarStyleChanged(int index);
    void stackBarSizeChanged(int index);
    void layerCoverStyleChanged(int index);
    void windowGapChanged(std::int64_t value);
    void findWindowLimitChanged(std::int64_t value);
    // Resets only the selected section's fields.
    void resetToDefaults();

    // The single commit path. An unchanged record commits nothing.
    void apply(const AppearanceSettings& settings, bool retile);

    // Called after every commit or refusal, so the view shows the stored record.
    std::function<void()> onChange;

private:
    void report(Status status);

    Collaborators collaborators_;
    int selectedSection_ = 0;
    Status status_;
};

}  // namespace corvane
