#pragma once

// A settings archive whose busy and recovery states the test sets; it
// records what it was asked to do.

#include <string>
#include <vector>

#include "CorvaneCore/archive/SettingsArchiveController.hpp"
#include "CorvaneCore/menubar/DiagnosticsExporter.hpp"

namespace corvane::testing {

class FakeSettingsArchiveController final : public SettingsArchiveController {
public:
    bool isBusy() const override { return busy; }
    bool recoveryRequired() const override { return recovering; }
    void exportSettings() override { calls.push_back("export"); }
    void importSettings(bool recoveringBackup) override { calls.push_back(recoveringBackup ? "import recovering" : "import"); }

    // Ends or begins an operation and tells whoever listens, as the archive does.
    void setBusy(bool value) {
        busy = value;
        if (onChange) onChange();
    }

    bool busy = false;
    bool recovering = false;
    std::vector<std::string> calls;
};

class FakeDiagnosticsExporter final : public DiagnosticsExporter {
public:
    void copyToPasteboard() override { calls.push_back("copy"); }
    void exportDocument(SettingsWindow* window) override { calls.push_back(window ? "export on window" : "export"); }

    std::vector<std::string> calls;
};

}  // namespace corvane::testing
