#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/shell/AlertSupportPresenter.hpp"
#include "Support/shell/RecordingAlertPresenter.hpp"
#include "Support/shell/RecordingPasteboard.hpp"

namespace corvane {
namespace {

constexpr const char* kSupportTestAddress = "help@corvane.example";

// Members initialise in declaration order, so the recorders exist before support is built from
// them. The openURL closure captures the fixture itself and reads emailAppOpens at the moment of
// the call; that is why a test can change the flag after support has been constructed.
struct SupportPresenterFixture : ::testing::Test {
    std::shared_ptr<testing::RecordingAlertPresenter> alerts = std::make_shared<testing::RecordingAlertPresenter>();
    std::shared_ptr<testing::RecordingPasteboard> pasteboard = std::make_shared<testing::RecordingPasteboard>();
    std::vector<std::string> openedURLs;
    bool emailAppOpens = true;
    std::shared_ptr<AlertSupportPresenter> support = std::make_shared<AlertSupportPresenter>(AlertSupportPresenter::Collaborators{
        .alerts = alerts,
        .pasteboard = pasteboard,
        .openURL =
            [this](std::string_view url) {
                openedURLs.emplace_back(url);
                // The result stands for whether an email app took the URL. False sends the
                // presenter down its copy fallback.
                return emailAppOpens;
            },
        .supportEmailAddress = kSupportTestAddress,
    });
};

TEST_F(SupportPresenterFixture, TheDialogOffersTheAddressAndThreeButtonsWithoutAWindow) {
    support->present();

    ASSERT_EQ(alerts->presented.size(), 1u);
    const auto& shown = alerts->presented[0];
    EXPECT_EQ(shown.alert.messageText, "Contact Corvane Support");
    EXPECT_EQ(shown.alert.informativeText,
              "Email us at help@corvane.example. For technical issues, you can also export diagnostics under Backup & Diagnostics and attach them "
              "to your message.");
    EXPECT_EQ(shown.alert.buttonTitles, (std::vector<std::string>{"Open Email App", "Copy Email Address", "Cancel"}));
    // A null window means the alert is tied to no parent window.
    EXPECT_EQ(shown.window, nullptr);
}

// Each row is one dialog and one answer: 0 opens the email app, 1 copies, 2 cancels, and -1 closes
// the window. Cancelling and closing must look the same from outside: nothing opened, nothing
// copied, no second alert.
TEST_F(SupportPresenterFixture, EachAnswerDoesWhatItSays) {
    struct Case {
        const char* name;
        int button;  // -1: the window closed
        bool emailAppOpens;
        bool pasteboardRefuses;
        std::vector<std::string> openedURLs;
        std::vector<std::string> copied;
        // The confirmation's informative text; empty: none shown.
        std::string confirmation;
    };
    const Case cases[] = {
        {"open email app", 0, true, false, {"mailto:help@corvane.example"}, {}, ""},
        {"no email app", 0, false, false, {"mailto:help@corvane.example"}, {kSupportTestAddress},
         "No email app could be opened, so the support address was copied instead."},
        {"no email app, no pasteboard", 0, false, true, {"mailto:help@corvane.example"}, {},
         "No email app could be opened, so the support address was copied instead."},
        {"copy", 1, true, false, {}, {kSupportTestAddress}, "The support email address is ready to paste into your preferred email service."},
        {"copy refused", 1, true, true, {}, {}, ""},
        {"cancel", 2, true, false, {}, {}, ""},
        {"closed", -1, true, false, {}, {}, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // All rows share one presenter and one set of recorders, so the records are emptied first.
        // Without this, answer(0, ...) would address the dialog of an earlier row and the size
        // checks would count old alerts.
        alerts->presented.clear();
        openedURLs.clear();
        pasteboard->texts.clear();
        emailAppOpens = row.emailAppOpens;
        pasteboard->refuses = row.pasteboardRefuses;

        support->present();
        alerts->answer(0, row.button);

        EXPECT_EQ(openedURLs, row.openedURLs);
        EXPECT_EQ(pasteboard->texts, row.copied);
        // An alert count of 1 is the support dialog itself, so it proves that no confirmation
        // followed the answer.
        if (row.confirmation.empty()) {
            EXPECT_EQ(alerts->presented.size(), 1u);
            continue;
        }
        // ASSERT rather than EXPECT, because the next line indexes the second alert; a failure
        // here ends the whole test, including the remaining rows.
        ASSERT_EQ(alerts->presented.size(), 2u);
        const auto& confirmation = alerts->presented[1];
        EXPECT_EQ(confirmation.alert.messageText, "Support Email Copied");
        EXPECT_EQ(confirmation.alert.informativeText, row.confirmation);
        EXPECT_EQ(confirmation.alert.buttonTitles, std::vector<std::string>{"OK"});
        EXPECT_EQ(confirmation.window, nullptr);
    }
}

// A question mark in a mailto URL starts its header fields, so this address would turn into a
// recipient plus a cc. The presenter is expected not to build a URL from it at all and to copy the
// text unchanged.
TEST_F(SupportPresenterFixture, AnAddressThatIsNoMailtoTargetIsCopiedInstead) {
    auto odd = std::make_shared<AlertSupportPresenter>(AlertSupportPresenter::Collaborators{
        .alerts = alerts,
        .pasteboard = pasteboard,
        .openURL =
            [this](std::string_view url) {
                openedURLs.emplace_back(url);
                // Opening would succeed here, so the copy seen below can't come from the fallback
                // for a missing email app.
                return true;
            },
        .supportEmailAddress = "help@corvane.example?cc=someone@else.example",
    });
    odd->present();
    alerts->answer(0, 0);

    EXPECT_TRUE(openedURLs.empty());
    EXPECT_EQ(pasteboard->texts, std::vector<std::string>{"help@corvane.example?cc=someone@else.example"});
    ASSERT_EQ(alerts->presented.size(), 2u);
    EXPECT_EQ(alerts->presented[1].alert.messageText, "Support Email Copied");
}

TEST_F(SupportPresenterFixture, AnAnswerAfterThePresenterWentDoesNothing) {
    support->present();
    // Drops the fixture's reference while the recorder still holds the unanswered dialog. Button 1
    // would normally copy the address and add a confirmation, so an empty pasteboard and a count
    // of 1 show that the late answer is ignored and that the pending dialog doesn't keep the
    // presenter working.
    support.reset();
    alerts->answer(0, 1);
    EXPECT_TRUE(pasteboard->texts.empty());
    EXPECT_EQ(alerts->presented.size(), 1u);
}

// With no address the button order changes: 0 exports and 1 cancels. Cancel is answered first so
// that an export triggered by the wrong button would raise the final count to 2.
TEST(SupportPresenterWithoutAddress, ABuildWithoutAnAddressOffersTheDiagnosticsExportAndNamesNoAddress) {
    const auto alerts = std::make_shared<testing::RecordingAlertPresenter>();
    int exports = 0;
    bool opened = false;
    const auto support = std::make_shared<AlertSupportPresenter>(AlertSupportPresenter::Collaborators{
        .alerts = alerts,
        .pasteboard = std::make_shared<testing::RecordingPasteboard>(),
        .openURL = [&opened](std::string_view) { return opened = true; },
        .supportEmailAddress = "",
        .exportDiagnostics = [&exports] { ++exports; },
    });
    // Cancel, then the export.
    for (const int button : {1, 0}) {
        support->present();
        const auto& shown = alerts->presented.back();
        EXPECT_EQ(shown.alert.messageText, "Contact Corvane Support");
        EXPECT_EQ(shown.alert.informativeText, AlertSupportPresenter::kNoAddressText);
        EXPECT_EQ(shown.alert.buttonTitles, (std::vector<std::string>{"Export Diagnostics…", "Cancel"}));
        alerts->answerLast(button);
    }
    // Two alerts for two present() calls: neither answer led to a further alert.
    ASSERT_EQ(alerts->presented.size(), 2u);
    EXPECT_EQ(exports, 1) << "only the first button exports";
    EXPECT_FALSE(opened) << "no mail address is opened";
}

}  // namespace
}  // namespace corvane
