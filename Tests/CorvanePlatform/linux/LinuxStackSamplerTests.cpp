#include "CorvanePlatform/linux/LinuxStackSampler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <unistd.h>

namespace corvane {
namespace {

// Captures the calling thread's own stack; the handler runs on this thread
// before the signal call returns, so the capture is immediate.
[[gnu::noinline]] std::vector<std::uintptr_t> captureHere(LinuxStackSampler& sampler, std::uintptr_t& returnAddress) {
    returnAddress = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    auto frames = sampler.captureFrameAddresses(sampler.currentThreadPort(), 64);
    asm volatile("" ::: "memory");  // keeps the call from becoming a tail call
    return frames;
}

TEST(LinuxStackSamplerTest, ACaptureWalksTheFramePointerChainOfTheSampledThread) {
    LinuxStackSampler sampler;
    std::uintptr_t returnAddress = 0;
    const auto frames = captureHere(sampler, returnAddress);

    ASSERT_FALSE(frames.empty());
    EXPECT_LE(frames.size(), 64u);
#if !defined(__OPTIMIZE__)
    // Built with frame pointers, the chain reaches this test's frame.
    EXPECT_NE(std::ranges::find(frames, returnAddress), frames.end());
#endif
}

TEST(LinuxStackSamplerTest, AnotherThreadCapturesAThreadThatIsBlockedAndLetsItGoOn) {
    LinuxStackSampler sampler;
    const SampledThreadPort mainThread = sampler.currentThreadPort();
    std::vector<std::uintptr_t> frames;
    std::thread samplerThread([&] { frames = sampler.captureFrameAddresses(mainThread, 24); });
    samplerThread.join();

    EXPECT_FALSE(frames.empty());
    EXPECT_LE(frames.size(), 24u);
}

TEST(LinuxStackSamplerTest, NoThreadOrAThreadThatDoesNotExistGivesNoFrames) {
    LinuxStackSampler sampler;
    EXPECT_TRUE(sampler.captureFrameAddresses(0, 24).empty());
    // Thread ids never reach the top of the 32-bit range.
    EXPECT_TRUE(sampler.captureFrameAddresses(0x7FFFFFF0, 24).empty());
    // The sampler is usable again afterwards.
    std::uintptr_t returnAddress = 0;
    EXPECT_FALSE(captureHere(sampler, returnAddress).empty());
}

TEST(LinuxStackSamplerTest, AddressesAreNamedByTheLoader) {
    LinuxStackSampler sampler;
    const auto symbol = sampler.symbolicate(reinterpret_cast<std::uintptr_t>(&::getpid));
    ASSERT_TRUE(symbol);
    ASSERT_TRUE(symbol->symbolName);
    EXPECT_TRUE(symbol->symbolName->ends_with("getpid")) << *symbol->symbolName;
    ASSERT_TRUE(symbol->imagePath);
    EXPECT_NE(symbol->imagePath->find("libc"), std::string::npos) << *symbol->imagePath;

    EXPECT_FALSE(sampler.symbolicate(0));
    EXPECT_FALSE(sampler.symbolicate(16));
}

}  // namespace
}  // namespace corvane
