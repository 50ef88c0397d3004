/*
 * Drives AppearanceSettingsController through its control handlers and checks what reaches the
 * store, the status line and the feedback presenter. A handler that changes something runs its
 * store write inside the explicit operation, and a gap change then drops the undo and re-applies
 * the layout. PaneWorld logs those callbacks in one list, so a test can check their order as well
 * as their number. Its flags make the operation or the layout throw, or make management
 * unavailable. The handlers run synchronously, so results are read straight after the call.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/menubar/AppearanceSettingsController.hpp"
#include "Support/presentation/RecordingFeedbackPresenter.hpp"

namespace corvane {
namespace {

using Tone = AppearanceSettingsController::StatusTone;

// The pane's controller over a real store, with the explicit operation,
// the layout re-application and the undo recorded in one list.
struct PaneWorld {
    // The callbacks capture this, so a PaneWorld has to stay where it was constructed. Moving one
    // would leave the controller calling into the old object.
    PaneWorld() {
        controller = std::make_unique<AppearanceSettingsController>(AppearanceSettingsController::Collaborators{
            .store = store,
            .performExplicitly =
                [this](const std::function<void()>& body) {
                    calls.push_back("perform");
                    // Thrown before body runs, so a refused operation never writes the store. The
                    // call is already recorded by then.
                    if (refuseOperation) throw std::runtime_error("Finish resizing WorkAreas first.");
                    body();
                },
            .applyLayout =
                [this] {
                    calls.push_back("applyLayout");
                    // This happens after the operation has finished, so the new gap is already
                    // stored when the message turns red.
                    if (layoutFails) throw std::runtime_error("The layout could not be applied.");
                },
            .isManagementAvailable = [this] { return available; },
            .invalidateUndoOperation = [this] { calls.push_back("invalidateUndo"); },
            .feedbackPresenter = feedback,
        });
        controller->onChange = [this] { ++changes; };
    }

    // Counts attempts, not successes: "perform" is recorded before a refusal is thrown.
    int commits() const { return static_cast<int>(std::count(calls.begin(), calls.end(), "perform")); }

    // Member initialisers run before the constructor body, so store and feedback already exist
    // when they are handed to the controller. The store is built without user defaults and keeps
    // its record in memory.
    std::shared_ptr<AppearanceSettingsStore> store = std::make_shared<AppearanceSettingsStore>();
    std::shared_ptr<testing::RecordingFeedbackPresenter> feedback = std::make_shared<testing::RecordingFeedbackPresenter>();
    std::unique_ptr<AppearanceSettingsController> controller;
    std::vector<std::string> calls;
    bool available = true;
    bool refuseOperation = false;
    bool layoutFails = false;
    int changes = 0;
};

TEST(AppearancePane, EachControlCommitsItsOwnFieldOnceAndTheSameChoiceNothing) {
    struct Case {
        const char* name;
        void (*change)(AppearanceSettingsController&);
        // Edits a default record into the expected one. Comparing whole records then also catches
        // a handler that changes a field it does not own.
        void (*expect)(AppearanceSettings&);
    };
    // The integers are item positions in a control, not enum values from storage: position 3 gives
    // top, style 0 gives floating, size 2 gives large. A limit of 30 lies above the range and is
    // stored as 18 instead of being refused.
    const std::vector<Case> cases = {
        {"indicator off", [](AppearanceSettingsController& c) { c.borderVisibilityChanged(false); },
         [](AppearanceSettings& s) { s.showWorkAreaBorders = false; }},
        {"custom colour mode", [](AppearanceSettingsController& c) { c.colorModeChanged(1); },
         [](AppearanceSettings& s) { s.borderColorMode = WorkAreaBorderColorMode::custom; }},
        {"position top", [](AppearanceSettingsController& c) { c.stackBarPositionChanged(3); },
         [](AppearanceSettings& s) { s.stackBarPosition = StackBarPosition::top; }},
        {"style floating", [](AppearanceSettingsController& c) { c.stackBarStyleChanged(0); },
         [](AppearanceSettings& s) { s.stackBarStyle = StackBarStyle::floating; }},
        {"size large", [](AppearanceSettingsController& c) { c.stackBarSizeChanged(2); },
         [](AppearanceSettings& s) { s.stackBarSize = StackBarSize::large; }},
        {"cover draws in", [](AppearanceSettingsController& c) { c.layerCoverStyleChanged(1); },
         [](AppearanceSettings& s) { s.layerCoverStyle = LayerCoverStyle::drawIn; }},
        {"picked colour", [](AppearanceSettingsController& c) { c.customColorChanged(WorkAreaBorderColor{1, 0, 0}); },
         [](AppearanceSettings& s) {
             // Picking a colour also switches the mode to custom, and both fields arrive in a
             // single commit.
             s.customBorderColor = {1, 0, 0};
             s.borderColorMode = WorkAreaBorderColorMode::custom;
         }},
        {"limit above range clamps", [](AppearanceSettingsController& c) { c.findWindowLimitChanged(30); },
         [](AppearanceSettings& s) { s.findWindowMaximumVisibleResults = 18; }},
    };
    for (const auto& c : cases) {
        PaneWorld world;
        auto expected = AppearanceSettings::defaults();
        c.expect(expected);
        c.change(*world.controller);
        EXPECT_EQ(world.store->settings(), expected) << c.name;
        EXPECT_EQ(world.commits(), 1) << c.name;
        EXPECT_EQ(world.controller->status(), (AppearanceSettingsController::Status{"Appearance updated.", Tone::secondary})) << c.name;
        EXPECT_EQ(world.feedback->shown(), std::vector<std::string>{"layout"}) << c.name;

        // The same choice again changes nothing and says nothing new.
        c.change(*world.controller);
        // The clamp has to come before the comparison with the stored record. In the limit case
        // the second 30 becomes 18, equals the stored 18 and commits nothing; a raw 30 would look
        // like a change each time.
        EXPECT_EQ(world.commits(), 1) << c.name;
        EXPECT_EQ(world.feedback->shown().size(), 1u) << c.name;
    }
}

TEST(AppearancePane, ChoosingTheSelectedItemCommitsNothingAndShowsNoMessage) {
    PaneWorld world;
    // Position 0 and size 1 are the values a default record already holds, so neither call is a
    // change.
    world.controller->stackBarPositionChanged(0);
    world.controller->stackBarSizeChanged(1);
    EXPECT_TRUE(world.calls.empty());
    EXPECT_EQ(world.controller->status().text, "");
    // onChange fires once per handler call even without a commit, which lets a view put a control
    // back to the stored value.
    EXPECT_EQ(world.changes, 2) << "the view is still told to show the stored record";
}

TEST(AppearancePane, AChangedGapDropsTheUndoAndReappliesTheLayout) {
    PaneWorld world;
    world.controller->windowGapChanged(20);
    EXPECT_EQ(world.store->settings().windowGap, 20);
    // The undo is dropped before the layout runs, so it is gone even if applyLayout then throws.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"perform", "invalidateUndo", "applyLayout"}));
    EXPECT_EQ(world.controller->status().text, "Window gap updated for the active Desktop.");
    EXPECT_EQ(world.feedback->shown(), std::vector<std::string>{"layout"});
}

TEST(AppearancePane, AGapChangedWhilePausedIsSavedForLater) {
    PaneWorld world;
    world.available = false;
    // 50 is above the limit of 40, so 40 is stored. The undo is still dropped while management is
    // unavailable; only applyLayout is left out.
    world.controller->windowGapChanged(50);
    EXPECT_EQ(world.store->settings().windowGap, 40) << "typed values are clamped";
    EXPECT_EQ(world.calls, (std::vector<std::string>{"perform", "invalidateUndo"}));
    EXPECT_EQ(world.controller->status(),
              (AppearanceSettingsController::Status{"Window gap saved and will apply when management resumes.", Tone::secondary}));
}

TEST(AppearancePane, OnlyTheFindWindowLimitNeverRetiles) {
    PaneWorld world;
    world.controller->findWindowLimitChanged(9);
    // Neither invalidateUndo nor applyLayout follows, unlike after a gap change.
    EXPECT_EQ(world.calls, std::vector<std::string>{"perform"});
    EXPECT_EQ(world.controller->status().text, "Appearance updated.");
}

TEST(AppearancePane, ARefusalShowsItsDescriptionInRedAndKeepsTheStore) {
    struct Case {
        const char* name;
        bool refuse;
        bool layoutFails;
        std::string message;
        std::int64_t storedGap;
        std::size_t overlayRedraws;
    };
    // Both cases go from the default gap 8 to 12. A refusal stops before the write, leaving 8 and
    // no overlay message. A layout failure comes after the write, leaving 12 and one message, and
    // the store is not rolled back.
    const std::vector<Case> cases = {
        {"operation refused", true, false, "Finish resizing WorkAreas first.", 8, 0},
        {"layout fails", false, true, "The layout could not be applied.", 12, 1},
    };
    for (const auto& c : cases) {
        PaneWorld world;
        world.refuseOperation = c.refuse;
        world.layoutFails = c.layoutFails;
        world.controller->windowGapChanged(12);
        EXPECT_EQ(world.controller->status(), (AppearanceSettingsController::Status{c.message, Tone::red})) << c.name;
        EXPECT_EQ(world.store->settings().windowGap, c.storedGap) << c.name;
        EXPECT_EQ(world.feedback->shown().size(), c.overlayRedraws) << c.name;
    }
}

TEST(AppearancePane, AnInvalidRecordIsRefusedWithTheStoresDescription) {
    PaneWorld world;
    auto invalid = AppearanceSettings::defaults();
    invalid.customBorderColor.red = 2;
    // apply takes a whole record without the clamping of the single controls, so a red of 2,
    // outside 0 to 1, reaches the store's own validity check.
    world.controller->apply(invalid, false);
    EXPECT_EQ(world.controller->status(), (AppearanceSettingsController::Status{"Window appearance settings are invalid.", Tone::red}));
    EXPECT_EQ(world.store->settings(), AppearanceSettings::defaults());
}

TEST(AppearancePane, AColourThatCannotBeConvertedCommitsTheDefaultBlue) {
    PaneWorld world;
    auto record = AppearanceSettings::defaults();
    record.customBorderColor = {1, 1, 1};
    // Storing another colour first makes the check meaningful: if nullopt were ignored, {1, 1, 1}
    // would still be there.
    world.store->replace(record);
    world.controller->customColorChanged(std::nullopt);
    EXPECT_EQ(world.store->settings().customBorderColor, AppearanceSettings::kDefaultBorderColor);
    EXPECT_EQ(world.store->settings().borderColorMode, WorkAreaBorderColorMode::custom);
}

TEST(AppearancePane, ResetTouchesOnlyTheSelectedSection) {
    PaneWorld world;
    auto changed = AppearanceSettings::defaults();
    // The gap is deliberately left at its default of 8, so a reset that covers it finds nothing to
    // retile. The other fields set here differ from their defaults.
    changed.windowGap = 8;
    changed.layerCoverStyle = LayerCoverStyle::drawIn;
    changed.findWindowMaximumVisibleResults = 16;
    changed.stackBarPosition = StackBarPosition::left;
    changed.stackBarVisibility = StackBarVisibility::off;
    world.store->replace(changed);

    // Section 2 owns the result limit, which goes from 16 back to 12, while the cover style and
    // the bar position keep their changed values.
    world.controller->selectSection(2);
    world.controller->resetToDefaults();
    EXPECT_EQ(world.store->settings().findWindowMaximumVisibleResults, 12);
    EXPECT_EQ(world.store->settings().layerCoverStyle, LayerCoverStyle::drawIn);
    EXPECT_EQ(world.store->settings().stackBarPosition, StackBarPosition::left);

    // Drops the entry of the previous reset, so the list below belongs to section 1 alone.
    world.calls.clear();
    world.controller->selectSection(1);
    world.controller->resetToDefaults();
    EXPECT_EQ(world.store->settings().layerCoverStyle, LayerCoverStyle::skeleton);
    EXPECT_EQ(world.calls, std::vector<std::string>{"perform"}) << "an unchanged gap is not retiled";

    world.controller->selectSection(0);
    world.controller->resetToDefaults();
    // With all three sections reset, the whole record is back at the defaults, so no changed field
    // is left outside every section.
    EXPECT_EQ(world.store->settings(), AppearanceSettings::defaults());
}

TEST(AppearancePane, SwitchingSectionsClearsTheStatusLine) {
    PaneWorld world;
    world.controller->borderVisibilityChanged(false);
    // Without this, an empty status below could mean that none was ever set.
    ASSERT_FALSE(world.controller->status().text.empty());
    world.controller->selectSection(1);
    EXPECT_EQ(world.controller->selectedSection(), 1);
    EXPECT_EQ(world.controller->status().text, "");
}

}  // namespace
}  // namespace corvane
