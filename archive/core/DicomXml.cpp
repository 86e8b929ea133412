#include "archive/core/DicomXml.h"

#include "imagefiles/DicomCharset.h"
#include "imagefiles/DicomTags.h"
#include "imagefiles/HeaderFields.h"
#include "platform/UiText.h"

#include <libxml/xmlreader.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <strings.h>

namespace {

// Code points that stand for the control bytes XML cannot hold (ESC of the ISO 2022 escape sequences, which
// dcm2xml writes as "&#27;", among them): U+E000 + the byte, from the private use area.
constexpr unsigned kControlBase = 0xE000;

bool xmlForbids(unsigned code)
{
    return code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D;
}

std::string hexReference(unsigned code)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string hex;
    for (int shift = 12; shift >= 0; shift -= 4)
        hex += kDigits[(code >> shift) & 0xF];
    return "&#x" + hex + ";";
}

// dcm2xml's XML made readable as bytes, as the parser reads it: declared ISO 8859-1 (so each byte of a value is
// one character, whatever set the file declared), the control bytes and the references to them that XML forbids
// replaced by references to their stand-ins, and a carriage return kept as a reference so the parser does not
// turn it into a line feed. The file is read and handed over in blocks; a reference cut by the end of a block
// waits for the next.
class Latin1XmlInput {
public:
    explicit Latin1XmlInput(const std::string& path) : m_in(path, std::ios::binary) {}
    bool opened() const { return static_cast<bool>(m_in); }

    // Up to `size` bytes of the XML as the parser is to read it; 0 at its end.
    int read(char* buffer, int size)
    {
        // What the parser took last time goes: what is held stays about a block, never the whole XML.
        if (m_outAt) {
            m_out.erase(0, m_outAt);
            m_outAt = 0;
        }
        while (m_out.size() < static_cast<size_t>(size) && !m_done)
            more();
        const size_t n = std::min(m_out.size(), static_cast<size_t>(size));
        std::memcpy(buffer, m_out.data(), n);
        m_outAt = n;
        return static_cast<int>(n);
    }

private:
    static constexpr size_t kBlock = 1 << 16;
    // The most a character reference can take: "&#", ten digits or "x" and nine, ";".
    static constexpr size_t kReference = 13;

    void more()
    {
        char block[kBlock];
        m_in.read(block, sizeof block);
        const size_t n = static_cast<size_t>(m_in.gcount());
        const bool last = n == 0;
        m_carry.append(block, n);
        m_carry.erase(0, take(m_carry, last));
        m_done = last;
    }

    // Turns the bytes at the front of `data` into the parser's; returns how many it took (the rest waits for more,
    // unless this is the `last` of the file).
    size_t take(std::string_view data, bool last)
    {
        size_t i = 0;
        if (!m_started) {
            if (data.size() < 5 && !last)
                return 0;
            m_started = true;
            m_inDeclaration = data.starts_with("<?xml");
            m_out += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
        }
        if (m_inDeclaration) {
            // The file's own declaration goes, up to its "?>" (everything, when it has none).
            const size_t end = data.find("?>");
            if (end == std::string_view::npos)
                return last || data.empty() ? data.size() : data.size() - 1; // a '?' at the end may begin it
            m_inDeclaration = false;
            i = end + 2;
        }
        for (; i < data.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            if (c == '&' && !last && i + kReference > data.size())
                return i;
            if (c == '&' && i + 2 < data.size() && data[i + 1] == '#') {
                // A character reference: "&#27;" or "&#x1B;".
                const bool hex = data[i + 2] == 'x';
                size_t j = i + (hex ? 3 : 2);
                unsigned code = 0;
                while (j < data.size() && j - i < 12 && std::isxdigit(static_cast<unsigned char>(data[j])) &&
                       (hex || std::isdigit(static_cast<unsigned char>(data[j])))) {
                    const char d = data[j++];
                    code = code * (hex ? 16 : 10) +
                           static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                                                                                             : (std::tolower(d) - 'a' + 10));
                }
                if (j < data.size() && data[j] == ';' && xmlForbids(code)) {
                    m_out += hexReference(kControlBase + code);
                    i = j;
                    continue;
                }
            }
            if (xmlForbids(c))
                m_out += hexReference(kControlBase + c);
            else if (c == '\r')
                m_out += "&#13;";
            else
                m_out += static_cast<char>(c);
        }
        return data.size();
    }

    std::ifstream m_in;
    std::string m_carry; // read from the file, not yet taken
    std::string m_out;   // taken, not yet handed to the parser
    size_t m_outAt = 0;
    bool m_started = false;
    bool m_inDeclaration = false;
    bool m_done = false;
};

// The bytes a text read through Latin1XmlInput stands for (libxml2 hands it over as UTF-8): each character up to U+00FF
// is its byte, each stand-in its control byte; anything else (no such reference comes from dcm2xml) stays UTF-8.
std::string bytesOf(std::string_view utf8)
{
    std::string bytes;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > utf8.size()) {
            bytes.append(utf8.substr(i));
            break;
        }
        unsigned code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (code <= 0xFF)
            bytes += static_cast<char>(code);
        else if (code >= kControlBase && code < kControlBase + 0x20)
            bytes += static_cast<char>(code - kControlBase);
        else
            bytes.append(utf8.substr(i, length));
        i += length;
    }
    return bytes;
}

bool isCharsetTag(std::string_view tag)
{
    static const std::string kCharsetTag = TagText(tags::SpecificCharacterSet); // no letters: case cannot differ
    return tag == kCharsetTag;
}

void appendLength(std::string& out, size_t length)
{
    do {
        const uint8_t low = static_cast<uint8_t>(length & 0x7F);
        length >>= 7;
        out += static_cast<char>(length ? low | 0x80 : low);
    } while (length);
}

size_t readLength(std::string_view texts, size_t& at)
{
    size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = static_cast<uint8_t>(texts[at++]);
        length |= static_cast<size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return length;
    }
}

std::string attribute(xmlTextReaderPtr reader, const char* name)
{
    xmlChar* value = xmlTextReaderGetAttribute(reader, BAD_CAST name);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// The first error the parser met.
struct ParserError {
    bool met = false;
    int code = 0;
    int line = 0;
    std::string message;
};

void keepFirstError(void* arg, xmlErrorPtr error)
{
    auto* first = static_cast<ParserError*>(arg);
    if (first->met || !error || error->level < XML_ERR_ERROR)
        return;
    first->met = true;
    first->code = error->code;
    first->line = error->line;
    first->message = error->message ? error->message : "";
    while (!first->message.empty() && (first->message.back() == '\n' || first->message.back() == ' '))
        first->message.pop_back();
}

} // namespace

// The walk over the parser's nodes, in document order. Every "element" below the document element is an entry;
// a "sequence" holds the items it lies in (its direct "item" children, numbered from 0; what else it holds is
// passed over); any other element is looked into. An entry's value is the text of what it holds.
class DicomXmlStream {
public:
    DicomXmlStream(DicomXmlEntries& entries, const DicomXmlReadOptions& options)
        : m_entries(entries), m_options(options)
    {
    }

    // Takes one node.
    void take(xmlTextReaderPtr reader)
    {
        switch (xmlTextReaderNodeType(reader)) {
        case XML_READER_TYPE_ELEMENT: {
            const bool empty = xmlTextReaderIsEmptyElement(reader) == 1;
            open(reader);
            if (empty)
                close();
            return;
        }
        case XML_READER_TYPE_END_ELEMENT:
            close();
            return;
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            if (!m_open.empty())
                if (const xmlChar* text = xmlTextReaderConstValue(reader))
                    for (Pending& entry : m_open)
                        entry.value += reinterpret_cast<const char*>(text);
            return;
        default:
            return; // comments, entity references ... are not text of an entry
        }
    }

private:
    enum class Role { Root, Other, Sequence, Item, Entry, Skip };
    struct Node {
        Role role;
        std::string tag;    // Sequence: its tag
        uint32_t items = 0; // Sequence: the items seen so far
    };
    struct Pending {
        std::string tag, vr, vm, len, name, value;
        uint32_t place;
        bool closed = false;
    };

    void open(xmlTextReaderPtr reader)
    {
        const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
        const std::string_view local = name ? name : "";
        if (m_nodes.empty()) {
            m_nodes.push_back({Role::Root, {}});
            return;
        }
        Node& parent = m_nodes.back();
        if (parent.role == Role::Skip || (parent.role == Role::Sequence && local != "item")) {
            m_nodes.push_back({Role::Skip, {}});
        } else if (parent.role == Role::Sequence) {
            m_places.push_back(static_cast<uint32_t>(m_entries.m_places.size()));
            m_entries.m_places.push_back({m_places.size() > 1 ? m_places[m_places.size() - 2] : 0, parent.items++,
                parent.tag, std::nullopt});
            m_nodes.push_back({Role::Item, {}});
        } else if (local == "element") {
            m_open.push_back({attribute(reader, "tag"), attribute(reader, "vr"), attribute(reader, "vm"),
                attribute(reader, "len"), attribute(reader, "name"), {}, currentPlace()});
            m_nodes.push_back({Role::Entry, {}});
        } else if (local == "sequence") {
            m_nodes.push_back({Role::Sequence, attribute(reader, "tag")});
        } else {
            m_nodes.push_back({Role::Other, {}});
        }
    }

    void close()
    {
        if (m_nodes.empty())
            return;
        const Role role = m_nodes.back().role;
        m_nodes.pop_back();
        if (role == Role::Item)
            m_places.pop_back();
        if (role != Role::Entry)
            return;
        // The innermost open entry ends; entries go into the store once none is open around them, in the order
        // they began.
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
            if (!it->closed) {
                it->closed = true;
                break;
            }
        if (std::all_of(m_open.begin(), m_open.end(), [](const Pending& e) { return e.closed; })) {
            for (Pending& entry : m_open)
                store(entry);
            m_open.clear();
        }
    }

    uint32_t currentPlace() const { return m_places.empty() ? 0 : static_cast<uint32_t>(m_places.back()); }

    void store(Pending& e)
    {
        std::string value = bytesOf(e.value);
        if (isCharsetTag(e.tag) && !m_entries.m_places[e.place].characterSet)
            m_entries.m_places[e.place].characterSet = value;
        if (m_options.scope == DicomXmlScope::TopLevel && e.place != 0)
            return;
        if (m_options.maxEntries > 0 && m_entries.m_entries.size() >= m_options.maxEntries) {
            m_tooMany = true;
            return;
        }
        m_entries.m_entries.push_back({m_entries.m_texts.size(), e.place});
        for (const std::string* field : {&e.tag, &e.vr, &e.vm, &e.len, &e.name, &value}) {
            appendLength(m_entries.m_texts, field->size());
            m_entries.m_texts += *field;
        }
    }

public:
    bool tooMany() const { return m_tooMany; }

private:
    DicomXmlEntries& m_entries;
    const DicomXmlReadOptions& m_options;
    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_places; // the items the walk is in, innermost last (indexes of m_entries.m_places)
    std::vector<Pending> m_open;  // entries begun and not yet stored
    bool m_tooMany = false;
};

std::vector<std::string_view> DicomXmlEntries::fields(size_t index) const
{
    std::vector<std::string_view> out;
    out.reserve(6);
    const std::string_view texts = m_texts;
    size_t at = m_entries[index].text;
    for (int f = 0; f < 6; ++f) {
        const size_t length = readLength(texts, at);
        out.push_back(texts.substr(at, length));
        at += length;
    }
    return out;
}

std::vector<DicomXmlItem> DicomXmlEntries::itemsOf(uint32_t place) const
{
    std::vector<DicomXmlItem> items;
    for (; place != 0; place = m_places[place].parent)
        items.push_back({m_places[place].sequenceTag, static_cast<int>(m_places[place].item)});
    std::reverse(items.begin(), items.end());
    return items;
}

// The set that holds in an item: its own, else that of the nearest item around it that declares one, else the
// data set's.
std::string DicomXmlEntries::characterSetOf(uint32_t place) const
{
    for (;; place = m_places[place].parent) {
        if (m_places[place].characterSet)
            return *m_places[place].characterSet;
        if (place == 0)
            return {};
    }
}

DicomXmlElement DicomXmlEntries::at(size_t index) const
{
    const std::vector<std::string_view> f = fields(index);
    const uint32_t place = m_entries[index].place;
    return {std::string(f[0]), std::string(f[1]), std::string(f[2]), std::string(f[3]), std::string(f[4]),
        DecodeDicomText(f[5], characterSetOf(place)), itemsOf(place)};
}

std::optional<std::string> DicomXmlEntries::Find(std::string_view tag) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const std::vector<std::string_view> f = fields(i);
        if (f[0].size() == tag.size() && strncasecmp(f[0].data(), tag.data(), tag.size()) == 0)
            return DecodeDicomText(f[5], characterSetOf(m_entries[i].place));
    }
    return std::nullopt;
}

namespace {

struct ReaderFree {
    void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};

// No DTD loading, no entity substitution (both off unless asked for), no network; the parser's own nesting limit.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
// How often (in nodes) a read looks whether it is to stop.
constexpr unsigned kStopCheck = 4096;

} // namespace

DicomXmlRead ReadDicomXml(const std::string& path, const DicomXmlReadOptions& options)
{
    DicomXmlRead read;
    std::error_code ec;
    Latin1XmlInput input(path);
    if (!std::filesystem::is_regular_file(path, ec) || !input.opened()) {
        read.problem = DicomXmlProblem::NoFile;
        return read;
    }
    xmlInitParser();
    std::unique_ptr<xmlTextReader, ReaderFree> reader(xmlReaderForIO(
        [](void* context, char* buffer, int size) { return static_cast<Latin1XmlInput*>(context)->read(buffer, size); },
        [](void*) { return 0; }, &input, path.c_str(), nullptr, kParseOptions));
    if (!reader) {
        read.problem = DicomXmlProblem::NotWellFormed;
        return read;
    }
    ParserError error;
    xmlTextReaderSetStructuredErrorHandler(reader.get(), keepFirstError, &error);
    DicomXmlStream stream(read.entries, options);
    int result = 0;
    unsigned nodes = 0;
    bool any = false;
    while ((result = xmlTextReaderRead(reader.get())) == 1) {
        any = true;
        if (++nodes % kStopCheck == 0 && options.stop && options.stop->load()) {
            read.problem = DicomXmlProblem::Stopped;
            break;
        }
        stream.take(reader.get());
        if (stream.tooMany()) {
            read.problem = DicomXmlProblem::TooManyEntries;
            break;
        }
    }
    if (read.problem == DicomXmlProblem::None && (result != 0 || error.met || !any)) {
        const bool tooDeep = error.code == XML_ERR_INTERNAL_ERROR && error.message.find("depth") != std::string::npos;
        read.problem = tooDeep ? DicomXmlProblem::TooDeep : DicomXmlProblem::NotWellFormed;
        read.line = error.line;
        read.parserMessage = error.met ? error.message : "no XML document";
    }
    if (read.problem != DicomXmlProblem::None)
        read.entries = {};
    return read;
}

std::string DicomXmlProblemText(const DicomXmlRead& read)
{
    return DicomXmlProblemText(read.problem, read.line);
}

std::string DicomXmlProblemText(DicomXmlProblem problem, int line)
{
    switch (problem) {
    case DicomXmlProblem::None:
        return {};
    case DicomXmlProblem::NoFile:
        return UiText(10101, "dcm2xml wrote no XML of it");
    case DicomXmlProblem::NotWellFormed:
        return UiText(10102, "the XML that dcm2xml wrote of it is not well-formed (line %1)", {std::to_string(line)});
    case DicomXmlProblem::TooDeep:
        return UiText(10103, "its sequences are nested too deeply to be read");
    case DicomXmlProblem::TooManyEntries:
        return UiText(10104, "it holds more elements than can be read");
    case DicomXmlProblem::Stopped:
        return UiText(10105, "the reading was cancelled");
    }
    return {};
}

std::optional<std::vector<DicomXmlElement>> ReadDicomXmlElements(const std::string& path, std::string& error,
    DicomXmlScope scope)
{
    const DicomXmlRead read = ReadDicomXml(path, {.scope = scope});
    if (read.problem != DicomXmlProblem::None) {
        error = DicomXmlProblemText(read);
        return std::nullopt;
    }
    std::vector<DicomXmlElement> elements;
    elements.reserve(read.entries.size());
    for (size_t i = 0; i < read.entries.size(); ++i)
        elements.push_back(read.entries.at(i));
    return elements;
}
std::string DicomTagPath(const std::vector<DicomXmlItem>& items, std::string_view tag)
{
    std::string path;
    for (const DicomXmlItem& level : items)
        path += "(" + UpperCase(level.sequenceTag) + ")[" + std::to_string(level.item) + "].";
    return path + "(" + UpperCase(tag) + ")";
}

std::optional<std::string> FindDicomXmlValue(const std::vector<DicomXmlElement>& elements, std::string_view tag)
{
    auto it = std::find_if(elements.begin(), elements.end(), [&](const DicomXmlElement& e) {
        return e.tag.size() == tag.size() && strncasecmp(e.tag.data(), tag.data(), tag.size()) == 0;
    });
    if (it == elements.end())
        return std::nullopt;
    return it->value;
}
