// bench_operations FRAME.ppm [RUNS]
// Times every image operation (codes 1 to 42) on an 8-bit RGB frame, as the image-operation window applies it
// to the imaging copy of a frame: the shortest of RUNS runs (3 unless given), one line "code,milliseconds" per
// operation. FRAME is a binary PPM of 8 bits.
#include "imageview/engine/ImageOperations.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The parameter each operation takes in the bench: a gamma of 2.5, 40 % of contrast or brightness.
double valueOf(int code)
{
    if (code == foGammaUp || code == foGammaDown)
        return code == foGammaUp ? 2.5 : 0.5;
    return code >= foContrastUp && code <= foBrightnessDown ? (code % 2 == 0 ? 40 : -40) : 0;
}

bool readPpm(const char* path, ImagingImage& image)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    if (!in || magic != "P6" || maxval != 255 || width <= 0 || height <= 0)
        return false;
    Picture& p = image.picture;
    p.width = width;
    p.height = height;
    p.rgb = true;
    p.pixels.resize(size_t(width) * size_t(height) * 3);
    in.read(reinterpret_cast<char*>(p.pixels.data()), std::streamsize(p.pixels.size()));
    return bool(in);
}

} // namespace

int main(int argc, char** argv)
{
    ImagingImage frame;
    if (argc < 2 || !readPpm(argv[1], frame)) {
        std::fprintf(stderr, "usage: bench_operations FRAME.ppm [RUNS]   (an 8-bit binary PPM)\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    for (int code = foGaussianBlur; code <= foEqualizeColor; ++code) {
        double best = 0;
        for (int run = 0; run < runs; ++run) {
            ImagingImage copy = frame;
            const auto start = std::chrono::steady_clock::now();
            ApplyImageOperation(copy, code, valueOf(code), 0);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            best = run == 0 ? ms : std::min(best, ms);
        }
        std::printf("%d,%.1f\n", code, best);
        std::fflush(stdout);
    }
    return 0;
}
