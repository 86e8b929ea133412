#pragma once
// DICOM networking through the dcmtk command-line programs: verification (echoscu), sending (storescu),
// receiving (storescp), querying (findscu) and retrieving (movescu). The service builds each command line from
// the settings of the Echoscu, Storescu, Storescp and Movescu sections, the query keys and the arguments of the
// call, and runs it as a job of the job runner. Each value is an argument of its own, and a value that would read
// as an option is refused, so no setting and no key can change what a command does.
//
// What the jobs come to reaches the window two ways: the output lines in `Output`, as the programs print them,
// and a TNetResult per job kind that the service keeps up to date from those lines, the exit codes and the files
// written (Result). The service sees every message of its jobs first and then passes it on to its window; by the
// time the window handles WM_JOB_FINISHED, the result is final and the query responses are in place.
//
// Everything here runs on the GUI thread. Programs and .cfg files are taken from AppFolder, settings from
// ConfFile (uFunctions.h).
#include "archive/core/FileMeta.h"
#include "frame/core/uActionThread.h"
#include "frame/core/uLogWindow.h"
#include "platform/ProcessRunner.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// One query key of the network window's filter.
struct TQuery {
    std::string Group;    // four hexadecimal digits
    std::string Element;  // four hexadecimal digits
    std::string Operator; // "=", "<=", ">=" or "~"
    std::string Value;
};

// A value that would stand as an argument of its own and begins with '-' (an AE title, the peer, a prefix):
// nothing is started.
class ENetArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a job of the service has come to, as far as its output and its end tell.
struct TNetResult {
    bool Started = false;  // a job of the kind was started
    bool Finished = false; // its WM_JOB_FINISHED has come
    bool Failed = false;   // a failure so far (for the receiver: the last association event was one)
    bool Stopped = false;  // it was asked to stop (its Stop button, its window's close, the program's end)
    std::string Reason;    // why it failed, in the program's words where it gave some
    // Full paths: the files sent and acknowledged (storescu), received (storescp), the query responses
    // PREFIX0001.dcm ... in the program folder (findscu, at the end), the files retrieved (movescu, at the end).
    // A received or retrieved file counts once the program has gone on past it (a later line, or the end), so
    // that it is whole, and only when it is a regular file whose real path lies inside the receive folder;
    // another path is written to the log file and left out.
    std::vector<std::string> Files;
    std::string SendingFile; // storescu: the file being sent
    bool Succeeded() const { return Finished && !Failed; }
};

// What one output line of a network program tells. Both the markers of the older dcmtk releases and those of
// Debian's dcmtk 3.6.7 are read, anywhere in the line ("XMIT: ..." progress dots may come first).
enum class TNetLineKind {
    Other,
    EchoSuccess,        // "[Status: Success]", "Received Echo Response (Success)"
    SendingFile,        // "Sending file: PATH"
    FileStored,         // "Status=Success", "Received Store Response (Success...)" or "(Warning...)"
    FileReceived,       // "Received file: NAME" (InFolder), "storing DICOM file: PATH"
    FileRetrieved,      // "filename: NAME" (InFolder)
    AssociationAborted, // "Association Aborted"
    Failure,            // "E: " and "F: " log lines, "error: " from the option parser, "SCU Failed"
};
struct TNetLine {
    TNetLineKind Kind = TNetLineKind::Other;
    std::string Text;      // the path, the name or the failure text
    bool InFolder = false; // Text is a name relative to the receive folder
};
TNetLine ReadNetLine(std::string_view line);

// The one message that tells the user a job of `kind` failed, and why: the operation, the cause in the program's
// language (texts 9700 to 9722) when the reason shows a cause it knows, and the reason itself.
std::string NetFailureMessage(TActionKind kind, const std::string& reason);

// True for the syntaxes storescu sends whatever it proposes (implicit and explicit little endian, explicit big
// endian, deflated; empty for a file without meta information); false for the compressed ones.
bool IsUncompressedSyntax(std::string_view uid);

class TNetDicomService {
public:
    // Registers `Output` and `wnd` with the log sink.
    explicit TNetDicomService(MessageReceiver* wnd);
    // Jobs still running go on, but neither the service nor its window hears of them any more.
    ~TNetDicomService();
    TNetDicomService(const TNetDicomService&) = delete;
    TNetDicomService& operator=(const TNetDicomService&) = delete;

    MessageReceiver* const Wnd;
    std::string CommandText;      // the last command line built (several lines when a job runs several)
    std::vector<TQuery> QueryKeys;
    // The output lines of the job started last: every start makes a new list, so a job still running keeps
    // writing into its own. Read it anew at every message.
    std::shared_ptr<LogLines> Output;
    std::shared_ptr<TActionThread> EchoJob, StoreJob, ReceiveJob, FindJob, MoveJob;
    int32_t PendingQueries = 0;

    // The start operations throw ConversionError (a numeric setting that is not a number) or ENetArgumentError
    // and start nothing; a missing program is reported by the job runner in the output.
    void Echo();
    // Each path one argument, made absolute. Compressed files go in a second storescu run that proposes their
    // syntaxes through the "Default" profile of storescu.cfg, unless that profile is already in use.
    void Store(const std::vector<std::string>& files);
    void StartStorescp();
    void StopStorescp();
    void ClearQueryKeys();
    void AddQueryKey(const std::string& group, const std::string& element, const std::string& op,
        const std::string& value);
    // The responses of a query become PREFIX0001.dcm, PREFIX0002.dcm ... in the program folder, replacing those
    // of an earlier query with the same prefix. An empty prefix is "rsp".
    void FindPatients(const std::string& prefix);
    // The studies of a patient; one without an ID (an empty one) by its name as the peer holds it.
    void FindStudies(const std::string& patientId, const std::string& prefix, const std::string& patientName = {});
    void FindSeries(const std::string& studyUid, const std::string& prefix);
    void FindImages(const std::string& patientId, const std::string& studyUid, const std::string& seriesUid,
        const std::string& prefix);
    // Retrieves an image by its SOP Instance UID; without one the series, and without a series UID too the
    // study. The files retrieved are those that appear or change in the Movescu output folder while the job
    // runs.
    void Move(const std::string& patientId, const std::string& studyUid, const std::string& seriesUid,
        const std::string& sopUid);
    void QueryFinished();

    // The result of the job of this kind started last; a default result when none was.
    TNetResult Result(TActionKind kind) const;

    // The command lines the operations run, from the current settings.
    static CommandLine EchoscuCommand();
    static std::vector<CommandLine> StorescuCommands(const std::vector<std::string>& files);
    static CommandLine StorescpCommand();
    CommandLine FindPatientsCommand(const std::string& prefix) const;
    CommandLine FindStudiesCommand(const std::string& patientId, const std::string& prefix,
        const std::string& patientName = {}) const;
    CommandLine FindSeriesCommand(const std::string& studyUid, const std::string& prefix) const;
    static CommandLine FindImagesCommand(const std::string& patientId, const std::string& studyUid,
        const std::string& seriesUid, const std::string& prefix);
    static CommandLine MovescuCommand(const std::string& patientId, const std::string& studyUid,
        const std::string& seriesUid, const std::string& sopUid);

    // Where the job of a query with this prefix has findscu write its responses, ending in '/'.
    static std::string ResponseFolder(const std::string& prefix);
    // The receive folders of storescp and movescu: the setting made absolute against the program folder (its
    // folder "received" or "retrieved" when empty), ending in '/'. The jobs make them when missing.
    static std::string ReceiveFolder();
    static std::string RetrieveFolder();

private:
    class TJob;
    // Makes the job of the next start; `Output` becomes its list.
    std::shared_ptr<TJob> NewJob(TActionKind kind);
    void Start(const std::shared_ptr<TJob>& job, std::vector<CommandLine> commands,
        std::shared_ptr<TActionThread>& slot);
    void StartFind(const std::shared_ptr<TJob>& job, CommandLine command, const std::string& prefix,
        std::shared_ptr<TActionThread>& slot);

    std::vector<std::shared_ptr<TJob>> m_jobs;       // the jobs that may still report
    std::map<TActionKind, std::shared_ptr<TJob>> m_latest; // by kind, the job started last
};
