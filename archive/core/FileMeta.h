#pragma once
// Values of the file meta information (group 0002) of a DICOM file, read straight from the file.
#include "imagefiles/DicomTags.h"

#include <string>

// The meta element that names the instance a file holds, beside the data set's SOP Instance UID.
inline constexpr DicomTag kMediaStorageSopInstanceUid{0x0002, 0x0003};

// The value of the meta element `tag` (group 0002), trailing blanks and NULs dropped; empty when the file has no
// meta information, lacks the element, or cannot be read.
std::string ReadFileMetaValue(const std::string& path, DicomTag tag);
// The Transfer Syntax UID of the file meta information.
std::string ReadTransferSyntaxUid(const std::string& path);
