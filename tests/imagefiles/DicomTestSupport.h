#pragma once
// Reading a test file the way the image window loads it, and where the DICOM test files are.
#include "imagefiles/dicom.h"
#include "tests/common/TestSupport.h"

#include <string>

namespace dicomtest {

struct Header {
    DICOMdata data;
    ReaderTables tables;
    bool headerOk = false;
    bool imageOk = false;
    std::string text;
    kxtest::RecordingMessageSink messages;
};

struct ReadSwitches {
    bool decodeCompressed = true;
    bool readPalettes = true;
};

// ReadMedicalHeader with the switches of the image window's load, the header text on.
inline void readInto(Header& h, const std::string& path, ReadSwitches switches = {})
{
    std::string name = path;
    ReadMedicalHeader(
        {.DecodeCompressed = switches.decodeCompressed, .BuildHeaderText = true, .ReadPalettes = switches.readPalettes},
        h.data, h.headerOk, h.imageOk, h.text, name, h.tables, h.messages);
}

inline Header read(const std::string& path, ReadSwitches switches = {})
{
    Header h;
    readInto(h, path, switches);
    return h;
}

// A file of the "dicom" fixture group.
inline std::string file(const std::string& name)
{
    return kxtest::fixture("dicom/" + name);
}

} // namespace dicomtest
