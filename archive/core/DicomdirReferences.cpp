/*
 * Lists the Referenced File IDs of a DICOMDIR by walking its bytes directly. The whole file is
 * read into memory, the 128-byte preamble and "DICM" are checked, and every element from offset
 * 132 on is stepped through in explicit little endian. A stack of end offsets tracks the sequences
 * and items being walked into, so each (0004,1500) is found wherever it lies. A length that
 * overruns its container, or a container still open at the end, rejects the file.
 */
#include "archive/core/DicomdirReferences.h"

#include "archive/core/DicomdirFileId.h"
#include "imagefiles/DicomVr.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

uint16_t word(const std::string& data, size_t at)
{
    // Little endian: the byte at `at` is the low one; every caller has checked that both bytes lie
    // inside `data`.
    return static_cast<uint16_t>(static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8);
}

uint32_t longWord(const std::string& data, size_t at)
{
    return static_cast<uint32_t>(word(data, at)) | static_cast<uint32_t>(word(data, at + 2)) << 16;
}

} // namespace

std::optional<std::vector<std::string>> DicomdirReferencedFiles(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 132 || data.compare(128, 4, "DICM") != 0)
        return std::nullopt;
    std::vector<std::string> files;
    // Every element in turn, the meta information first. Sequences and items are stepped into, so that the
    // records' elements are read where they lie; each must end where its length or its delimiter says.
    constexpr size_t kOpen = std::string::npos; // a sequence or item that ends with its delimiter
    std::vector<size_t> ends;
    size_t at = 132;
    while (true) {
        // Several containers of defined length can end at the same offset, such as an item and its
        // sequence, so all of them are closed here before the next element is read.
        while (!ends.empty() && ends.back() == at)
            ends.pop_back();
        // Passing a defined end without landing on it means an element ran over its container: an
        // item at 200 with length 20 ends at 228, so an element from 224 with 8 bytes brings `at`
        // to 232, which is past 228 and fails.
        if (!ends.empty() && ends.back() != kOpen && at > ends.back())
            return std::nullopt;
        if (at == data.size())
            break;
        if (data.size() - at < 8)
            return std::nullopt;
        const uint16_t group = word(data, at), element = word(data, at + 2);
        if (group == 0xFFFE) {
            const uint32_t length = longWord(data, at + 4);
            if (element == 0xE000) { // an item
                ends.push_back(length == 0xFFFFFFFF ? kOpen : at + 8 + length);
            } else if (element == 0xE00D || element == 0xE0DD) { // the end of an item or a sequence
                if (ends.empty() || ends.back() != kOpen)
                    return std::nullopt;
                ends.pop_back();
            } else {
                return std::nullopt;
            }
            at += 8;
            continue;
        }
        const std::string_view vr(data.data() + at + 4, 2);
        if (vr[0] < 'A' || vr[0] > 'Z' || vr[1] < 'A' || vr[1] > 'Z')
            return std::nullopt;
        uint32_t length = 0;
        size_t header = 8;
        // Long-length VRs carry two reserved bytes and a four-byte length, a 12-byte header; the
        // others have a two-byte length in an 8-byte header, which can never be 0xFFFFFFFF.
        if (VrHasLongLength(vr)) {
            if (data.size() - at < 12)
                return std::nullopt;
            length = longWord(data, at + 8);
            header = 12;
        } else {
            length = word(data, at + 6);
        }
        // An element of undefined length that is not SQ, such as encapsulated pixel data, is
        // stepped into the same way: its fragments are read as items until its sequence delimiter.
        if (vr == "SQ" || length == 0xFFFFFFFF) {
            ends.push_back(length == 0xFFFFFFFF ? kOpen : at + header + length);
            at += header;
            continue;
        }
        if (data.size() - at - header < length)
            return std::nullopt;
        if (group == 0x0004 && element == 0x1500)
            files.push_back(FileIdPath(std::string_view(data.data() + at + header, length)));
        at += header + length;
    }
    if (!ends.empty())
        return std::nullopt;
    return files;
}
