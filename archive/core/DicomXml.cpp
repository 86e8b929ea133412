#include "archive/core/DicomXml.h"

#include "archive/core/XmlFile.h"

#include <algorithm>
#include <strings.h>

namespace {

// Depth is bounded by the parser's own nesting limit.
void collect(const xmlNode* parent, std::vector<DicomXmlElement>& elements)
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
            e.value = XmlText(c);
        }
        collect(c, elements);
    }
}

} // namespace

std::optional<std::vector<DicomXmlElement>> ReadDicomXmlElements(const std::string& path, std::string& error)
{
    XmlDocument doc = ReadXmlFile(path, error);
    if (!doc)
        return std::nullopt;
    std::vector<DicomXmlElement> elements;
    collect(xmlDocGetRootElement(doc.get()), elements);
    return elements;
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
