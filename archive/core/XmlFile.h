#pragma once
// XML files that other programs wrote (dcm2xml, dcmdirreader), parsed with libxml2 the safe way: nothing is
// loaded from the network, no DTD is read and no entity is expanded. libxml2 honours the encoding the file
// declares and hands the texts over as UTF-8. For the units of this folder, which link libxml2.
#include <libxml/tree.h>

#include <memory>
#include <string>

struct XmlDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocFree>;

// The document of the file at `path`; none, with the parser's message in `error`, when the file is missing or
// not well-formed XML (a broken or unknown encoding included).
XmlDocument ReadXmlFile(const std::string& path, std::string& error);
// The document held in `text`; `name` names it in `error`.
XmlDocument ReadXmlText(const std::string& text, const std::string& name, std::string& error);

// The node is an element of that name.
bool IsXmlElement(const xmlNode* node, const char* name);
// The attribute's value; empty when it is missing.
std::string XmlAttribute(const xmlNode* node, const char* name);
// The text of the node's descendants, as the DOM's textContent gives it; entity references are left out.
std::string XmlText(const xmlNode* node);
