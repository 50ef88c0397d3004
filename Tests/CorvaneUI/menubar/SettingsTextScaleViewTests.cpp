// Settings' texts at a larger interface scale: the text of every kind of
// widget (push buttons, check boxes, radio buttons, plain labels and labels
// of a point size of their own) is drawn 1.5 times as large at scale 1.5,
// whether the scale comes from the font DPI or from the scale factor. Qt
// reads its scale once per process, so each scale is drawn by a program of
// its own that prints how wide each text came out.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Support/ProbeProgram.hpp"

namespace corvane::testing::settings_text_scale {
namespace {

// The widths of the texts, by widget kind, that the probe drew at `scale`,
// Qt's other scale variables unset.
std::map<std::string, int> textWidthsAt(const std::string& scale) {
    const auto printed = probeProgramOutput("settings_text_widths", {}, {"QT_FONT_DPI", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_QPA_PLATFORM"}, {scale});
    std::map<std::string, int> widths;
    std::istringstream lines(printed.value_or(""));
    std::string kind;
    int width = 0;
    while (lines >> kind >> width) widths[kind] = width;
    return widths;
}

TEST(SettingsTextAtLargerScale, EveryKindOfWidgetsTextGrowsWithTheInterfaceScale) {
    const std::map<std::string, int> atOne = textWidthsAt("QT_FONT_DPI=96");
    const std::vector<std::string> kinds{"push-button", "check-box", "radio-button", "label", "section-title"};
    for (const std::string& kind : kinds) ASSERT_GT(atOne.count(kind) ? atOne.at(kind) : 0, 0) << kind << " drew no text at scale 1";
    for (const std::string scale : {"QT_FONT_DPI=144", "QT_SCALE_FACTOR=1.5"}) {
        const std::map<std::string, int> scaled = textWidthsAt(scale);
        for (const std::string& kind : kinds) {
            const int width = scaled.count(kind) ? scaled.at(kind) : 0;
            EXPECT_GE(width, 1.4 * atOne.at(kind)) << kind << " under " << scale << ": " << width << " pixels wide against " << atOne.at(kind) << " at scale 1";
        }
    }
}

}  // namespace
}  // namespace corvane::testing::settings_text_scale
