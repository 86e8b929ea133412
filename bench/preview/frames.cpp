// bench_preview_frames FILE [benchmark options]
// KX_Preview's image control stepping through the frames of a file by DCMslice, as its frame buttons and cine
// do, offscreen; each step decodes the frame and builds the picture the control shows.
#include "platform/MessageSink.h"
#include "preview/ui/kaDicom.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

StderrMessageSink messages;
std::unique_ptr<TkaDicom> control;

void SliceStep(benchmark::State& state)
{
    const int frames = control->DCMimageSlices();
    int slice = 1;
    for (auto _ : state) {
        slice = slice == frames ? 1 : slice + 1;
        control->setDCMslice(slice);
        benchmark::DoNotOptimize(control->ShownPicture().constBits());
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(SliceStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_preview_frames FILE [benchmark options]\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    control = std::make_unique<TkaDicom>(messages);
    control->resize(783, 556);
    control->setDCMtool(0);
    control->setDCMYBRflag(true);
    control->setDCMoverlayOn(false);
    control->OpenDicom(QString::fromLocal8Bit(argv[1]));
    if (control->DCMimageSlices() < 2) {
        std::fprintf(stderr, "%s has no frames to step\n", argv[1]);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    control.reset();
    return 0;
}
