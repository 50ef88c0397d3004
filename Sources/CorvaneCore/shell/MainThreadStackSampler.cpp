/*
 * Captures a thread's frame addresses through the platform sampler and turns each into text,
 * falling back from symbol name to plain address where a lookup yields less.
 */
#include "CorvaneCore/shell/MainThreadStackSampler.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace corvane {
namespace {

std::string hexAddress(std::uintptr_t address) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(address));
    return text;
}

std::string imageName(const std::optional<std::string>& imagePath) {
    if (!imagePath || imagePath->empty()) return "?";
    return std::filesystem::path(*imagePath).filename().string();
}

}  // namespace

std::vector<std::string> MainThreadStackSampler::captureMainThread(SampledThreadPort port, std::size_t maximumFrames) const {
    if (port == 0) return {};
    // A request for 0 or 1 frames is raised to 2, so the result can be longer than the caller's
    // maximum.
    const std::vector<std::uintptr_t> addresses = sampler_->captureFrameAddresses(port, std::max<std::size_t>(maximumFrames, 2));
    std::vector<std::string> frames;
    frames.reserve(addresses.size());
    for (std::uintptr_t address : addresses) frames.push_back(describe(address));
    return frames;
}

std::string MainThreadStackSampler::describe(std::uintptr_t address) const {
    if (address == 0) return hexAddress(address);
    const std::optional<StackSymbol> symbol = sampler_->symbolicate(address);
    if (!symbol) return hexAddress(address);
    // An empty symbol name counts as a missing one: address 0x1f40 in the image /lib/Core then
    // reads "0x1f40(Core)".
    const std::string name = symbol->symbolName && !symbol->symbolName->empty() ? *symbol->symbolName : hexAddress(address);
    return name + "(" + imageName(symbol->imagePath) + ")";
}

}  // namespace corvane
