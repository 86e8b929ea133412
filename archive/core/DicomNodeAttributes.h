#pragma once
// The data of one node of a patient, study, series and image tree: the DICOMDIR browser's tree and the DICOM
// network window's query results. Each tree fills the fields it knows; the others stay empty.
#include <string>

struct TPatientAttribute {
    std::string id{};          // the patient's number in the DICOMDIR
    std::string patientName{}; // (0010,0010), '^' between the parts of the name
    std::string patientId{};   // (0010,0020)
};

struct TStudyAttribute {
    std::string id{};                // the study's number below its patient
    std::string date{};              // (0008,0020)
    std::string time{};              // (0008,0030)
    std::string description{};       // (0008,1030)
    std::string studyInstanceUid{};  // (0020,000D)
    std::string accessionNumber{};   // (0008,0050)
    std::string modalitiesInStudy{}; // (0008,0061)
};

struct TSeriesAttribute {
    std::string id{};                // the series' number below its study
    std::string modality{};          // (0008,0060)
    std::string seriesNumber{};      // (0020,0011)
    std::string seriesInstanceUid{}; // (0020,000E)
};

struct TImagesAttribute {
    std::string id{};             // the file's number below its series
    std::string number{};         // the image number, or the instance number of a report (0020,0013)
    std::string path{};           // the file, relative to the DICOMDIR's base folder
    std::string kind{};           // "image" or "structuredreport"
    std::string sopInstanceUid{}; // (0008,0018)
};
