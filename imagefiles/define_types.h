#pragma once
// The header record every image reader fills and every display engine keeps, one per open image.
// It is a plain value: copy it by assignment. The defaults below are the values ResetDicomData gives,
// so a freshly constructed record is a reset one (ImageBytes and YBRflag start at 0 and false).
//
// File positions and byte sizes are 64-bit. Flags of the pixel-data encoding tell the engine which decoder
// to use; the positions of compressed fragments are in the reader's frame table (imagefiles/dicom.h).
#include <cstdint>
#include <string>

struct DICOMdata {
    int32_t XDim = 1;     // columns: samples per image row
    int32_t YDim = 1;     // rows
    int32_t ZDim = 1;     // slices or frames in the file (Number of Frames; a DICOM value below 1 reads 1)
    int32_t TDim = 1;     // fourth dimension (volumes, time points) of research formats
    int32_t XOrigin = 0;  // volume origin in voxels, set by research formats
    int32_t YOrigin = 0;
    int32_t ZOrigin = 0;
    double XMm = 1.0;     // distance between columns in millimetres (microns where a format says so)
    double YMm = 1.0;     // distance between rows
    double ZMm = 1.0;     // distance between slices
    bool FloatData = false;         // samples are floating-point numbers
    bool RLE = false;               // DICOM RLE, one fragment per frame
    bool GenesisCompressed = false; // GE Genesis delta compression
    bool LosslessJpeg = false;      // lossless JPEG, process 14
    bool LossyJpeg = false;         // baseline or extended JPEG
    bool Jpeg2000Lossless = false;  // JPEG 2000, lossless syntax
    bool Jpeg2000 = false;          // JPEG 2000
    bool ElscintCompressed = false; // Elscint compression: no decoder reads it
    bool MinValuePresent = false;   // the header held Smallest Image Pixel Value (0028,0106)
    float Slope = 1.0f;             // rescale slope; a header value below 0.0001 reads 1.0
    float Intercept = 0.0f;         // rescale intercept
    float Kvp = 0.0f;               // peak kilovoltage (0018,0060)
    float TubeCurrent = 0.0f;       // X-ray tube current in mA (0018,1151)
    float RepetitionTime = 0.0f;    // TR in ms (0018,0080)
    float EchoTime = 0.0f;          // TE in ms (0018,0081)
    int32_t SliceOrder = 2;         // mosaic slice order (0021,134F): 0 plain, 1 text begins with "I", 2 absent
    int32_t MosaicSlices = 0;       // images in a mosaic (0021,1341)
    int32_t MosaicCols = 1;         // tiles across a mosaic image
    int32_t MosaicRows = 1;         // tiles down
    int64_t CompressedSize = 0;     // byte size of the fragment chosen as the image's compressed data
    int64_t CompressedStart = 0;    // file position of that fragment's first byte
    int32_t SeriesNumber = 0;       // (0020,0011)
    int32_t AcquisitionNumber = 0;  // (0020,0012)
    int32_t ImageNumber = 0;        // (0020,0013)
    // 1 MONOCHROME1, 2 MONOCHROME2 (also YBR 4:2:2 when YBRflag is set), 3 any other (RGB, palette ...), 4 YBR
    int32_t Photometric = 2;
    int32_t SamplesPerPixel = 1;    // 1 grey, 3 colour
    int32_t PlanarConfig = 0;       // 0 samples of a pixel together, 1 each colour plane together
    // File position of the first pixel byte; for compressed DICOM the position where the header walk stopped.
    int64_t ImageStart = 0;
    int32_t LittleEndian = 0;       // 1 samples and header numbers are little-endian, 0 big-endian
    int32_t BitsAllocated = 16;     // 8, 12, 16, 24 (read as 8 with three samples), 32 or 64
    int32_t BitsStored = 16;        // 8, 16 or 24 for DICOM (rounded up); a reader's own value otherwise
    int32_t PixelRepresentation = 0; // (0028,0103): 1 the samples are signed (two's complement), 0 unsigned
    int64_t ImageBytes = 0;         // byte length of uncompressed DICOM pixel data; not reset
    int32_t WindowWidth = 0;        // recommended window width, rounded
    int32_t WindowCenter = 0;       // recommended window centre, rounded
    int64_t GenesisTablePos = 0;    // file position of the GE Genesis per-line table; 0 when absent
    int64_t PatientNamePos = 0;     // file position of the value of Patient's Name (0010,0010)
    int64_t StudyDatePos = 0;       // file position of the value of Study Date (0008,0020)
    int32_t MinValue = 0;           // Smallest Image Pixel Value
    int32_t MaxValue = 0;           // Largest Image Pixel Value
    int64_t RedSegmentPos = 0;      // file position of Segmented Red Palette Colour LUT Data (0028,1221)
    int64_t GreenSegmentPos = 0;    // (0028,1222)
    int64_t BlueSegmentPos = 0;     // (0028,1223)
    int64_t RedSegmentSize = 0;     // byte length of that value
    int64_t GreenSegmentSize = 0;
    int64_t BlueSegmentSize = 0;
    std::string AcquisitionTime;    // (0008,0032)
    std::string ImageTime;          // (0008,0033)
    std::string PatientName;        // (0010,0010)
    std::string PatientID;          // (0010,0020)
    std::string BirthDate;          // (0010,0030) Patient's Birth Date
    std::string PatientSex;         // (0010,0040)
    std::string PatientAge;         // (0010,1010)
    std::string PatientWeight;      // (0010,1030), its decimal point kept
    std::string StudyDate;          // (0008,0020)
    std::string StudyID;            // (0020,0010)
    std::string Modality;           // (0008,0060)
    // Set by the host (the image window's DCMYBRflag); no reader writes it and reset keeps it. Makes a
    // YBR 4:2:2 photometric interpretation read as Photometric 2.
    bool YBRflag = false;
};

// Puts every field but ImageBytes and YBRflag back to the defaults above and empties the texts.
void ResetDicomData(DICOMdata& Data);
