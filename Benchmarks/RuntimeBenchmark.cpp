// Costs of the production runtime's two basic hops between threads.

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"

#include <benchmark/benchmark.h>

namespace corvane {
namespace {

// A block sent to a serial queue that tells the sender it ran.
void asyncRoundTrip(benchmark::State& state) {
    ProductionRuntime runtime;
    auto queue = runtime.makeSerialQueue("corvane.benchmark.worker");
    auto done = runtime.makeSemaphore();
    for (auto _ : state) {
        queue->async([&] { done->signal(); });
        done->wait();
    }
}
BENCHMARK(asyncRoundTrip);

// From a block of one serial queue, a sync onto another one.
void syncHopBetweenSerialQueues(benchmark::State& state) {
    ProductionRuntime runtime;
    auto from = runtime.makeSerialQueue("corvane.benchmark.from");
    auto to = runtime.makeSerialQueue("corvane.benchmark.to");
    int hops = 0;
    from->sync([&] {
        for (auto _ : state) to->sync([&] { ++hops; });
    });
    benchmark::DoNotOptimize(hops);
}
BENCHMARK(syncHopBetweenSerialQueues);

}  // namespace
}  // namespace corvane
