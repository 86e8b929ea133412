#pragma once
// The rules that the file organizer and the batch converter share: the naming template of a destination, the
// names of the patient, study and series folders and of the copy built from header values, the target folder
// of a file (a folder the catalogue knows first, new folders otherwise), the checks of Apply and the list of
// source files.
//
// Every name built from header values stays one name inside the destination that any system takes: each '/',
// '\', control character (NUL, a tab, a line feed ...) and character Windows forbids in names (* ? < > | : ")
// becomes the substitute text, a name that is then "." or ".." becomes the unknown text, and a name longer than
// a file system takes (255 bytes) is shortened.
#include "frame/core/uFunctions.h"
#include "imagefiles/DicomTags.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TOrganizeDB;

struct OrganizeTemplate {
    // The naming boxes.
    bool PatientName = true;
    bool PatientID = false;
    bool StudyUID = false;
    bool StudyDescription = true;
    bool StudyDate = false;
    bool StudyTime = false;
    bool SeriesUID = false;
    bool SeriesModality = true;
    bool SeriesNumber = false;
    bool ImagesUID = false;
    bool ImagesName = true;
    // The texts between joined parts, for a missing value, and in place of a '/'.
    std::string TagSeparator = " - ";
    std::string Unknown = "unknown";
    std::string Substitute = " ";

    bool operator==(const OrganizeTemplate&) const = default;
};

// The template's options in their order, each with its naming box: "PatientName", "PatientID", "StudyUID",
// "StudyDescription", "StudyDate", "StudyTime", "SeriesUID", "SeriesModality", "SeriesNumber", "ImagesUID",
// "ImagesName".
struct OrganizeOption {
    const char* name;
    bool OrganizeTemplate::*box;
};
const std::vector<OrganizeOption>& OrganizeOptions();
// The box of an option name (exactly as listed); none for another name.
bool OrganizeTemplate::*OrganizeOptionBox(std::string_view name);

// Writes the template into the catalogue: one row with an empty value per checked box, in the option order,
// then "TagSeparator", "Unknown" and "Substitute" with their texts.
void WriteOrganizeTemplate(TOrganizeDB& catalogue, const OrganizeTemplate& naming);
// The catalogue's template: each box checked exactly when its option row exists, the three texts as stored.
OrganizeTemplate ReadOrganizeTemplate(TOrganizeDB& catalogue);

// A header value by group and element, four upper-case hexadecimal digits each ("0010", "0010"); empty when
// the file lacks it.
using HeaderValue = std::function<std::string(const std::string& group, const std::string& element)>;
// The value of `tag` through `value`.
inline std::string TagValue(const HeaderValue& value, DicomTag tag) { return value(GroupText(tag), ElementText(tag)); }

// `name` as one name of a folder or file: '/', '\', control characters and * ? < > | : " become the substitute
// text; "." and ".." then become the unknown text; a name longer than kMaxOrganizeNameBytes is shortened.
std::string SafeOrganizeName(std::string_view name, const OrganizeTemplate& naming);
// The most bytes a name of a folder or file may have on the file systems the destination may lie on.
inline constexpr size_t kMaxOrganizeNameBytes = 255;
// A character that no name made from header values keeps: '/', '\', a control character, * ? < > | : ".
bool IsForbiddenInOrganizeName(char c);
// `name` cut to at most `maxBytes` bytes, at the start of a UTF-8 character.
std::string ShortenedName(std::string_view name, size_t maxBytes);
// Joining: name + separator + part, or the part alone while the name is empty.
void JoinOrganizeName(std::string& name, std::string_view part, const std::string& separator);

// The folder names from the header values; empty when no box of the group is checked, the unknown text when
// a box is checked but the values give nothing.
std::string PatientFolderName(const OrganizeTemplate& naming, const HeaderValue& value);
std::string StudyFolderName(const OrganizeTemplate& naming, const HeaderValue& value);
std::string SeriesFolderName(const OrganizeTemplate& naming, const HeaderValue& value);
// The name of the copy (no extension): the source's name without folder and extension and/or the SOP
// Instance UID; "unknown" when that gives nothing.
std::string OrganizedFileName(const OrganizeTemplate& naming, const HeaderValue& value, const std::string& sourcePath);

// The folder a file goes to, ending in '/', by the first rule that applies: the catalogue's folder of its
// series (0020,000E); the folder of its study (0020,000D) + the series name; the folder of its patient by
// Patient ID (0010,0020), then by Patient's Name (0010,0010) as stored, + the study and series names;
// otherwise destination + patient, study and series names. Empty values are not looked up; without a
// catalogue only the last rule applies.
std::string OrganizedTargetFolder(const OrganizeTemplate& naming, const HeaderValue& value, TOrganizeDB* catalogue,
                                  const std::string& destination);

// The checks of Apply, in order: the source edit empty (text 5547), the destination edit empty (5548); when
// organizing also the two the same folder (5537, the focus to the substitute edit), the substitute text empty
// or holding a character no name keeps (IsForbiddenInOrganizeName, 5535), the unknown text empty, holding such
// a character, or "." or ".." (5536). None when all pass.
enum class ApplyField { Source, Destination, Substitute, Unknown };
struct ApplyRefusal {
    int text;
    ApplyField focus;
    const char* english = ""; // the text's English
    // Alike by the text's number and the focus: the English goes with the number.
    bool operator==(const ApplyRefusal& other) const { return text == other.text && focus == other.focus; }
};
std::optional<ApplyRefusal> CheckOrganizeApply(const std::string& source, const std::string& destination,
                                               const std::string& substitute, const std::string& unknown,
                                               bool organizing);
// The two name one folder: compared made absolute, with links and "." and ".." resolved as far as they exist.
bool SameFolder(const std::string& a, const std::string& b);

// The files below the folder as FilesBelow walks it (hidden folders left out), names relative to it; with
// `subfolders` off only the folder's own files. What cannot be reached is listed in its place with its reason: a
// folder it could not read (named with a trailing '/'; the source folder itself is "") or an entry it could not
// look at (gone meanwhile).
std::vector<FoundFile> OrganizeSourceFiles(const std::string& folder, bool subfolders);
