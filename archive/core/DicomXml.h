#pragma once
// Reads the header entries of the XML that dcm2xml writes for a DICOM file: every element named "element"
// below the document element, in document order (the file meta information, then the data set, with the
// entries of sequence items at their place). libxml2 honours the encoding the file declares and hands the
// texts over as UTF-8; it loads nothing from the network and expands no entity.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One level of the sequence items an entry lies in: the sequence's tag as dcm2xml wrote it and the item's
// position in that sequence, from 0.
struct DicomXmlItem {
    std::string sequenceTag;
    int item = 0;
    bool operator==(const DicomXmlItem&) const = default;
};

struct DicomXmlElement {
    std::string tag;   // "gggg,eeee" as dcm2xml wrote it (lower-case hexadecimal)
    std::string vr, vm, len, name;
    std::string value; // the entry's text
    std::vector<DicomXmlItem> items; // the items it lies in, outermost first; none for a top-level element
};

// Which entries a read takes: all of them, or only those directly in the file meta information and the data
// set (none from inside a sequence item, whatever their tags).
enum class DicomXmlScope { All, TopLevel };

// The entries of the XML file at `path`; none, with the parser's message in `error`, when the file is missing
// or not well-formed XML (a broken or unknown encoding included). A missing attribute reads as an empty text.
std::optional<std::vector<DicomXmlElement>> ReadDicomXmlElements(const std::string& path, std::string& error,
    DicomXmlScope scope = DicomXmlScope::All);

// The path of an entry in dcmodify's form, upper-case hexadecimal: "(0010,0010)" at the top level,
// "(0008,1115)[0].(0008,1140)[0].(0008,1155)" inside items.
std::string DicomTagPath(const std::vector<DicomXmlItem>& items, std::string_view tag);

// The value of the first entry whose tag is `tag`, compared without regard to case; none when there is none.
std::optional<std::string> FindDicomXmlValue(const std::vector<DicomXmlElement>& elements, std::string_view tag);
