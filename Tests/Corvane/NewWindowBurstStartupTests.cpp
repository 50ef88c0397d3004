// Programs launched at once, each mapping one window that the window manager
// activates as it maps it: every activation moves the automatic Space
// generation on and supersedes the creations still waiting, so each
// window's creation is taken up again under the generation its neighbours'
// activations left. Every window is still placed on its own event, none is
// left to the automatic pass, and the renewals end with the burst. A window
// is renewed about once however many windows follow it: renewed on every
// later activation, a burst of forty cost sixteen hundred renewals.

#include "StartupHarness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

bool isTrace(const std::string& line, const std::string& event) { return line.find(" event=" + event + " ") != std::string::npos; }

bool isRenewal(const std::string& line) {
    return isTrace(line, "autotile.creation.resubmitted") || isTrace(line, "autotile.creation.activation-rebased") ||
           isTrace(line, "workspace.logical-launch-handoff.creation-rebased");
}

TEST(NewWindowBurstStartup, EveryWindowOfABurstActivatedAsItMapsIsPlacedOnItsOwnEventAndRenewedAFewTimesAtMost) {
    // Each window has two chains to renew, its process's launch and its
    // creation, and either may be superseded once more as the burst ends.
    constexpr long kRenewalsPerWindow = 3;
    struct Case {
        int burst;
        // Apart by nothing (one turn of the main loop) or by less than an
        // attempt's stability confirmation, so that activations land while
        // the earlier creations wait.
        double spacing;
    };
    for (const Case c : {Case{10, 0.004}, Case{20, 0.004}, Case{40, 0.004}, Case{40, 0.0}}) {
        const std::string label = std::to_string(c.burst) + " windows " + std::to_string(c.spacing) + " s apart";
        StartupHarness app;
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "BURST-DESKTOP"});
        std::vector<WindowNumber> windows;
        for (int index = 0; index < c.burst; ++index) {
            app.at(3 + c.spacing * index, [&, index] {
                const std::string name = "crowd " + std::to_string(index);
                const ProcessID pid =
                    app.world()->launchApplication({.bundleIdentifier = "org.example.crowd" + std::to_string(index), .name = name, .activates = true});
                windows.push_back(app.world()->openWindow({.pid = pid, .title = name, .frame = Rect(40 + 10 * index, 60 + 7 * index, 240, 130)}));
            });
        }
        app.quitAt(10);
        app.run();

        // The one WorkArea of the Desktop, below the menu bar and inset by the gap.
        const Rect workArea(8, 32, 1424, 860);
        const auto outside = std::ranges::count_if(windows, [&](WindowNumber window) { return app.world()->accessibilityFrame(window) != workArea; });
        EXPECT_EQ(outside, 0) << label;
        const auto lines = app.allMessages();
        EXPECT_FALSE(std::ranges::any_of(lines, [](const std::string& line) {
            return line.starts_with("[autotile] Committed automatic event") && line.find(" 0 enrollment(s)") == std::string::npos &&
                   line.find(" enrollment(s)") != std::string::npos;
        })) << "a pass took in a window its own events missed, "
            << label << "\n"
            << ::testing::PrintToString(lines);
        const auto lastCommit = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) { return isTrace(line, "autotile.candidate.committed"); });
        ASSERT_NE(lastCommit, lines.rend()) << label;
        EXPECT_TRUE(std::none_of(lines.rbegin(), lastCommit, isRenewal)) << "renewals go on after every window is placed, " << label;
        EXPECT_LE(std::ranges::count_if(lines, isRenewal), kRenewalsPerWindow * c.burst) << label;
    }
}

}  // namespace
}  // namespace corvane::testing
