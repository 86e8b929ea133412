#pragma once
// Readers of scanner vendors' own formats and of image stacks: GE Genesis Signa, Siemens Magnetom Vision,
// Elscint, Picker, uncompressed TIFF stacks (Zeiss LSM included) and BioRad PIC confocal files. Format
// recognition in ReadMedicalHeader hands a file to its reader; each reader resets `Data` and fills it, sets
// HeaderOk and ImageOk and writes a header text (lines joined by carriage returns).
//
// Every reader starts with ImageOk true and HeaderOk false. A missing file sets ImageOk false and nothing
// else happens. A reader that stops (a file too small or not of its format, a damaged layout) leaves
// HeaderOk false and ImageOk false and says why through `messages` where the format has words for it. A
// header whose image does not lie in the file (a truncated file) gives HeaderOk true, ImageOk false and a
// message. The engine reads the samples from ImageStart in the record's byte order (GE compressed data
// through its decoder).
#include "imagefiles/define_types.h"
#include "imagefiles/dicom.h"
#include "platform/MessageSink.h"

#include <string>

// GE Genesis Signa image files, the DAT tape layout included; big-endian.
void ReadGenesisHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                       const std::string& FileName, MessageSink& messages);
// Siemens Magnetom Vision images (6144-byte header), mosaics included; big-endian.
void ReadMagnetomHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                        const std::string& FileName, MessageSink& messages);
// Elscint images; little-endian. Compressed Elscint data sets ElscintCompressed, which the engine refuses.
void ReadElscintHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                       const std::string& FileName, MessageSink& messages);
// BioRad PIC confocal stacks; little-endian; voxel sizes from the notes after the image data.
void ReadBioRadHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                      const std::string& FileName, MessageSink& messages);
// Picker images of 256, 512 or 1024 squared 16-bit samples after an 8192-byte text directory; big-endian.
// With BuildHeaderText every directory record becomes a line of the header text.
void ReadPickerHeader(bool BuildHeaderText, DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                      const std::string& FileName, MessageSink& messages);
// Uncompressed TIFF files: the directories of the largest image size make the slices of a stack. A stack
// whose slices do not follow one another is read through a frame table in `tables` (one position per
// slice) when AllowSliceTable is set, and refused otherwise. Any frame table left in `tables` is dropped.
void ReadTiffStackHeader(DICOMdata& Data, bool AllowSliceTable, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                         const std::string& FileName, ReaderTables& tables, MessageSink& messages);
