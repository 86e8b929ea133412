#pragma once
// One DICOM file and the three DCMTK programs KX_Viewer runs on single files: dcm2xml (header as XML), dcmdump
// (header as text) and dcmodify (change, insert or erase one tag). Each command line is written to the log file
// as it runs. Conversion, dump and erase run on the calling thread; a modify or insert runs as a job whose end
// reaches the window as WM_JOB_FINISHED with kind akDcmodify.
// Paths reach the programs made absolute and values only inside their "(tag)=value" argument, so neither can
// become an option. dcmodify is told to keep no FILE.bak. GUI thread only; ConfFile must be set.
//
// dcmodify never changes the user's file itself: it changes a copy beside it, which takes the file's place by a
// rename only once every change has been made (see StartActionThread); the file is never seen half written, and
// a kill at any moment leaves it as it was or whole with the change.
#include "frame/core/ConsoleApp.h"
#include "frame/core/HeaderElementCount.h"
#include "frame/core/uActionThread.h"
#include "frame/core/uLogWindow.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One dcm2xml conversion split in three for a pool of conversions: TDicomObject::XmlConversionOf builds the
// command on the GUI thread, RunXmlConversion runs it on any thread (it logs nothing and touches no log sink),
// and TDicomObject::AdoptXmlConversion takes its outcome on the GUI thread as ConvertToXml would have left it.
//
// dcm2xml converts no character set: the XML holds each value's bytes as the file does (DicomXml reads them
// back in the file's set). A file whose texts go beyond ASCII without declaring a set is refused by dcm2xml;
// it runs again assuming ISO 8859-1 (`+Ca latin-1`), and the Specific Character Set element that dcm2xml then
// adds to the XML is taken out again, so the XML lists only what the file holds.
//
// A conversion (or a dump) whose messages flood (more than ten thousand: data that is no header) is stopped and
// ends with kOutputFlood; its messages are kept within the runner's bound.
//
// dcm2xml takes some 20 microseconds and 250 bytes for each element it lists: a caller that bounds what it reads
// gives `maxElements`, and a file whose header holds more (CountHeaderElements, a walk of a fraction of a second)
// is not converted: dcm2xml does not run, the exit code is kTooManyElements and `counted` says how many there are.
// `stop` ends a conversion from another thread (a user's Cancel): dcm2xml is stopped, or not started, and the
// exit code is kStoppedByCaller. Neither leaves an XML.
struct XmlConversion {
    ::CommandLine command; // the program's path, then the arguments; its standard output goes into xmlPath
    ::CommandLine assumingLatin1; // the second run, when there was one
    std::string dicomPath;
    std::string xmlPath;
    uint64_t maxElements = 0; // 0: any number
    uint32_t exitCode = 0;
    HeaderElementCount counted; // kTooManyElements: the count
    LogLines output; // dcm2xml's messages (its standard error)
    std::string lastLine;
    std::exception_ptr error; // what the run threw (dcm2xml not found or not startable)
    std::shared_ptr<ConsoleStop> stop = std::make_shared<ConsoleStop>();
};
// The exit code of a conversion not made because the header holds more elements than its `maxElements`.
inline constexpr uint32_t kTooManyElements = 262;
// The most elements of a header that the program has dcm2xml read for the header editor and the archive:
// 250,000 take dcm2xml some 5 seconds and 70 MB, and the editor's rows some 180 MB.
inline constexpr uint64_t kMaxHeaderElements = 250000;
void RunXmlConversion(XmlConversion& conversion);

// One change of a file by dcmodify: `tag` as ModifyTag takes it; `value` for Modify and Insert only. An insert
// with a `vr` writes the element with that VR, where dcmodify's data dictionary gives the tag another (its
// pseudo VRs "xs", "ox" ... become US, OB ...): dcmodify then reads a dictionary of its own that names it so.
struct DicomChange {
    enum class Kind { Modify, Insert, Erase };
    Kind kind = Kind::Modify;
    std::string tag;
    std::string value;
    std::string vr{};
    bool operator==(const DicomChange&) const = default;
};

// Told on the GUI thread of every file that a change has replaced (its path as the change was given), while the
// file is still locked; false when what follows the file (the archive's rows of it) could not follow, so that
// the next start looks at it again (FinishInterruptedChanges). None: nothing is told.
using ChangedFileHandler = std::function<bool(const std::string& file)>;
void SetChangedFileHandler(ChangedFileHandler handler);

class TDicomObject {
public:
    // Registers this object's output list and `wnd` as the log sink's target.
    TDicomObject(std::string fileName, MessageReceiver* wnd);
    TDicomObject(const TDicomObject&) = delete;
    TDicomObject& operator=(const TDicomObject&) = delete;

    // Writes the header as XML to `outputPath` (empty: XmlFileName()) and returns dcm2xml's exit code (see
    // XmlConversion). The output file is deleted first, and again when dcm2xml fails, so a failed conversion
    // never leaves an older file's XML, nor an empty one, behind. Throws EConsoleAppError when dcm2xml is not
    // found and when the XML cannot be written whole (a full disk; no file is left then).
    uint32_t ConvertToXml(const std::string& outputPath = {});
    // The conversion ConvertToXml would run for `fileName` into its default output. Throws EConsoleAppError when
    // dcm2xml is not found.
    static XmlConversion XmlConversionOf(const std::string& fileName, const std::string& xmlPath = {});
    // Takes a conversion of this object's file run elsewhere: its command line goes to the log, its lines to
    // Output() and LastLine(); returns its exit code, or throws what its run threw.
    uint32_t AdoptXmlConversion(const XmlConversion& conversion);
    // Writes the dump text (long values whole) to `outputPath` (empty: the file's path + ".txt") and returns
    // dcmdump's exit code. The output file is emptied first; Output() gets dcmdump's error lines. With `utf8`
    // the values are converted from the file's character set to UTF-8; a file whose set dcmdump cannot
    // convert is dumped as it is.
    uint32_t DumpToText(const std::string& outputPath = {}, bool utf8 = false);
    // Starts a job that sets `tag` ("gggg,eeee", or a dcmodify path such as "0008,1140)[0].(0008,1150" or
    // "(0008,1140)[0].(0008,1150)") to `value`: inserted when absent with `insert`, else only changed. Returns
    // at once. Throws EConsoleAppError when dcmodify is not found.
    void ModifyTag(const std::string& tag, const std::string& value, bool insert);
    // Erases `tag` and waits for dcmodify and the file's lock; its result is not looked at.
    void EraseTag(const std::string& tag);
    // Starts one job that makes the changes one after the other, each by its own dcmodify run with the
    // arguments ModifyTag and EraseTag give, on a copy beside the file (ChangedCopy()) that takes the file's
    // place when all of them ended well. Returns the job's command lines (those of ChangeCommands for the copy)
    // at once; nothing for no change. Its output goes to Output() and its end to Wnd(). It holds the file
    // locked (flock) while it runs: changes of one file, from this program or another that locks it so, run
    // one after the other. Throws EConsoleAppError when dcmodify is not found.
    std::vector<::CommandLine> RunChanges(const std::vector<DicomChange>& changes);
    // The dcmodify command line of each change of the file at `path`.
    std::vector<::CommandLine> ChangeCommands(const std::vector<DicomChange>& changes, const std::string& path) const;
    // The copy the last changes were made on; empty before the first.
    const std::string& ChangedCopy() const { return m_changedCopy; }

    // The lines of the last run (the log sink's target while this object is the latest registrant).
    const std::shared_ptr<LogLines>& Output() const { return m_output; }
    MessageReceiver* Wnd() const { return m_wnd; }
    const std::string& FileName() const { return m_fileName; }
    // The temporary folder + the file's name without folder and extension + ".xml".
    const std::string& XmlFileName() const { return m_xmlFileName; }
    // The last command line, as written to the log file.
    const std::string& CommandLine() const { return m_commandLine; }
    // The job of the last modify or insert; none before the first.
    const std::shared_ptr<TActionThread>& Thread() const { return m_thread; }
    // The last output line of the last conversion or dump.
    const std::string& LastLine() const { return m_lastLine; }

private:
    // Clears Output(), writes the command line (with its output file) to the log and returns it: the program's
    // path, then `arguments`.
    ::CommandLine prepare(const std::string& program, std::vector<std::string> arguments,
        const std::string& stdoutFile = {});
    // Runs a prepared command on this thread, its output lines into Output() and the last one into LastLine().
    uint32_t run(const ::CommandLine& command, const std::string& stdoutFile = {});
    // A change of the file through a new copy beside it (ChangedCopy()), told to the changed-file handler.
    JobFileChange fileChange();

    const std::shared_ptr<LogLines> m_output = std::make_shared<LogLines>();
    MessageReceiver* m_wnd;
    std::string m_fileName;
    std::string m_xmlFileName;
    std::string m_commandLine;
    std::shared_ptr<TActionThread> m_thread;
    std::string m_lastLine;
    std::string m_changedCopy;
};
