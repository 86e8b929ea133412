#pragma once
// What the disc tests share: recorder output in wodim's layout for a machine with a hard disk, a DVD writer and a
// CD-ROM reader, and a fake recorder program that answers with it.
#include "archive/core/uMediaBurn.h"

#include <condition_variable>
#include <memory>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kxtest {

// The line of kx_disc's output that says how its run went ("RESULT ..."); empty when it has none.
std::string resultLine(const std::string& out);
// The size of an ISO image as its primary volume descriptor gives it (its blocks of its logical block size), in
// bytes; negative when isoinfo finds none.
int64_t volumeBytes(const std::string& iso);
// A text of the program's shipped Italian language files, filled.
std::string shippedText(const char* id, std::initializer_list<std::string_view> args = {});

// -scanbus: the disk 0,0,0, the DVD writer 1,0,0, the CD-ROM reader 1,1,0 and empty slots.
extern const char* const kScanBusOutput;
// -prcap of the writer (maximum write speed 7056 kB/s, CD 40x, DVD 5x, buffer-underrun-free) and of the reader.
extern const char* const kPrcapWriterOutput;
extern const char* const kPrcapReaderOutput;
// -checkdrive of the writer; its modes line ends with a carriage return.
extern const char* const kCheckDriveWriterOutput;

// Writes `folder`/cdrecord: it appends its arguments as one line to `folder`/cdrecord.args and prints the output
// above for -scanbus, -prcap dev=1,0,0, -prcap dev=1,1,0 and -checkdrive dev=1,0,0 (exit 0); anything else
// prints nothing and exits 1.
void writeFakeRecorder(const std::string& folder);
// The same recorder that also writes: a command line ending in an ISO image is passed to xorrecord, which writes
// the image into `folder`/disc-N.img (N counting the writes from 1).
void writeFakeWritingRecorder(const std::string& folder);

// Records what a run shows; waits for its end.
class RecordingBurnHost final : public TMediaBurnHost {
public:
    void memoLine(const std::string& text) override;
    void progress(int position) override;
    void writeTimer(bool on, int intervalMs) override;
    void runEnded(bool succeeded, const std::string& failure) override;
    void commandStarted(const std::string& shown) override;
    // Waits (120 seconds at most) for the end of the run; false when it did not end.
    bool waitForEnd();
    // Forgets everything recorded.
    void reset();

    std::vector<std::string> memo, commands;
    std::vector<int> progressValues;
    std::vector<std::pair<bool, int>> timer;
    bool ended = false, succeeded = false;
    std::string failure;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// The program folder's disc viewer: a link to build/bin/discviewer.
void linkDiscViewer(const std::string& programFolder);
// A stand-in for the disc viewer in the program folder: a program, thirty libraries and a plugin, some 240 KiB
// in all, in the folders the real one has.
void writeSmallDiscViewer(const std::string& programFolder);

// An X server of its own (Xvfb) on a free display, stopped when the object goes. With `screenFolder` the server
// keeps its screen in that folder as the XWD file "Xvfb_screen0".
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& screenFolder = {});
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    // ":N", or empty when the server did not start.
    const std::string& name() const { return m_name; }

private:
    struct Server;
    std::unique_ptr<Server> m_server;
    std::string m_name;
};

// Starts `program` with an environment that holds only DISPLAY, and waits (60 seconds at most) until its memory
// maps hold every file of `wanted`; then stops it. Returns the paths of the files it had mapped then.
std::vector<std::string> mappedFilesOnceStarted(const std::string& program, const std::string& display,
    const std::vector<std::string>& wanted);

// The number of different grey levels (red = green = blue) on the screen an XWD file holds; -1 when it is not a
// 24-bit TrueColor screen.
int greyLevelsOnScreen(const std::string& xwdFile);

} // namespace kxtest
