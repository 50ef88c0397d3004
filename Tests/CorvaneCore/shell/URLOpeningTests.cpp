#include "CorvaneCore/shell/URLOpening.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/shell/AlertPresenter.hpp"

namespace corvane {
namespace {

// The alert names what the user can open by hand: a folder by its path,
// never as a file:// address; a link as it is.
TEST(NothingOpenedAlert, NamesAFolderByItsPathAndALinkAsItIs) {
    const struct {
        std::string url;
        std::string named;
    } cases[] = {
        {"file:///home/ada/.local/share/Corvane", "/home/ada/.local/share/Corvane"},
        {"file:///tmp/with space/", "/tmp/with space/"},
        {"https://corvane.app/changelog", "https://corvane.app/changelog"},
    };
    for (const auto& c : cases) {
        const Alert alert = nothingOpenedAlert(c.url);
        EXPECT_EQ(alert.messageText, "Nothing Opened");
        EXPECT_EQ(alert.informativeText, "No program on this computer opened " + c.named +
                                             ". Open it yourself, or install xdg-utils (its xdg-open opens links and folders) and try again.")
            << c.url;
    }
}

}  // namespace
}  // namespace corvane
