/*
 * Covers the reads that turn raw Accessibility answers into values the window code can use. It
 * starts with the attribute reader, which prefers one batch and falls back to single reads, goes
 * on to the window readers for liveness, flags, titles and focus, and ends with the private window
 * number lookup. The tests script a fake answer or error, call the reader and compare the result.
 * The common thread is that a failed read or a value of the wrong kind becomes an absent or
 * unknown result, while a window counts as gone only on an explicit invalid element error.
 */
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/system/AXAttributeReader.hpp"
#include "CorvaneCore/system/AXPrivateWindowIdentity.hpp"
#include "CorvaneCore/system/AccessibilityWindowReaders.hpp"
#include "CorvaneCore/system/SystemTestSupport.hpp"
#include "Support/system/FakeAccessibility.hpp"
#include "Support/system/FakeApplications.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::FakeAccessibility;
using testing::FakeApplicationWorkspace;
using Values = std::vector<std::optional<PlistValue>>;

// Results are matched to names by position, so the expected lists below follow this order.
const std::vector<std::string> kNames{"AXTitle", "AXRole", "AXModal"};

// One scripted batch answer with the values it must lead to. The number of single reads is either
// 0 or 3: a batch is used whole or not at all.
struct BatchCase {
    std::string name;
    AXBatchReadResult batch;
    Values expected;
    int singleReads;
};

TEST(AXAttributeReader, AnswersOneEntryPerNameFromTheBatchOrFromOneReadPerName) {
    // The fallback's answers differ from the batch's, so a result can't mix the two unnoticed. The
    // missing role also shows that one failed single read leaves a gap and doesn't end the others.
    const Values fromSingles{PlistValue("single title"), std::nullopt, PlistValue(false)};
    // A batch counts when it succeeded and holds exactly one entry per name. With two or four
    // entries for three names the positions can't be relied on, so even the readable entries are
    // dropped. An error inside a batch of the right length affects only its own entry.
    const std::vector<BatchCase> cases{
        {"a full batch is used as it is",
         {AXError::success, PlistList{"Notes", "AXWindow", true}},
         {PlistValue("Notes"), PlistValue("AXWindow"), PlistValue(true)},
         0},
        {"failed entries inside a batch are absent and not read again",
         {AXError::success, PlistList{PlistNull{}, "AXWindow", AXError::cannotComplete}},
         {std::nullopt, PlistValue("AXWindow"), std::nullopt},
         0},
        {"a failed batch falls back", {AXError::cannotComplete, PlistList{"Notes", "AXWindow", true}}, fromSingles, 3},
        {"a batch without an array falls back", {AXError::success, std::nullopt}, fromSingles, 3},
        {"a short batch falls back", {AXError::success, PlistList{"Notes", "AXWindow"}}, fromSingles, 3},
        {"a long batch falls back", {AXError::success, PlistList{"Notes", "AXWindow", true, 4}}, fromSingles, 3},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::string> singleNames;
        const auto values = AXAttributeReader::values(
            kNames, [&](const std::vector<std::string>& names) {
                // The batch must be asked for every name in a single call.
                EXPECT_EQ(names, kNames);
                return testCase.batch;
            },
            [&](const std::string& name) -> std::optional<PlistValue> {
                singleNames.push_back(name);
                if (name == "AXTitle") return PlistValue("single title");
                if (name == "AXModal") return PlistValue(false);
                return std::nullopt;
            });
        EXPECT_EQ(values, testCase.expected);
        EXPECT_EQ(static_cast<int>(singleNames.size()), testCase.singleReads);
        if (testCase.singleReads > 0) {
            // The fallback reads each name once and in the given order.
            EXPECT_EQ(singleNames, kNames);
        }
    }
}

TEST(AXAttributeReader, ProductionReadersFallBackToSingleReadsWhenTheApplicationRejectsTheBatch) {
    FakeAccessibility accessibility;
    const AXElement window = AXElement::uiObject(700, 1);
    accessibility.setAttribute(window, "AXTitle", PlistValue("Notes"));
    accessibility.setAttribute(window, "AXRole", std::unexpected(AXError::cannotComplete));
    // Rejects the batch as a whole, while the attributes set above still answer single reads.
    accessibility.scriptBatch([](const AXElement&, const std::vector<std::string>&) { return AXBatchReadResult{AXError::failure, {}}; });

    const auto values = AXAttributeReader::values({"AXTitle", "AXRole"}, window, accessibility);

    EXPECT_EQ(values, (Values{PlistValue("Notes"), std::nullopt}));
    // One rejected batch is not retried; it costs two further reads, one per name.
    EXPECT_EQ(accessibility.batchReadCount(), 1);
    EXPECT_EQ(accessibility.singleReadCount(), 2);
}

class AccessibilityWindowReadersTest : public ::testing::Test {
protected:
    FakeAccessibility accessibility;
    FakeApplicationWorkspace applications;
    // Built from the two fakes, so it has to stay declared after them.
    AccessibilityWindowReaders readers{accessibility, applications};
    // Belongs to process 700, the pid that the liveness cases compare the element's answer with.
    std::shared_ptr<ManagedWindow> window = testing::makeWindow({.number = 1, .pid = 700});
};

// Two reads decide: the element's pid, which must be the window's own 700, and then its role. An
// invalid element error from either means gone, and everything else that falls short of a clear
// answer is unknown, so a slow application doesn't make its windows look closed.
TEST_F(AccessibilityWindowReadersTest, LivenessIsInvalidOnlyWhenTheElementIsGone) {
    struct Case {
        std::string name;
        std::expected<ProcessID, AXError> pid;
        std::expected<PlistValue, AXError> role;
        WindowLiveness expected;
    };
    const std::vector<Case> cases{
        {"a readable role", 700, PlistValue("AXWindow"), WindowLiveness::valid},
        {"a role of another kind still proves life", 700, PlistValue(3), WindowLiveness::valid},
        {"the pid read says the element is gone", std::unexpected(AXError::invalidUIElement), PlistValue("AXWindow"), WindowLiveness::invalid},
        {"the pid read times out", std::unexpected(AXError::cannotComplete), PlistValue("AXWindow"), WindowLiveness::unknown},
        {"the element reports another process", 701, PlistValue("AXWindow"), WindowLiveness::unknown},
        {"the role read says the element is gone", 700, std::unexpected(AXError::invalidUIElement), WindowLiveness::invalid},
        {"the role read times out", 700, std::unexpected(AXError::cannotComplete), WindowLiveness::unknown},
        {"the role is unsupported", 700, std::unexpected(AXError::attributeUnsupported), WindowLiveness::unknown},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Both answers are set again for each case, so nothing carries over from the one before.
        accessibility.setPID(window->element(), testCase.pid);
        accessibility.setAttribute(window->element(), "AXRole", testCase.role);
        EXPECT_EQ(readers.liveness(*window), testCase.expected);
    }
}

TEST_F(AccessibilityWindowReadersTest, MinimizedFlagTellsAnUnresponsiveApplicationApart) {
    struct Case {
        std::string name;
        std::expected<PlistValue, AXError> answer;
        // The first part is the flag, absent when it couldn't be read; the second says whether the
        // application failed to answer. Only cannotComplete sets the second, so a closed window
        // isn't mistaken for a hanging application.
        MinimizedReading expected;
    };
    const std::vector<Case> cases{
        {"minimised", PlistValue(true), {true, false}},
        {"not minimised", PlistValue(false), {false, false}},
        {"a value that is no Boolean", PlistValue("yes"), {std::nullopt, false}},
        {"the application does not answer", std::unexpected(AXError::cannotComplete), {std::nullopt, true}},
        {"the window is gone", std::unexpected(AXError::invalidUIElement), {std::nullopt, false}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        accessibility.setAttribute(window->element(), "AXMinimized", testCase.answer);
        EXPECT_EQ(readers.readMinimized(*window), testCase.expected);
    }
}

TEST_F(AccessibilityWindowReadersTest, TypedReadsAcceptOnlyTheirOwnKind) {
    const AXElement element = window->element();
    struct Case {
        std::string name;
        std::expected<PlistValue, AXError> answer;
        std::optional<std::string> title;
        std::optional<bool> flag;
        std::optional<std::int64_t> integer;
    };
    // The kinds overlap in one direction: a Boolean also reads as the integer 1, but 42 isn't
    // accepted as a Boolean. A fraction is cut, not rounded, so 12.9 gives 12. The unsigned value
    // 2^63 is one above the largest signed 64-bit integer and is therefore absent instead of
    // wrapping to a negative number.
    const std::vector<Case> cases{
        {"a text", PlistValue("Notes"), "Notes", std::nullopt, std::nullopt},
        {"a Boolean", PlistValue(true), std::nullopt, true, 1},
        {"an integer", PlistValue(42), std::nullopt, std::nullopt, 42},
        {"an unsigned integer", PlistValue(std::uint64_t{77}), std::nullopt, std::nullopt, 77},
        {"a fraction", PlistValue(12.9), std::nullopt, std::nullopt, 12},
        {"an unsigned integer too large", PlistValue(std::uint64_t{1} << 63), std::nullopt, std::nullopt, std::nullopt},
        {"a failed read", std::unexpected(AXError::cannotComplete), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The same answer goes under all three names, so each typed reader faces the same value.
        for (const char* name : {"AXTitle", "AXMain", "AXWindowNumber"}) accessibility.setAttribute(element, name, testCase.answer);
        EXPECT_EQ(readers.currentTitle(*window), testCase.title);
        EXPECT_EQ(readers.boolAttribute("AXMain", element), testCase.flag);
        EXPECT_EQ(readers.intAttribute("AXWindowNumber", element), testCase.integer);
    }
}

// The record ("Editor - Notes") keeps its title only while something shows
// titles: messages name the window with the title it shows now, safe to log,
// and with the record's own once the window cannot be read.
TEST_F(AccessibilityWindowReadersTest, TheShownDisplayNameCarriesTheTitleTheWindowShowsNow) {
    struct Case {
        std::string name;
        std::expected<PlistValue, AXError> title;
        std::string expected;
    };
    // The broken byte becomes one replacement character, which makes the long title 3 + 1 + 300 =
    // 304 characters. The name keeps 3 + 1 + 252 = 256 of them, then adds an ellipsis and the full
    // length; the application's name in front isn't counted. A window now without a title loses
    // the separator too, whereas a failed read falls back to the recorded title.
    const std::vector<Case> cases{
        {"retitled", PlistValue("Outbox (3)"), "Editor - Outbox (3)"},
        {"now without a title", PlistValue(""), "Editor"},
        {"a title that is not valid UTF-8", PlistValue("Out\xFF" + std::string(300, 'x')), "Editor - Out\uFFFD" + std::string(252, 'x') + "\u2026 (304 characters)"},
        {"the window is gone", std::unexpected(AXError::invalidUIElement), "Editor - Notes"},
        {"the application does not answer", std::unexpected(AXError::cannotComplete), "Editor - Notes"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        accessibility.setAttribute(window->element(), "AXTitle", testCase.title);
        EXPECT_EQ(readers.shownDisplayName(*window), testCase.expected);
        // The static form needs no readers object and has to give the same name.
        EXPECT_EQ(AccessibilityWindowReaders::shownDisplayName(accessibility, *window), testCase.expected);
        EXPECT_EQ(window->title(), "Notes") << "the record is left as it was";
    }
}

TEST_F(AccessibilityWindowReadersTest, FocusedWindowElementMustBeAnElement) {
    const AXElement application = AXElement::application(700);
    accessibility.setAttribute(application, "AXFocusedWindow", PlistValue(window->element()));
    EXPECT_EQ(readers.focusedWindowElement(application), window->element());

    // A successful read is not enough: a text in place of an element counts as no focused window.
    accessibility.setAttribute(application, "AXFocusedWindow", PlistValue("AXWindow"));
    EXPECT_EQ(readers.focusedWindowElement(application), std::nullopt);

    accessibility.setAttribute(application, "AXFocusedWindow", std::unexpected(AXError::noValue));
    EXPECT_EQ(readers.focusedWindowElement(application), std::nullopt);
}

TEST_F(AccessibilityWindowReadersTest, FocusedApplicationPrefersAccessibilityUnlessAWebAppIsInFrontOfItsHost) {
    applications.add(700, "com.example.browser");
    applications.add(701, "com.example.browser.app.mail");
    applications.add(702, "com.example.other");
    const AXElement browser = AXElement::application(700);
    // Lets the focused element report the pid under which the workspace knows the browser, so that
    // its identifier can be compared with the frontmost application's.
    accessibility.setPID(browser, 700);
    struct Case {
        std::string name;
        std::expected<PlistValue, AXError> focused;
        std::optional<ProcessID> frontmost;
        AXElement expected;
    };
    // Accessibility may report the host browser while one of its installed web apps is in front.
    // Process 701 wins over 700 because its identifier extends the browser's, but the unrelated
    // 702 does not. The frontmost application is otherwise used only when Accessibility gives no
    // usable element.
    const std::vector<Case> cases{
        {"both agree", PlistValue(browser), 700, browser},
        {"an installed web app of the focused browser is in front", PlistValue(browser), 701, AXElement::application(701)},
        {"another application in front does not override", PlistValue(browser), 702, browser},
        {"no frontmost application", PlistValue(browser), std::nullopt, browser},
        {"no Accessibility answer", std::unexpected(AXError::cannotComplete), 702, AXElement::application(702)},
        {"an answer that is no element", PlistValue("browser"), 702, AXElement::application(702)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        accessibility.setAttribute(AXElement::systemWide(), "AXFocusedApplication", testCase.focused);
        applications.setFrontmost(testCase.frontmost);
        EXPECT_EQ(readers.focusedApplicationElement(), testCase.expected);
    }
}

TEST_F(AccessibilityWindowReadersTest, NoFocusedApplicationWhenNeitherSourceKnowsOne) {
    accessibility.setAttribute(AXElement::systemWide(), "AXFocusedApplication", std::unexpected(AXError::noValue));
    applications.setFrontmost(std::nullopt);
    // Caught by hand instead of with EXPECT_THROW, because the error's value and its text are
    // checked as well as its type.
    try {
        readers.focusedApplicationElement();
        FAIL() << "expected noFocusedApplication";
    } catch (const WindowError& error) {
        EXPECT_EQ(error, WindowError::noFocusedApplication());
        EXPECT_EQ(error.description(), "No focused application was found.");
    }
}

TEST(AccessibilityWindowReaders, InstalledWebAppExtendsItsHostIdentifier) {
    struct Case {
        std::optional<std::string> candidate;
        std::optional<std::string> host;
        bool expected;
    };
    // A match needs the host's identifier, then ".app.", then at least one more character. So
    // "com.example.browser.app.m" passes, while a bare ".app." ending or a plain ".mail" suffix
    // does not. A missing identifier on either side never matches.
    const std::vector<Case> cases{
        {"com.example.browser.app.mail", "com.example.browser", true},
        {"com.example.browser.app.m", "com.example.browser", true},
        {"com.example.browser.app.", "com.example.browser", false},
        {"com.example.browser.mail", "com.example.browser", false},
        {"com.example.browser.app.mail", "", false},
        {"com.example.browser.app.mail", std::nullopt, false},
        {std::nullopt, "com.example.browser", false},
        {".app.mail", "", false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(AccessibilityWindowReaders::isInstalledWebApp(testCase.candidate, testCase.host), testCase.expected)
            << testCase.candidate.value_or("<none>") << " of " << testCase.host.value_or("<none>");
    }
}

TEST(AXPrivateWindowIdentity, NamesAWindowOnlyWithASuccessfulNonZeroAnswer) {
    FakeAccessibility accessibility;
    // Without a lookup function the identity is unavailable, a state callers have to check before
    // they use the resolver.
    EXPECT_FALSE(AXPrivateWindowIdentity(accessibility).isAvailable());

    const AXElement numbered = AXElement::uiObject(700, 1);
    const AXElement unnumbered = AXElement::uiObject(700, 2);
    const AXElement failing = AXElement::uiObject(700, 3);
    // The failing answer carries the same 42 as the good one, which proves that the error code
    // decides and the number beside it is ignored. The elements are captured by copy.
    accessibility.setPrivateLookup([=](const AXElement& element) -> AXPrivateWindowNumberAnswer {
        if (element == numbered) return {AXError::success, 42};
        if (element == unnumbered) return {AXError::success, 0};
        return {AXError::invalidUIElement, 42};
    });
    const AXPrivateWindowIdentity identity(accessibility);

    // Stops the test on failure, because the resolver is dereferenced next.
    ASSERT_TRUE(identity.isAvailable());
    EXPECT_EQ((*identity.resolver())(numbered), 42);
    // Zero means that the window has no number, even though the call succeeded.
    EXPECT_EQ((*identity.resolver())(unnumbered), std::nullopt);
    EXPECT_EQ((*identity.resolver())(failing), std::nullopt);
}

}  // namespace
}  // namespace corvane
