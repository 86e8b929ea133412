#include "archive/core/FileMeta.h"

#include "imagefiles/DicomVr.h"
#include "imagefiles/WindowedFile.h"

// The file meta information: 128 bytes of preamble, "DICM", then group 0002 in explicit VR little endian.
std::string ReadFileMetaValue(const std::string& path, DicomTag tag)
{
    WindowedFile file;
    std::string text;
    if (!file.open(path))
        return {};
    file.seek(128);
    file.readInto(text, 4);
    if (text != "DICM")
        return {};
    // The meta information is small; a file that claims more is not read further.
    constexpr uint32_t kMaxValue = 1 << 16;
    for (int elements = 0; elements < 256; ++elements) {
        uint16_t group = 0, element = 0, shortLength = 0;
        std::string vr;
        if (!file.fits(8) || !file.readWord(true, group) || group != tags::TransferSyntaxUid.group)
            return {};
        file.readWord(true, element);
        file.readInto(vr, 2);
        file.readWord(true, shortLength);
        uint32_t length = shortLength;
        if (VrHasLongLength(vr)
            && !file.readLong(true, length))
            return {};
        if (length > kMaxValue || !file.fits(length))
            return {};
        if (DicomTag{group, element} == tag) {
            file.readInto(text, length);
            while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
                text.pop_back();
            return text;
        }
        file.skip(length);
    }
    return {};
}

std::string ReadTransferSyntaxUid(const std::string& path)
{
    return ReadFileMetaValue(path, tags::TransferSyntaxUid);
}
