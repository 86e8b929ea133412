#include "imagefiles/ReaderSupport.h"

#include "imagefiles/dicom.h"
#include "platform/Numbers.h"

void AddLine(std::string& text, std::string_view line)
{
    if (!text.empty())
        text += '\r';
    text += line;
}

std::string MmText(double value)
{
    return FormatFixed(value, 2);
}

int64_t SliceBytes(const DICOMdata& Data)
{
    if (Data.XDim < 1 || Data.YDim < 1 || Data.SamplesPerPixel < 1 || Data.BitsAllocated < 0)
        return -1;
    // Below 2^31 each: the product of four such values needs 128 bits.
    const unsigned __int128 bits = static_cast<unsigned __int128>(Data.XDim) * static_cast<uint64_t>(Data.YDim) *
                                   static_cast<uint64_t>(Data.SamplesPerPixel) * static_cast<uint64_t>(Data.BitsAllocated);
    const unsigned __int128 bytes = (bits + 7) / 8;
    return bytes > static_cast<unsigned __int128>(INT64_MAX) ? -1 : static_cast<int64_t>(bytes);
}

namespace {

void showNoSize(const DICOMdata& d, MessageSink& messages)
{
    messages.information("The header of this file gives no valid image size: XYZ dim " + std::to_string(d.XDim) + "/" +
                         std::to_string(d.YDim) + "/" + std::to_string(d.ZDim) + ".");
}

void showTooShort(int64_t need, int64_t from, int64_t fileSize, MessageSink& messages)
{
    messages.information("This file is too short for its image: the header describes " + std::to_string(need) +
                         " bytes of image data from position " + std::to_string(from) + ", but the file holds only " +
                         std::to_string(fileSize) + " bytes.");
}

} // namespace

bool ImageDataFits(const DICOMdata& Data, int64_t fileSize, const FrameTable* slices, MessageSink& messages)
{
    const int64_t slice = SliceBytes(Data);
    if (slice < 0 || Data.ZDim < 1) {
        showNoSize(Data, messages);
        return false;
    }
    if (slices && !slices->Entries.empty()) {
        for (const FrameEntry& e : slices->Entries) {
            if (e.Position < 0 || e.Position > fileSize - slice) {
                showTooShort(slice, e.Position, fileSize, messages);
                return false;
            }
        }
        return true;
    }
    const unsigned __int128 total = static_cast<unsigned __int128>(slice) * static_cast<uint64_t>(Data.ZDim);
    if (Data.ImageStart < 0 || Data.ImageStart > fileSize ||
        total > static_cast<unsigned __int128>(fileSize - Data.ImageStart)) {
        const int64_t need = total > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(total);
        showTooShort(need, Data.ImageStart, fileSize, messages);
        return false;
    }
    return true;
}

bool ImageDataBegins(const DICOMdata& Data, int64_t fileSize, MessageSink& messages)
{
    if (Data.XDim < 1 || Data.YDim < 1 || Data.ZDim < 1) {
        showNoSize(Data, messages);
        return false;
    }
    if (Data.ImageStart < 0 || Data.ImageStart >= fileSize) {
        messages.information("This file is too short for its image: its image data would begin at position " +
                             std::to_string(Data.ImageStart) + ", but the file holds only " + std::to_string(fileSize) +
                             " bytes.");
        return false;
    }
    return true;
}

ReaderRun::ReaderRun(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, MessageSink& messages)
    : m_data(Data), m_headerOk(HeaderOk), m_imageOk(ImageOk), m_messages(messages)
{
    ResetDicomData(Data);
    HeaderOk = false;
    ImageOk = true;
    HeaderText.clear();
}

bool ReaderRun::open(const std::string& fileName, bool littleEndian)
{
    if (!m_file.open(fileName)) {
        m_imageOk = false;
        return false;
    }
    m_fields.setLittleEndian(littleEndian);
    m_data.LittleEndian = littleEndian ? 1 : 0;
    return true;
}

void ReaderRun::stop(std::string_view message)
{
    if (!message.empty())
        m_messages.information(message);
    m_imageOk = false;
}

void ReaderRun::finish(bool compressed, const FrameTable* slices)
{
    m_headerOk = true;
    m_imageOk = compressed ? ImageDataBegins(m_data, m_file.size(), m_messages)
                           : ImageDataFits(m_data, m_file.size(), slices, m_messages);
}

std::string StackText(std::string_view title, const DICOMdata& Data)
{
    std::string text(title);
    AddLine(text, "XYZ dim:" + std::to_string(Data.XDim) + "/" + std::to_string(Data.YDim) + "/" +
                      std::to_string(Data.ZDim));
    AddLine(text, "XYZ size [mm or micron]:" + MmText(Data.XMm) + "/" + MmText(Data.YMm) + "/" + MmText(Data.ZMm));
    AddLine(text, "Bits per sample/Samples per pixel: " + std::to_string(Data.BitsStored) + "/" +
                      std::to_string(Data.SamplesPerPixel));
    AddLine(text, "Data offset:" + std::to_string(Data.ImageStart));
    return text;
}
