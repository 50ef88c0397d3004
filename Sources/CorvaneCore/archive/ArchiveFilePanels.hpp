#pragma once

// The save and open panels through which the user picks where settings or
// diagnostics are written and which settings file is read. The program shows
// non-native file dialogs; tests answer with a recording double. Main thread:
// the answer comes later on the main queue, once, with no path when the user
// cancelled.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace corvane {

class SettingsWindow;

struct ArchiveSavePanelRequest {
    std::string title;
    std::string proposedFileName;
    // Shown over this window when it is given and visible; free-standing else.
    SettingsWindow* parent = nullptr;
};

struct ArchiveOpenPanelRequest {
    std::string title;
    SettingsWindow* parent = nullptr;
};

using ArchivePanelAnswer = std::function<void(std::optional<std::filesystem::path> chosen)>;

// Both panels accept JSON files only; the open panel takes one file.
class ArchiveFilePanels {
public:
    virtual ~ArchiveFilePanels() = default;
    virtual void showSavePanel(const ArchiveSavePanelRequest& request, ArchivePanelAnswer answer) = 0;
    virtual void showOpenPanel(const ArchiveOpenPanelRequest& request, ArchivePanelAnswer answer) = 0;
};

}  // namespace corvane
