#include "archive/core/uDicomdir.h"

#include "archive/core/BatchSteps.h"
#include "archive/core/DicomdirReferences.h"

#include "frame/core/ConsoleApp.h"
#include "frame/core/LogFile.h"
#include "frame/core/TemporaryFolder.h"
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
#include <optional>
#include <strings.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// How many lines WithFirstLines adds one by one.
constexpr size_t kLinesShown = 20;
// The exit code of a build that made no DICOMDIR although dcmmkdir ended well.
constexpr uint32_t kNotMade = 1;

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

// The files dcmmkdir takes below `folder` when it is given none (it follows links), as names relative to the
// folder in name order; not `replaced` (the DICOMDIR the build replaces) nor a file under a temporary name.
std::vector<std::string> filesBelow(const fs::path& folder, const fs::path& replaced)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path() != replaced && !IsTemporaryFileName(it->path().filename().string()))
            names.push_back(it->path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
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
    return IsPart10DicomFile(RandomAccessFile(path)); // opens no database of ours (RandomAccessFile.h)
}

bool IsPart10DicomFile(const RandomAccessFile& file)
{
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

std::string DcmmkdirReason(const std::vector<std::string>& output, const std::string& name, const std::string& path)
{
    // The message of a line about the file, without the file: "file NAME: message" or "message: NAME".
    auto about = [&](std::string_view message) -> std::optional<std::string> {
        for (const std::string& n : {name, path}) {
            if (n.empty())
                continue;
            const std::string own = "file " + n + ": ";
            if (message.size() > own.size() && message.starts_with(own))
                return std::string(message.substr(own.size()));
            const std::string named = ": " + n;
            if (message.size() > named.size() && message.ends_with(named))
                return std::string(message.substr(0, message.size() - named.size()));
        }
        return std::nullopt;
    };
    std::string warned;
    for (const std::string& line : output) {
        if (line.size() < 3 || line.compare(1, 2, ": ") != 0)
            continue;
        const std::optional<std::string> reason = about(std::string_view(line).substr(3));
        if (!reason)
            continue;
        if (line[0] == 'E' || line[0] == 'F')
            return *reason; // an error leaves the file out
        if (line[0] == 'W')
            warned = *reason; // the last: what became of the file comes after what dcmmkdir noticed in it
    }
    return warned;
}

std::string DicomdirLeftOutText(const std::vector<DicomdirLeftOut>& leftOut)
{
    std::vector<std::string> lines;
    lines.reserve(leftOut.size());
    for (const DicomdirLeftOut& out : leftOut)
        lines.push_back(out.File + ": " + out.Reason);
    return WithFirstLines(UiText(9150, "Files not added to the DICOMDIR: %1.", {std::to_string(leftOut.size())}), lines);
}

std::string WithFirstLines(std::string text, const std::vector<std::string>& lines)
{
    for (size_t i = 0; i < lines.size() && i < kLinesShown; ++i)
        text += "\n" + lines[i];
    if (lines.size() > kLinesShown)
        text += "\n" + UiText(9762, "... and %1 more.", {std::to_string(lines.size() - kLinesShown)});
    return text;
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
    if (!baseFolder.empty()) {
        inputFolder = WithoutTrailingSlashes(absolutePath(baseFolder));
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
        arguments.insert(arguments.end(), {"+id", inputFolder});
    // No +m: it maps names to upper case, and a file ID that names no file on Linux must not be written; a name
    // that is no file ID is left out instead. +I: a file without Study ID, Patient ID or another attribute the
    // records must have is indexed all the same, the value invented, rather than left out.
    arguments.insert(arguments.end(), {"+D", staging, "+r", "-Nxc", "-W", "+I", "+Ipi"});
    std::vector<std::pair<std::string, std::string>> given; // the name dcmmkdir sees, the name the caller gave
    for (size_t i = 0; i < names.size(); ++i) {
        if (readAsOption(names[i])) {
            result.LeftOut.push_back({files[i], UiText(9763, "a name dcmmkdir would read as an option")});
            continue;
        }
        given.emplace_back(names[i], files[i]);
        arguments.push_back(names[i]);
    }
    if (!files.empty() && given.empty()) { // dcmmkdir would take every file below the input folder
        result.ExitCode = kNotMade;
        return result;
    }
    if (files.empty() && !inputFolder.empty())
        for (std::string& name : filesBelow(inputFolder, m_dicomdirPath))
            given.emplace_back(name, name);

    try {
        result.ExitCode = run("dcmmkdir", arguments);
    } catch (...) {
        ::unlink(staging.c_str());
        throw;
    }
    // What the DICOMDIR refers to, read back before it takes the path: none when none was made.
    std::set<std::string> referenced;
    std::error_code ec;
    if (result.ExitCode == 0 && !fs::is_regular_file(staging, ec)) {
        result.ExitCode = kNotMade;
    } else if (result.ExitCode == 0) {
        const std::optional<std::vector<std::string>> read = DicomdirReferencedFiles(staging);
        if (!read) {
            result.ExitCode = kNotMade;
            LogFile::instance().add("The DICOMDIR dcmmkdir wrote for " + m_dicomdirPath + " cannot be read back.");
        } else if (::rename(staging.c_str(), m_dicomdirPath.c_str()) != 0) {
            result.ExitCode = static_cast<uint32_t>(errno);
            LogFile::instance().add("The DICOMDIR " + m_dicomdirPath + " was not replaced: " + std::strerror(errno));
        } else {
            referenced.insert(read->begin(), read->end());
        }
    }
    ::unlink(staging.c_str()); // what a failed build left
    for (const auto& [name, callerName] : given) {
        if (referenced.count(name))
            continue;
        std::string reason = DcmmkdirReason(m_output, name, inputFolder + "/" + name);
        if (reason.empty())
            reason = UiText(5093, "dcmmkdir did not put it in the DICOMDIR");
        result.LeftOut.push_back({callerName, std::move(reason)});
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
            std::error_code ec;
            result.LeftOut.push_back({path, fs::exists(file, ec) ? UiText(9764, "no DICOM file with its meta information")
                                                                 : UiText(9765, "the file is not there")});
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
        for (const std::string& path : linked)
            result.LeftOut.push_back({path, error});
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
        result.ExitCode = kNotMade;
        return result;
    }
    MakeResult made = MakeDicomdir(ids, root.string(), {}, dicomdir.string());
    result.ExitCode = made.ExitCode;
    // The links of the DICOMDIR before, once the new one is in place.
    if (linking && made.ExitCode == 0)
        RemoveLinksExcept(links, std::vector<std::string>(linkIds.begin(), linkIds.begin() + static_cast<std::ptrdiff_t>(linked.size())));
    for (DicomdirLeftOut& out : made.LeftOut) {
        auto at = std::find(ids.begin(), ids.end(), out.File);
        if (at != ids.end())
            out.File = given[static_cast<size_t>(at - ids.begin())];
        result.LeftOut.push_back(std::move(out));
    }
    return result;
}

TDicomdir::FilesFound TDicomdir::DicomFilesBelow(const std::string& folder)
{
    FilesFound found;
    const std::string top = AddTrailingBackslash(absolutePath(folder));
    const std::string links = std::string(kDicomdirLinkFolder) + "/";
    for (const FoundFile& entry : FilesBelow(top, {true, true})) {
        if (entry.name.starts_with(links)) // the links of a DICOMDIR made before
            continue;
        if (!entry.unreachable.empty()) {
            found.Unreachable.push_back({top + entry.name, entry.unreachable});
            continue;
        }
        // Links, and what is no plain file, are no files of the set; nor is a DICOMDIR, or one being written
        // under a temporary name (left by a build that was cut short).
        const std::string name = fs::path(entry.name).filename().string();
        if (!entry.plain || strcasecmp(name.c_str(), "DICOMDIR") == 0 || IsTemporaryFileName(name))
            continue;
        // Opened once, as the walk found it: one too deep for the longest path the system takes is named with why.
        const std::string path = top + entry.name;
        RandomAccessFile file;
        if (std::string why = OpenFoundFile(path, file); !why.empty())
            found.Unreachable.push_back({path, std::move(why)});
        else if (IsPart10DicomFile(file))
            found.Files.push_back(path);
    }
    std::sort(found.Files.begin(), found.Files.end());
    return found;
}

TDicomdir::MakeResult TDicomdir::MakeDicomdirOver(const FilesFound& found, const std::string& dicomdirPath)
{
    MakeResult made = MakeDicomdirOver(found.Files, dicomdirPath);
    made.LeftOut.insert(made.LeftOut.end(), found.Unreachable.begin(), found.Unreachable.end());
    return made;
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
    return NewTemporaryFile(FileNameNoExt(dicomdirPath), ".XML");
}
