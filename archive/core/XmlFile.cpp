/*
 * Wraps libxml2 parsing. ReadXmlFile and ReadXmlText check their input, then pass a read call to
 * parse. parse owns a fresh parser context, silences its error callback and turns a failed or
 * rootless parse into a message in `error`. The remaining helpers read elements, attributes and
 * text from the resulting tree.
 */
#include "archive/core/XmlFile.h"
#include "platform/UiText.h"

#include <climits>
#include <filesystem>
#include <functional>
#include <libxml/parser.h>

namespace {

struct CtxtFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

void appendText(const xmlNode* node, std::string& text)
{
    // Recurses into child elements, so the text of all descendants is joined in document order;
    // other node kinds, such as comments, add nothing.
    for (const xmlNode* c = node->children; c; c = c->next) {
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
            text += reinterpret_cast<const char*>(c->content);
        else if (c->type == XML_ELEMENT_NODE)
            appendText(c, text);
    }
}

std::string trimmed(std::string text)
{
    // Drops trailing newlines and spaces so the parser's message stays on one line after the name.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

using ParserRead = std::function<xmlDoc*(xmlParserCtxt*)>;

XmlDocument parse(const std::string& name, std::string& error, const ParserRead& read)
{
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt) {
        error = UiText(9614, "out of memory");
        return nullptr;
    }
    // Errors stay in the context (read back below) instead of going to standard error.
    ctxt->sax->serror = [](void*, xmlErrorPtr) {};
    XmlDocument doc(read(ctxt.get()));
    // A document without a root element counts as a failure too; when the context recorded no
    // error, the fallback text is used.
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        const xmlError* e = xmlCtxtGetLastError(ctxt.get());
        error = name + ": " + (e && e->message ? trimmed(e->message) : UiText(9615, "no XML document"));
        return nullptr;
    }
    return doc;
}

// No DTD loading, no entity substitution (both off unless asked for), no network.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

} // namespace

XmlDocument ReadXmlFile(const std::string& path, std::string& error)
{
    xmlInitParser();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path + ": " + UiText(9613, "no such file");
        return nullptr;
    }
    return parse(path, error, [&](xmlParserCtxt* c) { return xmlCtxtReadFile(c, path.c_str(), nullptr, kParseOptions); });
}

XmlDocument ReadXmlText(const std::string& text, const std::string& name, std::string& error)
{
    xmlInitParser();
    // xmlCtxtReadMemory takes an int length, so larger text could not pass through the cast below.
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        error = name + ": " + UiText(9805, "too large");
        return nullptr;
    }
    return parse(name, error, [&](xmlParserCtxt* c) {
        return xmlCtxtReadMemory(c, text.data(), static_cast<int>(text.size()), name.c_str(), nullptr, kParseOptions);
    });
}

bool IsXmlElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

std::string XmlAttribute(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetNoNsProp(node, BAD_CAST name);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    // xmlGetNoNsProp allocates the value, which is released once it has been copied into the
    // string.
    xmlFree(value);
    return text;
}

std::string XmlText(const xmlNode* node)
{
    std::string text;
    appendText(node, text);
    return text;
}
