/*
 * Checks the rows that makeGeneralSettingsPage builds from a plain input model, and the sentence
 * shown for each open-at-login state. A page is a list of rows of different types, so the helpers
 * first pick out the rows of one type, in page order, and the tests then look them up by title or
 * position. The functions under test get everything from their argument, so no service or window
 * is needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneCore/menubar/GeneralSettingsPage.hpp"

namespace corvane {
namespace {

using Mode = LaunchAtLoginPreferenceState::Mode;
using Status = LaunchAtLoginServiceStatus;

// Leaves the recovery warning and the last error unset; a test that needs them sets them on the
// result.
LaunchAtLoginSnapshot snapshot(Mode mode, Status status, LaunchAtLoginEligibility eligibility = LaunchAtLoginEligibility::automatic()) {
    LaunchAtLoginSnapshot result;
    result.preferenceMode = mode;
    result.systemStatus = status;
    result.eligibility = std::move(eligibility);
    return result;
}

// Returns copies in page order, so the result stays valid when the page passed in was a temporary,
// as in most calls here.
template <class Row>
std::vector<Row> rowsOf(const SettingsPageModel& page) {
    std::vector<Row> rows;
    for (const auto& row : page.rows) {
        // get_if gives null for a row of another type, which is how those rows are skipped.
        if (const auto* typed = std::get_if<Row>(&row)) rows.push_back(*typed);
    }
    return rows;
}

std::vector<std::string> loginButtons(const SettingsPageModel& page) {
    // The first button row is Open at login's.
    std::vector<std::string> titles;
    const auto rows = rowsOf<SettingsButtonRow>(page);
    // front() is undefined on an empty vector, so the page must have at least one button row.
    for (const auto& button : rows.front().buttons) titles.push_back(button.title);
    return titles;
}

// Returns a reference into rows, so the vector must outlive its use. A temporary vector works only
// when the result is used within the same expression.
const SettingsStatusRow& statusRow(const std::vector<SettingsStatusRow>& rows, const std::string& title) {
    for (const auto& row : rows) {
        if (row.title == title) return row;
    }
    // With no row to refer to, throwing makes the test fail with the missing title in the message.
    throw std::runtime_error("no status row " + title);
}

TEST(GeneralSettingsPage, LaunchAtLoginRowFollowsTheFirstMatchingCondition) {
    struct Case {
        LaunchAtLoginSnapshot snapshot;
        LaunchAtLoginPresentation expected;
    };
    // Registered and enabled would read "Enabled" on its own, so this shows that the warning is
    // looked at first.
    auto warned = snapshot(Mode::registered, Status::enabled);
    warned.recoveryWarning = "The saved Open Corvane at login preference could not be read. Choose on or off to replace it.";
    // The same system status reads differently under different wishes. With notRegistered, a
    // requested enable is still waiting, but a requested disable is done and counts as good. With
    // requiresApproval, a requested enable shows "Enabled", a registered item asks for approval
    // and a requested disable asks for a retry.
    const std::vector<Case> cases = {
        {warned, {false, "Preference needs attention"}},
        {snapshot(Mode::registered, Status::notFound), {false, "Unavailable from this copy or location"}},
        {snapshot(Mode::enableRequested, Status::notRegistered), {false, "Waiting to be enabled"}},
        {snapshot(Mode::disableRequested, Status::notRegistered), {true, "Disabled"}},
        {snapshot(Mode::disableRequested, Status::enabled), {false, "Still registered; retry disabling"}},
        {snapshot(Mode::registered, Status::enabled), {true, "Enabled"}},
        {snapshot(Mode::enableRequested, Status::requiresApproval), {true, "Enabled"}},
        {snapshot(Mode::registered, Status::requiresApproval), {false, "Approval required in System Settings → General → Login Items"}},
        {snapshot(Mode::disableRequested, Status::requiresApproval), {false, "Still registered; retry disabling"}},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        EXPECT_EQ(launchAtLoginPresentation(cases[index].snapshot), cases[index].expected) << "row " << index;
    }
}

TEST(GeneralSettingsPage, OffersAtMostOneRepairGroupAfterTheLoginItemsButton) {
    struct Case {
        const char* name;
        LaunchAtLoginSnapshot snapshot;
        std::vector<std::string> buttons;
    };
    // Qualifies for all three repair groups at once: a warning, a failed wish and an explicit-only
    // copy. Only the warning's two buttons may appear.
    auto warned = snapshot(Mode::enableRequested, Status::notRegistered, LaunchAtLoginEligibility::explicitOnly("Move it."));
    warned.recoveryWarning = "needs recovery";
    warned.lastError = "Permission denied";
    auto failedDisable = snapshot(Mode::disableRequested, Status::enabled);
    failedDisable.lastError = "macOS still reports Corvane as a login item.";
    // Nothing is pending in the registered mode, so the error offers no Retry.
    auto failedRegistered = snapshot(Mode::registered, Status::enabled);
    failedRegistered.lastError = "stale";
    const std::vector<Case> cases = {
        {"recovery beats everything", warned, {"Open Login Items Settings…", "Keep Disabled", "Enable"}},
        {"a failed wish retries", failedDisable, {"Open Login Items Settings…", "Retry"}},
        {"explicit-only copy waiting", snapshot(Mode::enableRequested, Status::notRegistered, LaunchAtLoginEligibility::explicitOnly("Move it.")),
         {"Open Login Items Settings…", "Enable Anyway"}},
        {"an error without a pending wish", failedRegistered, {"Open Login Items Settings…"}},
        {"all well", snapshot(Mode::registered, Status::enabled), {"Open Login Items Settings…"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loginButtons(makeGeneralSettingsPage({.launchAtLogin = c.snapshot})), c.buttons) << c.name;
    }

    // An error that comes with a click moves no row of the page, of either
    // section: its note comes after the last, its Retry beside the buttons.
    const auto controlRows = [](const LaunchAtLoginSnapshot& login) {
        const SettingsPageModel page = makeGeneralSettingsPage({.launchAtLogin = login, .restartRestoreEnabled = true});
        std::vector<std::size_t> at;
        for (std::size_t index = 0; index < page.rows.size(); ++index) {
            // Keeps the positions of all rows except notes. A note put in front of a control would
            // shift the later numbers, say from 0, 1, 2 to 0, 2, 3, while one after the last row
            // changes nothing.
            if (!std::holds_alternative<SettingsNote>(page.rows[index])) at.push_back(index);
        }
        return at;
    };
    auto failedEnable = snapshot(Mode::enableRequested, Status::notRegistered);
    failedEnable.lastError = "The autostart entry for Corvane was not created.";
    // Compares a failed enable with a plain disabled state: the error may add a note and a button,
    // but every control has to keep its index.
    EXPECT_EQ(controlRows(failedEnable), controlRows(snapshot(Mode::disabled, Status::notRegistered)));
}

TEST(GeneralSettingsPage, ShowsWarningsReasonsAndErrorsInTheirColours) {
    auto login = snapshot(Mode::enableRequested, Status::notRegistered, LaunchAtLoginEligibility::explicitOnly("Move it."));
    login.recoveryWarning = "Choose on or off.";
    login.lastError = "Permission denied";
    const auto notes = rowsOf<SettingsNote>(makeGeneralSettingsPage({.launchAtLogin = login}));
    // Unlike the repair buttons, the notes do not exclude each other. All three appear, in this
    // order, and only the error is red.
    EXPECT_EQ(notes, (std::vector<SettingsNote>{{"Choose on or off.", SettingsTone::orange},
                                                {"Move it.", SettingsTone::orange},
                                                {"Permission denied", SettingsTone::red}}));
}

TEST(GeneralSettingsPage, ASafetyReasonBeatsTheUsersPause) {
    struct Case {
        bool userPaused;
        std::optional<std::string> safety;
        SettingsStatusRow row;
        std::string button;
    };
    // In the first case both reasons hold: the status row gives the safety reason, but the button
    // still follows the user's own pause and offers to resume.
    const std::vector<Case> cases = {
        {true, "Accessibility permission is not enabled", {"Management", false, "Accessibility permission is not enabled"}, "Resume Corvane"},
        {true, std::nullopt, {"Management", false, "Paused by user"}, "Resume Corvane"},
        {false, std::nullopt, {"Management", true, "Running"}, "Pause Corvane"},
    };
    for (const auto& c : cases) {
        const auto page = makeGeneralSettingsPage({.userPaused = c.userPaused, .safetyPauseReason = c.safety});
        EXPECT_EQ(statusRow(rowsOf<SettingsStatusRow>(page), "Management"), c.row);
        // Index 1 is the pause button's row, as the first button row belongs to Open at login. A
        // new button row between them would break this lookup.
        EXPECT_EQ(rowsOf<SettingsButtonRow>(page)[1].buttons.front().title, c.button);
    }
}

TEST(GeneralSettingsPage, ReadsAccessibilityAndNativeSpaces) {
    // No unavailable message is set, and that alone makes native space detection read as
    // available.
    const auto healthy = rowsOf<SettingsStatusRow>(makeGeneralSettingsPage({.accessibilityTrusted = true}));
    EXPECT_EQ(statusRow(healthy, "Accessibility"), (SettingsStatusRow{"Accessibility", true, "Permission enabled"}));
    EXPECT_EQ(statusRow(healthy, "Native Space Detection"), (SettingsStatusRow{"Native Space Detection", true, "Available"}));
    // Accessibility is not set here, so its row shows the model's default, which is not trusted.
    const auto broken = rowsOf<SettingsStatusRow>(makeGeneralSettingsPage({.nativeSpaceUnavailableMessage = "SkyLight could not be loaded"}));
    EXPECT_EQ(statusRow(broken, "Accessibility"), (SettingsStatusRow{"Accessibility", false, "Permission required"}));
    EXPECT_EQ(statusRow(broken, "Native Space Detection"), (SettingsStatusRow{"Native Space Detection", false, "SkyLight could not be loaded"}));
}

TEST(GeneralSettingsPage, TheRestoreCheckBoxNeedsAJournal) {
    // Without a value for the restore setting its check box is left out entirely, not shown
    // unticked.
    const auto without = rowsOf<SettingsCheckBox>(makeGeneralSettingsPage({}));
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(without.front().title, "Open Corvane at login");
    const auto with = rowsOf<SettingsCheckBox>(makeGeneralSettingsPage({.restartRestoreEnabled = true}));
    ASSERT_EQ(with.size(), 2u);
    EXPECT_EQ(with.back(), (SettingsCheckBox{"Restore windows after restart", true, SettingsAction::restartRestoreToggled}));
}

TEST(GeneralSettingsPage, TheLoginCheckBoxIsOnWhileTheWishIsOn) {
    // The system status stays notRegistered in all four cases, so only the mode can decide the
    // box. A registered mode is ticked even though the system does not list the item, and a
    // requested disable unticks it at once.
    for (const auto& [mode, on] : std::vector<std::pair<Mode, bool>>{
             {Mode::disabled, false}, {Mode::enableRequested, true}, {Mode::registered, true}, {Mode::disableRequested, false}}) {
        const auto boxes = rowsOf<SettingsCheckBox>(makeGeneralSettingsPage({.launchAtLogin = snapshot(mode, Status::notRegistered)}));
        EXPECT_EQ(boxes.front().isOn, on) << rawValue(mode);
    }
}

}  // namespace
}  // namespace corvane
