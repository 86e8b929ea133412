#include "archive/core/DicomXml.h"

#include "imagefiles/HeaderFields.h"

#include <algorithm>
#include <filesystem>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <strings.h>

namespace {

struct CtxtFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

bool isNamed(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

std::string attribute(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetNoNsProp(node, BAD_CAST name);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// The text of the node's descendants, as the DOM's textContent gives it; entity references are left out.
void appendText(const xmlNode* node, std::string& text)
{
    for (const xmlNode* c = node->children; c; c = c->next) {
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
            text += reinterpret_cast<const char*>(c->content);
        else if (c->type == XML_ELEMENT_NODE)
            appendText(c, text);
    }
}

// Depth is bounded by the parser's own nesting limit. `items` holds the items `parent` lies in.
void collect(const xmlNode* parent, std::vector<DicomXmlItem>& items, DicomXmlScope scope,
    std::vector<DicomXmlElement>& elements)
{
    for (const xmlNode* c = parent->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (isNamed(c, "element")) {
            DicomXmlElement& e = elements.emplace_back();
            e.tag = attribute(c, "tag");
            e.vr = attribute(c, "vr");
            e.vm = attribute(c, "vm");
            e.len = attribute(c, "len");
            e.name = attribute(c, "name");
            appendText(c, e.value);
            e.items = items;
            collect(c, items, scope, elements);
        } else if (isNamed(c, "sequence")) {
            if (scope == DicomXmlScope::TopLevel)
                continue;
            int item = 0;
            for (const xmlNode* i = c->children; i; i = i->next) {
                if (!isNamed(i, "item"))
                    continue;
                items.push_back({attribute(c, "tag"), item++});
                collect(i, items, scope, elements);
                items.pop_back();
            }
        } else {
            collect(c, items, scope, elements);
        }
    }
}


std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

std::optional<std::vector<DicomXmlElement>> ReadDicomXmlElements(const std::string& path, std::string& error,
    DicomXmlScope scope)
{
    xmlInitParser();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path + ": no such file";
        return std::nullopt;
    }
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt) {
        error = "out of memory";
        return std::nullopt;
    }
    // Errors stay in the context (read back below) instead of going to standard error.
    ctxt->sax->serror = [](void*, xmlErrorPtr) {};
    // No DTD loading, no entity substitution (both off unless asked for), no network.
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlCtxtReadFile(ctxt.get(), path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) {
        const xmlError* e = xmlCtxtGetLastError(ctxt.get());
        error = path + ": " + (e && e->message ? trimmed(e->message) : "no XML document");
        return std::nullopt;
    }
    std::vector<DicomXmlElement> elements;
    std::vector<DicomXmlItem> items;
    collect(root, items, scope, elements);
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
