#include "frame/core/ConsoleApp.h"
#include "platform/UiText.h"

#include "frame/core/uFunctions.h"
#include "frame/core/uLogWindow.h"
#include "platform/FileIo.h"
#include "platform/ProcessRunner.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxLine = 256;
constexpr size_t kReadBlock = 257;
constexpr size_t kFileBlock = 1 << 16;
constexpr std::chrono::milliseconds kExitWait{5000};

// Cuts the output into lines. The list's last entry is the line being written: a carriage return delivers it
// and lets the next text replace it (progress lines that rewrite themselves leave their last state), a line
// feed delivers it unless a carriage return just did and makes the next text a new entry.
class LineAssembler {
public:
    LineAssembler(std::vector<std::string>* output, const ConsoleLineEvent& onLine, pid_t process)
        : m_output(output), m_bound(output ? output->size() : 0), m_onLine(onLine), m_process(process)
    {
    }

    // The lines delivered so far.
    size_t delivered() const { return m_deliveries; }

    void feed(std::string_view bytes)
    {
        for (char c : bytes) {
            switch (c) {
            case '\0':
                break;
            case '\n':
                if (!m_delivered)
                    deliver();
                m_newLine = true;
                m_delivered = false;
                break;
            case '\r':
                if (!m_delivered)
                    deliver();
                m_delivered = true;
                break;
            default:
                m_buffer += c;
                m_delivered = false;
                if (m_buffer.size() == kMaxLine) {
                    // The rest of a long line goes into entries of its own, so no part of it is lost.
                    m_newLine = true;
                    deliver();
                    m_newLine = true;
                    m_delivered = true;
                }
            }
        }
    }

    // The last line, even an empty one after a final line break; a line just delivered by a carriage return
    // at the very end stays as it is.
    void finish()
    {
        if (!m_delivered)
            deliver();
    }

private:
    void deliver()
    {
        std::string line = std::move(m_buffer);
        m_buffer.clear();
        if (m_output) {
            if (m_newLine || m_output->empty()) {
                m_output->push_back(line);
                m_bound.Added(*m_output);
            } else {
                m_output->back() = line;
            }
        }
        ++m_deliveries;
        m_newLine = false;
        if (m_onLine)
            m_onLine(m_process, line);
    }

    std::vector<std::string>* m_output;
    OutputBound m_bound;
    const ConsoleLineEvent& m_onLine;
    pid_t m_process;
    std::string m_buffer;
    bool m_newLine = true;   // the next delivery adds an entry instead of replacing the last one
    bool m_delivered = false; // the buffer was delivered by a carriage return or the length limit just now
    size_t m_deliveries = 0;
};

// The file that takes a program's standard output: opened (made or emptied) before the program starts and
// written here, so that a write the system refuses (a full disk) is known. After such a failure the rest of the
// output is read and dropped, and a regular file goes again: no cut file is left behind.
class OutputFile {
public:
    explicit OutputFile(const std::string& path) : m_path(path)
    {
        if (path.empty())
            return;
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0)
            throw EConsoleOutputError(path, std::strerror(errno));
    }
    ~OutputFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes)
    {
        if (m_error == 0 && !WriteAll(m_fd, bytes))
            m_error = errno != 0 ? errno : EIO;
    }
    // Closes the file and removes it, a regular file, when it is not whole.
    void drop() { closeFile(true); }
    // Closes the file; throws EConsoleAppError, with the file gone, when a write failed.
    void finish()
    {
        if (closeFile(false) != 0)
            throw EConsoleOutputError(m_path, std::strerror(m_error));
    }

private:
    // Closes the file and removes it, a regular file, when it is `cut` or a write or the close failed; the
    // error of that write or close, 0 when there was none.
    int closeFile(bool cut)
    {
        struct stat st {};
        const bool regular = ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
        if (::close(m_fd) != 0 && m_error == 0 && regular)
            m_error = errno;
        m_fd = -1;
        if ((cut || m_error != 0) && regular)
            ::unlink(m_path.c_str());
        return m_error;
    }

    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
};

} // namespace

std::string LocateConsoleApp(const std::string& programName)
{
    std::string ext = LowerExtension(programName);
    if (!ext.empty() && ext != ".exe" && ext != ".com")
        throw EConsoleAppError(programName + " has invalid file extension");
    // The program folder the program runs over comes first: the executable's own, unless a copy was set up for
    // the program (a test's).
    std::string path;
    if (!AppFolder.empty() && programName.find('/') == std::string::npos)
        path = FindProgram(AppFolder + programName);
    if (path.empty())
        path = FindProgram(programName);
    if (path.empty())
        throw EConsoleAppError("Could not find file " + programName);
    return path;
}

void ConsoleStop::Request()
{
    std::lock_guard lock(m_mutex);
    m_requested = true;
    if (m_child)
        m_child->requestStop();
}

bool ConsoleStop::Requested() const
{
    std::lock_guard lock(m_mutex);
    return m_requested;
}

void ConsoleStop::Attach(ChildProcess* child)
{
    std::lock_guard lock(m_mutex);
    m_child = child;
    if (child && m_requested)
        child->requestStop();
}

uint32_t RunConsoleApp(const std::string& programName, const std::vector<std::string>& parameters,
    std::vector<std::string>* output, const ConsoleLineEvent& onLine, const std::string& stdoutFile, size_t maxLines,
    ConsoleStop* stop)
{
    CommandLine command{LocateConsoleApp(programName)};
    command.insert(command.end(), parameters.begin(), parameters.end());
    std::optional<OutputFile> file;
    if (!stdoutFile.empty())
        file.emplace(stdoutFile);
    ChildProcess child;
    if (int error = child.start(command, file ? OutputCapture::Separate : OutputCapture::Stdout))
        throw EConsoleAppError(std::strerror(error));
    struct Attached {
        ConsoleStop* stop;
        ~Attached()
        {
            if (stop)
                stop->Attach(nullptr);
        }
    } attached{stop};
    if (stop)
        stop->Attach(&child);

    LineAssembler lines(output, onLine, child.pid());
    std::vector<char> block(file ? kFileBlock : kReadBlock);
    ChildProcess::Stream from = ChildProcess::Stream::Out;
    bool flooded = false;
    while (size_t n = child.read(block.data(), block.size(), &from)) {
        if (flooded)
            continue; // what comes after the stop is read and dropped
        if (file && from == ChildProcess::Stream::Out)
            file->write(std::string_view(block.data(), n));
        else
            lines.feed(std::string_view(block.data(), n));
        if (maxLines > 0 && lines.delivered() > maxLines) {
            flooded = true;
            child.requestStop();
        }
    }
    if (flooded || (stop && stop->Requested())) {
        child.wait();
        if (file)
            file->drop();
        return flooded ? kOutputFlood : kStoppedByCaller;
    }
    std::optional<ExitStatus> status = child.wait(kExitWait);
    lines.finish();
    if (file)
        file->finish();
    return status ? static_cast<uint32_t>(status->shellCode()) : kStillActive;
}
