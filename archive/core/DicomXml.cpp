#include "archive/core/DicomXml.h"

#include "archive/core/XmlFile.h"
#include "imagefiles/HeaderFields.h"

#include <algorithm>
#include <strings.h>

namespace {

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
            e.value = XmlText(c);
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
    XmlDocument doc = ReadXmlFile(path, error);
    if (!doc)
        return std::nullopt;
    std::vector<DicomXmlElement> elements;
    std::vector<DicomXmlItem> items;
    collect(xmlDocGetRootElement(doc.get()), items, scope, elements);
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
