#pragma once

// The window that shows the rule editor: opened, fronted and closed by the
// rules controller, redrawn when the editor's content changes.

namespace corvane {

class AlertSheetHost;

class WindowRuleEditorHost {
public:
    virtual ~WindowRuleEditorHost() = default;
    virtual void showEditor() = 0;
    virtual void frontEditor() = 0;
    virtual void closeEditor() = 0;
    virtual void editorChanged() = 0;
    // Where alerts about the editor attach; may be null.
    virtual AlertSheetHost* editorSheetHost() = 0;
};

}  // namespace corvane
