/*
 * Loads the decoder fixtures. madeFiles reads each manifest line as a whitespace-separated name,
 * shape, bit depth, frame count and photometric value, and keeps the lines whose name starts with
 * the prefix; madeFile picks the exact name out of that list. A MadeFile builds the path of each
 * frame's code stream and cuts frame k out of its single reference file. Byte input and output go
 * through the test support's string readFile and writeFile.
 */
#include "tests/decoders/DecoderFixtures.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::vector<uint8_t> referenceBytes(const MadeFile& f, int k)
{
    std::vector<uint8_t> all = readBytes(kxtest::fixture("decoders/" + f.name + ".ref.raw"));
    // One frame's byte count is its sample count times the bytes per sample: 160 x 128 x 1 samples
    // at 16 bits give 40960 bytes, so frame 2 begins at byte 40960.
    size_t frameBytes = f.frameSamples() * static_cast<size_t>(f.bits / 8);
    size_t begin = static_cast<size_t>(k - 1) * frameBytes;
    // A reference too short for frame k records a failure and yields an empty vector, so the later
    // comparison reports a size mismatch instead of reading past the end.
    if (all.size() < begin + frameBytes) {
        ADD_FAILURE() << f.name << ": the reference holds no frame " << k;
        return {};
    }
    return {all.begin() + static_cast<ptrdiff_t>(begin), all.begin() + static_cast<ptrdiff_t>(begin + frameBytes)};
}

} // namespace

std::string MadeFile::frameStream(int k) const
{
    return kxtest::fixture("decoders/" + name + ".f" + std::to_string(k) + ".bin");
}

std::vector<uint8_t> MadeFile::reference8(int k) const { return referenceBytes(*this, k); }

std::vector<uint16_t> MadeFile::reference16(int k) const
{
    std::vector<uint8_t> bytes = referenceBytes(*this, k);
    std::vector<uint16_t> words(bytes.size() / 2);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return words;
}

std::vector<MadeFile> madeFiles(const std::string& prefix)
{
    std::ifstream in(kxtest::fixture("decoders/manifest.txt"));
    std::vector<MadeFile> files;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        MadeFile f;
        // The field order must match the manifest's columns; a short line leaves the remaining
        // fields at their defaults.
        fields >> f.name >> f.columns >> f.rows >> f.samples >> f.bits >> f.frames >> f.photometric;
        if (f.name.starts_with(prefix))
            files.push_back(f);
    }
    // Only an empty result is flagged here, so a prefix that matches nothing fails the calling
    // test without stopping it.
    EXPECT_FALSE(files.empty()) << "no test file named " << prefix << "...";
    return files;
}

MadeFile madeFile(const std::string& name)
{
    // The name is used as a prefix, which can also match longer names such as rle_grey8x, so only
    // an exact match is returned; with none a default MadeFile comes back after the failure.
    for (const MadeFile& f : madeFiles(name))
        if (f.name == name)
            return f;
    ADD_FAILURE() << "no test file " << name;
    return {};
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::string s = kxtest::readFile(path);
    return {s.begin(), s.end()};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    kxtest::writeFile(path, std::string(bytes.begin(), bytes.end()));
}
