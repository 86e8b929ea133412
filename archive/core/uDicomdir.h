#pragma once
// TDicomdir: builds a DICOMDIR over a set of files with dcmmkdir, and turns a DICOMDIR into the XML the
// DICOMDIR browser reads with dcmdirreader. Both programs run on the calling thread and are awaited. Each
// command line is written to the log file before the program starts; the program's messages (its standard
// error) go into Output() and, after the run, to the log file.
//
// Every path reaches the programs made absolute, so none can be read as an option. GUI thread only (the log
// file and the program folder are the running program's); AppFolder must be set.
#include <cstdint>
#include <string>
#include <vector>

class TDicomdir {
public:
    struct MakeResult {
        uint32_t ExitCode = 0;
        // The files that did not go into the DICOMDIR, named as the caller named them: first those refused
        // before dcmmkdir ran (a name beginning with '-' or '+'), then those dcmmkdir reports it could not
        // add (it still exits 0 then). A file dcmmkdir found by itself in a folder keeps dcmmkdir's name.
        std::vector<std::string> LeftOut;
    };

    // Builds the DICOMDIR at `dicomdirPath` (empty: AppFolder + "DICOMDIR"), deleting a file already there.
    // `options` go first, each one argument. With a base folder the files are names relative to it and it
    // becomes the input folder; without one they are paths, and their nearest common folder becomes the input
    // folder (dcmmkdir takes no absolute file names). An empty list lets dcmmkdir take every file below the
    // input folder. File IDs are the names upper-cased, so each part of a name must be a valid file ID
    // (8 characters at most: letters, digits and '_'); dcmmkdir leaves out what it cannot add.
    // Throws EConsoleAppError when dcmmkdir cannot be found or started.
    MakeResult MakeDicomdir(const std::vector<std::string>& files, const std::string& baseFolder,
                            const std::vector<std::string>& options, const std::string& dicomdirPath);

    // Writes the XML of DicomdirPath() to XmlPath() (empty: the DICOMDIR path + ".xml"), deleting a file
    // already there, and returns dcmdirreader's exit code (not 0: no XML). Throws EConsoleAppError when
    // dcmdirreader cannot be found or started.
    uint32_t ReadDicomdir();

    const std::string& DicomdirPath() const { return m_dicomdirPath; }
    void SetDicomdirPath(std::string path) { m_dicomdirPath = std::move(path); }
    const std::string& XmlPath() const { return m_xmlPath; }
    void SetXmlPath(std::string path) { m_xmlPath = std::move(path); }

    // The lines the last program wrote.
    const std::vector<std::string>& Output() const { return m_output; }
    // The last command line, as written to the log.
    const std::string& CommandLine() const { return m_commandLine; }

private:
    uint32_t run(const std::string& program, const std::vector<std::string>& arguments);

    std::vector<std::string> m_output;
    std::string m_dicomdirPath;
    std::string m_xmlPath;
    std::string m_commandLine;
};

// Where the DICOMDIR browser has the XML of a DICOMDIR written: the temporary folder made absolute, the
// DICOMDIR's file name without its extension, and ".XML". ConfFile must be set.
std::string DicomdirXmlPath(const std::string& dicomdirPath);

// The names of the files dcmmkdir reports it could not add, in its order: the lines after its
// "W: N file(s) cannot be added to DICOMDIR:" line.
std::vector<std::string> DcmmkdirLeftOut(const std::vector<std::string>& output);
