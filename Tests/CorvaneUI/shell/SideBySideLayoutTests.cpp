// A page's two parts stand beside each other while the page has room for
// the first at its own width and the second at its least, and one above
// the other when it has not: either way both lie inside the page, apart,
// every wrapped line shown, and the page is exactly as tall as they need.

#include "CorvaneCore/shell/ui/SideBySideLayout.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

constexpr int kPartSpacing = 16;

// A fixed-width list beside a column that needs 300 pixels and wraps a
// long text in the rest.
struct TwoPartPage {
    QWidget page;
    QWidget* lead = nullptr;
    QLabel* text = nullptr;
    SideBySideLayout* layout = nullptr;

    explicit TwoPartPage(bool leadKeepsItsHeight) {
        layout = new SideBySideLayout(kPartSpacing);
        page.setLayout(layout);
        lead = new QWidget(&page);
        lead->setFixedWidth(200);
        lead->setMinimumHeight(120);
        layout->addWidget(lead);
        if (leadKeepsItsHeight) layout->setAlignment(lead, Qt::AlignTop);
        text = new QLabel(QString("The value is used once between neighbouring WorkAreas. ").repeated(6), &page);
        text->setWordWrap(true);
        text->setMinimumWidth(300);
        layout->addWidget(text);
    }

    // The page at `width`, as tall as it says it needs there, or taller.
    void showAt(int width, int extraHeight = 0) {
        page.resize(width, page.heightForWidth(width) + extraHeight);
        page.show();
        layout->activate();
    }
};

TEST(SideBySideLayout, PartsStandBesideEachOtherOnlyWhereBothFitAndNeitherIsCutEitherWay) {
    testing::ensureOffscreenApplication();
    const struct {
        const char* name;
        int width;
        bool beside;
    } cases[] = {
        {"room for both with some to spare", 700, true},
        {"exactly the lead, the spacing and the column's least", 200 + kPartSpacing + 300, true},
        {"a pixel short of that", 200 + kPartSpacing + 299, false},
        {"as narrow as the column's least", 300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoPartPage page(false);
        page.showAt(c.width);
        const QRect lead = page.lead->geometry();
        const QRect text = page.text->geometry();
        EXPECT_EQ(page.layout->besideAt(c.width), c.beside);
        EXPECT_TRUE(page.page.rect().contains(lead)) << "the lead inside the page";
        EXPECT_TRUE(page.page.rect().contains(text)) << "the text inside the page";
        EXPECT_FALSE(lead.intersects(text));
        EXPECT_GE(text.height(), page.text->heightForWidth(text.width())) << "every wrapped line shown";
        EXPECT_EQ(std::max(lead.bottom(), text.bottom()) + 1, page.page.height()) << "as tall as the parts need, no taller";
        if (c.beside) {
            EXPECT_EQ(text.left(), lead.right() + 1 + kPartSpacing);
            EXPECT_EQ(text.right(), page.page.width() - 1) << "the column takes the rest of the width";
        } else {
            EXPECT_EQ(text.top(), lead.bottom() + 1 + kPartSpacing);
            EXPECT_EQ(text.width(), c.width) << "the column takes the whole width below the lead";
        }
    }
    EXPECT_EQ(TwoPartPage(false).page.minimumSizeHint().width(), 300) << "the stacked form is the least the page needs";
}

// On a page taller than its parts, a part fills the height of its row
// unless it is aligned to the top, which keeps its own.
TEST(SideBySideLayout, APartAlignedToTheTopKeepsItsHeightWhereTheOtherFillsTheRow) {
    testing::ensureOffscreenApplication();
    for (const bool keepsItsHeight : {false, true}) {
        SCOPED_TRACE(keepsItsHeight ? "aligned to the top" : "filling its row");
        TwoPartPage page(keepsItsHeight);
        page.showAt(700, 200);
        EXPECT_EQ(page.lead->height(), keepsItsHeight ? 120 : page.page.height());
        EXPECT_EQ(page.lead->y(), 0);
    }
}

}  // namespace
}  // namespace corvane
