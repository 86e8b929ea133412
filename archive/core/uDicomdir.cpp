#include "archive/core/uDicomdir.h"

#include "frame/core/ConsoleApp.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/FileIo.h"
#include "platform/ProcessRunner.h"
#include "platform/UiText.h"

#include "imagefiles/HeaderFields.h"
#include "imagefiles/RandomAccessFile.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <strings.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The marker line of dcmmkdir's list of the files it left out; each name follows on a line of its own.
constexpr std::string_view kLeftOutMarker = "file(s) cannot be added to DICOMDIR:";
constexpr std::string_view kLeftOutItem = "W:   ";
constexpr std::string_view kNoGoodFiles = "no good files: DICOMDIR not created";

std::string absolutePath(const std::string& path)
{
    return fs::absolute(path).lexically_normal().string();
}

// dcmmkdir reads an argument that begins with '-' or '+' as an option, whatever stands before it.
bool readAsOption(const std::string& name)
{
    return !name.empty() && (name.front() == '-' || name.front() == '+');
}

// The deepest folder that holds every path (all absolute and normal).
fs::path commonFolder(const std::vector<fs::path>& paths)
{
    fs::path common = paths.front().parent_path();
    for (const fs::path& p : paths) {
        fs::path folder = p.parent_path();
        fs::path shared;
        for (auto a = common.begin(), b = folder.begin(); a != common.end() && b != folder.end() && *a == *b; ++a, ++b)
            shared /= *a;
        common = shared;
    }
    return common;
}

} // namespace

bool IsDicomFileIdPart(std::string_view name)
{
    return !name.empty() && name.size() <= 8 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool IsDicomFileIdPath(std::string_view path)
{
    int parts = 0;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('/', start);
        if (++parts > 8 || !IsDicomFileIdPart(path.substr(start, end == std::string_view::npos ? end : end - start)))
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

bool IsPart10DicomFile(const std::string& path)
{
    const RandomAccessFile file(path); // opens no database of ours (RandomAccessFile.h)
    uint8_t magic[4] = {};
    return file.readAt(128, magic) == 4 && std::string_view(reinterpret_cast<const char*>(magic), 4) == "DICM";
}

std::vector<std::string> AssignFileIds(const std::vector<std::string>& proposed, std::set<std::string>& taken)
{
    std::vector<std::string> ids(proposed.size());
    for (size_t i = 0; i < proposed.size(); ++i) {
        std::string id = UpperCase(proposed[i]);
        if (IsDicomFileIdPart(id) && taken.insert(id).second)
            ids[i] = std::move(id);
    }
    int next = 1;
    for (std::string& id : ids) {
        if (!id.empty())
            continue;
        char number[16];
        do
            std::snprintf(number, sizeof number, "IM%06d", next++);
        while (taken.count(number));
        taken.insert(number);
        id = number;
    }
    return ids;
}

bool PlaceLinksUnderFileIds(const std::string& folder, const std::vector<std::string>& ids,
                            const std::vector<std::string>& targets, bool relative, std::string& error)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        error = folder + ": " + (ec ? ec.message() : UiText(9806, "not a folder"));
        return false;
    }
    RemoveStaleTemporaryFiles(folder);
    const fs::path base = fs::absolute(folder).lexically_normal();
    for (size_t i = 0; i < ids.size() && i < targets.size(); ++i) {
        const fs::path target = fs::absolute(targets[i]).lexically_normal();
        fs::path pointsTo = relative ? target.lexically_relative(base) : target;
        if (pointsTo.empty())
            pointsTo = target;
        const fs::path link = base / ids[i];
        const std::string temp = TemporaryNameBeside(link.string());
        fs::create_symlink(pointsTo, temp, ec);
        if (!ec)
            fs::rename(temp, link, ec);
        if (ec) {
            fs::remove(temp, ec);
            error = link.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

void RemoveLinksExcept(const std::string& folder, const std::vector<std::string>& ids)
{
    const std::set<std::string> kept(ids.begin(), ids.end());
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_symlink(ec) && !kept.count(it->path().filename().string()))
            fs::remove(it->path(), ec);
}

bool LinkUnderFileIds(const std::string& folder, const std::vector<std::string>& ids,
                      const std::vector<std::string>& targets, bool relative, std::string& error)
{
    if (!PlaceLinksUnderFileIds(folder, ids, targets, relative, error))
        return false;
    RemoveLinksExcept(folder, ids);
    return true;
}

std::vector<std::string> DcmmkdirLeftOut(const std::vector<std::string>& output)
{
    std::vector<std::string> names;
    bool inList = false;
    bool listed = false;
    bool noneGood = false;
    for (const std::string& line : output) {
        if (line.find(kLeftOutMarker) != std::string::npos) {
            inList = listed = true;
            continue;
        }
        noneGood = noneGood || line.find(kNoGoodFiles) != std::string::npos;
        if (inList && line.size() > kLeftOutItem.size() && line.compare(0, kLeftOutItem.size(), kLeftOutItem) == 0)
            names.push_back(line.substr(kLeftOutItem.size()));
        else
            inList = false;
    }
    if (listed || !noneGood)
        return names;
    // No file went in, and dcmmkdir lists none: the files its error lines name, each once.
    for (const std::string& line : output) {
        if (!line.starts_with("E: "))
            continue;
        for (std::string_view marker : {std::string_view("in filename: "), std::string_view("reading file: ")}) {
            const size_t at = line.rfind(marker);
            if (at == std::string::npos)
                continue;
            std::string name = line.substr(at + marker.size());
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
            break;
        }
    }
    return names;
}

uint32_t TDicomdir::run(const std::string& program, const std::vector<std::string>& arguments)
{
    m_output.clear();
    ::CommandLine command{LocateConsoleApp(program)};
    command.insert(command.end(), arguments.begin(), arguments.end());
    m_commandLine = QuoteCommandLine(command);
    LogFile::instance().add(m_commandLine);
    // The programs write their messages to standard error; their standard output carries nothing of use.
    m_exitCode = RunConsoleApp(command.front(), arguments, &m_output, {}, "/dev/null");
    LogFile::instance().addLines(m_output);
    return m_exitCode;
}

TDicomdir::MakeResult TDicomdir::MakeDicomdir(const std::vector<std::string>& files, const std::string& baseFolder,
                                              const std::vector<std::string>& options, const std::string& dicomdirPath)
{
    m_output.clear();
    m_dicomdirPath = absolutePath(dicomdirPath.empty() ? AppFolder + "DICOMDIR" : dicomdirPath);
    // The new DICOMDIR is written beside the old one, which stays until the new one is whole.
    RemoveStaleTemporaryFiles(fs::path(m_dicomdirPath).parent_path().string());
    const std::string staging = TemporaryNameBeside(m_dicomdirPath);

    MakeResult result;
    std::string inputFolder;
    std::vector<std::string> names;
    std::map<std::string, std::string> callerName; // the name dcmmkdir sees -> the name the caller gave
    if (!baseFolder.empty()) {
        inputFolder = absolutePath(baseFolder);
        names = files;
    } else if (!files.empty()) {
        std::vector<fs::path> paths;
        for (const std::string& f : files)
            paths.push_back(absolutePath(f));
        fs::path common = commonFolder(paths);
        inputFolder = common.string();
        for (size_t i = 0; i < files.size(); ++i)
            names.push_back(paths[i].lexically_relative(common).string());
    }
    std::vector<std::string> arguments = options;
    if (!inputFolder.empty())
        arguments.insert(arguments.end(), {"+id", WithoutTrailingSlashes(inputFolder)});
    // No +m: it maps names to upper case, and a file ID that names no file on Linux must not be written; a name
    // that is no file ID is left out instead. +I: a file without Study ID, Patient ID or another attribute the
    // records must have is indexed all the same, the value invented, rather than left out.
    arguments.insert(arguments.end(), {"+D", staging, "+r", "-Nxc", "-W", "+I", "+Ipi"});
    for (size_t i = 0; i < names.size(); ++i) {
        if (readAsOption(names[i])) {
            result.LeftOut.push_back(files[i]);
            continue;
        }
        callerName.emplace(names[i], files[i]);
        arguments.push_back(names[i]);
    }

    try {
        result.ExitCode = run("dcmmkdir", arguments);
    } catch (...) {
        ::unlink(staging.c_str());
        throw;
    }
    std::error_code ec;
    if (result.ExitCode == 0 && fs::is_regular_file(staging, ec)) {
        if (::rename(staging.c_str(), m_dicomdirPath.c_str()) != 0) {
            result.ExitCode = static_cast<uint32_t>(errno);
            LogFile::instance().add("The DICOMDIR " + m_dicomdirPath + " was not replaced: " + std::strerror(errno));
        }
    }
    ::unlink(staging.c_str()); // what a failed build left
    for (const std::string& name : DcmmkdirLeftOut(m_output)) {
        auto known = callerName.find(name);
        result.LeftOut.push_back(known != callerName.end() ? known->second : name);
    }
    return result;
}

TDicomdir::MakeResult TDicomdir::MakeDicomdirOver(const std::vector<std::string>& paths,
                                                  const std::string& dicomdirPath)
{
    const fs::path dicomdir = absolutePath(dicomdirPath.empty() ? AppFolder + "DICOMDIR" : dicomdirPath);
    const fs::path root = dicomdir.parent_path();
    const std::string links = (root / kDicomdirLinkFolder).string();

    MakeResult result;
    std::vector<std::string> ids;   // what dcmmkdir is given, relative to the root
    std::vector<std::string> given; // the caller's name of each
    std::vector<std::string> linked, proposed;
    for (const std::string& path : paths) {
        const fs::path file = absolutePath(path);
        if (!IsPart10DicomFile(file.string())) {
            result.LeftOut.push_back(path);
            continue;
        }
        const fs::path inside = file.lexically_relative(root);
        if (!inside.empty() && *inside.begin() != ".." && IsDicomFileIdPath(inside.string())) {
            ids.push_back(inside.string());
            given.push_back(path);
            continue;
        }
        linked.push_back(path);
        proposed.push_back(file.filename().string());
    }
    std::set<std::string> taken;
    const std::vector<std::string> linkIds = AssignFileIds(proposed, taken);
    std::string error;
    std::error_code ec;
    // The link folder is made, or its links of before cleared, only when there is something to link or clear.
    const bool linking = !linked.empty() || fs::exists(links, ec);
    if (linking && !PlaceLinksUnderFileIds(links, linkIds, linked, true, error)) {
        // A file system without links (FAT): the files that need one stay out.
        LogFile::instance().add(error);
        result.LeftOut.insert(result.LeftOut.end(), linked.begin(), linked.end());
        linked.clear();
    }
    for (size_t i = 0; i < linked.size(); ++i) {
        ids.push_back(std::string(kDicomdirLinkFolder) + "/" + linkIds[i]);
        given.push_back(linked[i]);
    }
    if (ids.empty()) { // dcmmkdir would take every file below the root
        fs::remove(dicomdir, ec);
        if (linking)
            RemoveLinksExcept(links, {});
        m_dicomdirPath = dicomdir.string();
        result.ExitCode = 1;
        return result;
    }
    MakeResult made = MakeDicomdir(ids, root.string(), {}, dicomdir.string());
    result.ExitCode = made.ExitCode;
    // The links of the DICOMDIR before, once the new one is in place.
    if (linking && made.ExitCode == 0)
        RemoveLinksExcept(links, std::vector<std::string>(linkIds.begin(), linkIds.begin() + static_cast<std::ptrdiff_t>(linked.size())));
    for (const std::string& id : made.LeftOut) {
        auto at = std::find(ids.begin(), ids.end(), id);
        result.LeftOut.push_back(at == ids.end() ? id : given[static_cast<size_t>(at - ids.begin())]);
    }
    return result;
}

std::vector<std::string> TDicomdir::DicomFilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    const fs::path top = absolutePath(folder);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        if (entry.is_symlink(ec))
            continue;
        if (it.depth() == 0 && entry.path().filename() == kDicomdirLinkFolder) {
            it.disable_recursion_pending();
            continue;
        }
        // A DICOMDIR, and one being written under a temporary name (left by a build that was cut short), are no
        // files of the set.
        if (!entry.is_regular_file(ec) || strcasecmp(entry.path().filename().c_str(), "DICOMDIR") == 0 ||
            IsTemporaryFileName(entry.path().filename().string()))
            continue;
        if (IsPart10DicomFile(entry.path().string()))
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

uint32_t TDicomdir::ReadDicomdir()
{
    if (m_xmlPath.empty())
        m_xmlPath = m_dicomdirPath + ".xml";
    std::string xml = absolutePath(m_xmlPath);
    ::unlink(xml.c_str());
    return run("dcmdirreader", {absolutePath(m_dicomdirPath), xml});
}

std::string DicomdirXmlPath(const std::string& dicomdirPath)
{
    return ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()) + FileNameNoExt(dicomdirPath) + ".XML";
}
