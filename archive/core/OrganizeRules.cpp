/*
 * Builds the folder and file names that organizing gives DICOM files from their header values,
 * following an OrganizeTemplate of on/off boxes, a separator, a substitute and an unknown text.
 * Each level's name joins the values of its boxes in a fixed order, falls back to the unknown text
 * and passes through SafeOrganizeName, which replaces forbidden characters and caps the byte
 * length. OrganizedTargetFolder first reuses folders the catalogue already holds for the series,
 * study or patient, and builds a path under the destination only when none is found. The template
 * is stored in the catalogue as named options, and CheckOrganizeApply validates the inputs before
 * a run.
 */
#include "archive/core/OrganizeRules.h"

#include "archive/core/uOrganizeDB.h"
#include "frame/core/uFunctions.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Each occurrence of from becomes the whole to string, which may be empty or longer.
std::string replaceAll(std::string_view text, char from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == from)
            out += to;
        else
            out += c;
    }
    return out;
}

// A name value: every '^' a blank, trimmed.
std::string spacedName(const std::string& value)
{
    return std::string(TrimText(replaceAll(value, '^', " ")));
}

// The name of a group: the unknown text when a box is on but nothing came of it; then made safe.
std::string finishedName(std::string name, bool anyBox, const OrganizeTemplate& naming)
{
    // An empty name stays empty when no box of the level is on; with a box on but no values it
    // becomes the unknown text before being made safe.
    if (name.empty() && anyBox)
        name = naming.Unknown;
    return SafeOrganizeName(name, naming);
}

bool holdsForbidden(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), IsForbiddenInOrganizeName);
}

fs::path comparable(const std::string& folder)
{
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists, so links and ".." compare by
    // target; on an error the path is only normalised lexically.
    fs::path p = fs::weakly_canonical(fs::absolute(WithoutTrailingSlashes(folder), ec), ec);
    if (ec)
        p = fs::absolute(folder, ec).lexically_normal();
    std::string text = WithoutTrailingSlashes(p.string());
    // Stripping trailing slashes turns the root into empty text, which is mapped back to "/";
    // "/data/in/" and "/data/in" give the same result.
    return text.empty() ? fs::path("/") : fs::path(text);
}

} // namespace

const std::vector<OrganizeOption>& OrganizeOptions()
{
    // Maps each stored option name to its box; this order is the order in which
    // WriteOrganizeTemplate stores the boxes.
    static const std::vector<OrganizeOption> options = {
        {"PatientName", &OrganizeTemplate::PatientName},       {"PatientID", &OrganizeTemplate::PatientID},
        {"StudyUID", &OrganizeTemplate::StudyUID},             {"StudyDescription", &OrganizeTemplate::StudyDescription},
        {"StudyDate", &OrganizeTemplate::StudyDate},           {"StudyTime", &OrganizeTemplate::StudyTime},
        {"SeriesUID", &OrganizeTemplate::SeriesUID},           {"SeriesModality", &OrganizeTemplate::SeriesModality},
        {"SeriesNumber", &OrganizeTemplate::SeriesNumber},     {"ImagesUID", &OrganizeTemplate::ImagesUID},
        {"ImagesName", &OrganizeTemplate::ImagesName}};
    return options;
}

bool OrganizeTemplate::*OrganizeOptionBox(std::string_view name)
{
    for (const OrganizeOption& option : OrganizeOptions())
        if (name == option.name)
            return option.box;
    // An unknown name gives a null member pointer.
    return nullptr;
}

void WriteOrganizeTemplate(TOrganizeDB& catalogue, const OrganizeTemplate& naming)
{
    // Only boxes that are on are written, with an empty value; ReadOrganizeTemplate treats the
    // presence of a name as on, so a box that is off is simply absent.
    for (const OrganizeOption& option : OrganizeOptions())
        if (naming.*option.box)
            catalogue.AddTemplateOption(option.name, "");
    // The three text options are always written, even when empty.
    catalogue.AddTemplateOption("TagSeparator", naming.TagSeparator);
    catalogue.AddTemplateOption("Unknown", naming.Unknown);
    catalogue.AddTemplateOption("Substitute", naming.Substitute);
}

OrganizeTemplate ReadOrganizeTemplate(TOrganizeDB& catalogue)
{
    OrganizeTemplate naming;
    for (const OrganizeOption& option : OrganizeOptions())
        naming.*option.box = catalogue.HasTemplateOption(option.name);
    naming.TagSeparator = catalogue.GetTemplateValue("TagSeparator");
    naming.Unknown = catalogue.GetTemplateValue("Unknown");
    naming.Substitute = catalogue.GetTemplateValue("Substitute");
    return naming;
}

bool IsForbiddenInOrganizeName(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes and DEL are forbidden along with the listed characters, while bytes from 0x80
    // up pass, so UTF-8 names keep their letters.
    return byte < 0x20 || byte == 0x7f || std::string_view("/\\*?<>|:\"").find(c) != std::string_view::npos;
}

std::string ShortenedName(std::string_view name, size_t maxBytes)
{
    if (name.size() <= maxBytes)
        return std::string(name);
    // For "ab" followed by a two-byte letter and maxBytes 3, name[3] is the letter's second byte,
    // so end backs up to 2 and the result is "ab" rather than half a character.
    size_t end = maxBytes;
    // Back to the first byte of a character: UTF-8 continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return std::string(name.substr(0, end));
}

std::string SafeOrganizeName(std::string_view name, const OrganizeTemplate& naming)
{
    // A substitute stored by an earlier version may hold what names may not (Apply refuses it now): that goes.
    std::string substitute = naming.Substitute;
    // Forbidden characters are removed from the substitute itself so a replacement cannot bring
    // one back; an empty substitute simply deletes them.
    std::erase_if(substitute, IsForbiddenInOrganizeName);
    std::string safe;
    safe.reserve(name.size());
    for (char c : name) {
        if (IsForbiddenInOrganizeName(c))
            safe += substitute;
        else
            safe += c;
    }
    // A name of only "." or ".." would name the folder itself or its parent, so it becomes the
    // unknown text. Example: "a/b" with substitute "_" becomes "a_b" before shortening.
    if (safe == "." || safe == "..")
        safe = naming.Unknown;
    return ShortenedName(safe, kMaxOrganizeNameBytes);
}

void JoinOrganizeName(std::string& name, std::string_view part, const std::string& separator)
{
    // The separator goes only between parts, but an empty part after a non-empty name still adds
    // it: "A" joined with "" gives "A" plus the separator.
    if (name.empty())
        name = part;
    else
        name.append(separator).append(part);
}

std::string PatientFolderName(const OrganizeTemplate& naming, const HeaderValue& value)
{
    std::string name;
    // The name comes first and the ID second: "A^B" and "123" with separator "_" give "A B_123".
    if (naming.PatientName)
        name = spacedName(TagValue(value, tags::PatientName));
    if (naming.PatientID)
        JoinOrganizeName(name, TagValue(value, tags::PatientId), naming.TagSeparator);
    return finishedName(std::move(name), naming.PatientName || naming.PatientID, naming);
}

std::string StudyFolderName(const OrganizeTemplate& naming, const HeaderValue& value)
{
    std::string name;
    if (naming.StudyUID)
        name = TagValue(value, tags::StudyInstanceUid);
    if (naming.StudyDescription)
        JoinOrganizeName(name, replaceAll(spacedName(TagValue(value, tags::StudyDescription)), '/', naming.Substitute), naming.TagSeparator);
    if (naming.StudyDate)
        JoinOrganizeName(name, TagValue(value, tags::StudyDate), naming.TagSeparator);
    if (naming.StudyTime)
        JoinOrganizeName(name, TagValue(value, tags::StudyTime), naming.TagSeparator);
    return finishedName(std::move(name),
                        naming.StudyUID || naming.StudyDescription || naming.StudyDate || naming.StudyTime, naming);
}

std::string SeriesFolderName(const OrganizeTemplate& naming, const HeaderValue& value)
{
    std::string name;
    if (naming.SeriesUID)
        name = TagValue(value, tags::SeriesInstanceUid);
    if (naming.SeriesModality)
        JoinOrganizeName(name, TagValue(value, tags::Modality), naming.TagSeparator);
    if (naming.SeriesNumber)
        JoinOrganizeName(name, TagValue(value, tags::SeriesNumber), naming.TagSeparator);
    return finishedName(std::move(name), naming.SeriesUID || naming.SeriesModality || naming.SeriesNumber, naming);
}

std::string OrganizedFileName(const OrganizeTemplate& naming, const HeaderValue& value, const std::string& sourcePath)
{
    std::string name;
    if (naming.ImagesName)
        name = FileNameNoExt(sourcePath);
    if (naming.ImagesUID)
        JoinOrganizeName(name, TagValue(value, tags::SopInstanceUid), naming.TagSeparator);
    // The fallback here is the literal "unknown", not the template's unknown text.
    if (name.empty())
        name = "unknown";
    return SafeOrganizeName(name, naming);
}

std::string OrganizedTargetFolder(const OrganizeTemplate& naming, const HeaderValue& value, TOrganizeDB* catalogue,
                                  const std::string& destination)
{
    // FindFolderByTag gets 3 for the series UID, 2 for the study UID and 1 for the patient ID or
    // name; with no catalogue or an empty tag value the lookup yields an empty string.
    auto below = [&](int level, DicomTag tag) -> std::string {
        if (!catalogue)
            return {};
        const std::string found = TagValue(value, tag);
        return found.empty() ? std::string() : catalogue->FindFolderByTag(GroupText(tag), ElementText(tag), found, level);
    };
    // Lookups go from the most specific level up: a known series folder is returned as it is, a
    // known study folder gets only the series name appended, a known patient folder gets study and
    // series; the catalogue's folder text is joined without an added separator.
    if (std::string series = below(3, tags::SeriesInstanceUid); !series.empty())
        return series;
    const std::string seriesName = SeriesFolderName(naming, value);
    if (std::string study = below(2, tags::StudyInstanceUid); !study.empty())
        return study + seriesName + "/";
    const std::string studyName = StudyFolderName(naming, value);
    std::string patient = below(1, tags::PatientId);
    // A patient folder is looked up by ID first, then by name.
    if (patient.empty())
        patient = below(1, tags::PatientName);
    if (!patient.empty())
        return patient + studyName + "/" + seriesName + "/";
    // Without any catalogue match the whole path is built under the destination, each level ending
    // in "/".
    return AddTrailingBackslash(destination) + PatientFolderName(naming, value) + "/" + studyName + "/" + seriesName + "/";
}

std::optional<ApplyRefusal> CheckOrganizeApply(const std::string& source, const std::string& destination,
                                               const std::string& substitute, const std::string& unknown,
                                               bool organizing)
{
    // Checks run in this order and the first failure is returned; without organizing only the two
    // folders need to be chosen.
    if (source.empty())
        return ApplyRefusal{5547, ApplyField::Source, "Choose the source folder."};
    if (destination.empty())
        return ApplyRefusal{5548, ApplyField::Destination, "Choose the destination folder."};
    if (!organizing)
        return std::nullopt;
    if (SameFolder(source, destination))
        return ApplyRefusal{5537, ApplyField::Substitute, "The source and destination folders are the same."};
    if (substitute.empty() || holdsForbidden(substitute))
        return ApplyRefusal{5535, ApplyField::Substitute,
                            "Give the text that replaces \"/\" (without \"/\", \"\\\", control characters or * ? < > | : \")."};
    // The unknown text may not be "." or ".." because it is itself used as a folder name,
    // including as the replacement for those names.
    if (unknown.empty() || holdsForbidden(unknown) || unknown == "." || unknown == "..")
        return ApplyRefusal{5536, ApplyField::Unknown,
                            "Give the text for missing values (without \"/\", \"\\\", control characters or * ? < > | : \", "
                            "other than \".\" and \"..\")."};
    return std::nullopt;
}

bool SameFolder(const std::string& a, const std::string& b)
{
    return comparable(a) == comparable(b);
}

std::vector<FoundFile> OrganizeSourceFiles(const std::string& folder, bool subfolders)
{
    return FilesBelow(folder, {subfolders, false});
}
