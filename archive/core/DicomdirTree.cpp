/*
 * Builds the DICOMDIR browser's tree from the XML that dcmdirreader writes. The XML is walked into
 * nodes of patients, studies, series and files, each node owning its children and pointing back to
 * its parent, and then every node gets its text and picture. LoadDicomdirTree runs the reader,
 * parses the XML, deletes it and builds the texts, while DicomdirTreeWarning and LostRecordText
 * turn the reader's warning lines into texts for the user. File paths go through ResolveInFolder,
 * which matches parts without regard to case and gives a file out only inside the base folder or
 * as a link in the program's own link folder.
 */
#include "archive/core/DicomdirTree.h"

#include "archive/core/DicomdirFileId.h"
#include "archive/core/PathInFolder.h"
#include "archive/core/XmlFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/UiText.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

constexpr int kTextUnreadable = 9804;  // a DICOMDIR that cannot be read
constexpr int kTextNoPatient = 9760;   // a DICOMDIR without patients
constexpr int kTextRecordsLost = 9761; // records the reader could not follow
// One record the reader could not follow, by why.
constexpr int kTextLinkBack = 10200;
constexpr int kTextLinkOutside = 10201;
constexpr int kTextFileIdLeftOut = 10202;
constexpr int kTextRecordLost = 10203;

// Strips spaces, tabs, CR and LF at both ends; a text made only of blanks returns empty before
// substr could be reached with npos.
std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

DicomdirNode& addChild(DicomdirNode& parent, DicomdirNode::Data data)
{
    // The node lives on the heap, so the returned reference and the children's parent pointers
    // stay valid when a later push_back moves the vector's unique_ptrs.
    auto child = std::make_unique<DicomdirNode>();
    child->data = std::move(data);
    child->parent = &parent;
    parent.children.push_back(std::move(child));
    return *parent.children.back();
}

// The child elements of `parent` named `name`, in document order.
template <class F>
void forEachChild(const xmlNode* parent, const char* name, F&& f)
{
    for (const xmlNode* c = parent->children; c; c = c->next)
        if (IsXmlElement(c, name))
            f(c);
}

void addFile(DicomdirNode& series, const xmlNode* element, const char* kind, const char* numberAttribute)
{
    std::string path = trimmed(XmlText(element));
    // A path that is empty, absolute, or has an empty, "." or ".." part gets no node at all, so
    // the tree never shows it.
    if (!IsSafeRelativePath(path))
        return;
    addChild(series, TImagesAttribute{.id = XmlAttribute(element, "id"),
                                      .number = XmlAttribute(element, numberAttribute),
                                      .path = path,
                                      .kind = kind});
}

void addSeries(DicomdirNode& study, const xmlNode* element)
{
    DicomdirNode& series = addChild(study, TSeriesAttribute{.id = XmlAttribute(element, "id"),
                                                            .modality = XmlAttribute(element, "modality"),
                                                            .seriesNumber = XmlAttribute(element, "series_number")});
    // One pass over the children, rather than forEachChild once per kind, keeps images and reports
    // interleaved in document order.
    for (const xmlNode* c = element->children; c; c = c->next) {
        if (IsXmlElement(c, "image"))
            addFile(series, c, "image", "image_number");
        else if (IsXmlElement(c, "structuredreport"))
            addFile(series, c, "structuredreport", "instance_number");
    }
}

void addStudy(DicomdirNode& patient, const xmlNode* element)
{
    DicomdirNode& study = addChild(patient, TStudyAttribute{.id = XmlAttribute(element, "id"),
                                                            .date = XmlAttribute(element, "date"),
                                                            .time = XmlAttribute(element, "time"),
                                                            .description = XmlAttribute(element, "description")});
    forEachChild(element, "series", [&](const xmlNode* c) { addSeries(study, c); });
}

// Every "patient" element at or below `element`, in document order; a patient's own content is not searched
// for further patients.
void addPatients(DicomdirNode& root, const xmlNode* element)
{
    if (IsXmlElement(element, "patient")) {
        DicomdirNode& patient = addChild(root, TPatientAttribute{.id = XmlAttribute(element, "id"),
                                                                 .patientName = XmlAttribute(element, "patient_name"),
                                                                 .patientId = XmlAttribute(element, "patient_id")});
        forEachChild(element, "study", [&](const xmlNode* c) { addStudy(patient, c); });
    }
    for (const xmlNode* c = element->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            addPatients(root, c);
}

struct NodeText {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const TPatientAttribute& p) const
    {
        std::string name = p.patientName;
        std::replace(name.begin(), name.end(), '^', ' ');
        return "(" + p.id + "): " + name;
    }
    std::string operator()(const TStudyAttribute& s) const { return "Study(" + s.id + "): " + s.description; }
    std::string operator()(const TSeriesAttribute& s) const { return "Series(" + s.id + "): " + s.modality; }
    std::string operator()(const TImagesAttribute& f) const
    {
        // Any kind other than "image" is shown as a report.
        return (f.kind == "image" ? "Image(" : "Report(") + f.number + "): " + f.path;
    }
};

void buildTexts(DicomdirNode& node)
{
    node.text = std::visit(NodeText{}, node.data);
    // The picture is the variant's index: 0 root, 1 patient, 2 study, 3 series, 4 file.
    node.imageIndex = static_cast<int>(node.level());
    for (auto& child : node.children)
        buildTexts(*child);
}

void collect(const DicomdirNode& node, const std::string& baseFolder, std::vector<std::string>& files)
{
    // Reports are skipped, and an image whose path ResolveInFolder rejects is left out without a
    // word.
    if (node.isImage())
        if (std::string path = ResolveInFolder(baseFolder, node.file()->path); !path.empty())
            files.push_back(std::move(path));
    for (const auto& child : node.children)
        collect(*child, baseFolder, files);
}

// The entry of `folder` that equals `name` without regard to case, the first in name order; empty when none.
std::string entryAnyCase(const fs::path& folder, const std::string& name)
{
    std::vector<std::string> matches;
    std::error_code ec;
    // A folder that cannot be read, or an error while iterating, ends the search with whatever
    // matches were found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (strcasecmp(entry.c_str(), name.c_str()) == 0)
            matches.push_back(entry);
    }
    // Taking the smallest match makes the pick independent of directory order: for "Img" with both
    // "IMG" and "img" on disk, "IMG" is taken, since upper-case letters sort first in ASCII.
    return matches.empty() ? std::string() : *std::min_element(matches.begin(), matches.end());
}

} // namespace

std::unique_ptr<DicomdirNode> ParseDicomdirXml(const std::string& xmlPath, std::string& error)
{
    XmlDocument doc = ReadXmlFile(xmlPath, error);
    if (!doc)
        return nullptr;
    auto root = std::make_unique<DicomdirNode>();
    addPatients(*root, xmlDocGetRootElement(doc.get()));
    return root;
}

void BuildTree(DicomdirNode& root)
{
    buildTexts(root);
    // Set after buildTexts, which gave the root an empty text; the count is of the root's direct
    // children, the patients.
    root.text = "List of: " + std::to_string(root.children.size()) + " patients";
}

std::unique_ptr<DicomdirNode> LoadDicomdirTree(TDicomdir& reader, std::string& error)
{
    error.clear();
    std::unique_ptr<DicomdirNode> root;
    if (reader.ReadDicomdir() == 0)
        root = ParseDicomdirXml(reader.XmlPath(), error);
    else
        error = "dcmdirreader: " + std::to_string(reader.ExitCode());
    // Read: the XML is of no more use.
    std::error_code ec;
    // Removed whether or not parsing succeeded; a removal that fails is ignored.
    fs::remove(reader.XmlPath(), ec);
    if (root) {
        BuildTree(*root);
        return root;
    }
    // Why, as the reader said it (its error lines), else as the parser did.
    std::string reason;
    // Each error line loses its "E: " prefix, and the lines are joined by newlines; when there is
    // at least one, they replace the parser's message.
    for (const std::string& line : reader.Output())
        if (line.starts_with("E: "))
            reason += (reason.empty() ? "" : "\n") + line.substr(3);
    // Without settings the text 9804 is left out, and only the DICOMDIR's path and the reason
    // remain.
    error = (ConfFile ? ConfFile->LangText(kTextUnreadable) + " " : std::string()) + reader.DicomdirPath() + "\n" +
            (reason.empty() ? error : reason);
    return nullptr;
}

std::string DicomdirTreeWarning(const TDicomdir& reader, const DicomdirNode& root)
{
    std::vector<std::string> lost;
    for (const std::string& line : reader.Output())
        if (line.starts_with("W: "))
            lost.push_back(LostRecordText(line));
    std::string text;
    // No patients comes first: text 9760 is chosen even when no record was lost, and any lost
    // records are listed under it instead of under 9761.
    if (root.children.empty())
        text = UiText(kTextNoPatient, "The DICOMDIR holds no patient records:");
    else if (!lost.empty())
        text = UiText(kTextRecordsLost, "Records of the DICOMDIR that cannot be followed are not shown:");
    else
        return {};
    return WithFirstLines(text + " " + reader.DicomdirPath(), lost);
}

std::string LostRecordText(std::string_view line)
{
    const std::string_view fileId = "W: [file-id] \"";
    if (line.starts_with(fileId)) {
        // The last occurrence of a closing quote followed by ": " ends the file ID, so an ID that
        // itself contains that sequence stays whole; a line without it falls through to the checks
        // below and ends as text 10203 unless another prefix matches.
        const size_t end = line.rfind("\": ");
        // The check on `end` rejects a match on the prefix's own closing quote, as in a line that
        // is just the prefix followed by ": x", which would give a negative length.
        if (end != std::string_view::npos && end >= fileId.size())
            return UiText(kTextFileIdLeftOut, "The file reference \"%1\" does not lead into the DICOMDIR's folder: its record is not shown.",
                          {std::string(line.substr(fileId.size(), end - fileId.size()))});
    }
    if (line.starts_with("W: [link-back] "))
        return UiText(kTextLinkBack, "A link between the records leads back to a record already read: what follows it is not shown.");
    if (line.starts_with("W: [link-outside] "))
        return UiText(kTextLinkOutside, "A link between the records leads where no record begins: what follows it is not shown.");
    return UiText(kTextRecordLost, "A record that cannot be followed is not shown.");
}

std::vector<const DicomdirNode*> TreeOrder(const DicomdirNode& node)
{
    // Pre-order: the node first, then each child's whole subtree in turn.
    std::vector<const DicomdirNode*> nodes{&node};
    for (const auto& child : node.children) {
        std::vector<const DicomdirNode*> below = TreeOrder(*child);
        nodes.insert(nodes.end(), below.begin(), below.end());
    }
    return nodes;
}

void ShowNodeInfo(const DicomdirNode& node, DicomdirInfo& info)
{
    // Walks up from the node to the root, so only the node's own level and the levels above it are
    // written; a file node matches no branch and sets no row itself.
    for (const DicomdirNode* n = &node; n; n = n->parent) {
        if (const auto* p = std::get_if<TPatientAttribute>(&n->data)) {
            info[InfoPatientName] = p->patientName;
            info[InfoPatientId] = p->patientId;
        } else if (const auto* s = std::get_if<TStudyAttribute>(&n->data)) {
            info[InfoStudyDescription] = s->description;
            info[InfoStudyDate] = s->date;
            info[InfoStudyTime] = s->time;
        } else if (const auto* s = std::get_if<TSeriesAttribute>(&n->data)) {
            info[InfoModality] = s->modality;
            info[InfoSeriesNumber] = s->seriesNumber;
        }
    }
}

std::vector<std::string> CollectImages(const DicomdirNode& node, const std::string& baseFolder)
{
    std::vector<std::string> files;
    collect(node, baseFolder, files);
    return files;
}

std::string NodeFilePath(const DicomdirNode& node, const std::string& baseFolder)
{
    // Unlike CollectImages, a report node's file is resolved too.
    return node.file() ? ResolveInFolder(baseFolder, node.file()->path) : std::string();
}

std::string ResolveInFolder(const std::string& baseFolder, const std::string& relativePath)
{
    // Checked before any disk access, so an unsafe path never reaches the case-insensitive lookup.
    if (!IsSafeRelativePath(relativePath) || baseFolder.empty())
        return {};
    const std::string base = AddTrailingBackslash(baseFolder);
    fs::path found;
    for (const std::string& part : SplitText(relativePath, "/")) {
        std::error_code ec;
        std::string name = part;
        // symlink_status makes a dangling link count as present, so it is not swapped for a
        // case-insensitive match, and a part with no match at all is kept as written. For
        // DICOM/IMG1 with dicom/Img1 on disk, both parts are replaced, giving the base followed by
        // dicom/Img1.
        if (!fs::exists(fs::symlink_status(fs::path(base) / found / part, ec)))
            if (std::string other = entryAnyCase(fs::path(base) / found, part); !other.empty())
                name = other;
        found /= name;
    }
    const std::string path = base + found.string();
    if (PathLiesInFolder(path, base))
        return path;
    // A link the program made itself for a DICOMDIR of its own: the file it points to.
    std::error_code ec;
    const fs::path own = ProgramLinkFolder();
    // Only a symlink lying directly in the link folder qualifies, compared as paths, and only when
    // its fully resolved target is a regular file.
    if (!own.empty() && fs::path(path).parent_path() == own && fs::is_symlink(path, ec)) {
        const fs::path target = fs::canonical(path, ec);
        if (!ec && fs::is_regular_file(target, ec))
            return target.string();
    }
    return {};
}

std::string ProgramLinkFolder()
{
    if (!ConfFile)
        return {};
    const std::string temp = ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder());
    // A temporary folder that is still relative after ToAbsolutePath gives no link folder, so no
    // link is accepted through it.
    if (temp.empty() || !fs::path(temp).is_absolute())
        return {};
    // Normalized so that the plain path comparison in ResolveInFolder is not thrown off by "."
    // parts or doubled separators coming from the settings.
    return (fs::path(temp) / kDicomdirLinkFolder).lexically_normal().string();
}
