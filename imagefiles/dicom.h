#pragma once
// The DICOM and ACR-NEMA reader and the tables that travel beside the header record.
//
// ReadMedicalHeader fills a DICOMdata from a file; beside it, the reader fills two tables that the caller
// owns and hands in (one ReaderTables per engine: the image window, the basket and KX_Preview each keep
// their own):
//  - the frame table: file position and byte size of each compressed frame (one encapsulated fragment per
//    frame, in file order, at most ZDim entries and never more than there are fragments), or of each slice
//    of a stack whose slices do not follow one another;
//  - the palette tables: the Red, Green and Blue Palette Colour Lookup Table Data of the file.
// A consumer takes a table over right after the read and leaves it empty (std::exchange(t, {})).
#include "imagefiles/define_types.h"
#include "platform/MessageSink.h"

#include <cstdint>
#include <string>
#include <vector>

struct FrameEntry {
    int64_t Position = 0; // file position of the frame's first byte
    int64_t Size = 0;     // its byte length (0 for slices of a stack, whose size follows from the header)
};

// Frame k of the file (1-based, as the engines count) is Entries[k - 1]. Empty means "no table".
struct FrameTable {
    std::vector<FrameEntry> Entries;

    int32_t FrameCount() const { return static_cast<int32_t>(Entries.size()); }
    void clear() { Entries.clear(); }
};

// What a palette descriptor (0028,1101 to 0028,1103) says of its colour's table: how many entries it has, the
// stored value its first entry is for, and the bits of an entry (8 or 16). Entries 0 when the file has none.
struct PaletteDescriptor {
    int32_t Entries = 0;     // the descriptor's 0 stands for 65536
    int32_t FirstMapped = 0; // signed when the samples are
    int32_t Bits = 16;
};

// Each table holds the colour of each entry of its palette data element in reverse file order: entry 0 comes
// from the last entry of the element, entry size() - 1 from the first. The colour is the entry itself when the
// descriptor says 8 bits, and its high byte when it says 16 (or there is no descriptor). 8-bit entries lie one
// to a byte in the element; an element of a 16-bit word for each entry of an 8-bit table is read word by word.
// The tables are empty when the file brought none.
struct PaletteTables {
    std::vector<uint8_t> Red, Green, Blue;
    PaletteDescriptor RedDescriptor, GreenDescriptor, BlueDescriptor;

    void clear()
    {
        Red.clear();
        Green.clear();
        Blue.clear();
    }
    // The descriptors go with the file, not with the tables: a reset forgets them too.
    void reset()
    {
        clear();
        RedDescriptor = GreenDescriptor = BlueDescriptor = {};
    }
};

// What the two programs' builds of the readers and decoders do differently; KX_Viewer keeps the defaults.
// The readers and DecodeFrame read them, and nothing resets them.
struct ReaderSwitches {
    // An Interfile key read as a number whose value does not convert says so ("Unable to convert the string
    // ... to a number") and reads as 1; otherwise it reads as 1 silently.
    bool ReportInterfileNumbers = false;
    // A colour lossy JPEG frame whose decoded size is not the header's is passed over silently, the picture
    // kept as it was; otherwise it is refused with a message.
    bool KeepPictureOnJpegSize = false;
};

struct ReaderTables {
    FrameTable Frames;
    PaletteTables Palettes;
    ReaderSwitches Switches;
};

// ResetDicomData of define_types, and the palette tables dropped. The frame table is left alone: the
// readers that build one replace it themselves.
void ResetDicomData(DICOMdata& Data, ReaderTables& tables);

// The switches of the readers. `{}` reads as an image is loaded: compressed data accepted, every format
// recognised, the palettes read, no header text; a caller names only what it wants otherwise
// ({.BuildHeaderText = true}).
struct ReadHeaderOptions {
    // Accept the JPEG transfer syntaxes and fill the frame table; when false a JPEG syntax makes ImageOk false.
    bool DecodeCompressed = true;
    // Fill HeaderText: one line per element, "GGGG,EEEE,Description=value" ended by a carriage return (never a
    // line feed), capped near 50000 characters.
    bool BuildHeaderText = false;
    // Try the ECAT reader before the DICOM walk.
    bool RecogniseEcat = true;
    // Let the ECAT and TIFF stack readers describe slices that do not follow one another through the frame table.
    bool AllowSliceTable = true;
    // Try TIFF, BMP, BioRad, AFNI, VFF, Interfile and PAR.
    bool RecogniseOtherFormats = true;
    // Try VoxBo, Elscint and GE Genesis.
    bool RecogniseVendorFormats = true;
    // Read the palette colour lookup table data into tables.Palettes.
    bool ReadPalettes = true;
};

// Reads the header of a medical image file into `Data` (reset first) and fills `tables`, as `options` say.
//  HeaderOk               true when the header was read to its end
//  ImageOk                false when the file is missing or empty or its image cannot be shown (unsupported
//                         bits, an unknown or refused transfer syntax); always false when HeaderOk is false
//  FileName               the file; recognition of other formats may replace it by a companion file's name
// Messages (missing file, unsupported bits, unknown transfer syntax ...) go to `messages`.
// An engine shows the image only when HeaderOk and ImageOk are true and XDim and YDim are at least 1.
void ReadMedicalHeader(const ReadHeaderOptions& options, DICOMdata& Data, bool& HeaderOk, bool& ImageOk,
                       std::string& HeaderText, std::string& FileName, ReaderTables& tables, MessageSink& messages);

// A transfer syntax as the messages name it: its name and UID, "Deflated Explicit VR Little Endian
// (1.2.840.10008.1.2.1.99)", for those the readers name; the UID alone for any other.
std::string TransferSyntaxText(const std::string& uid);
