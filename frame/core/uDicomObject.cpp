#include "frame/core/uDicomObject.h"
#include "platform/UiText.h"

#include "frame/core/ConsoleApp.h"
#include "frame/core/LogFile.h"
#include "frame/core/TemporaryFolder.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"

#include "platform/BesideCopy.h"
#include "platform/FileIo.h"

#include <dcmtk/config/osconfig.h> // DCM_DICT_DEFAULT_PATH: the dictionaries dcmtk's programs read by default

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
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

// The data dictionary dcmodify reads for an insert with a VR of its own: the dictionaries it reads by default,
// then a file that gives the tag that VR (a later entry of a tag replaces an earlier one). The file lies in
// the temporary folder, named after tag and VR; it is written each time, whole.
std::string dictionaryWithVr(const std::string& tag, const std::string& vr)
{
    std::string digits;
    for (char c : tag)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (digits.size() != 8 || vr.size() != 2 || !std::isupper(static_cast<unsigned char>(vr[0])) ||
        !std::isupper(static_cast<unsigned char>(vr[1])))
        throw std::invalid_argument("Not a tag and VR for dcmodify: " + tag + " " + vr);
    const std::string path = ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()) + "dcmodify-" + digits + "-" +
                             vr + ".dic";
    const std::string entry = "(" + digits.substr(0, 4) + "," + digits.substr(4) + ")\t" + vr + "\tKX" + digits +
                              "\t1-n\tKX\n";
    std::string error;
    if (!WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(entry.data()), entry.size()), error))
        throw std::runtime_error(error);
    const char* own = std::getenv("DCMDICTPATH");
    return std::string(own && *own ? own : DCM_DICT_DEFAULT_PATH) + ":" + path;
}

ChangedFileHandler& changedFileHandler()
{
    static ChangedFileHandler handler;
    return handler;
}

// The temporary folder + the file's name without folder and extension + ".xml".
std::string defaultXmlFileName(const std::string& fileName)
{
    return ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()) + FileNameNoExt(fileName) + ".xml";
}

// A header whose reading makes dcm2xml or dcmdump write more messages than this is not read: such a flood comes
// from data that is no header (a deflated data set of millions of empty elements, each told), and reading on
// would take minutes.
constexpr size_t kMaxHeaderMessages = 10000;

// dcm2xml's message for a file whose texts go beyond ASCII while it declares no character set.
constexpr std::string_view kNoCharacterSet = "SpecificCharacterSet (0008,0005) element absent";

// Takes out of dcm2xml's XML the Specific Character Set element it added to the data set for `+Ca`: the first
// one of the data set, which stands on a line of its own. The XML is copied line by line beside itself and takes
// its place whole. False when the file cannot be read or written.
bool dropAddedCharacterSet(const std::string& xmlPath)
{
    std::ifstream in(xmlPath, std::ios::binary);
    if (!in)
        return false;
    const std::string copy = TemporaryNameBeside(xmlPath);
    bool written = false;
    {
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        bool dataSet = false, dropped = false;
        std::string line;
        while (out && std::getline(in, line)) {
            if (dataSet && !dropped && line.starts_with("<element tag=\"0008,0005\"")) {
                dropped = true;
                continue;
            }
            dataSet = dataSet || line.find("<data-set") != std::string::npos;
            out << line;
            if (!in.eof())
                out << '\n';
        }
        out.flush();
        written = out.good() && in.eof();
    }
    if (!written || std::rename(copy.c_str(), xmlPath.c_str()) != 0) {
        ::unlink(copy.c_str());
        return false;
    }
    return true;
}

// One run of the command; its messages (standard error) into the conversion's output. dcm2xml writes the XML
// to its standard output and this process writes it into the file, so that a file that cannot be written whole
// (a full temporary folder) is known: EConsoleOutputError, and no file. No change rewrites the DICOM file in
// place (a changed copy takes its place by a rename), so dcm2xml reads it whole without waiting for a change.
uint32_t runDcm2xml(XmlConversion& c, const ::CommandLine& command)
{
    ::unlink(c.xmlPath.c_str());
    c.output.clear();
    return RunConsoleApp(command.front(), {command.begin() + 1, command.end()}, &c.output,
        [&c](pid_t, const std::string& line) { c.lastLine = line; }, c.xmlPath, kMaxHeaderMessages, c.stop.get());
}

// The walk that counts a header's elements goes on to a hundred times the bound, so that the user hears how many
// there are; past that, that there are more.
constexpr uint64_t kCountBeyondBound = 100;

} // namespace

void SetChangedFileHandler(ChangedFileHandler handler)
{
    changedFileHandler() = std::move(handler);
}

void RunXmlConversion(XmlConversion& c)
{
    try {
        if (c.maxElements > 0) {
            const uint64_t stopAfter = c.maxElements > UINT64_MAX / kCountBeyondBound ? UINT64_MAX
                                                                                      : c.maxElements * kCountBeyondBound;
            const std::optional<HeaderElementCount> counted = CountHeaderElements(c.dicomPath, stopAfter);
            if (counted && counted->elements > c.maxElements) {
                ::unlink(c.xmlPath.c_str()); // no older file's XML is taken for this one's
                c.counted = *counted;
                c.exitCode = kTooManyElements;
                return;
            }
        }
        c.exitCode = runDcm2xml(c, c.command);
        const bool noSet = std::any_of(c.output.begin(), c.output.end(),
            [](const std::string& line) { return line.find(kNoCharacterSet) != std::string::npos; });
        if (c.exitCode != 0 && c.exitCode != kOutputFlood && c.exitCode != kStoppedByCaller && noSet) {
            c.assumingLatin1 = c.command;
            c.assumingLatin1.insert(c.assumingLatin1.begin() + 1, {"+Ca", "latin-1"});
            c.exitCode = runDcm2xml(c, c.assumingLatin1);
            if (c.exitCode == 0 && !dropAddedCharacterSet(c.xmlPath))
                c.exitCode = 1;
        }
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
        [this](pid_t, const std::string& line) { m_lastLine = line; }, stdoutFile, kMaxHeaderMessages);
}

uint32_t TDicomObject::ConvertToXml(const std::string& outputPath)
{
    XmlConversion c = XmlConversionOf(m_fileName, outputPath.empty() ? m_xmlFileName : outputPath);
    RunXmlConversion(c);
    return AdoptXmlConversion(c);
}

XmlConversion TDicomObject::XmlConversionOf(const std::string& fileName, const std::string& xmlPath)
{
    XmlConversion c;
    c.xmlPath = programPath(xmlPath.empty() ? defaultXmlFileName(fileName) : xmlPath);
    c.dicomPath = programPath(fileName);
    c.command = {LocateConsoleApp("dcm2xml"), c.dicomPath};
    return c;
}

uint32_t TDicomObject::AdoptXmlConversion(const XmlConversion& c)
{
    *m_output = c.output;
    if (c.exitCode == kTooManyElements)
        return c.exitCode; // dcm2xml did not run
    const std::string into = " > " + QuoteCommandLine({c.xmlPath}); // the XML comes on its standard output
    m_commandLine = QuoteCommandLine(c.command) + into;
    LogFile::instance().add(m_commandLine);
    if (!c.assumingLatin1.empty()) {
        m_commandLine = QuoteCommandLine(c.assumingLatin1) + into;
        LogFile::instance().add(m_commandLine);
    }
    if (c.error)
        std::rethrow_exception(c.error);
    m_lastLine = c.lastLine;
    return c.exitCode;
}

uint32_t TDicomObject::DumpToText(const std::string& outputPath, bool utf8)
{
    std::string text = programPath(outputPath.empty() ? m_fileName + ".txt" : outputPath);
    if (utf8)
        if (uint32_t code = run(prepare("dcmdump", {"+U8", "+L", programPath(m_fileName)}, text), text);
            code == 0 || code == kOutputFlood)
            return code;
    return run(prepare("dcmdump", {"+L", programPath(m_fileName)}, text), text);
}

void TDicomObject::ModifyTag(const std::string& tag, const std::string& value, bool insert)
{
    RunChanges({{insert ? DicomChange::Kind::Insert : DicomChange::Kind::Modify, tag, value}});
}

void TDicomObject::EraseTag(const std::string& tag)
{
    m_output->clear();
    const JobFileChange change = fileChange();
    const ::CommandLine command = ChangeCommands({{DicomChange::Kind::Erase, tag, {}}}, change.copy).front();
    m_commandLine = QuoteCommandLine(command);
    LogFile::instance().add(m_commandLine);
    ChangeFileThroughCopy(change, nullptr,
        [&] { return RunConsoleApp(command.front(), {command.begin() + 1, command.end()}, m_output.get()) == 0; },
        [](const std::function<void()>& step) { step(); });
}

JobFileChange TDicomObject::fileChange()
{
    const std::string file = programPath(m_fileName);
    m_changedCopy = BesideCopyName(file);
    JobFileChange change{file, m_changedCopy, CopyJournalFolder(), {}};
    if (const ChangedFileHandler& handler = changedFileHandler())
        change.replaced = [handler, given = m_fileName](const std::string&) { return handler(given); };
    return change;
}

std::vector<::CommandLine> TDicomObject::ChangeCommands(const std::vector<DicomChange>& changes,
    const std::string& path) const
{
    const std::string program = LocateConsoleApp("dcmodify");
    std::vector<::CommandLine> commands;
    for (const DicomChange& change : changes) {
        ::CommandLine& command = commands.emplace_back(::CommandLine{program});
        for (std::string& argument : changeArguments(change, programPath(path)))
            command.push_back(std::move(argument));
        if (change.kind == DicomChange::Kind::Insert && !change.vr.empty())
            command.Environment = {"DCMDICTPATH=" + dictionaryWithVr(change.tag, change.vr)};
    }
    return commands;
}

std::vector<::CommandLine> TDicomObject::RunChanges(const std::vector<DicomChange>& changes)
{
    if (changes.empty())
        return {};
    JobFileChange change = fileChange();
    std::vector<::CommandLine> commands = ChangeCommands(changes, change.copy);
    m_output->clear();
    for (const ::CommandLine& command : commands) {
        m_commandLine = QuoteCommandLine(command);
        LogFile::instance().add(m_commandLine);
    }
    // The job reports to this object's list and window, whichever object registered last. It holds the file
    // locked while it runs, so the changes of one file never run at the same time.
    TLogWin::Instance().SetTarget(m_output, m_wnd);
    StartActionThread(commands, m_thread, akDcmodify, UiText(1605, "Done"), UiText(1606, "Operation interrupted"), {},
        std::move(change));
    return commands;
}
