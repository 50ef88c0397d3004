#include "CorvaneCore/events/TitleChangeDemand.hpp"

#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/SimDesktopBuilder.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// A window retitled on the simulated desktop reaches an observer of its
// title only while the palette (or its Find Window) shows titles or a
// window rule tests them; a read finds the new title either way.
class TitleChangeDemandTest : public ::testing::Test {
protected:
    TitleChangeDemandTest() {
        desktop.display(Rect(0, 0, 1440, 900), 1).app("Terminal", "org.example.Terminal").window("shell", Rect(0, 24, 800, 600), 1);
        services = desktop.services();
        demand = std::make_shared<TitleChangeDemand>(TitleChangeDemand::Collaborators{
            .accessibility = services.accessibility,
            .showsWindowTitles = [this] { return paletteShown; },
            .rulesTestTitles = [this] { return ruleTestsTitles; },
        });
        auto observer = services.accessibility->createObserver(desktop.pid("Terminal"), [this](AXObserver&, const AXElement&, const std::string& name,
                                                                                                std::uint64_t) {
            if (name == ax_notification::kTitleChanged) ++titleNotices;
        });
        EXPECT_TRUE(observer && *observer);
        observer_ = *observer;
        observer_->attachToMainRunLoop();
        EXPECT_EQ(observer_->addNotification(window(), ax_notification::kTitleChanged, 1), AXError::success);
    }

    AXElement window() { return desktop.world()->element(desktop.windowNumber("shell")); }
    // The notices a retitle brought, and whether a read found the new title.
    int retitle(const std::string& title) {
        titleNotices = 0;
        desktop.world()->setWindowTitle(desktop.windowNumber("shell"), title);
        runtime.runMainLoopFor(0.1);
        EXPECT_EQ(services.accessibility->copyAttributeValue(window(), ax_attribute::kTitle), PlistValue(title));
        return titleNotices;
    }

    DeterministicRuntime runtime{deterministicTestOptions()};
    SimDesktopBuilder desktop{runtime};
    PlatformServices services;
    bool paletteShown = false;
    bool ruleTestsTitles = false;
    std::shared_ptr<TitleChangeDemand> demand;
    std::shared_ptr<AXObserver> observer_;
    int titleNotices = 0;
};

TEST_F(TitleChangeDemandTest, aRetitleIsToldOnlyWhileSomethingShowsOrTestsTitles) {
    struct Case {
        const char* what;
        bool paletteShown;
        bool ruleTestsTitles;
        int notices;
    };
    int index = 0;
    for (const auto& row : {Case{"nothing needs titles", false, false, 0}, Case{"the palette or Find Window is open", true, false, 1},
                            Case{"the palette closed again", false, false, 0}, Case{"a window rule tests titles", false, true, 1},
                            Case{"both", true, true, 1}, Case{"neither any more", false, false, 0}}) {
        SCOPED_TRACE(row.what);
        paletteShown = row.paletteShown;
        ruleTestsTitles = row.ruleTestsTitles;
        demand->refresh();
        EXPECT_EQ(retitle("title " + std::to_string(++index)), row.notices);
    }
}

// The platform tells every retitle until the demand's first refresh; after
// it, a change of what needs titles counts from the refresh that follows.
TEST_F(TitleChangeDemandTest, retitlesAreToldUntilTheFirstRefreshAndFollowOnlyARefresh) {
    EXPECT_EQ(retitle("before the first refresh"), 1);
    demand->refresh();
    EXPECT_EQ(retitle("nothing needs it"), 0);
    ruleTestsTitles = true;
    EXPECT_EQ(retitle("the rule is not heard yet"), 0);
    demand->refresh();
    EXPECT_EQ(retitle("a rule tests titles"), 1);
}

}  // namespace
}  // namespace corvane::testing
