#pragma once
// Readers of the native formats of scanner vendors (GE Genesis Signa, Siemens Magnetom Vision, Elscint,
// Picker), of uncompressed TIFF stacks and of BioRad PIC files, as ReadMedicalHeader hands files to them.
#include "imagefiles/dicom.h"
#include "platform/MessageSink.h"

#include <string>

void ReadGenesisHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                       const std::string& FileName, MessageSink& messages);
void ReadMagnetomHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                        const std::string& FileName, MessageSink& messages);
void ReadElscintHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                       const std::string& FileName, MessageSink& messages);
void ReadBioRadHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                      const std::string& FileName, MessageSink& messages);
void ReadPickerHeader(bool BuildHeaderText, DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                      const std::string& FileName, MessageSink& messages);
void ReadTiffStackHeader(DICOMdata& Data, bool& AllowSliceTable, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                         const std::string& FileName, ReaderTables& tables, MessageSink& messages);
