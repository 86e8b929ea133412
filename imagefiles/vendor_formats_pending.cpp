// Stand-ins until the vendor and stack readers land: every file they would read is refused.
#include "imagefiles/vendor_formats.h"

namespace {
// Clearing both flags gives the result the reader contract assigns to a stopped read. Data, the
// header text and the messages are left exactly as they were passed in.
void refuse(bool& HeaderOk, bool& ImageOk)
{
    HeaderOk = false;
    ImageOk = false;
}
} // namespace

// Every reader from here on ignores its file and its other arguments and only refuses.
void ReadGenesisHeader(DICOMdata&, bool& HeaderOk, bool& ImageOk, std::string&, const std::string&, MessageSink&)
{
    refuse(HeaderOk, ImageOk);
}
void ReadMagnetomHeader(DICOMdata&, bool& HeaderOk, bool& ImageOk, std::string&, const std::string&, MessageSink&)
{
    refuse(HeaderOk, ImageOk);
}
void ReadElscintHeader(DICOMdata&, bool& HeaderOk, bool& ImageOk, std::string&, const std::string&, MessageSink&)
{
    refuse(HeaderOk, ImageOk);
}
void ReadBioRadHeader(DICOMdata&, bool& HeaderOk, bool& ImageOk, std::string&, const std::string&, MessageSink&)
{
    refuse(HeaderOk, ImageOk);
}
void ReadPickerHeader(bool, DICOMdata&, bool& HeaderOk, bool& ImageOk, std::string&, const std::string&, MessageSink&)
{
    refuse(HeaderOk, ImageOk);
}
void ReadTiffStackHeader(DICOMdata&, bool&, bool& HeaderOk, bool& ImageOk, std::string&, const std::string&,
                         ReaderTables&, MessageSink&)
{
    refuse(HeaderOk, ImageOk);
}
