#pragma once
// The compressed test files of tests/fixtures/parts/decoders.sh: their shapes from its manifest, their frame
// code streams and the reference samples that independent decoders gave.
#include <cstdint>
#include <string>
#include <vector>

struct MadeFile {
    std::string name;
    int columns = 0;
    int rows = 0;
    int samples = 0;
    int bits = 0; // bits allocated: 8 or 16
    int frames = 0;
    std::string photometric; // of the reference decoding

    size_t frameSamples() const { return static_cast<size_t>(columns) * rows * samples; }
    // decoders/NAME.fK.bin: the code stream of frame k (1-based).
    std::string frameStream(int k) const;
    // Frame k of NAME.ref.raw.
    std::vector<uint8_t> reference8(int k) const;
    std::vector<uint16_t> reference16(int k) const;
};

// The manifest's files whose names start with `prefix`; the test fails when there is none.
std::vector<MadeFile> madeFiles(const std::string& prefix);
// The file of that exact name.
MadeFile madeFile(const std::string& name);

std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// "" when `got` equals `want` within `tolerance` per sample, else where and how they first differ.
template <typename T>
std::string sampleDifference(const std::vector<T>& got, const std::vector<T>& want, int tolerance = 0)
{
    if (got.size() != want.size())
        return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        int d = static_cast<int>(got[i]) - static_cast<int>(want[i]);
        if (d > tolerance || d < -tolerance)
            return "sample " + std::to_string(i) + ": " + std::to_string(got[i]) + " instead of " +
                   std::to_string(want[i]);
    }
    return {};
}

// A copy of `path` in `folder` changed by `change`, for broken-stream cases.
template <typename Change>
std::string brokenCopy(const std::string& folder, const std::string& path, const std::string& name, Change change)
{
    std::vector<uint8_t> bytes = readBytes(path);
    change(bytes);
    std::string out = folder + "/" + name;
    writeBytes(out, bytes);
    return out;
}
