// Windows the program releases after Qt's loop has ended are only marked
// for deletion. The loop's end must still delete them: their views hold the
// components, and through them the platform, whose threads would otherwise
// outlive the program's orderly end.

#include <gtest/gtest.h>

#include <QObject>
#include <QWidget>

#include "Corvane/QtMainLoop.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"

#include <map>
#include <memory>
#include <string>

namespace corvane {
namespace {

TEST(QtMainLoopRelease, AWindowReleasedAfterTheLoopEndedIsDeletedWithTheLoop) {
    ProductionRuntime runtime;
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> heldByTheWindow = held;
    {
        QtMainLoop loop(runtime, std::map<std::string, std::string>{}, true);
        auto* window = new QWidget();
        // What a view holds goes with the view.
        QObject::connect(window, &QObject::destroyed, [held = std::move(held)] {});
        window->deleteLater();
        EXPECT_FALSE(heldByTheWindow.expired());
    }
    EXPECT_TRUE(heldByTheWindow.expired());
}

}  // namespace
}  // namespace corvane
