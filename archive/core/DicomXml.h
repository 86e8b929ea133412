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
//
// The XML is read as a stream, never whole: the reader holds the entries compactly (DicomXmlEntries, their texts
// and the items they lie in, some tens of bytes beyond their texts), never the document, so a header costs
// memory in proportion to what it holds, not to its XML.
#include <atomic>
#include <cstdint>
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

// The entries of a header's XML as the reader holds them.
class DicomXmlEntries {
public:
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // Entry `index`: its attributes, its value decoded in its character set, the items it lies in.
    DicomXmlElement at(size_t index) const;
    // Entry `index` lies directly in the file meta information or the data set.
    bool topLevel(size_t index) const { return m_entries[index].place == 0; }
    // The value of the first entry whose tag is `tag`, compared without regard to case; none when there is none.
    std::optional<std::string> Find(std::string_view tag) const;

private:
    friend class DicomXmlStream;
    struct Entry {
        uint64_t text;  // where its texts begin in m_texts: tag, vr, vm, len, name, value (bytes), each after its length
        uint32_t place; // the item it lies in (m_places), 0 at the top level
    };
    struct Place {
        uint32_t parent;          // the item around it; 0 at the top level
        uint32_t item;            // its position in its sequence
        std::string sequenceTag;  // the sequence's tag as dcm2xml wrote it
        std::optional<std::string> characterSet; // the (0008,0005) declared directly in it, as bytes
    };
    // The fields of an entry, the value still in the bytes of the file.
    std::vector<std::string_view> fields(size_t index) const;
    std::vector<DicomXmlItem> itemsOf(uint32_t place) const;
    std::string characterSetOf(uint32_t place) const;

    std::string m_texts;
    std::vector<Entry> m_entries;
    std::vector<Place> m_places{Place{0, 0, {}, {}}};
};

// Why the entries of an XML were not read.
enum class DicomXmlProblem {
    None,
    NoFile,         // there is no such file
    NotWellFormed,  // not well-formed XML
    TooDeep,        // elements nested deeper than the parser goes (256 levels: about 125 levels of sequences)
    TooManyEntries, // more entries than the reader was to take
    Stopped,        // stopped from outside (a user's Cancel)
};

struct DicomXmlReadOptions {
    DicomXmlScope scope = DicomXmlScope::All;
    // More entries than this (those the scope takes) are not read: TooManyEntries. 0: any number.
    size_t maxEntries = 0;
    // Set from another thread, it stops the read: Stopped.
    const std::atomic<bool>* stop = nullptr;
};

struct DicomXmlRead {
    DicomXmlProblem problem = DicomXmlProblem::None;
    int line = 0;              // NotWellFormed, TooDeep: the line of the XML where the parser stopped
    std::string parserMessage; // NotWellFormed, TooDeep: the parser's own words, for the log
    DicomXmlEntries entries;   // None: every entry the scope takes
};

// Reads the XML file at `path` as a stream. Any thread (no text for the user is made).
DicomXmlRead ReadDicomXml(const std::string& path, const DicomXmlReadOptions& options = {});
// Why the read gave no entries, for the user, naming neither the XML nor its folder (the caller names the DICOM
// file): "dcm2xml wrote no XML", "its sequences are nested too deeply to be read" ... Empty for a read that
// gave entries. GUI thread (the language's texts).
std::string DicomXmlProblemText(const DicomXmlRead& read);
std::string DicomXmlProblemText(DicomXmlProblem problem, int line = 0);

// The entries of the XML file at `path`; none, with DicomXmlProblemText in `error`, when the file is missing
// or not well-formed XML (a broken or unknown encoding included). A missing attribute reads as an empty text.
std::optional<std::vector<DicomXmlElement>> ReadDicomXmlElements(const std::string& path, std::string& error,
    DicomXmlScope scope = DicomXmlScope::All);

// The path of an entry in dcmodify's form, upper-case hexadecimal: "(0010,0010)" at the top level,
// "(0008,1115)[0].(0008,1140)[0].(0008,1155)" inside items.
std::string DicomTagPath(const std::vector<DicomXmlItem>& items, std::string_view tag);

// The value of the first entry whose tag is `tag`, compared without regard to case; none when there is none.
std::optional<std::string> FindDicomXmlValue(const std::vector<DicomXmlElement>& elements, std::string_view tag);
