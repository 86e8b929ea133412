#include "frame/core/uDicomObject.h"

#include "frame/core/ConsoleApp.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"

#include <filesystem>
#include <unistd.h>

namespace {

// An absolute path begins with '/', so a program can never read it as an option.
std::string programPath(const std::string& path)
{
    return path.empty() ? path : std::filesystem::absolute(path).lexically_normal().string();
}

// dcmodify's form of a tag: in parentheses, so the argument never begins with '-'. A path written whole
// ("(0008,1140)[0].(0008,1150)") stays as it is.
std::string tagArgument(const std::string& tag)
{
    return tag.starts_with('(') ? tag : "(" + tag + ")";
}

// dcmodify's arguments for one change of `file`.
std::vector<std::string> changeArguments(const DicomChange& change, const std::string& file)
{
    if (change.kind == DicomChange::Kind::Erase)
        return {"-nb", "-e", tagArgument(change.tag), file};
    return {"-nb", change.kind == DicomChange::Kind::Insert ? "-i" : "-m", tagArgument(change.tag) + "=" + change.value,
        file};
}

// The temporary folder + the file's name without folder and extension + ".xml".
std::string defaultXmlFileName(const std::string& fileName)
{
    return ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()) + FileNameNoExt(fileName) + ".xml";
}

} // namespace

void RunXmlConversion(XmlConversion& c)
{
    ::unlink(c.xmlPath.c_str());
    c.output.clear();
    try {
        c.exitCode = RunConsoleApp(c.command.front(), {c.command.begin() + 1, c.command.end()}, &c.output,
            [&c](pid_t, const std::string& line) { c.lastLine = line; }, c.xmlPath);
        if (c.exitCode != 0)
            ::unlink(c.xmlPath.c_str()); // no empty or cut XML of a file dcm2xml could not read
    } catch (...) {
        c.error = std::current_exception();
    }
}

TDicomObject::TDicomObject(std::string fileName, MessageReceiver* wnd)
    : m_wnd(wnd),
      m_fileName(std::move(fileName)),
      m_xmlFileName(defaultXmlFileName(m_fileName))
{
    TLogWin::Instance().SetTarget(m_output, m_wnd);
}

::CommandLine TDicomObject::prepare(const std::string& program, std::vector<std::string> arguments,
    const std::string& stdoutFile)
{
    m_output->clear();
    ::CommandLine command{LocateConsoleApp(program)};
    command.insert(command.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
    m_commandLine = QuoteCommandLine(command);
    if (!stdoutFile.empty())
        m_commandLine += " > " + QuoteCommandLine({stdoutFile});
    LogFile::instance().add(m_commandLine);
    return command;
}

uint32_t TDicomObject::run(const ::CommandLine& command, const std::string& stdoutFile)
{
    return RunConsoleApp(command.front(), {command.begin() + 1, command.end()}, m_output.get(),
        [this](pid_t, const std::string& line) { m_lastLine = line; }, stdoutFile);
}

// dcm2xml writes the XML to its standard output and this process writes it into the file, so that a file that
// cannot be written whole (a full temporary folder) is known: EConsoleAppError, and no file.
uint32_t TDicomObject::ConvertToXml(const std::string& outputPath)
{
    XmlConversion c;
    c.xmlPath = programPath(outputPath.empty() ? m_xmlFileName : outputPath);
    c.command = prepare("dcm2xml", {programPath(m_fileName)}, c.xmlPath);
    RunXmlConversion(c);
    m_output->assign(c.output.begin(), c.output.end());
    if (c.error)
        std::rethrow_exception(c.error);
    m_lastLine = c.lastLine;
    return c.exitCode;
}

XmlConversion TDicomObject::XmlConversionOf(const std::string& fileName)
{
    XmlConversion c;
    c.xmlPath = programPath(defaultXmlFileName(fileName));
    c.command = {LocateConsoleApp("dcm2xml"), programPath(fileName)};
    return c;
}

uint32_t TDicomObject::AdoptXmlConversion(const XmlConversion& c)
{
    m_output->assign(c.output.begin(), c.output.end());
    m_commandLine = QuoteCommandLine(c.command) + " > " + QuoteCommandLine({c.xmlPath});
    LogFile::instance().add(m_commandLine);
    if (c.error)
        std::rethrow_exception(c.error);
    m_lastLine = c.lastLine;
    return c.exitCode;
}

uint32_t TDicomObject::DumpToText(const std::string& outputPath, bool utf8)
{
    std::string text = programPath(outputPath.empty() ? m_fileName + ".txt" : outputPath);
    if (utf8)
        if (uint32_t code = run(prepare("dcmdump", {"+U8", "+L", programPath(m_fileName)}, text), text); code == 0)
            return code;
    return run(prepare("dcmdump", {"+L", programPath(m_fileName)}, text), text);
}

void TDicomObject::ModifyTag(const std::string& tag, const std::string& value, bool insert)
{
    RunChanges({{insert ? DicomChange::Kind::Insert : DicomChange::Kind::Modify, tag, value}});
}

void TDicomObject::EraseTag(const std::string& tag)
{
    ::CommandLine command =
        prepare("dcmodify", changeArguments({DicomChange::Kind::Erase, tag, {}}, programPath(m_fileName)));
    RunConsoleApp(command.front(), {command.begin() + 1, command.end()}, m_output.get());
}

std::vector<::CommandLine> TDicomObject::ChangeCommands(const std::vector<DicomChange>& changes) const
{
    const std::string program = LocateConsoleApp("dcmodify");
    std::vector<::CommandLine> commands;
    for (const DicomChange& change : changes) {
        ::CommandLine& command = commands.emplace_back(::CommandLine{program});
        for (std::string& argument : changeArguments(change, programPath(m_fileName)))
            command.push_back(std::move(argument));
    }
    return commands;
}

void TDicomObject::RunChanges(const std::vector<DicomChange>& changes)
{
    if (changes.empty())
        return;
    std::vector<::CommandLine> commands = ChangeCommands(changes);
    m_output->clear();
    for (const ::CommandLine& command : commands) {
        m_commandLine = QuoteCommandLine(command);
        LogFile::instance().add(m_commandLine);
    }
    StartActionThread(std::move(commands), m_thread, akDcmodify, ConfFile->LangText(1605), ConfFile->LangText(1606));
}
