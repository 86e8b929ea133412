#pragma once
// Reads the header entries of the XML that dcm2xml writes for a DICOM file: every element named "element"
// below the document element, in document order (the file meta information, then the data set, with the
// entries of sequence items at their place). libxml2 loads nothing from the network and expands no entity.
//
// dcm2xml runs without converting: it writes the bytes of each value as the file holds them, declaring the
// file's set as the XML's encoding where it can, and quoting bytes beyond ASCII as character references
// ("&#27;" for the ESC of ISO 2022 escape sequences, which XML forbids) where it cannot. So the reader takes the
// XML's characters back to the value's bytes and converts those from the character set (0008,0005) that holds
// for the element (its item's, or the data set's), whatever the XML declares: every set reads, the Japanese,
// Korean and Chinese ones among them.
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
    std::string value; // the entry's text, converted from the element's character set to UTF-8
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
