#pragma once

// The diagnostics document: copied to the pasteboard or saved to a file.

namespace corvane {

class SettingsWindow;

class DiagnosticsExporter {
public:
    virtual ~DiagnosticsExporter() = default;

    // Starts building the document and puts it on the pasteboard; does
    // nothing while a copy is still being prepared.
    virtual void copyToPasteboard() = 0;
    // Shows the save panel, on the given window when there is one, then
    // writes the file.
    virtual void exportDocument(SettingsWindow* window) = 0;
};

}  // namespace corvane
