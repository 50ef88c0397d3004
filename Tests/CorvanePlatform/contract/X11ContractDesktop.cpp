#include "CorvanePlatform/contract/ContractDesktop.hpp"

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/x11/X11Platform.hpp"
#include "Support/X11TestDisplay.hpp"

#include <map>
#include <stdexcept>

namespace corvane::testing {

namespace {

class X11ContractDesktop final : public ContractDesktop {
public:
    X11ContractDesktop() : display_(sharedX11TestDisplay()) {
        display_.showDesktop(0);
        SimulatedPlatformOptions options;
        options.userStorage = UserStorage{{}, nullptr};
        auto services = makeX11Platform(runtime_, std::move(options), display_.displayName());
        if (!services) throw std::runtime_error("no X server on " + display_.displayName());
        services_ = std::move(*services);
    }

    ~X11ContractDesktop() override {
        // Every test starts from an empty desktop.
        for (auto& [number, window] : windows_) display_.closeWindow(window);
        display_.joinMonitors();
    }

    Runtime& runtime() override { return runtime_; }
    PlatformServices& services() override { return services_; }

    ContractWindow openWindow(const ContractWindowSpec& spec) override {
        X11TestWindowSpec x11{spec.title, spec.className, spec.frame, spec.minimumSize};
        auto window = spec.ownApplication ? display_.openTerminal(x11) : display_.openWindow(x11);
        windows_[window.id] = window;
        return {window.pid, window.id};
    }
    void moveWindow(const ContractWindow& window, Rect clientFrame) override { display_.moveWindow(find(window), clientFrame); }
    void setTitle(const ContractWindow& window, const std::string& title) override { display_.setTitle(find(window), title); }
    void closeWindow(const ContractWindow& window) override {
        display_.closeWindow(find(window));
        windows_.erase(window.number);
    }
    void showDesktop(std::uint32_t index) override { display_.showDesktop(index); }
    void splitIntoTwoDisplays() override { display_.splitIntoTwoMonitors(); }

private:
    X11TestWindow find(const ContractWindow& window) { return windows_.at(window.number); }

    X11TestDisplay& display_;
    ProductionRuntime runtime_;
    PlatformServices services_;
    std::map<WindowNumber, X11TestWindow> windows_;
};

}  // namespace

std::unique_ptr<ContractDesktop> makeX11ContractDesktop() { return std::make_unique<X11ContractDesktop>(); }

}  // namespace corvane::testing
