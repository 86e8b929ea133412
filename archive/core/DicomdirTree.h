#pragma once
// The tree the DICOMDIR browser shows, without a window: the patients, studies, series, images and reports
// that dcmdirreader's XML lists, the texts of the tree's nodes, the values of the information grid for a node,
// and the files below a node.
//
// The paths in a DICOMDIR are outside input. A path that is absolute or has an empty, "." or ".." part is
// left out of the tree, and a file is given out (collected, opened) only when its path, links followed, lies
// inside the base folder; or when it is a link in the program's own link folder (ProgramLinkFolder), which the
// archive search and the create command fill for their DICOMDIRs: then the file it points to is given out.
// File IDs are upper case while the files on disk may not be: a path that does not exist as it stands is
// looked up part by part without regard to case.
#include "archive/core/DicomNodeAttributes.h"
#include "archive/core/uDicomdir.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct DicomdirNode {
    enum Level { Root, Patient, Study, Series, File };
    // No data for the root.
    using Data = std::variant<std::monostate, TPatientAttribute, TStudyAttribute, TSeriesAttribute, TImagesAttribute>;

    Data data;
    std::string text;   // as the tree shows it (BuildTree)
    int imageIndex = 0; // the node's picture: 0 root, 1 patient, 2 study, 3 series, 4 image or report
    DicomdirNode* parent = nullptr;
    std::vector<std::unique_ptr<DicomdirNode>> children;

    Level level() const { return static_cast<Level>(data.index()); }
    // The file data of an image or report node; none for other nodes.
    const TImagesAttribute* file() const { return std::get_if<TImagesAttribute>(&data); }
    bool isImage() const { return file() && file()->kind == "image"; }
    // 0 for the root, 1 for a patient ...
    int depth() const { return parent ? parent->depth() + 1 : 0; }
};

// The XML file that dcmdirreader wrote, as a tree below a root node (texts not yet made); none, with the
// parser's message in `error`, when the file is missing or not well-formed.
// Every element "patient" anywhere in the document is a patient; below it the child elements "study", below
// those "series", below those "image" and "structuredreport", in document order; other elements are passed
// over. A missing attribute reads as empty; a file's path is its text without the blanks at its ends.
std::unique_ptr<DicomdirNode> ParseDicomdirXml(const std::string& xmlPath, std::string& error);

// Gives every node its text and picture: the root "List of: N patients"; a patient "(id): name" with each '^'
// of the name a blank; "Study(id): description"; "Series(id): modality"; "Image(number): path" and
// "Report(number): path".
void BuildTree(DicomdirNode& root);

// What the DICOMDIR browser does to show a DICOMDIR: `reader` (its DICOMDIR and XML paths set) writes the XML,
// which is parsed, deleted and given its texts. None, with text 9804, the DICOMDIR's path and the reason in `error`, when
// the reader's exit code is not 0 (its error lines) or the XML cannot be parsed (the parser's message). Throws
// EConsoleAppError when dcmdirreader cannot be started.
std::unique_ptr<DicomdirNode> LoadDicomdirTree(TDicomdir& reader, std::string& error);

// What the user is to hear of a tree LoadDicomdirTree read: text 9760 and the DICOMDIR's path when it holds no
// patient, and the records the reader could not follow (a link that loops or leads outside the records, a file
// ID that is no safe path: its "W: " lines, each as LostRecordText says it) under text 9761, or under text 9760
// when they left no patient. Empty when the tree shows the whole DICOMDIR.
std::string DicomdirTreeWarning(const TDicomdir& reader, const DicomdirNode& root);
// One "W: " line of dcmdirreader in the user's language: a link back to a record already read (text 10200), a
// link to where no record begins (10201), a file ID left out, named (10202), else a record not followed (10203).
// Where in the file the record lies (the reader's byte offsets, in the log) is not said.
std::string LostRecordText(std::string_view line);

// The node and every node below it, in tree order (a node before its children).
std::vector<const DicomdirNode*> TreeOrder(const DicomdirNode& node);

// The information grid: the texts of its labels (number and English), and its values in the same rows.
struct DicomdirInfoLabel {
    int id;
    const char* english;
};
inline constexpr std::array<DicomdirInfoLabel, 7> kDicomdirInfoLabels{{{701, "Patient name"}, {703, "Patient ID"},
    {705, "Study description"}, {706, "Study date"}, {707, "Study time"}, {709, "Modality"}, {710, "Series number"}}};
enum DicomdirInfoRow { InfoPatientName, InfoPatientId, InfoStudyDescription, InfoStudyDate, InfoStudyTime,
                       InfoModality, InfoSeriesNumber };
using DicomdirInfo = std::array<std::string, 7>;

// Shows a node in the grid: the rows of the patient, study and series that hold the node (or that it is) get
// their values; the rows of the levels below the node keep theirs. The root changes nothing.
void ShowNodeInfo(const DicomdirNode& node, DicomdirInfo& info);

// The files of the image nodes at or below `node` (reports are not collected), in tree order, each as the
// base folder and its path (found without regard to case); files that do not lie inside the base folder are
// left out.
std::vector<std::string> CollectImages(const DicomdirNode& node, const std::string& baseFolder);

// The file of an image or report node as CollectImages gives it; empty for the other nodes and for a file
// that does not lie inside the base folder.
std::string NodeFilePath(const DicomdirNode& node, const std::string& baseFolder);

// The base folder (with a trailing '/') and the relative path, each part of it that does not exist as it
// stands replaced by the first entry of its folder, in name order, that equals it without regard to ASCII
// case. Empty when the path is not a safe relative one (IsSafeRelativePath), or when the result, links
// followed, does not lie inside the base folder and is no link of the program's own link folder (for which the
// file it points to is given).
std::string ResolveInFolder(const std::string& baseFolder, const std::string& relativePath);

// The link folder of the DICOMDIRs the program builds in its temporary folder (kDicomdirLinkFolder there, made
// absolute); empty without settings.
std::string ProgramLinkFolder();
