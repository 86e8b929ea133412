#pragma once
// A dictionary entry's keyword as words, for a dictionary that gives no description of its own (dcmtk's
// dicom.dic gives keywords only): "PatientName" reads "Patient Name", "SOPInstanceUID" "SOP Instance UID",
// "ReferencedSOPClassUIDInFile" "Referenced SOP Class UID In File".
#include <string>
#include <string_view>

std::string KeywordAsWords(std::string_view keyword);
