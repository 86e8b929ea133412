#include "archive/core/DicomXml.h"

#include "archive/core/XmlFile.h"
#include "imagefiles/DicomCharset.h"
#include "imagefiles/DicomTags.h"
#include "imagefiles/HeaderFields.h"
#include "platform/FileIo.h"
#include "platform/UiText.h"

#include <algorithm>
#include <cctype>
#include <map>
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

// dcm2xml's XML made readable as bytes: declared ISO 8859-1 (so each byte of a value is one character, whatever
// set the file declared), the control bytes and the references to them that XML forbids replaced by references
// to their stand-ins, and a carriage return kept as a reference so the parser does not turn it into a line feed.
std::string asLatin1Xml(std::string_view xml)
{
    if (xml.starts_with("<?xml")) {
        const size_t end = xml.find("?>");
        xml.remove_prefix(end == std::string_view::npos ? xml.size() : end + 2);
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    out.reserve(out.size() + xml.size());
    for (size_t i = 0; i < xml.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(xml[i]);
        if (c == '&' && i + 2 < xml.size() && xml[i + 1] == '#') {
            // A character reference: "&#27;" or "&#x1B;".
            const bool hex = xml[i + 2] == 'x';
            size_t j = i + (hex ? 3 : 2);
            unsigned code = 0;
            while (j < xml.size() && j - i < 12 && std::isxdigit(static_cast<unsigned char>(xml[j])) &&
                   (hex || std::isdigit(static_cast<unsigned char>(xml[j])))) {
                const char d = xml[j++];
                code = code * (hex ? 16 : 10) + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(d))
                                                                          ? d - '0'
                                                                          : (std::tolower(d) - 'a' + 10));
            }
            if (j < xml.size() && xml[j] == ';' && xmlForbids(code)) {
                out += hexReference(kControlBase + code);
                i = j;
                continue;
            }
        }
        if (xmlForbids(c))
            out += hexReference(kControlBase + c);
        else if (c == '\r')
            out += "&#13;";
        else
            out += static_cast<char>(c);
    }
    return out;
}

// The bytes a text read by asLatin1Xml stands for (libxml2 hands it over as UTF-8): each character up to U+00FF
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

// The key of the items an element lies in.
std::string itemsKey(const std::vector<DicomXmlItem>& items)
{
    std::string key;
    for (const DicomXmlItem& level : items)
        key += level.sequenceTag + "[" + std::to_string(level.item) + "]/";
    return key;
}

bool isCharsetTag(std::string_view tag)
{
    static const std::string kCharsetTag = TagText(tags::SpecificCharacterSet); // no letters: case cannot differ
    return tag == kCharsetTag;
}

// Each value, read as bytes, in the character set that holds for it: that of its own item or the nearest
// item around it that declares one, else the data set's.
void decodeValues(std::vector<DicomXmlElement>& elements)
{
    std::map<std::string, std::string> sets; // items key -> the (0008,0005) declared directly in them
    for (const DicomXmlElement& e : elements)
        if (isCharsetTag(e.tag))
            sets.emplace(itemsKey(e.items), e.value);
    for (DicomXmlElement& e : elements) {
        std::string set;
        for (std::vector<DicomXmlItem> items = e.items;; items.pop_back()) {
            if (auto found = sets.find(itemsKey(items)); found != sets.end()) {
                set = found->second;
                break;
            }
            if (items.empty())
                break;
        }
        e.value = DecodeDicomText(e.value, set);
    }
}

// Depth is bounded by the parser's own nesting limit. `items` holds the items `parent` lies in.
void collect(const xmlNode* parent, std::vector<DicomXmlItem>& items, DicomXmlScope scope,
    std::vector<DicomXmlElement>& elements)
{
    for (const xmlNode* c = parent->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (IsXmlElement(c, "element")) {
            DicomXmlElement& e = elements.emplace_back();
            e.tag = XmlAttribute(c, "tag");
            e.vr = XmlAttribute(c, "vr");
            e.vm = XmlAttribute(c, "vm");
            e.len = XmlAttribute(c, "len");
            e.name = XmlAttribute(c, "name");
            e.value = bytesOf(XmlText(c));
            e.items = items;
            collect(c, items, scope, elements);
        } else if (IsXmlElement(c, "sequence")) {
            if (scope == DicomXmlScope::TopLevel)
                continue;
            int item = 0;
            for (const xmlNode* i = c->children; i; i = i->next) {
                if (!IsXmlElement(i, "item"))
                    continue;
                items.push_back({XmlAttribute(c, "tag"), item++});
                collect(i, items, scope, elements);
                items.pop_back();
            }
        } else {
            collect(c, items, scope, elements);
        }
    }
}

} // namespace

std::optional<std::vector<DicomXmlElement>> ReadDicomXmlElements(const std::string& path, std::string& error,
    DicomXmlScope scope)
{
    const std::optional<std::string> xml = ReadWholeFile(path);
    if (!xml) {
        error = path + ": " + UiText(9613, "no such file");
        return std::nullopt;
    }
    XmlDocument doc = ReadXmlText(asLatin1Xml(*xml), path, error);
    if (!doc)
        return std::nullopt;
    std::vector<DicomXmlElement> elements;
    std::vector<DicomXmlItem> items;
    // The sets are declared in the items a top-level read leaves out too: every entry is read, then decoded.
    collect(xmlDocGetRootElement(doc.get()), items, DicomXmlScope::All, elements);
    decodeValues(elements);
    if (scope == DicomXmlScope::TopLevel)
        std::erase_if(elements, [](const DicomXmlElement& e) { return !e.items.empty(); });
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
