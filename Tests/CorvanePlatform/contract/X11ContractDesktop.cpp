/*
 * Implements the ContractDesktop interface on a real X display, which all instances share through
 * sharedX11TestDisplay(). The services under test connect to that display by name, while the
 * overrides act on it through X11TestDisplay as a user or another client would. Since the display
 * outlives each instance, the object records the windows it opened and the keys it grabbed, and
 * its destructor undoes them.
 */
#include "CorvanePlatform/contract/ContractDesktop.hpp"

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/X11TestPlatform.hpp"
#include "Support/X11TestDisplay.hpp"

#include <map>
#include <utility>
#include <vector>
#include <stdexcept>

namespace corvane::testing {

namespace {

class X11ContractDesktop final : public ContractDesktop {
public:
    X11ContractDesktop() : display_(sharedX11TestDisplay()) {
        // An earlier test may have left another desktop showing.
        display_.showDesktop(0);
        auto services = testing::makeTestX11Platform(runtime_, display_.displayName());
        // A throw here skips the destructor, but no window has been opened and no key grabbed yet.
        if (!services) throw std::runtime_error("no X server on " + display_.displayName());
        services_ = std::move(*services);
    }

    ~X11ContractDesktop() override {
        // Every test starts from an empty desktop, with no key held or taken.
        for (const auto& [keyCode, modifiers] : heldElsewhere_) display_.ungrabKeyAsAnotherClient(xKey(keyCode), x11ModifierMask(modifiers));
        // Zero clears both Num Lock and Caps Lock.
        display_.setLockedModifiers(0);
        for (auto& [number, window] : windows_) display_.closeWindow(window);
        display_.joinMonitors();
    }

    Runtime& runtime() override { return runtime_; }
    PlatformServices& services() override { return services_; }

    ContractWindow openWindow(const ContractWindowSpec& spec) override {
        X11TestWindowSpec x11{spec.title, spec.className, spec.frame, spec.minimumSize};
        auto window = spec.ownApplication ? display_.openTerminal(x11) : display_.openWindow(x11);
        // The X window id serves as the ContractWindow number, so later calls can find the full
        // X11TestWindow from it.
        windows_[window.id] = window;
        return {window.pid, window.id};
    }
    void moveWindow(const ContractWindow& window, Rect clientFrame) override { display_.moveWindow(find(window), clientFrame); }
    void setTitle(const ContractWindow& window, const std::string& title) override { display_.setTitle(find(window), title); }
    Rect clientArea(const ContractWindow& window) override { return display_.clientArea(window.number); }
    void closeWindow(const ContractWindow& window) override {
        display_.closeWindow(find(window));
        // Forgetting the window keeps the destructor from closing it a second time. The entry must
        // go after the close, since find needs it.
        windows_.erase(window.number);
    }
    void showDesktop(std::uint32_t index) override { display_.showDesktop(index); }
    void splitIntoTwoDisplays() override { display_.splitIntoTwoMonitors(); }

    void typeKey(std::uint32_t keyCode, std::uint32_t modifiers) override { display_.typeKey(xKey(keyCode), modifierKeys(modifiers)); }
    void holdModifiers(std::uint32_t modifiers) override {
        // Keys stay down until releaseModifiers names them, unlike the modifiers of typeKey, which
        // are passed along with one key.
        for (auto key : modifierKeys(modifiers)) display_.pressKey(key);
    }
    void releaseModifiers(std::uint32_t modifiers) override {
        for (auto key : modifierKeys(modifiers)) display_.releaseKey(key);
    }
    void setLocks(bool numLock, bool capsLock) override {
        // The mask holds the state of both locks, so a lock passed as false is left out of it.
        // Both true gives 16 | 2 = 18.
        display_.setLockedModifiers(static_cast<std::uint16_t>((numLock ? XCB_MOD_MASK_2 : 0) | (capsLock ? XCB_MOD_MASK_LOCK : 0)));
    }
    // X numbers the right button 3.
    void click(Point location, std::int64_t buttonNumber) override { display_.click(location, buttonNumber == 1 ? 3 : static_cast<std::uint8_t>(buttonNumber + 1)); }
    void holdInAnotherApplication(std::uint32_t keyCode, std::uint32_t modifiers) override {
        // Throwing before the pair is recorded keeps failed grabs out of the list the destructor
        // releases.
        if (!display_.grabKeyAsAnotherClient(xKey(keyCode), x11ModifierMask(modifiers))) throw std::runtime_error("the test could not take the key");
        heldElsewhere_.emplace_back(keyCode, modifiers);
    }
    void releaseInAnotherApplication(std::uint32_t keyCode, std::uint32_t modifiers) override {
        display_.ungrabKeyAsAnotherClient(xKey(keyCode), x11ModifierMask(modifiers));
        // Removes every equal pair, so the destructor does not ungrab this key again.
        std::erase(heldElsewhere_, std::pair{keyCode, modifiers});
    }

private:
    // value() throws when x11KeyCode has no X key for the code, so an unmapped key fails the test
    // at once.
    static xcb_keycode_t xKey(std::uint32_t keyCode) { return x11KeyCode(keyCode).value(); }
    // The modifier keys on the left: Shift, Control, Alt (Option), Super (Command).
    static std::vector<xcb_keycode_t> modifierKeys(std::uint32_t modifiers) {
        // Shift with Command gives the keys for 0x38 and 0x37, in that order; no modifiers give an
        // empty list.
        std::vector<xcb_keycode_t> keys;
        if (modifiers & hot_key_modifier::kShift) keys.push_back(xKey(0x38));
        if (modifiers & hot_key_modifier::kControl) keys.push_back(xKey(0x3B));
        if (modifiers & hot_key_modifier::kOption) keys.push_back(xKey(0x3A));
        if (modifiers & hot_key_modifier::kCommand) keys.push_back(xKey(0x37));
        return keys;
    }

    // Throws std::out_of_range for a window that this object did not open or has already closed.
    X11TestWindow find(const ContractWindow& window) { return windows_.at(window.number); }

    X11TestDisplay& display_;
    // Declared before services_, so it outlives the services built on it.
    ProductionRuntime runtime_;
    PlatformServices services_;
    std::map<WindowNumber, X11TestWindow> windows_;
    // Pairs of key code and modifiers as the caller gave them, translated to X values again at
    // each ungrab.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> heldElsewhere_;
};

}  // namespace

// Two instances alive at once would act on the same display, and the end of either would clear the
// other's locks and monitor split.
std::unique_ptr<ContractDesktop> makeX11ContractDesktop() { return std::make_unique<X11ContractDesktop>(); }

}  // namespace corvane::testing
