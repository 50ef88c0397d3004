#pragma once

// The save and open panels as Qt file dialogs of Qt's own kind (never the
// desktop's native ones, whose behaviour differs between desktops), each
// limited to JSON files. Non-blocking: the answer comes from the dialog's
// finished signal on the main thread.

#include "CorvaneCore/archive/ArchiveFilePanels.hpp"

namespace corvane {

class QtArchiveFilePanels final : public ArchiveFilePanels {
public:
    void showSavePanel(const ArchiveSavePanelRequest& request, ArchivePanelAnswer answer) override;
    void showOpenPanel(const ArchiveOpenPanelRequest& request, ArchivePanelAnswer answer) override;
};

}  // namespace corvane
