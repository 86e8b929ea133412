#pragma once
// Recognition of the formats other than DICOM, for ReadMedicalHeader: by extension and by signatures at
// fixed positions, in a fixed order (a file that matches two tests goes to the first). Most formats go
// to a reader of their own; 8-bit BMP and the Siemens Somatom, Somatom Plus and second Picker layouts are
// read here.
#include "imagefiles/WindowedFile.h"
#include "imagefiles/dicom.h"
#include "platform/MessageSink.h"

#include <string>

// A ".REC" file is read through the ".par" of the same name and a ".BRIK" through its ".HEAD", when
// those exist (whatever the case of their names): FileName becomes that name. True when it changed.
bool UseCompanionHeader(std::string& FileName);

enum class Recognition {
    NotRecognised, // walk the file as DICOM or ACR-NEMA (Data.LittleEndian is 1 again)
    Done,          // read by another format's reader or refused: HeaderOk, ImageOk and HeaderText are final
};

// `file` is the open file FileName names; Data is reset with LittleEndian 1. A reader that takes the file
// over gets it closed first, and may replace FileName by its data file's name. Of `switches` it reads the
// header text, the recognition switches and AllowSliceTable.
Recognition RecogniseFormat(WindowedFile& file, const ReadHeaderOptions& switches, DICOMdata& Data, bool& HeaderOk,
                            bool& ImageOk, std::string& HeaderText, std::string& FileName, ReaderTables& tables,
                            MessageSink& messages);
