#pragma once
// TDicomdir: builds a DICOMDIR over a set of files with dcmmkdir, and turns a DICOMDIR into the XML the
// DICOMDIR browser reads with dcmdirreader. Both programs run on the calling thread and are awaited. Each
// command line is written to the log file before the program starts; the program's messages (its standard
// error) go into Output() and, after the run, to the log file.
//
// Every path reaches the programs made absolute, so none can be read as an option. GUI thread only (the log
// file and the program folder are the running program's); AppFolder must be set.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class RandomAccessFile;

// ---- Files under DICOM file IDs ------------------------------------------------------------------------------
// A DICOMDIR refers to its files by file IDs: up to eight parts, each 1 to 8 of A-Z, 0-9 and '_', relative to the
// DICOMDIR's folder. Files whose names are no IDs go in through links named by IDs.

// A part of a file ID: 1 to 8 of A-Z, 0-9 and '_'.
bool IsDicomFileIdPart(std::string_view name);
// A relative path of at most eight parts, each a file ID part.
bool IsDicomFileIdPath(std::string_view path);
// A DICOM file with its meta information: "DICM" at byte 128.
bool IsPart10DicomFile(const std::string& path);
bool IsPart10DicomFile(const RandomAccessFile& file);

// An ID for each file: its `proposed` name upper-cased when that is an ID part not yet taken, else the next free
// "IMnnnnnn". The proposed names are served first, so no file loses its own name to a number. Every ID given
// joins `taken`.
std::vector<std::string> AssignFileIds(const std::vector<std::string>& proposed, std::set<std::string>& taken);

// Makes `folder` (with its parents) hold `ids[i]` as a symbolic link to `targets[i]`, by a path relative to the
// folder with `relative`, else absolute, and no other link. Nothing but links in it is ever touched. False, with
// the reason in `error`, when the folder cannot be made or a link cannot be.
bool LinkUnderFileIds(const std::string& folder, const std::vector<std::string>& ids,
                      const std::vector<std::string>& targets, bool relative, std::string& error);
// The first half of LinkUnderFileIds: each link is made under a temporary name and renamed over the link of its
// ID, so a link that stays the same never goes missing; the other links stay.
bool PlaceLinksUnderFileIds(const std::string& folder, const std::vector<std::string>& ids,
                            const std::vector<std::string>& targets, bool relative, std::string& error);
// The second half: the links in `folder` that are none of `ids` go.
void RemoveLinksExcept(const std::string& folder, const std::vector<std::string>& ids);

// The folder beside a DICOMDIR where MakeDicomdirOver links the files whose paths are no file IDs.
inline constexpr std::string_view kDicomdirLinkFolder = "KXLINKS";

// A file a DICOMDIR build was given that the DICOMDIR it wrote does not refer to, and why.
struct DicomdirLeftOut {
    std::string File;   // as the caller named it
    std::string Reason; // dcmmkdir's message about the file, else the program's own words
    bool operator==(const DicomdirLeftOut&) const = default;
};

class TDicomdir {
public:
    struct MakeResult {
        uint32_t ExitCode = 0;
        // Every file given that the DICOMDIR does not refer to, in the order given: those refused before dcmmkdir
        // ran (a name beginning with '-' or '+'), then those missing from the DICOMDIR as it is read back (all of
        // them when no DICOMDIR was made). With an empty list, the files dcmmkdir found below the input folder.
        std::vector<DicomdirLeftOut> LeftOut;
    };

    // Builds the DICOMDIR at `dicomdirPath` (empty: AppFolder + "DICOMDIR"). dcmmkdir writes it under a
    // temporary name beside the path, which takes the path only when dcmmkdir ended well and what it wrote reads
    // back as a DICOMDIR: a DICOMDIR already there is replaced only by a whole new one, and stays when the build
    // fails or is cut short. The files it refers to, read back, tell which of those given it left out; dcmmkdir
    // does not list them all (a second file of one SOP instance goes unlisted).
    // `options` go first, each one argument. With a base folder the files are names relative to it and it
    // becomes the input folder; without one they are paths, and their nearest common folder becomes the input
    // folder (dcmmkdir takes no absolute file names). An empty list lets dcmmkdir take every file below the
    // input folder. The names are the file IDs as they stand, so each part of a name must be a file ID part
    // (IsDicomFileIdPart); dcmmkdir leaves out what it cannot add, and indexes a file that lacks attributes
    // the records need with those invented. The exit code is not 0 when no DICOMDIR was made.
    // Throws EConsoleAppError when dcmmkdir cannot be found or started.
    MakeResult MakeDicomdir(const std::vector<std::string>& files, const std::string& baseFolder,
                            const std::vector<std::string>& options, const std::string& dicomdirPath);

    // Builds the DICOMDIR at `dicomdirPath` over the DICOM files at `paths` so that every reference opens under
    // its exact name from the DICOMDIR's folder, as other readers look for it: a file inside that folder whose
    // path there is made of file IDs goes in under that path; every other one through a link in the folder
    // kDicomdirLinkFolder beside the DICOMDIR (named after the file when its name upper-cased is an ID, else
    // IMnnnnnn), which points to it by a relative path. Files that are no DICOM files with meta information,
    // files that need a link where none can be made (a file system without links), and those dcmmkdir cannot
    // add are left out and named as given. Without any file to add, no DICOMDIR is left at the path. The links
    // are replaced one by one, and the links the new DICOMDIR does not use go only once it has taken the path,
    // so the DICOMDIR there before stays whole until then.
    // Throws EConsoleAppError when dcmmkdir cannot be found or started.
    MakeResult MakeDicomdirOver(const std::vector<std::string>& paths, const std::string& dicomdirPath);
    // The DICOM files below a folder, and those of its files that cannot be reached, each with why.
    struct FilesFound {
        std::vector<std::string> Files;
        std::vector<DicomdirLeftOut> Unreachable;
    };
    // The files below `folder` (FilesBelow, hidden folders too), in name order, that such a DICOMDIR takes: DICOM
    // files with meta information, not a DICOMDIR itself (nor one under a temporary name), not behind a link, not
    // in the link folder directly below `folder`. A file, or a folder, that cannot be read (a path longer than the
    // system takes, no permission) is named with why.
    static FilesFound DicomFilesBelow(const std::string& folder);
    // The DICOMDIR over the files found: those that could not be reached are left out, named with why, after
    // those the build itself leaves out.
    MakeResult MakeDicomdirOver(const FilesFound& found, const std::string& dicomdirPath);

    // Writes the XML of DicomdirPath() to XmlPath() (empty: the DICOMDIR path + ".xml"), deleting a file
    // already there, and returns dcmdirreader's exit code (not 0: no XML). Throws EConsoleAppError when
    // dcmdirreader cannot be found or started.
    uint32_t ReadDicomdir();

    const std::string& DicomdirPath() const { return m_dicomdirPath; }
    void SetDicomdirPath(std::string path) { m_dicomdirPath = std::move(path); }
    const std::string& XmlPath() const { return m_xmlPath; }
    void SetXmlPath(std::string path) { m_xmlPath = std::move(path); }

    // The lines the last program wrote, and its exit code.
    const std::vector<std::string>& Output() const { return m_output; }
    uint32_t ExitCode() const { return m_exitCode; }
    // The last command line, as written to the log.
    const std::string& CommandLine() const { return m_commandLine; }

private:
    uint32_t run(const std::string& program, const std::vector<std::string>& arguments);

    std::vector<std::string> m_output;
    uint32_t m_exitCode = 0;
    std::string m_dicomdirPath;
    std::string m_xmlPath;
    std::string m_commandLine;
};

// Where the DICOMDIR browser has the XML of a DICOMDIR written: a new file of the temporary folder, of this
// reading alone (NewTemporaryFile), named after the DICOMDIR's file name without its extension, ending ".XML";
// two readings at once, in one program or two on one program folder, never meet. ConfFile must be set. Throws
// std::runtime_error when no file can be made there.
std::string DicomdirXmlPath(const std::string& dicomdirPath);

// Why dcmmkdir did not put the file it was given as `name` (read at `path`) in its DICOMDIR, from its messages:
// the first error that names the file, else the last warning that does ("directory record for this SOP
// instance already exists" after the warnings about the file's syntax or attributes). Without the level and
// without the file's name or path. Empty when no message names the file.
std::string DcmmkdirReason(const std::vector<std::string>& output, const std::string& name, const std::string& path);

// The files left out, for the user: text 9150 with their number, then a line "FILE: REASON" for each, the
// first 20 of them.
std::string DicomdirLeftOutText(const std::vector<DicomdirLeftOut>& leftOut);
// `text` and below it `lines`, one a line, the first 20 of them, then text 9762 with the number of the others.
std::string WithFirstLines(std::string text, const std::vector<std::string>& lines);
