#pragma once

// A recording palette panel for tests of the palette controller: it keeps
// the calls it received, answers its state from fields, and holds fades
// until the test finishes them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/palette/CommandPalettePanel.hpp"

namespace corvane::testing {

class FakeCommandPaletteContentView : public CommandPaletteContentView {
public:
    CommandPaletteViewCallbacks callbacks;
    std::string text;
    int renderCount = 0;
    const CommandPaletteModel* lastRendered = nullptr;
    int firstResponderRequests = 0;

    void setCallbacks(CommandPaletteViewCallbacks newCallbacks) override { callbacks = std::move(newCallbacks); }
    void render(const CommandPaletteModel& model) override {
        ++renderCount;
        lastRendered = &model;
    }
    std::string searchText() const override { return text; }
    void setSearchText(const std::string& newText) override { text = newText; }
    void makeSearchFieldFirstResponder() override { ++firstResponderRequests; }
    std::string notice;
    void setNotice(const std::string& newNotice) override { notice = newNotice; }

    // What a user typing into the field does.
    void type(const std::string& newText) {
        text = newText;
        if (callbacks.onQueryChanged) callbacks.onQueryChanged(text);
    }
    void click(int index) {
        if (callbacks.onSelect) callbacks.onSelect(index);
        if (callbacks.onRun) callbacks.onRun(index);
    }
};

class FakeCommandPalettePanel : public CommandPalettePanel {
public:
    struct Fade {
        double target = 0;
        double seconds = 0;
        std::function<void()> completion;
    };

    FakeCommandPaletteContentView view;
    Rect currentFrame{0, 0, 750, 475};
    bool visible = false;
    double currentAlpha = 1;
    std::vector<std::string> calls;
    std::vector<Fade> pendingFades;
    CommandPaletteLocalEventFilter filter;

    CommandPaletteContentView& contentView() override { return view; }
    Rect frame() const override { return currentFrame; }
    void setFrameOrigin(const Point& origin) override {
        calls.push_back("setFrameOrigin");
        currentFrame.origin = origin;
    }
    bool isVisible() const override { return visible; }
    double alpha() const override { return currentAlpha; }
    void setAlpha(double alpha) override { currentAlpha = alpha; }
    void animateAlpha(double target, double seconds, std::function<void()> completion) override {
        calls.push_back("animateAlpha");
        pendingFades.push_back({target, seconds, std::move(completion)});
    }
    void orderFrontAndMakeKey() override {
        calls.push_back("orderFrontAndMakeKey");
        visible = true;
    }
    void orderOut() override {
        calls.push_back("orderOut");
        visible = false;
    }
    void installLocalEventFilter(CommandPaletteLocalEventFilter newFilter) override {
        calls.push_back("installLocalEventFilter");
        filter = std::move(newFilter);
    }
    void removeLocalEventFilter() override {
        calls.push_back("removeLocalEventFilter");
        filter = nullptr;
    }

    // Ends every fade started so far, oldest first, as the animation would.
    void finishFades() {
        auto fades = std::move(pendingFades);
        pendingFades.clear();
        for (auto& fade : fades) {
            currentAlpha = fade.target;
            if (fade.completion) fade.completion();
        }
    }
    // Hands an event to the installed filter; false when none is installed.
    // The filter may remove itself while it runs, as Escape does.
    bool deliver(const CommandPaletteLocalEvent& event) {
        const CommandPaletteLocalEventFilter current = filter;
        return current ? current(event) : false;
    }
};

}  // namespace corvane::testing
