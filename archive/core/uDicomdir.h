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

// ---- Files under DICOM file IDs ------------------------------------------------------------------------------
// A DICOMDIR refers to its files by file IDs: up to eight parts, each 1 to 8 of A-Z, 0-9 and '_', relative to the
// DICOMDIR's folder. Files whose names are no IDs go in through links named by IDs.

// A part of a file ID: 1 to 8 of A-Z, 0-9 and '_'.
bool IsDicomFileIdPart(std::string_view name);
// A relative path of at most eight parts, each a file ID part.
bool IsDicomFileIdPath(std::string_view path);
// A DICOM file with its meta information: "DICM" at byte 128.
bool IsPart10DicomFile(const std::string& path);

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

class TDicomdir {
public:
    struct MakeResult {
        uint32_t ExitCode = 0;
        // The files that did not go into the DICOMDIR, named as the caller named them: first those refused
        // before dcmmkdir ran (a name beginning with '-' or '+'), then those dcmmkdir reports it could not
        // add (it still exits 0 then). A file dcmmkdir found by itself in a folder keeps dcmmkdir's name.
        std::vector<std::string> LeftOut;
    };

    // Builds the DICOMDIR at `dicomdirPath` (empty: AppFolder + "DICOMDIR"). dcmmkdir writes it under a
    // temporary name beside the path, which takes the path only when dcmmkdir ended well and wrote it: a DICOMDIR
    // already there is replaced only by a whole new one, and stays when the build fails or is cut short.
    // `options` go first, each one argument. With a base folder the files are names relative to it and it
    // becomes the input folder; without one they are paths, and their nearest common folder becomes the input
    // folder (dcmmkdir takes no absolute file names). An empty list lets dcmmkdir take every file below the
    // input folder. The names are the file IDs as they stand, so each part of a name must be a file ID part
    // (IsDicomFileIdPart); dcmmkdir leaves out what it cannot add, and indexes a file that lacks attributes
    // the records need with those invented.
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
    // The files below `folder`, in name order, that such a DICOMDIR takes: DICOM files with meta information,
    // not a DICOMDIR itself (nor one under a temporary name), not behind a link, not in the link folder directly
    // below `folder`.
    static std::vector<std::string> DicomFilesBelow(const std::string& folder);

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

// Where the DICOMDIR browser has the XML of a DICOMDIR written: the temporary folder made absolute, the
// DICOMDIR's file name without its extension, and ".XML". ConfFile must be set.
std::string DicomdirXmlPath(const std::string& dicomdirPath);

// The names of the files dcmmkdir reports it could not add, in its order: the lines after its
// "W: N file(s) cannot be added to DICOMDIR:" line. When no file went in ("no good files"), dcmmkdir lists
// none: the files its error lines name ("... in filename: NAME", "... reading file: NAME"), each once.
std::vector<std::string> DcmmkdirLeftOut(const std::vector<std::string>& output);
