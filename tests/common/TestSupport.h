#pragma once
// What every test program shares: where the made test files and the program folder are, temporary
// folders that clean up after themselves, a message sink that records, and running a program.
#include "platform/MessageSink.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kxtest {

// build/fixtures (made by tests/fixtures/make-fixtures.sh), build/bin (the program folder and probes),
// and the source tree. Environment variables KX_FIXTURES, KX_BIN and KX_SOURCE override them.
std::string fixturesDir();
std::string binDir();
std::string sourceDir();
// fixturesDir() + "/" + relative; the test fails when the file is not there.
std::string fixture(const std::string& relative);

// The most memory the test process has held so far (its peak resident set), in kilobytes: a test that must not
// fill a large buffer compares it before and after.
long PeakMemoryKb();

// A fresh folder below $TMPDIR (or /tmp), removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string m_path;
};

// A folder on a file system of its own that is full: a small tmpfs mounted on a fresh folder and filled with the
// file "filler". Mounting needs the right to (root here); where it is not given, mounted() is false and the test
// skips. Unmounted when the object goes.
class FullFolder {
public:
    FullFolder();
    ~FullFolder();
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;
    bool mounted() const { return m_mounted; }
    const std::string& path() const { return m_dir.path(); }
    std::string file(const std::string& name) const { return m_dir.file(name); }

private:
    TempDir m_dir;
    bool m_mounted = false;
};

// A file that nobody may write while the object lives, root included: its write permissions go, or, for root,
// it is made immutable. made() is false where neither can be done (the test skips).
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    bool made() const { return m_made; }

private:
    std::string m_path;
    bool m_made = false;
    bool m_immutable = false;
    unsigned m_mode = 0;
};

// A program folder as a fresh installation has it (conf.ini, KX_Viewer.s3db, Organize.s3db, the images and
// temp folders and the other shipped files; no programs), copied from build/pristine into a temporary folder:
// tests change it freely, and nothing done with build/bin since the build shows in it.
class ScratchProgramFolder : public TempDir {
public:
    ScratchProgramFolder();
    // With the trailing '/' that the program's folder texts carry.
    std::string folder() const { return path() + "/"; }
};

// The lists one after the other.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
// The names in a folder, hidden ones included, sorted.
std::vector<std::string> namesIn(const std::string& folder);
// A process number no process has: beyond the largest the system gives.
long freeProcessNumber();
// The POSIX record locks this process holds on the file, as /proc/locks lists them; 0 for a missing file.
int PosixLocksOn(const std::string& path);
// The bytes of a file this process holds POSIX record locks on: [start, end], end -1 up to the end of the file.
struct LockedRange {
    long long start = 0, end = 0;
};
std::vector<LockedRange> PosixLockRangesOn(const std::string& path);
// Whether this process still locks every byte of the file it locked in `before`. Another thread's lock may have
// come meanwhile, joining or widening a range, so a count of locks tells nothing; a dropped lock shows here.
bool StillLocks(const std::string& path, const std::vector<LockedRange>& before);

struct RecordedMessage {
    MessageKind kind;
    std::string text;
    std::string caption;
};

// Records every message and answers questions with `answer`.
class RecordingMessageSink final : public MessageSink {
public:
    explicit RecordingMessageSink(MessageAnswer answer = MessageAnswer::Ok) : answer(answer) {}
    MessageAnswer show(MessageKind kind, std::string_view text, std::string_view caption = {}) override
    {
        messages.push_back({kind, std::string(text), std::string(caption)});
        return answer;
    }
    std::vector<std::string> texts() const;

    MessageAnswer answer;
    std::vector<RecordedMessage> messages;
};

struct CommandResult {
    int exitCode = -1; // the exit status, or -1 when the program could not run or was killed
    std::string out;   // standard output
    std::string err;   // standard error
};
// The "Name=value" lines a probe prints, in order, and as a map (a name printed twice keeps its last value).
std::vector<std::pair<std::string, std::string>> nameValueLines(const std::string& out);
std::map<std::string, std::string> nameValues(const std::string& out);

// Runs a program (found like every outside program: the program folder, then PATH) with its arguments and
// waits for it; stdin is /dev/null.
CommandResult run(const std::vector<std::string>& argv);

// How a run that a test kills at some moment went.
struct KilledRun {
    bool killed = false;               // the kill came before the program ended
    int exitCode = -1;                 // its exit status when it ended by itself first
    std::string out;                   // what it wrote (standard output, then standard error), as far as it came
    std::chrono::milliseconds ran{0};  // from its start to its end
};
// How the kill of runKilledAfter comes.
struct KillHow {
    // `after` counts from the moment a process of this name (its comm) descending from the program is seen; a
    // run that ends first is not killed.
    std::string fromChild;
    // Or from the moment this holds (asked every half millisecond), say once the program listens.
    std::function<bool()> fromState;
    // Also every process descending from the program, whatever group it made for itself, as kill -9 of the
    // program and of its children would. Without it only the program's process group is killed, as kill -9 or
    // a crash of the program ends it: whether what it started ends with it is then the program's affair.
    bool descendantsToo = false;
    // Runs right before the kill (to see what the program had come to).
    std::function<void()> atKill;
};
// Runs a program (found as `run` finds it) in a process group of its own and, when it still runs after `after`,
// kills it as `how` says. Returns once the program is gone (with descendantsToo, once they all are).
KilledRun runKilledAfter(const std::vector<std::string>& argv, std::chrono::microseconds after,
                         const KillHow& how = {});
// `count` moments spread over [0, `span`): moment i lies at a random place of the i-th of `count` equal parts,
// so every stretch of a run is hit. The randomness is seeded by `seed` (printed by the tests that use it), so a
// test kills at the same moments at every run.
std::vector<std::chrono::microseconds> killMoments(std::chrono::microseconds span, int count, unsigned seed = 1);
// The SHA-256 of a file's bytes, in hexadecimal; empty for a file that cannot be read.
std::string sha256Of(const std::string& path);

// The size of a PNM file's picture ("P5"/"P6" header), or {-1, -1}.
struct PnmSize {
    int width = -1, height = -1;
    bool operator==(const PnmSize&) const = default;
};
PnmSize pnmSize(const std::string& path);

// A DICOMDIR as pydicom's FileSet reads it (another reader than ours): its instances, each file ID as a path,
// and those whose file cannot be opened and read under that exact path from the DICOMDIR's folder. `error`
// holds what pydicom said when it could not load the DICOMDIR at all.
struct FileSetRead {
    std::vector<std::string> paths;   // relative to the DICOMDIR's folder, '/' between the parts, sorted
    std::vector<std::string> missing; // among them
    std::string error;
};
FileSetRead pydicomFileSet(const std::string& dicomdir);

} // namespace kxtest
