// bench_engine_window FILE [benchmark options]
// A new window centre on a loaded 16-bit frame, beside a memcpy of that frame's samples.
#include "imageview/engine/DisplayEngine.h"
#include "platform/MessageSink.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Host that reports a fixed 1024 x 1024 client size and drops each picture; DoNotOptimize keeps
// the pixel data from being optimized away.
class NoHost final : public EngineHost {
public:
    PictureSize clientSize() const override { return {1024, 1024}; }
    void pictureChanged(const Picture& picture, PictureSize) override { benchmark::DoNotOptimize(picture.pixels.data()); }
};

NoHost host;
StderrMessageSink messages;
// Shared by both benchmarks; main loads it before RunSpecifiedBenchmarks, so neither benchmark may
// run earlier.
std::unique_ptr<DisplayEngine> engine;

void WindowChange(benchmark::State& state)
{
    double centre = 1000;
    for (auto _ : state) {
        // Alternates 1000 and 1001, so each iteration asks for a centre different from the last
        // one.
        centre = centre == 1000 ? 1001 : 1000;
        engine->SetWinCenter(centre);
    }
    // Counts the frame's 16-bit samples at 2 bytes each, matching the memcpy benchmark; a 512 x
    // 512 frame gives 524288 bytes per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(engine->Pixels16.size() * 2));
}

void MemcpyOfTheSamples(benchmark::State& state)
{
    std::vector<uint16_t> copy(engine->Pixels16.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), engine->Pixels16.data(), copy.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(copy.size() * 2));
}

} // namespace

BENCHMARK(MemcpyOfTheSamples)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowChange)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Initialize takes the benchmark options out of argv, leaving only the program name and FILE
    // for the count check.
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_engine_window FILE [benchmark options]\n");
        return 2;
    }
    engine = std::make_unique<DisplayEngine>(host, messages);
    engine->LoadData(argv[1]);
    if (engine->Pixels16.empty()) {
        std::fprintf(stderr, "%s holds no 16-bit frame\n", argv[1]);
        return 1;
    }
    // The width stays 400 while WindowChange moves only the centre.
    engine->DCMwinWidth = 400;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
