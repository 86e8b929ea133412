/*
 * Implements the shared run of a non-DICOM reader. The constructor resets the record and the flags
 * it holds by reference, open ties the windowed file and its field reader to one byte order, and
 * stop or finish settle HeaderOk and ImageOk at the end. The fit checks pass edited copies of the
 * record to ImageFitsSize, so the caller's record is left as the header gave it. StackText formats
 * the summary lines of the confocal stacks.
 */
#include "imagefiles/ReaderSupport.h"

#include "imagefiles/HeaderFields.h"
#include "imagefiles/dicom.h"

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
    m_fileName = fileName;
    if (!m_file.open(fileName)) {
        m_imageOk = false;
        return false;
    }
    // The field reader and the record take the same byte order, so the header's numbers and the
    // samples read later agree.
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
    // Compressed data is checked only for its first byte; uncompressed data for its whole extent.
    m_imageOk = compressed ? imageBegins() : imageFits(slices);
}

bool ReaderRun::imageFits(const FrameTable* slices)
{
    // Without a slice table the image is taken as ZDim slices in a row from ImageStart.
    if (!slices || slices->Entries.empty())
        return ImageFitsSize(m_data, m_file.size(), m_fileName, m_messages);
    // Slices that do not follow one another: each must lie in the file from its own position.
    DICOMdata slice = m_data;
    // A one-slice copy is checked at each entry's position; for example, entries at 1000, 5000 and
    // 9000 make three checks of one slice each.
    slice.ZDim = 1;
    for (const FrameEntry& e : slices->Entries) {
        slice.ImageStart = e.Position;
        if (!ImageFitsSize(slice, m_file.size(), m_fileName, m_messages))
            return false;
    }
    return true;
}

bool ReaderRun::imageBegins()
{
    // The dimensions must describe pixels; of the data only the first byte is known to belong to the image.
    DICOMdata first = m_data;
    // Only when all three dimensions are positive are they shrunk to a single one-byte sample;
    // otherwise the original dimensions go to the check.
    if (first.XDim >= 1 && first.YDim >= 1 && first.ZDim >= 1)
        first.XDim = first.YDim = first.ZDim = first.TDim = first.SamplesPerPixel = first.BitsAllocated = 1;
    return ImageFitsSize(first, m_file.size(), m_fileName, m_messages);
}

std::string StackText(std::string_view title, const DICOMdata& Data)
{
    std::string text(title);
    AddTextLine(text, "XYZ dim:" + DimsText(Data));
    AddTextLine(text, "XYZ size [mm or micron]:" + MmText(Data));
    AddTextLine(text, "Bits per sample/Samples per pixel: " + std::to_string(Data.BitsStored) + "/" +
                          std::to_string(Data.SamplesPerPixel));
    AddTextLine(text, "Data offset:" + std::to_string(Data.ImageStart));
    return text;
}
