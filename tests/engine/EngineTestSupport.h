#pragma once
// A display engine with a host that records what it was told, the engine test files, and pictures as plain
// red, green, blue bytes for comparing with references written by dcmj2pnm and djpeg.
#include "imageview/engine/DisplayEngine.h"
#include "tests/common/TestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace enginetest {

class RecordingHost final : public EngineHost {
public:
    PictureSize clientSize() const override { return client; }
    void pictureChanged(const Picture&, PictureSize control) override
    {
        ++changes;
        shownAt = control;
    }
    void setCaption(const std::string& text) override { captions.push_back(text); }

    PictureSize client{800, 600};
    int changes = 0;
    PictureSize shownAt;
    std::vector<std::string> captions;
};

// An engine as the image window holds it (DCMYBRflag set).
struct Engine {
    Engine() { engine.Header.YBRflag = true; }
    RecordingHost host;
    kxtest::RecordingMessageSink messages;
    DisplayEngine engine{host, messages};
};

// A file of the "engine" fixture group.
std::string file(const std::string& name);

// Red, green, blue bytes per pixel, rows top first.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};
// A binary PGM or PPM file (grey spreads over the three colours).
RgbImage readPnm(const std::string& path);
RgbImage rgbOf(const Picture& picture);
RgbImage inverted(RgbImage image);
// The largest difference of one colour byte; -1 when the sizes differ.
int maxDifference(const RgbImage& a, const RgbImage& b);
// The grey picture of signed 16-bit samples (a little-endian raw file, as pydicom wrote them) at a window
// centre and width, by the linear function of the DICOM standard (PS3.3 C.11.2.1.2).
RgbImage windowedSamples(const std::string& rawInt16Path, int width, int height, double centre, double window);

} // namespace enginetest
