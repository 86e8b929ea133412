// jpeg2swf -o OUT -q QUALITY -X WIDTH -Y HEIGHT -T VERSION [-f] [-r RATE] JPEG...
// Makes a Flash movie OUT of the JPEG pictures, one frame each, in the order given: WIDTH x HEIGHT pixels,
// SWF version VERSION, the pictures encoded again as baseline JPEG at QUALITY (1 to 100). With -f each
// picture is scaled to the movie's size, otherwise shown at its own size at the top-left corner. RATE is in
// frames per second with '.' as decimal separator (1 without -r).
// Every line goes to standard output; the last one says what became of the movie. The movie is written whole
// or not at all: exit 0 when it was written, 1 when it could not be, 2 for a wrong command line.
#include "imagefiles/JPEG_IO.h"
#include "platform/FileIo.h"
#include "platform/Numbers.h"
#include "tools/jpeg2swf/SwfMovie.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

int usage(const std::string& why)
{
    std::printf("jpeg2swf: %s\n", why.c_str());
    std::printf("usage: jpeg2swf -o OUT -q QUALITY -X WIDTH -Y HEIGHT -T VERSION [-f] [-r RATE] JPEG...\n");
    return 2;
}

int failure(const std::string& why)
{
    std::printf("jpeg2swf: %s\n", why.c_str());
    return 1;
}

std::optional<int> integerIn(std::string_view text, int low, int high)
{
    int32_t value = 0;
    if (!TryParseInt32(text, value) || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    SwfSettings settings;
    std::string out;
    std::vector<std::string> pictures;
    bool haveWidth = false, haveHeight = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!pictures.empty() || arg.empty() || arg[0] != '-') {
            pictures.emplace_back(arg);
            continue;
        }
        if (arg == "-f") {
            settings.Fit = true;
            continue;
        }
        if (arg != "-o" && arg != "-q" && arg != "-X" && arg != "-Y" && arg != "-T" && arg != "-r")
            return usage("unknown option " + std::string(arg));
        if (i + 1 >= argc)
            return usage("option " + std::string(arg) + " needs a value");
        const std::string_view value = argv[++i];
        if (arg == "-o") {
            out = value;
        } else if (arg == "-r") {
            double rate = 0;
            if (!TryParseDouble(value, rate) || !(rate * 256 >= 0.5) || !(rate * 256 < 65535.5))
                return usage("the rate " + std::string(value) + " is not a number of frames per second from 0.01 to 255.99");
            settings.Rate = rate;
        } else {
            const int high = arg == "-q" ? 100 : arg == "-T" ? 255 : 32767;
            const int low = arg == "-T" ? 3 : 1;
            const std::optional<int> n = integerIn(value, low, high);
            if (!n)
                return usage("the value " + std::string(value) + " of " + std::string(arg) + " is not a whole number from " +
                             std::to_string(low) + " to " + std::to_string(high));
            (arg == "-q" ? settings.Quality : arg == "-X" ? settings.Width : arg == "-Y" ? settings.Height : settings.Version) = *n;
            haveWidth = haveWidth || arg == "-X";
            haveHeight = haveHeight || arg == "-Y";
        }
    }
    if (out.empty())
        return usage("no output file (-o)");
    if (!haveWidth || !haveHeight)
        return usage("no movie size (-X and -Y)");
    if (pictures.empty())
        return usage("no picture");

    SwfMovie movie(settings);
    for (const std::string& path : pictures) {
        const std::optional<std::string> bytes = ReadWholeFile(path);
        if (!bytes)
            return failure("cannot read " + path);
        JpegBitmap bitmap;
        std::string error;
        const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
        if (!DecodeJpegToBitmap(bitmap, {data, bytes->size()}, 3, 0, 0, error))
            return failure(path + ": " + error);
        if (!movie.AddFrame({bitmap.width, bitmap.height, std::move(bitmap.pixels)}, error))
            return failure(path + ": " + error);
        std::printf("frame %d: %s\n", movie.FrameCount(), path.c_str());
    }
    const std::vector<uint8_t> file = movie.Bytes();
    if (file.size() > UINT32_MAX)
        return failure("the movie would be larger than 4 GiB");
    std::string error;
    if (!WriteFileAtomically(out, file, error))
        return failure(error);
    std::printf("jpeg2swf: wrote %s, %d frames\n", out.c_str(), movie.FrameCount());
    return 0;
}
