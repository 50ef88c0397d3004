#pragma once

// File panels that record what was asked and keep each answer for the test to
// give, so a test decides when (and whether) the user picked a file.

#include <utility>
#include <vector>

#include "CorvaneCore/archive/ArchiveFilePanels.hpp"

namespace corvane::testing {

class RecordingArchiveFilePanels final : public ArchiveFilePanels {
public:
    struct Shown {
        bool save = false;
        std::string title;
        std::string proposedFileName;
        SettingsWindow* parent = nullptr;
        ArchivePanelAnswer answer;
    };

    void showSavePanel(const ArchiveSavePanelRequest& request, ArchivePanelAnswer answer) override {
        shown.push_back({true, request.title, request.proposedFileName, request.parent, std::move(answer)});
    }
    void showOpenPanel(const ArchiveOpenPanelRequest& request, ArchivePanelAnswer answer) override {
        shown.push_back({false, request.title, {}, request.parent, std::move(answer)});
    }

    // Answers the newest panel still waiting; nullopt is a cancel.
    void answerLast(std::optional<std::filesystem::path> chosen) {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            if (it->answer) {
                auto answer = std::exchange(it->answer, nullptr);
                answer(std::move(chosen));
                return;
            }
        }
    }

    std::vector<Shown> shown;
};

}  // namespace corvane::testing
