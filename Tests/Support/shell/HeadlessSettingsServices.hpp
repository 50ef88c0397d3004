#pragma once

// The Settings window and the file panels of a start-up without a display:
// the window keeps nothing and shows nothing, and every panel is cancelled.

#include <optional>

#include "CorvaneCore/archive/ArchiveFilePanels.hpp"
#include "CorvaneCore/menubar/SettingsWindow.hpp"

namespace corvane::testing {

class HeadlessSettingsWindow final : public SettingsWindow {
public:
    void selectSidebarRow(SettingsPage) override {}
    void showContent(SettingsPage, const SettingsWindowContent&) override {}
    void present() override {}
};

class CancellingArchiveFilePanels final : public ArchiveFilePanels {
public:
    void showSavePanel(const ArchiveSavePanelRequest&, ArchivePanelAnswer answer) override { answer(std::nullopt); }
    void showOpenPanel(const ArchiveOpenPanelRequest&, ArchivePanelAnswer answer) override { answer(std::nullopt); }
};

}  // namespace corvane::testing
