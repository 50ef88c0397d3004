/*
 * Checks the presenter that shows alerts one at a time, queues the rest and reports each answer to
 * its caller. A recording window factory stands in for real windows: tests present alerts, click
 * or close the recorded windows, and compare responses, session counts and window history. Ending
 * an alert destroys its session, runs the waiting completions and brings up the next in line.
 * Buttons answer 1000 plus their index, and closing the window answers 0.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/shell/AlertSessionPresenter.hpp"
#include "Support/shell/RecordingAlertWindows.hpp"

namespace corvane {
namespace {

using testing::RecordingAlertWindows;

// Has no behavior of its own; hosts are told apart by address.
class AlertPresenterSheetHost final : public AlertSheetHost {};

struct AlertSessionFixture : ::testing::Test {
    std::shared_ptr<RecordingAlertWindows> windows = std::make_shared<RecordingAlertWindows>();
    std::shared_ptr<AlertSessionPresenter> presenter = std::make_shared<AlertSessionPresenter>(windows);
    std::vector<int> responses;

    // Style and title are fixed, so a second call without a usable host while the first alert is
    // up counts as the same alert and only brings it forward.
    void present(std::vector<std::string> buttons, AlertSheetHost* host = nullptr) {
        presenter->present(Alert{Alert::Style::informational, "Delete layout?", "It cannot be undone.", std::move(buttons)}, host,
                           [this](int response) { responses.push_back(response); });
    }
};

TEST_F(AlertSessionFixture, AnAlertWithoutButtonsShowsOneOkThatAnswersTheFirstResponse) {
    present({});
    ASSERT_EQ(windows->windows.size(), 1u);
    // An empty button list would leave nothing to click, so a single "OK" is filled in and answers
    // 1000 like any first button.
    EXPECT_EQ(windows->last().alert.buttonTitles, std::vector<std::string>{"OK"});
    EXPECT_TRUE(windows->last().isShown);

    windows->last().click(0);

    EXPECT_EQ(responses, std::vector<int>{1000});
    EXPECT_EQ(presenter->sessionCount(), 0u);
    EXPECT_TRUE(windows->last().isDestroyed);
}

TEST_F(AlertSessionFixture, EachEndingAnswersOnceAndLaterClicksOrClosesDoNothing) {
    struct Case {
        const char* name;
        void (*end)(testing::RecordedAlertWindow&);
        int expected;
        int closesByPresenter;
    };
    const Case cases[] = {
        {"second button", [](auto& window) { window.click(1); }, 1001, 1},
        {"third button", [](auto& window) { window.click(2); }, 1002, 1},
        {"close button", [](auto& window) { window.closeByUser(); }, 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        responses.clear();
        present({"Delete", "Keep", "Cancel"});
        auto window = windows->windows.back();

        row.end(*window);
        // What a user could still do to the window after the answer.
        window->closeByUser();
        // By now the window was answered and then closed. Neither this click nor that close may
        // add a response, so `responses` still holds exactly one value.
        window->click(0);

        EXPECT_EQ(responses, std::vector<int>{row.expected});
        EXPECT_EQ(window->closes, row.closesByPresenter);
        EXPECT_TRUE(window->isDetached());
        EXPECT_EQ(presenter->sessionCount(), 0u);
    }
}

TEST_F(AlertSessionFixture, ASheetGoesOnlyOnAHostThatCanCarryOne) {
    AlertPresenterSheetHost free;
    AlertPresenterSheetHost busy;  // invisible, or already showing a sheet or a modal window
    // Only `free` is listed, so the presenter finds `busy` unable to carry a sheet and must use a
    // separate window for it.
    windows->sheetCapableHosts = {&free};

    present({"OK"}, &free);
    ASSERT_EQ(windows->windows.size(), 1u);
    EXPECT_EQ(windows->windows[0]->sheetHost, &free);
    // A sheet ends like any alert: its button's response, once.
    windows->windows[0]->click(0);
    windows->windows[0]->closeByUser();
    EXPECT_EQ(responses, std::vector<int>{1000});

    present({"OK"}, &busy);
    present({"OK"}, nullptr);

    // The third is the same alert as the second, already up in a window of
    // its own: that one comes forward.
    ASSERT_EQ(windows->windows.size(), 2u);
    EXPECT_EQ(windows->windows[1]->sheetHost, nullptr);
    // The alert for `busy` became a window of its own, which makes it equal to the later one
    // without a host. The repeat therefore adds to this count and not to the list of windows.
    EXPECT_EQ(windows->windows[1]->timesBroughtForward, 1);
}

TEST_F(AlertSessionFixture, AnotherAlertWaitsUntilTheOneUpHasEndedAndEachAnswersWithItsOwnResponse) {
    AlertPresenterSheetHost host;
    windows->sheetCapableHosts = {&host};
    std::vector<std::string> answers;
    // The name is captured by value because the completion runs long after this call has returned;
    // `answers` is a local that outlives all the clicks.
    const auto answer = [&](std::string name) { return [&answers, name](int response) { answers.push_back(name + " " + std::to_string(response)); }; };
    presenter->present(Alert{Alert::Style::warning, "First", "", {"A", "B"}}, nullptr, answer("first"));
    presenter->present(Alert{Alert::Style::warning, "Second", "", {"A", "B"}}, nullptr, answer("second"));
    presenter->present(Alert{Alert::Style::warning, "Third", "", {"A", "B"}}, &host, answer("third"));
    ASSERT_EQ(windows->windows.size(), 1u) << "one alert at a time";
    // The first alert is up and is not counted as waiting; the second and third are.
    EXPECT_EQ(presenter->waitingCount(), 2u);

    windows->windows[0]->click(1);
    ASSERT_EQ(windows->windows.size(), 2u);
    EXPECT_EQ(windows->windows[1]->alert.messageText, "Second");
    EXPECT_TRUE(windows->windows[1]->isShown);
    windows->windows[1]->closeByUser();
    // The window a waiting sheet was asked for may be gone by its turn.
    ASSERT_EQ(windows->windows.size(), 3u);
    // The host is still able to carry a sheet here, but an alert that had to wait is shown in its
    // own window regardless, so no stored host pointer is used later.
    EXPECT_EQ(windows->windows[2]->sheetHost, nullptr);
    windows->windows[2]->click(0);

    EXPECT_EQ(answers, (std::vector<std::string>{"first 1001", "second 0", "third 1000"}));
    EXPECT_EQ(presenter->sessionCount(), 0u);
    EXPECT_EQ(presenter->waitingCount(), 0u);
}

TEST_F(AlertSessionFixture, AnAlertOfAKindAlreadyUpComesForwardInsteadOfASecondWindow) {
    AlertPresenterSheetHost host;
    windows->sheetCapableHosts = {&host};
    // Style, title and buttons stay the same while the detail text varies, so that only the detail
    // can tell two of these alerts apart.
    const auto copied = [](const std::string& detail) { return Alert{Alert::Style::informational, "Support Email Copied", detail, {"OK"}}; };
    std::vector<std::string> answers;
    presenter->present(copied("ready to paste"), nullptr, [&](int response) { answers.push_back("first " + std::to_string(response)); });
    presenter->present(copied("no email app"), nullptr, [&](int response) { answers.push_back("again " + std::to_string(response)); });
    ASSERT_EQ(windows->windows.size(), 1u) << "the same kind, whatever its details";
    EXPECT_EQ(windows->windows[0]->timesBroughtForward, 1);

    // Another kind, and a sheet of the same kind on its window, are their
    // own alerts, each in its turn.
    presenter->present(Alert{Alert::Style::informational, "Contact Corvane Support", "", {"OK"}}, nullptr, nullptr);
    presenter->present(copied("on its window"), &host, nullptr);
    // The repeated alert joined the session already up and is not in this count. The sheet has the
    // same title but asks for a host, so it waits separately.
    EXPECT_EQ(presenter->waitingCount(), 2u);

    // One answer reaches both callers, in order; then the kind may come up anew.
    windows->windows[0]->click(0);
    // Both completions were kept with the one window and run in the order they were presented.
    EXPECT_EQ(answers, (std::vector<std::string>{"first 1000", "again 1000"}));
    ASSERT_EQ(windows->windows.size(), 2u);
    EXPECT_EQ(windows->windows[1]->alert.messageText, "Contact Corvane Support");
    windows->windows[1]->click(0);
    ASSERT_EQ(windows->windows.size(), 3u);
    windows->windows[2]->click(0);
    // Nothing is up or waiting any more, so the same kind opens a fourth window at once.
    presenter->present(copied("later"), nullptr, nullptr);
    EXPECT_EQ(windows->windows.size(), 4u);
}

TEST_F(AlertSessionFixture, ACompletionMayPresentTheNextAlert) {
    // The first session must have ended before its completion runs. Otherwise the alert presented
    // from inside would be handled while the old one still counts as up.
    presenter->present(Alert{Alert::Style::informational, "First", "", {}}, nullptr, [this](int) { present({"Again"}); });

    windows->last().click(0);

    ASSERT_EQ(windows->windows.size(), 2u);
    EXPECT_TRUE(windows->windows[1]->isShown);
    EXPECT_EQ(presenter->sessionCount(), 1u);
    windows->windows[1]->click(0);
    // The first completion records nothing, so the single 1000 belongs to the second alert.
    EXPECT_EQ(responses, std::vector<int>{1000});
}

TEST_F(AlertSessionFixture, AnAlertWithoutCompletionEndsQuietly) {
    // A null completion is allowed: the click has to end the session without trying to call it.
    presenter->present(Alert{Alert::Style::informational, "Done", "", {}}, nullptr, nullptr);
    windows->last().click(0);
    EXPECT_EQ(presenter->sessionCount(), 0u);
}

}  // namespace
}  // namespace corvane
