// A row of button groups goes on in a new line where the next group does
// not fit, keeps every group at its own size and whole, and says how tall
// its lines are at each width.

#include "CorvaneCore/shell/ui/WrappingRowLayout.hpp"

#include <gtest/gtest.h>

#include <QWidget>

#include <set>
#include <vector>

#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

constexpr int kGroupSpacing = 10;
constexpr int kLineSpacing = 6;

TEST(WrappingRowLayout, GroupsGoOnInANewLineWhereTheyDoNotFitAndKeepTheirSize) {
    testing::ensureOffscreenApplication();
    // At 389 pixels the first two groups take 100 + 10 + 150 = 260 and the third would need 390,
    // so it starts a second line. At 120 the 150-pixel group fits nowhere and still gets a line to
    // itself.
    const struct {
        const char* name;
        int width;
        int lines;
    } cases[] = {
        {"all in one line", 100 + 150 + 120 + 2 * kGroupSpacing, 1},
        {"the last group a pixel too wide", 100 + 150 + 120 + 2 * kGroupSpacing - 1, 2},
        {"one group to a line", 150, 3},
        {"narrower than the widest group", 120, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget row;
        auto* layout = new WrappingRowLayout(kGroupSpacing, kLineSpacing);
        row.setLayout(layout);
        std::vector<QWidget*> groups;
        for (const int width : {100, 150, 120}) {
            auto* group = new QWidget(&row);
            group->setFixedSize(width, 30);
            layout->addWidget(group);
            groups.push_back(group);
        }
        // The height is the layout's own answer for this width, so comparing it later with the
        // lowest group checks that answer against the real placement.
        row.resize(c.width, row.heightForWidth(c.width));
        row.show();
        layout->activate();
        std::set<int> tops;
        int bottom = 0;
        for (std::size_t index = 0; index < groups.size(); ++index) {
            const QRect placed = groups[index]->geometry();
            EXPECT_EQ(placed.size(), groups[index]->minimumSize()) << "group " << index << " keeps its size";
            // QRect::right() is the last pixel inside, hence the - 1. The case of width 120 is
            // left out, since its 150-pixel group has to stick out to keep its size.
            if (c.width >= 150) EXPECT_LE(placed.right(), c.width - 1) << "group " << index << " inside the row";
            for (std::size_t other = 0; other < index; ++other) EXPECT_FALSE(placed.intersects(groups[other]->geometry()));
            // All groups are 30 high, so the number of distinct tops is the number of lines.
            tops.insert(placed.top());
            bottom = std::max(bottom, placed.bottom() + 1);
        }
        EXPECT_EQ(static_cast<int>(tops.size()), c.lines);
        EXPECT_EQ(bottom, row.height()) << "as tall as its lines";
        // Three lines give 3 * 30 + 2 * 6 = 102.
        EXPECT_EQ(row.height(), c.lines * 30 + (c.lines - 1) * kLineSpacing);
        EXPECT_EQ(row.minimumSizeHint().width(), 150) << "the least it needs is its widest group";
    }
}

}  // namespace
}  // namespace corvane
