// kx_render FILE [OUT.png] [--frame N] [--window C,W] [--zoom P] [--smooth 0|1] [--scheme S] [--info]
// Loads FILE into a display engine the way the image window does, applies the options in the order colour
// scheme, frame, window, smoothing, zoom, and writes what the image window would show (the picture at the
// size of its image control) as PNG. --info prints the engine's state as Name=value lines, and the overlay
// labels as Label=x,y,text. Messages go to standard error as "MESSAGE: text". Exit status 1 when no picture
// was made, 2 for a wrong command line.
#include "imageview/engine/DisplayEngine.h"
#include "imageview/qt/PictureImage.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "tests/tools/ProbeArgs.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

class ProbeHost final : public EngineHost {
public:
    PictureSize clientSize() const override { return {1024, 1024}; }
    void pictureChanged(const Picture&, PictureSize control) override { shownAt = control; }
    PictureSize shownAt;
};

int usage()
{
    std::fprintf(stderr, "usage: kx_render FILE [OUT.png] [--frame N] [--window C,W] [--zoom P] [--smooth 0|1] "
                         "[--scheme S] [--info]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string file = argv[1];
    std::string out;
    std::optional<int> frame, zoom, smooth, scheme;
    std::optional<std::pair<double, double>> window;
    bool info = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        int n = 0;
        if (a == "--info") {
            info = true;
        } else if ((a == "--frame" || a == "--zoom" || a == "--smooth" || a == "--scheme") && value &&
                   parseInt(value, n)) {
            (a == "--frame" ? frame : a == "--zoom" ? zoom : a == "--smooth" ? smooth : scheme) = n;
            ++i;
        } else if (a == "--window" && value) {
            double c = 0, w = 0;
            if (!parseWindowArg(value, c, w))
                return usage();
            window = {c, w};
            ++i;
        } else if (out.empty() && a.rfind("--", 0) != 0) {
            out = a;
        } else {
            return usage();
        }
    }
    if (out.empty() && !info)
        return usage();

    ProbeHost host;
    StderrMessageSink messages;
    DisplayEngine engine(host, messages);
    engine.Header.YBRflag = true; // as the image window sets it at creation
    engine.LoadData(file);
    if (scheme) {
        engine.DCMcolorScheme = *scheme;
        engine.ColorScheme();
        engine.Redisplay();
    }
    if (frame)
        engine.ShowSlice(*frame);
    if (window) {
        engine.DCMwinCenter = window->first;
        engine.SetWinWidth(window->second);
    }
    if (smooth)
        engine.SetSmoothOn(*smooth != 0);
    if (zoom)
        engine.Zoom(*zoom);

    if (info) {
        std::printf("Rows=%d\nCols=%d\nSlices=%d\n", engine.Header.YDim, engine.Header.XDim, engine.ImageSlices());
        std::printf("WindowCenter=%s\nWindowWidth=%s\n", FormatGeneral(engine.DCMwinCenter).c_str(),
                    FormatGeneral(engine.DCMwinWidth).c_str());
        std::printf("Slope=%s\nIntercept=%s\n", FormatGeneral(engine.Header.Slope, 7).c_str(),
                    FormatGeneral(engine.Header.Intercept, 7).c_str());
        std::printf("Min=%d\nMax=%d\nZoom=%d\n", engine.SliceMin, engine.SliceMax, engine.DCMzoomPct);
        std::printf("PictureWidth=%d\nPictureHeight=%d\n", host.shownAt.width, host.shownAt.height);
        for (const OverlayText& t : engine.Overlay().texts)
            std::printf("Label=%d,%d,%s\n", t.x, t.y, t.text.c_str());
    }
    const Picture& picture = engine.picture();
    if (picture.empty())
        return 1;
    if (!out.empty()) {
        const QImage image = ToQImage(engine.ShownArea({0, 0, host.shownAt.width, host.shownAt.height}));
        if (!image.save(QString::fromStdString(out), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
