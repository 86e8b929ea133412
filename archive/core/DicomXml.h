#pragma once
// Reads the header entries of the XML that dcm2xml writes for a DICOM file: every element named "element"
// below the document element, in document order (the file meta information, then the data set, with the
// entries of sequence items at their place). libxml2 honours the encoding the file declares and hands the
// texts over as UTF-8; it loads nothing from the network and expands no entity.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DicomXmlElement {
    std::string tag;   // "gggg,eeee" as dcm2xml wrote it (lower-case hexadecimal)
    std::string vr, vm, len, name;
    std::string value; // the entry's text
};

// The entries of the XML file at `path`; none, with the parser's message in `error`, when the file is missing
// or not well-formed XML (a broken or unknown encoding included). A missing attribute reads as an empty text.
std::optional<std::vector<DicomXmlElement>> ReadDicomXmlElements(const std::string& path, std::string& error);

// The value of the first entry whose tag is `tag`, compared without regard to case; none when there is none.
std::optional<std::string> FindDicomXmlValue(const std::vector<DicomXmlElement>& elements, std::string_view tag);
