// bench_imageops FILE [benchmark options]
// On a 1024 x 1024 RGB frame shown in an image window (offscreen): one step of the image-operation window's
// contrast slider (the picture as the slider found it, the contrast applied and shown again), and a 5 x 5
// median filter of the frame's imaging copy.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/engine/ImageOperations.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uGraphicFilters.h"
#include "platform/MessageSink.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFocusEvent>
#include <QSlider>

#include <cstdio>

namespace {

StderrMessageSink messages;
TDicomImage* image = nullptr;
TGraphicFilters* filters = nullptr;

void ContrastSliderStep(benchmark::State& state)
{
    QSlider* bar = filters->findChild<QSlider*>("TrackBarContrast");
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(bar, &in);
    int value = 40;
    for (auto _ : state) {
        value = value == 40 ? 41 : 40;
        bar->setValue(value);
    }
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(bar, &out);
}

void Median5x5(benchmark::State& state)
{
    const ImagingImage frame = image->ImagingCopy();
    for (auto _ : state) {
        ImagingImage copy = frame;
        ApplyImageOperation(copy, foMedian5x5, 0, 0);
        benchmark::DoNotOptimize(copy.picture.pixels.data());
    }
}

} // namespace

BENCHMARK(ContrastSliderStep)->Unit(benchmark::kMillisecond);
BENCHMARK(Median5x5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_imageops FILE [benchmark options]\n");
        return 2;
    }
    // The windows read their texts from the settings of a program folder: the work folder's copy.
    AppFolder = "./";
    TConfFile conf(AppFolder);
    ConfFile = &conf;
    image = new TDicomImage(messages);
    image->resize(1200, 1200);
    image->show();
    image->setDCMfilename(QString::fromLocal8Bit(argv[1]));
    if (image->DCMimageWid() != 1024 || !image->ImagingCopy().picture.rgb) {
        std::fprintf(stderr, "%s: not a 1024 x 1024 RGB frame\n", argv[1]);
        return 1;
    }
    filters = new TGraphicFilters(messages, image);
    filters->show();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete filters;
    delete image;
    ConfFile = nullptr;
    return 0;
}
