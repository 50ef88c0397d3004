/*
 * Provides a settings window that logs row selections, page contents and presentations separately,
 * plus a maker that hands such windows out through a factory and keeps them for inspection.
 */
#pragma once

// A Settings window that records what its controller shows on it.

#include <memory>
#include <vector>

#include "CorvaneCore/menubar/SettingsWindow.hpp"

namespace corvane::testing {

class RecordingSettingsWindow final : public SettingsWindow {
public:
    explicit RecordingSettingsWindow(std::weak_ptr<SettingsWindowDelegate> delegate) : delegate(std::move(delegate)) {}

    void selectSidebarRow(SettingsPage page) override { selectedRows.push_back(page); }
    void showContent(SettingsPage page, const SettingsWindowContent& content) override { shown.push_back({page, content}); }
    void present() override { ++presentations; }

    struct Shown {
        SettingsPage page;
        SettingsWindowContent content;
    };
    // Null if nothing was shown or if the latest content holds something other than a page model.
    // The pointer leads into the list of shown pages, so the next page shown may invalidate it;
    // read it afresh after each step.
    const SettingsPageModel* lastModel() const { return shown.empty() ? nullptr : std::get_if<SettingsPageModel>(&shown.back().content); }

    std::weak_ptr<SettingsWindowDelegate> delegate;
    std::vector<SettingsPage> selectedRows;
    std::vector<Shown> shown;
    int presentations = 0;
};

// Makes recording windows and keeps every one it made.
struct RecordingSettingsWindows {
    // The closure captures this object by address, so the object must outlive the factory and stay
    // where it is.
    SettingsWindowFactory factory() {
        return [this](std::weak_ptr<SettingsWindowDelegate> delegate) {
            // Shared ownership here keeps a window alive for the test even after its user lets go
            // of it.
            made.push_back(std::make_shared<RecordingSettingsWindow>(std::move(delegate)));
            return made.back();
        };
    }
    std::shared_ptr<RecordingSettingsWindow> last() const { return made.empty() ? nullptr : made.back(); }

    std::vector<std::shared_ptr<RecordingSettingsWindow>> made;
};

}  // namespace corvane::testing
