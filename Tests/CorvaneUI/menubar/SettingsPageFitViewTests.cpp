// Settings and Getting Started on a 1600 × 1000 display at scales 1, 1.5
// and 2, whether the scale comes from Qt's scale factor, its font DPI or
// the display's DPI (Xft.dpi): no page is wider than its window, so none
// scrolls sideways, and no line, wrapped text or button is cut, in the
// light and in the dark appearance. Qt reads its scale once per process,
// so each scale is drawn by a program of its own that tells what fits.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Support/ProbeProgram.hpp"

namespace corvane::testing::settings_page_fit {
namespace {

const std::vector<std::string> kQtScaleVariables{"QT_FONT_DPI", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_QPA_PLATFORM",
                                                 "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING"};

TEST(SettingsPagesAtEachScale, EveryPageFitsItsWindowWithoutSidewaysScrollingOrCutLines) {
    const struct {
        const char* name;
        std::vector<std::string> environment;
        std::string logicalDpi;
    } cases[] = {
        {"scale 1", {}, "96"},
        {"QT_SCALE_FACTOR=1.5", {"QT_SCALE_FACTOR=1.5"}, "96"},
        {"QT_SCALE_FACTOR=2", {"QT_SCALE_FACTOR=2"}, "96"},
        {"QT_FONT_DPI=144", {"QT_FONT_DPI=144"}, "96"},
        {"QT_FONT_DPI=192", {"QT_FONT_DPI=192"}, "96"},
        {"Xft.dpi 144", {}, "144"},
        {"Xft.dpi 192", {}, "192"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto printed = probeProgramOutput("settings_page_fit", {c.logicalDpi}, kQtScaleVariables, c.environment);
        ASSERT_TRUE(printed.has_value()) << "the program did not finish";
        std::istringstream lines(*printed);
        int pages = 0;
        for (std::string line; std::getline(lines, line);) {
            ++pages;
            EXPECT_TRUE(line.ends_with(": fits")) << line;
        }
        EXPECT_EQ(pages, 2 * (10 + 5)) << "every Settings and Getting Started page in both appearances";
    }
}

}  // namespace
}  // namespace corvane::testing::settings_page_fit
