#pragma once
// Readers of the volume formats of research software: ECAT 6 and 7 (PET), Interfile, AFNI, VoxBo, Sun VFF,
// Philips PAR/REC (version 3) and MINC 1 (netCDF classic). ReadMedicalHeader hands files to them; the
// image window also calls ReadEcatHeader itself.
//
// Each reader resets `Data` and fills it from the header, so that the engine reads the pixels raw from
// Data.ImageStart of the data file (for ECAT slices that do not follow one another, from the frame table).
// HeaderOk: the header was recognised and read. ImageOk: the image can be shown; a reader that stops early
// leaves HeaderOk false, and ReadMedicalHeader then makes ImageOk false too. An image that would run past the
// end of its data file is refused (ImageOk false) with a message. HeaderText: the header as lines joined by
// carriage returns. Messages go to `messages`.
#include "imagefiles/dicom.h"
#include "platform/MessageSink.h"

#include <string>

// ECAT 6 (little-endian, VAX floats) and ECAT 7 (big-endian, "MATRIX" at the start). Slices that are not
// contiguous go into tables.Frames when options.AllowSliceTable is set (the image is refused otherwise); any
// table left over from an earlier file is dropped first. options.BuildHeaderText adds the patient and study
// lines; the other switches are not read.
void ReadEcatHeader(DICOMdata& Data, const ReadHeaderOptions& options, bool& HeaderOk, bool& ImageOk,
                    std::string& HeaderText, const std::string& FileName, ReaderTables& tables, MessageSink& messages);

// These replace FileName by the name of the file that holds the pixels (found whatever the case of its name
// on disk) where the format keeps them apart: Interfile's "name of data file", AFNI's .BRIK beside the .HEAD,
// the .REC beside the .PAR.
void ReadInterfileHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, std::string& FileName,
                         MessageSink& messages, const ReaderSwitches& switches = {});
// Only for a file whose extension is ".HEAD".
void ReadAfniHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, std::string& FileName,
                    MessageSink& messages);
void ReadVoxBoHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, std::string& FileName,
                     MessageSink& messages);
void ReadVffHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, std::string& FileName,
                   MessageSink& messages);
// Version 3 PAR files; other versions are refused with a message.
void ReadParRecHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, std::string& FileName,
                      MessageSink& messages);

// Dimensions follow the image variable's own dimension order, fastest first: columns, rows, slices, then
// volumes; each axis takes its voxel size and origin from the dimension variable of the same name.
void ReadMincHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, const std::string& FileName,
                    MessageSink& messages);
