// kx_filter IN.pnm OUT.pnm CODE [VALUE [CHANNEL]]   applies image operation CODE (1 .. 42) with its value and
//                                                  channel to the picture, as the image-operation window does
//                                                  to an imaging copy, and writes the result
// kx_filter --histogram IN.pnm                     prints the picture's histograms: five lines "NAME" and 256
//                                                  counts (red, green, blue, alpha, grey), then for grey, red,
//                                                  green and blue "NAME mean M deviation D" as the window shows
//                                                  them (no figures for an empty histogram)
// IN is a binary PGM or PPM of 8 bits, or a PGM of 16 bits: an 8-bit picture is the copy as an image window
// holds it, a 16-bit one a 16-bit grey copy. OUT has the form of IN: a 16-bit PGM while the copy is 16-bit
// grey, a PGM for a grey picture, a PPM otherwise; codes 40 to 42 give an 8-bit PPM.
// An operation that refuses the picture, and a file that cannot be read or written, give a message on
// standard error and exit code 1; a wrong command line gives exit code 2.
#include "imageview/engine/ImageOperations.h"
#include "platform/Numbers.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kx_filter IN.pnm OUT.pnm CODE [VALUE [CHANNEL]] | --histogram IN.pnm\n");
    return 2;
}

struct Pnm {
    ImagingImage copy;
    bool grey = false;
};

// One header field: blanks and '#' comments before it, then digits or the magic.
bool headerField(const std::string& bytes, size_t& pos, std::string& field)
{
    while (pos < bytes.size()) {
        if (bytes[pos] == '#')
            while (pos < bytes.size() && bytes[pos] != '\n')
                ++pos;
        else if (std::isspace(static_cast<unsigned char>(bytes[pos])))
            ++pos;
        else
            break;
    }
    field.clear();
    while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos])) && field.size() < 12)
        field += bytes[pos++];
    return !field.empty();
}

std::optional<Pnm> readPnm(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t pos = 0;
    std::string magic, w, h, m;
    int32_t width = 0, height = 0, maxval = 0;
    if (!headerField(bytes, pos, magic) || (magic != "P5" && magic != "P6") || !headerField(bytes, pos, w) ||
        !headerField(bytes, pos, h) || !headerField(bytes, pos, m) || !TryParseInt32(w, width) ||
        !TryParseInt32(h, height) || !TryParseInt32(m, maxval) || width <= 0 || height <= 0 ||
        width > 65535 || height > 65535 || (maxval != 255 && !(maxval == 65535 && magic == "P5"))) {
        error = path + ": not a binary PGM or PPM of 8 bits, nor a PGM of 16 bits";
        return std::nullopt;
    }
    ++pos; // the one blank after the maximum
    const size_t pixels = size_t(width) * size_t(height);
    const size_t channels = magic == "P6" ? 3 : 1, sampleBytes = maxval > 255 ? 2 : 1;
    if (bytes.size() < pos || bytes.size() - pos < pixels * channels * sampleBytes) {
        error = path + ": the pixels are cut short";
        return std::nullopt;
    }
    Pnm pnm;
    pnm.grey = channels == 1;
    Picture& p = pnm.copy.picture;
    p.width = width;
    p.height = height;
    p.rgb = !pnm.grey;
    for (uint32_t v = 0; v < 256; ++v)
        p.table[v] = v << 16 | v << 8 | v;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data() + pos);
    if (sampleBytes == 2) {
        pnm.copy.grey16.resize(pixels);
        p.pixels.resize(pixels);
        for (size_t i = 0; i < pixels; ++i) {
            pnm.copy.grey16[i] = static_cast<uint16_t>(data[2 * i] << 8 | data[2 * i + 1]);
            p.pixels[i] = data[2 * i];
        }
    } else {
        p.pixels.assign(data, data + pixels * channels);
    }
    return pnm;
}

bool writePnm(const std::string& path, const ImagingImage& copy, bool grey)
{
    const Picture& p = copy.picture;
    std::string out;
    if (copy.isGrey16()) {
        out = "P5\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n65535\n";
        for (uint16_t v : copy.grey16) {
            out += static_cast<char>(v >> 8);
            out += static_cast<char>(v & 0xFF);
        }
    } else {
        out = std::string(grey ? "P5\n" : "P6\n") + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint32_t c = p.colourAt(x, y);
                if (grey) {
                    out += static_cast<char>(c >> 16 & 0xFF);
                } else {
                    out += static_cast<char>(c >> 16 & 0xFF);
                    out += static_cast<char>(c >> 8 & 0xFF);
                    out += static_cast<char>(c & 0xFF);
                }
            }
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return bool(file);
}

int histogram(const std::string& in)
{
    std::string error;
    std::optional<Pnm> pnm = readPnm(in, error);
    if (!pnm) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const PictureHistograms h = HistogramsOf(pnm->copy.picture);
    const char* names[5] = {"red", "green", "blue", "alpha", "grey"};
    for (int i = 0; i < 5; ++i) {
        std::string line = names[i];
        for (int32_t c : h.counts[i])
            line += " " + std::to_string(c);
        std::printf("%s\n", line.c_str());
    }
    for (int i : {4, 0, 1, 2}) {
        std::string line = std::string(names[i]) + " mean";
        const std::optional<HistogramStatistics> s = HistogramStatisticsOf(h.counts[i]);
        if (s)
            line += " " + FormatHistogramFigure(s->mean);
        line += " deviation";
        if (s)
            line += " " + FormatHistogramFigure(s->deviation);
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

int filter(const std::string& in, const std::string& out, int32_t code, double value, int32_t channel)
{
    std::string error;
    std::optional<Pnm> pnm = readPnm(in, error);
    if (!pnm) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (ApplyImageOperation(pnm->copy, code, value, channel) == OperationResult::Refused) {
        std::fprintf(stderr, "Image is in format that is not supported by TImagingCanvas.\n");
        return 1;
    }
    if (!writePnm(out, pnm->copy, pnm->grey && code < foStretchHisto)) {
        std::fprintf(stderr, "%s: cannot be written\n", out.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--histogram")
        return histogram(argv[2]);
    int32_t code = 0, channel = 0;
    double value = 0;
    if (argc < 4 || argc > 6 || !TryParseInt32(argv[3], code) || (argc > 4 && !TryParseDouble(argv[4], value)) ||
        (argc > 5 && !TryParseInt32(argv[5], channel)))
        return usage();
    return filter(argv[1], argv[2], code, value, channel);
}
