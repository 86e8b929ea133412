#include "archive/core/NetDicomService.h"

#include "archive/core/PathInFolder.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/Numbers.h"
#include "platform/PortHolder.h"
#include "platform/UiText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::string fourDigits(int n)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d", n);
    return buffer;
}

// The plain files directly in a folder, with what tells a rewritten file from the one that was there.
struct FileStamp {
    fs::file_time_type time;
    uintmax_t size = 0;
    bool operator==(const FileStamp&) const = default;
};
using FolderState = std::map<std::string, FileStamp>;

FolderState folderState(const std::string& folder)
{
    FolderState state;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc))
            continue;
        FileStamp stamp{it->last_write_time(fileEc), it->file_size(fileEc)};
        if (!fileEc)
            state[it->path().filename().string()] = stamp;
    }
    return state;
}

// Removes PREFIX followed by four digits and the extension from the folder: responses of an earlier query.
void removeNumberedFiles(const std::string& folder, const std::string& prefix, const std::string& extension)
{
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + 4 + extension.size() && name.starts_with(prefix)
            && name.ends_with(extension)
            && std::all_of(name.begin() + prefix.size(), name.begin() + prefix.size() + 4,
                [](unsigned char c) { return std::isdigit(c); })) {
            std::error_code removeEc;
            fs::remove(it->path(), removeEc);
        }
    }
}

// Makes the folder the job receives into; one that cannot be made is named, and nothing starts.
void needFolder(const std::string& folder)
{
    ForceFolder(folder);
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw ENetArgumentError(UiText(9718, "The destination folder does not exist and cannot be made:") + " " + folder);
}

} // namespace

// One started job. It is the window its job reports to: it reads each message's news into the result and then
// passes the message on to the service's window.
class TNetDicomService::TJob final : public MessageReceiver, public std::enable_shared_from_this<TJob> {
public:
    TJob(TActionKind kind, MessageReceiver* wnd) : kind(kind), wnd(wnd) {}

    intptr_t handleMessage(WindowMessage msg, intptr_t wParam, intptr_t lParam) override
    {
        // The window may free the service while it handles the message; the job stays until this returns.
        std::shared_ptr<TJob> keep = shared_from_this();
        if (msg == WM_JOB_FINISHED)
            Finish();
        else
            ReadNewLines(false);
        return SendMessageTo(wnd, msg, wParam, lParam);
    }

    const TActionKind kind;
    MessageReceiver* const wnd;
    const std::shared_ptr<LogLines> lines = std::make_shared<LogLines>();
    std::vector<CommandLine> commands;
    std::vector<std::string> shownCommands; // the commands as the runner shows them
    std::shared_ptr<TActionThread> thread;
    TNetResult result;
    size_t filesToStore = 0; // storescu
    std::string folder;      // storescp, movescu: the receive folder; findscu: the response folder
    int port = 0;            // storescp: the port it listens on
    std::string prefix;      // findscu
    FolderState before;      // movescu: the receive folder at the start

private:
    void Fail(const std::string& reason)
    {
        result.Failed = true;
        if (result.Reason.empty())
            result.Reason = reason;
    }

    // The lines not read yet; the last line is complete only once the job has ended.
    void ReadNewLines(bool toTheEnd)
    {
        const size_t count = lines->Count();
        size_t end = toTheEnd || count == 0 ? count : count - 1;
        for (; m_read < end; ++m_read) {
            const std::string& text = lines->Line(m_read);
            // The runner shows each command line first; a path in it is no news.
            if (std::find(shownCommands.begin(), shownCommands.end(), text) == shownCommands.end()) {
                ConfirmFiles();
                Take(ReadNetLine(text));
            }
        }
    }

    // The files named by the lines read before: the program has gone on past them.
    void ConfirmFiles()
    {
        for (const std::string& path : std::exchange(m_unconfirmed, {})) {
            if (!ReceivedFileInFolder(path, folder)) {
                LogFile::instance().add("Not taken as a received file (not a file inside " + folder + "): " + path);
                continue;
            }
            result.Files.push_back(path);
        }
    }

    void Take(const TNetLine& line)
    {
        bool failure = line.Kind == TNetLineKind::Failure || line.Kind == TNetLineKind::AssociationAborted;
        if (failure) {
            // A failure is told in a block of lines; the reason is the first block's. For the receiver, which
            // serves one association after the other, an association that failed (a sender killed, an abort)
            // fails the whole session: what came before it may be only part of what was sent.
            if (!m_inFailure) {
                m_blockIsReason = result.Reason.empty();
                if (m_blockIsReason)
                    result.Reason.clear();
            }
            if (m_blockIsReason)
                result.Reason += (result.Reason.empty() ? "" : " ") + line.Text;
            result.Failed = true;
        }
        m_inFailure = failure;
        switch (line.Kind) {
        case TNetLineKind::EchoSuccess:
            m_echoSucceeded = true;
            break;
        case TNetLineKind::SendingFile:
            result.SendingFile = line.Text;
            break;
        case TNetLineKind::FileStored:
            if (!result.SendingFile.empty())
                result.Files.push_back(result.SendingFile);
            break;
        case TNetLineKind::FileReceived:
        case TNetLineKind::FileRetrieved:
            if (line.Text.empty())
                break;
            m_unconfirmed.push_back(line.InFolder       ? folder + line.Text
                    : line.Text.front() == '/' ? line.Text
                                               : fs::absolute(line.Text).lexically_normal().string());
            break;
        default:
            break;
        }
    }

    void Finish()
    {
        ReadNewLines(true);
        ConfirmFiles();
        std::vector<int> codes = thread ? thread->ExitCodes() : std::vector<int>{};
        bool stopped = thread && thread->StopRequested();
        result.Stopped = stopped;
        for (size_t i = 0; i < codes.size() && i < commands.size(); ++i) {
            std::string program = fs::path(commands[i].front()).filename().string();
            if (codes[i] == -1)
                Fail(program + " could not be started");
            else if (codes[i] != 0 && !stopped)
                Fail(program + " ended with exit code " + std::to_string(codes[i]));
        }
        // Stopping ends the receiver as it should; any other program stopped before its end did not do its work.
        bool cut = codes.size() < commands.size()
            || std::any_of(codes.begin(), codes.end(), [](int code) { return code != 0; });
        if (stopped && cut && kind != akStorescp)
            Fail("stopped");
        switch (kind) {
        case akEchoscu:
            if (!m_echoSucceeded)
                Fail("no successful echo response");
            break;
        case akStorescu:
            if (result.Files.size() < filesToStore)
                Fail(std::to_string(result.Files.size()) + " of " + std::to_string(filesToStore)
                    + " files stored");
            break;
        case akFindscuPatient:
        case akFindscuStudy:
        case akFindscuSeries:
        case akFindscuImage:
            CollectResponses();
            break;
        case akMovescu:
            CollectRetrieved();
            break;
        case akStorescp:
            NameThePortHolder();
            break;
        default:
            break;
        }
        result.Finished = true;
    }

    // A receiver that found its port held: which program holds it (a receiver left running by a program that
    // ended, another program of the system).
    void NameThePortHolder()
    {
        if (port <= 0 || result.Reason.find("Address already in use") == std::string::npos)
            return;
        if (std::optional<TcpPortHolder> holder = FindTcpPortHolder(port))
            result.Reason += " " + UiText(9215, "(the port %1 is held by %2, process %3)",
                                          {std::to_string(port), holder->program, std::to_string(holder->pid)});
    }

    // findscu wrote rsp0001.dcm ... into the response folder: they become PREFIX0001.dcm ... in the program
    // folder, where the window reads them, in place of an earlier query's.
    void CollectResponses()
    {
        removeNumberedFiles(AppFolder, prefix, ".dcm");
        removeNumberedFiles(AppFolder, prefix, ".txt");
        for (int n = 1; n <= 9999; ++n) {
            std::string from = folder + "rsp" + fourDigits(n) + ".dcm";
            std::string to = AppFolder + prefix + fourDigits(n) + ".dcm";
            std::error_code ec;
            if (!fs::exists(from, ec))
                break;
            fs::rename(from, to, ec);
            if (ec) {
                Fail("cannot move " + from + " to " + to + ": " + ec.message());
                break;
            }
            result.Files.push_back(to);
        }
        std::error_code ec;
        fs::remove(folder, ec); // only when empty
    }

    // movescu names no file: the retrieved ones are those that appeared or changed in the receive folder.
    void CollectRetrieved()
    {
        std::set<std::string> files(result.Files.begin(), result.Files.end());
        for (const auto& [name, stamp] : folderState(folder)) {
            auto was = before.find(name);
            if (was == before.end() || was->second != stamp) {
                if (ReceivedFileInFolder(folder + name, folder))
                    files.insert(folder + name);
                else
                    LogFile::instance().add("Not taken as a retrieved file (not a file inside " + folder
                        + "): " + folder + name);
            }
        }
        result.Files.assign(files.begin(), files.end());
    }

    std::vector<std::string> m_unconfirmed; // files named by the last line read
    size_t m_read = 0;
    bool m_inFailure = false;    // the last line read told of a failure
    bool m_blockIsReason = false; // the failure lines being read make the reason
    bool m_echoSucceeded = false;
};

TNetDicomService::TNetDicomService(MessageReceiver* wnd) : Wnd(wnd), Output(std::make_shared<LogLines>())
{
    TLogWin::Instance().SetTarget(Output, Wnd);
}

TNetDicomService::~TNetDicomService()
{
    for (const auto& job : m_jobs)
        ForgetJobWindow(job.get());
}

TNetResult TNetDicomService::Result(TActionKind kind) const
{
    auto it = m_latest.find(kind);
    return it == m_latest.end() ? TNetResult{} : it->second->result;
}

std::shared_ptr<TNetDicomService::TJob> TNetDicomService::NewJob(TActionKind kind)
{
    // Jobs that have ended send nothing more.
    std::erase_if(m_jobs, [](const auto& job) { return job->result.Finished; });
    auto job = std::make_shared<TJob>(kind, Wnd);
    Output = job->lines;
    return job;
}

void TNetDicomService::Start(const std::shared_ptr<TJob>& job, std::vector<CommandLine> commands,
    std::shared_ptr<TActionThread>& slot)
{
    for (const auto& c : commands)
        job->shownCommands.push_back(QuoteCommandLine(c));
    CommandText.clear();
    for (const auto& shown : job->shownCommands)
        CommandText += (CommandText.empty() ? "" : "\n") + shown;
    job->commands = commands;
    // The job reports to its TJob, which passes everything on to the window; afterwards the sink is as the
    // service registered it.
    TLogWin& sink = TLogWin::Instance();
    sink.SetTarget(job->lines, job.get());
    try {
        // A receiver ends when it is stopped: that is no interruption.
        StartActionThread(std::move(commands), slot, job->kind, UiText(1605, "Done"),
            job->kind == akStorescp ? UiText(9820, "Receiver stopped") : UiText(1606, "Operation interrupted"),
            UiText(646, "Operation failed"));
    } catch (...) {
        sink.SetTarget(Output, Wnd);
        throw;
    }
    sink.SetTarget(Output, Wnd);
    job->thread = slot;
    job->result.Started = true;
    m_jobs.push_back(job);
    m_latest[job->kind] = job;
}

void TNetDicomService::Echo()
{
    auto job = NewJob(akEchoscu);
    Start(job, {EchoscuCommand()}, EchoJob);
}

void TNetDicomService::Store(const std::vector<std::string>& files)
{
    auto job = NewJob(akStorescu);
    std::vector<CommandLine> commands = StorescuCommands(files);
    job->filesToStore = files.size();
    Start(job, std::move(commands), StoreJob);
}

void TNetDicomService::StartStorescp()
{
    auto job = NewJob(akStorescp);
    CommandLine command = StorescpCommand();
    job->folder = ReceiveFolder();
    TryParseInt32(std::string(TrimText(ConfFile->GetStorescpPortNumber())), job->port);
    needFolder(job->folder);
    Start(job, {std::move(command)}, ReceiveJob);
}

void TNetDicomService::StopStorescp()
{
    StopActionThread(ReceiveJob);
}

void TNetDicomService::ClearQueryKeys()
{
    QueryKeys.clear();
}

void TNetDicomService::AddQueryKey(const std::string& group, const std::string& element, const std::string& op,
    const std::string& value)
{
    QueryKeys.push_back({group, element, op, value});
}

void TNetDicomService::StartFind(const std::shared_ptr<TJob>& job, CommandLine command, const std::string& prefix,
    std::shared_ptr<TActionThread>& slot)
{
    job->prefix = prefix.empty() ? "rsp" : prefix;
    job->folder = ResponseFolder(prefix);
    ForceFolder(job->folder);
    removeNumberedFiles(job->folder, "rsp", ".dcm");
    Start(job, {std::move(command)}, slot);
    ++PendingQueries;
}

void TNetDicomService::FindPatients(const std::string& prefix)
{
    auto job = NewJob(akFindscuPatient);
    StartFind(job, FindPatientsCommand(prefix), prefix, FindJob);
}

void TNetDicomService::FindStudies(const std::string& patientId, const std::string& prefix,
    const std::string& patientName)
{
    auto job = NewJob(akFindscuStudy);
    StartFind(job, FindStudiesCommand(patientId, prefix, patientName), prefix, FindJob);
}

void TNetDicomService::FindSeries(const std::string& studyUid, const std::string& prefix)
{
    auto job = NewJob(akFindscuSeries);
    std::shared_ptr<TActionThread> unstoppable;
    StartFind(job, FindSeriesCommand(studyUid, prefix), prefix, unstoppable);
}

void TNetDicomService::FindImages(const std::string& patientId, const std::string& studyUid,
    const std::string& seriesUid, const std::string& prefix)
{
    auto job = NewJob(akFindscuImage);
    std::shared_ptr<TActionThread> unstoppable;
    StartFind(job, FindImagesCommand(patientId, studyUid, seriesUid, prefix), prefix, unstoppable);
}

void TNetDicomService::Move(const std::string& patientId, const std::string& studyUid,
    const std::string& seriesUid, const std::string& sopUid)
{
    auto job = NewJob(akMovescu);
    CommandLine command = MovescuCommand(patientId, studyUid, seriesUid, sopUid);
    job->folder = RetrieveFolder();
    needFolder(job->folder);
    job->before = folderState(job->folder);
    Start(job, {std::move(command)}, MoveJob);
    ++PendingQueries;
}

void TNetDicomService::QueryFinished()
{
    --PendingQueries;
}
