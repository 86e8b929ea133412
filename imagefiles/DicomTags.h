#pragma once
// The DICOM elements the programs read, change or ask a peer for, by name (as DCMTK's DCM_PatientName):
// `tags::SopInstanceUid` rather than 0x00080018 or "0008,0018". The few private elements the reader knows are
// named after their maker.
#include <cstdint>
#include <string>

struct DicomTag {
    uint16_t group = 0;
    uint16_t element = 0;

    // group << 16 | element: a switch over the elements of a file takes the tags as its case labels.
    constexpr operator uint32_t() const { return uint32_t(group) << 16 | element; }
};

namespace tags {
// File meta information.
inline constexpr DicomTag MediaStorageSopClassUid{0x0002, 0x0002};
inline constexpr DicomTag TransferSyntaxUid{0x0002, 0x0010};
// Identification.
inline constexpr DicomTag SpecificCharacterSet{0x0008, 0x0005};
inline constexpr DicomTag SopClassUid{0x0008, 0x0016};
inline constexpr DicomTag SopInstanceUid{0x0008, 0x0018};
inline constexpr DicomTag StudyDate{0x0008, 0x0020};
inline constexpr DicomTag StudyTime{0x0008, 0x0030};
inline constexpr DicomTag AcquisitionTime{0x0008, 0x0032};
inline constexpr DicomTag ContentTime{0x0008, 0x0033}; // the Image Time of older files
inline constexpr DicomTag AccessionNumber{0x0008, 0x0050};
inline constexpr DicomTag QueryRetrieveLevel{0x0008, 0x0052};
inline constexpr DicomTag Modality{0x0008, 0x0060};
inline constexpr DicomTag ModalitiesInStudy{0x0008, 0x0061};
inline constexpr DicomTag ReferringPhysicianName{0x0008, 0x0090};
inline constexpr DicomTag StudyDescription{0x0008, 0x1030};
// Patient.
inline constexpr DicomTag PatientName{0x0010, 0x0010};
inline constexpr DicomTag PatientId{0x0010, 0x0020};
inline constexpr DicomTag PatientBirthDate{0x0010, 0x0030};
inline constexpr DicomTag PatientSex{0x0010, 0x0040};
inline constexpr DicomTag PatientAge{0x0010, 0x1010};
inline constexpr DicomTag PatientWeight{0x0010, 0x1030};
// Acquisition.
inline constexpr DicomTag CineRate{0x0018, 0x0040};
inline constexpr DicomTag SliceThickness{0x0018, 0x0050};
inline constexpr DicomTag Kvp{0x0018, 0x0060};
inline constexpr DicomTag RepetitionTime{0x0018, 0x0080};
inline constexpr DicomTag EchoTime{0x0018, 0x0081};
inline constexpr DicomTag SpacingBetweenSlices{0x0018, 0x0088};
inline constexpr DicomTag FrameTime{0x0018, 0x1063};
inline constexpr DicomTag XRayTubeCurrent{0x0018, 0x1151};
inline constexpr DicomTag AcquisitionMatrix{0x0018, 0x1310};
// An item of the Sequence of Ultrasound Regions (0018,6011).
inline constexpr DicomTag RegionSpatialFormat{0x0018, 0x6012};
inline constexpr DicomTag RegionDataType{0x0018, 0x6014};
inline constexpr DicomTag RegionLocationMinX0{0x0018, 0x6018};
inline constexpr DicomTag RegionLocationMinY0{0x0018, 0x601A};
inline constexpr DicomTag RegionLocationMaxX1{0x0018, 0x601C};
inline constexpr DicomTag RegionLocationMaxY1{0x0018, 0x601E};
inline constexpr DicomTag PhysicalUnitsXDirection{0x0018, 0x6024};
inline constexpr DicomTag PhysicalUnitsYDirection{0x0018, 0x6026};
inline constexpr DicomTag PhysicalDeltaX{0x0018, 0x602C};
inline constexpr DicomTag PhysicalDeltaY{0x0018, 0x602E};
// Relationship.
inline constexpr DicomTag StudyInstanceUid{0x0020, 0x000D};
inline constexpr DicomTag SeriesInstanceUid{0x0020, 0x000E};
inline constexpr DicomTag StudyId{0x0020, 0x0010};
inline constexpr DicomTag SeriesNumber{0x0020, 0x0011};
inline constexpr DicomTag AcquisitionNumber{0x0020, 0x0012};
inline constexpr DicomTag InstanceNumber{0x0020, 0x0013}; // the Image Number of older files
// Image pixel description.
inline constexpr DicomTag SamplesPerPixel{0x0028, 0x0002};
inline constexpr DicomTag PhotometricInterpretation{0x0028, 0x0004};
inline constexpr DicomTag PlanarConfiguration{0x0028, 0x0006};
inline constexpr DicomTag NumberOfFrames{0x0028, 0x0008};
inline constexpr DicomTag FrameIncrementPointer{0x0028, 0x0009};
inline constexpr DicomTag Rows{0x0028, 0x0010};
inline constexpr DicomTag Columns{0x0028, 0x0011};
inline constexpr DicomTag PixelSpacing{0x0028, 0x0030};
inline constexpr DicomTag BitsAllocated{0x0028, 0x0100};
inline constexpr DicomTag BitsStored{0x0028, 0x0101};
inline constexpr DicomTag HighBit{0x0028, 0x0102};
inline constexpr DicomTag PixelRepresentation{0x0028, 0x0103};
inline constexpr DicomTag SmallestImagePixelValue{0x0028, 0x0106};
inline constexpr DicomTag LargestImagePixelValue{0x0028, 0x0107};
inline constexpr DicomTag WindowCenter{0x0028, 0x1050};
inline constexpr DicomTag WindowWidth{0x0028, 0x1051};
inline constexpr DicomTag RescaleIntercept{0x0028, 0x1052};
inline constexpr DicomTag RescaleSlope{0x0028, 0x1053};
inline constexpr DicomTag RedPaletteColorLookupTableDescriptor{0x0028, 0x1101};
inline constexpr DicomTag GreenPaletteColorLookupTableDescriptor{0x0028, 0x1102};
inline constexpr DicomTag BluePaletteColorLookupTableDescriptor{0x0028, 0x1103};
inline constexpr DicomTag RedPaletteColorLookupTableData{0x0028, 0x1201};
inline constexpr DicomTag GreenPaletteColorLookupTableData{0x0028, 0x1202};
inline constexpr DicomTag BluePaletteColorLookupTableData{0x0028, 0x1203};
inline constexpr DicomTag SegmentedRedPaletteColorLookupTableData{0x0028, 0x1221};
inline constexpr DicomTag SegmentedGreenPaletteColorLookupTableData{0x0028, 0x1222};
inline constexpr DicomTag SegmentedBluePaletteColorLookupTableData{0x0028, 0x1223};
// Nuclear medicine.
inline constexpr DicomTag SliceVector{0x0054, 0x0080};
// Pixel data and the items of encapsulated data and sequences.
inline constexpr DicomTag PixelDataGroupLength{0x7FE0, 0x0000};
inline constexpr DicomTag PixelData{0x7FE0, 0x0010};
inline constexpr DicomTag Item{0xFFFE, 0xE000};
inline constexpr DicomTag SequenceDelimitationItem{0xFFFE, 0xE0DD};
inline constexpr DicomTag DataSetTrailingPadding{0xFFFC, 0xFFFC};
// Private elements.
inline constexpr DicomTag SiemensMatrix{0x0019, 0x1220};
inline constexpr DicomTag SiemensMosaicSliceCount{0x0021, 0x1341};
inline constexpr DicomTag SiemensOrderOfSlices{0x0021, 0x134F};
inline constexpr DicomTag SiemensCsaHeader{0x0029, 0x1010};
inline constexpr DicomTag PapyrusIcon{0x0041, 0x1010};
inline constexpr DicomTag PapyrusBizarreElement{0x0041, 0x1050};
} // namespace tags

// Four upper-case hexadecimal digits: the group ("0010") or the element ("000D"), as the archive stores them.
std::string GroupText(DicomTag tag);
std::string ElementText(DicomTag tag);
// "gggg,eeee" in upper-case hexadecimal ("0020,000D"): the form of DCMTK's command lines ("-k 0010,0020=...")
// and of dcmodify's paths.
std::string TagText(DicomTag tag);
