// kx_readhdr FILE [--text] [--ecat]
// Reads FILE the way an image window loads it (an Analyze pair through its header, anything else through the
// medical-format reader) and prints every field of the header record as Name=value,
// then HeaderOk, ImageOk, FrameCount and FileName (the file that holds the pixels, which the reader may have
// changed); with --text also the header text (carriage returns as line feeds). --ecat reads FILE as ECAT, as
// a load that is asked to read ECAT does (ECAT 6 files have no signature to be recognised by).
// Messages go to standard error as "MESSAGE: text".
#include "imagefiles/analyze.h"
#include "imagefiles/dicom.h"
#include "imagefiles/dicom_research.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

void print(const char* name, const std::string& value)
{
    std::printf("%s=%s\n", name, value.c_str());
}
void print(const char* name, int64_t value) { print(name, std::to_string(value)); }
void print(const char* name, int32_t value) { print(name, std::to_string(value)); }
void print(const char* name, bool value) { print(name, std::string(value ? "1" : "0")); }
void print(const char* name, double value) { print(name, FormatGeneral(value)); }
void print(const char* name, float value) { print(name, FormatGeneral(value, 7)); }

} // namespace

int main(int argc, char** argv)
{
    bool usable = argc >= 2, withText = false, asEcat = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        withText = withText || option == "--text";
        asEcat = asEcat || option == "--ecat";
        usable = usable && (option == "--text" || option == "--ecat");
    }
    if (!usable) {
        std::fprintf(stderr, "usage: kx_readhdr FILE [--text] [--ecat]\n");
        return 2;
    }
    std::string fileName = argv[1];
    DICOMdata d;
    ReaderTables tables;
    bool headerOk = false, imageOk = false;
    std::string text;
    StderrMessageSink messages;
    const std::string analyzeHeader = FindAnalyzeHeader(fileName);
    if (asEcat) {
        ReadEcatHeader(d, {.BuildHeaderText = withText}, headerOk, imageOk, text, fileName, tables, messages);
    } else if (!analyzeHeader.empty()) {
        fileName = analyzeHeader;
        ReadAnalyzeHeader(headerOk, imageOk, text, fileName, d, messages);
    } else {
        ReadMedicalHeader({.BuildHeaderText = withText}, d, headerOk, imageOk, text, fileName, tables, messages);
    }

#define FIELD(f) print(#f, d.f)
    FIELD(XDim); FIELD(YDim); FIELD(ZDim); FIELD(TDim);
    FIELD(XOrigin); FIELD(YOrigin); FIELD(ZOrigin);
    FIELD(XMm); FIELD(YMm); FIELD(ZMm);
    FIELD(FloatData); FIELD(RLE); FIELD(GenesisCompressed); FIELD(LosslessJpeg); FIELD(LossyJpeg);
    FIELD(Jpeg2000Lossless); FIELD(Jpeg2000); FIELD(ElscintCompressed); FIELD(MinValuePresent);
    FIELD(Slope); FIELD(Intercept); FIELD(Kvp); FIELD(TubeCurrent); FIELD(RepetitionTime); FIELD(EchoTime);
    FIELD(SliceOrder); FIELD(MosaicSlices); FIELD(MosaicCols); FIELD(MosaicRows);
    FIELD(CompressedSize); FIELD(CompressedStart);
    FIELD(SeriesNumber); FIELD(AcquisitionNumber); FIELD(ImageNumber);
    FIELD(Photometric); FIELD(SamplesPerPixel); FIELD(PlanarConfig); FIELD(ImageStart); FIELD(LittleEndian);
    FIELD(BitsAllocated); FIELD(BitsStored); FIELD(PixelRepresentation); FIELD(ImageBytes);
    FIELD(WindowWidth); FIELD(WindowCenter);
    FIELD(GenesisTablePos); FIELD(PatientNamePos); FIELD(StudyDatePos); FIELD(MinValue); FIELD(MaxValue);
    FIELD(RedSegmentPos); FIELD(GreenSegmentPos); FIELD(BlueSegmentPos);
    FIELD(RedSegmentSize); FIELD(GreenSegmentSize); FIELD(BlueSegmentSize);
    FIELD(AcquisitionTime); FIELD(ImageTime); FIELD(PatientName); FIELD(PatientID); FIELD(StudyDate);
    FIELD(YBRflag);
#undef FIELD
    print("HeaderOk", headerOk);
    print("ImageOk", imageOk);
    print("FrameCount", tables.Frames.FrameCount());
    print("FileName", fileName);
    if (withText) {
        std::replace(text.begin(), text.end(), '\r', '\n');
        std::fputs(text.c_str(), stdout);
        if (!text.empty() && text.back() != '\n')
            std::fputc('\n', stdout);
    }
    return 0;
}
