#include "archive/core/uDicomdir.h"

#include "frame/core/ConsoleApp.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/ProcessRunner.h"

#include <filesystem>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The marker line of dcmmkdir's list of the files it left out; each name follows on a line of its own.
constexpr std::string_view kLeftOutMarker = "file(s) cannot be added to DICOMDIR:";
constexpr std::string_view kLeftOutItem = "W:   ";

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

std::vector<std::string> DcmmkdirLeftOut(const std::vector<std::string>& output)
{
    std::vector<std::string> names;
    bool inList = false;
    for (const std::string& line : output) {
        if (line.find(kLeftOutMarker) != std::string::npos) {
            inList = true;
            continue;
        }
        if (inList && line.size() > kLeftOutItem.size() && line.compare(0, kLeftOutItem.size(), kLeftOutItem) == 0)
            names.push_back(line.substr(kLeftOutItem.size()));
        else
            inList = false;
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
    uint32_t code = RunConsoleApp(command.front(), arguments, &m_output, {}, "/dev/null");
    LogFile::instance().addLines(m_output);
    return code;
}

TDicomdir::MakeResult TDicomdir::MakeDicomdir(const std::vector<std::string>& files, const std::string& baseFolder,
                                              const std::vector<std::string>& options, const std::string& dicomdirPath)
{
    m_output.clear();
    m_dicomdirPath = absolutePath(dicomdirPath.empty() ? AppFolder + "DICOMDIR" : dicomdirPath);
    ::unlink(m_dicomdirPath.c_str());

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
    arguments.insert(arguments.end(), {"+D", m_dicomdirPath, "+m", "+r", "-Nxc", "-W", "+Ipi"});
    for (size_t i = 0; i < names.size(); ++i) {
        if (readAsOption(names[i])) {
            result.LeftOut.push_back(files[i]);
            continue;
        }
        callerName.emplace(names[i], files[i]);
        arguments.push_back(names[i]);
    }

    result.ExitCode = run("dcmmkdir", arguments);
    for (const std::string& name : DcmmkdirLeftOut(m_output)) {
        auto known = callerName.find(name);
        result.LeftOut.push_back(known != callerName.end() ? known->second : name);
    }
    return result;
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
