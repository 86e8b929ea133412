/*
 * Helpers for the disc tests, shared by the tests above. resultLine and volumeBytes read what
 * kx_disc and isoinfo print. The fake cdrecord scripts replay canned drive output and append every
 * call's arguments to cdrecord.args; the writing variant also sends image writes through xorrecord
 * into numbered image files. RecordingBurnHost keeps a burn host's callbacks behind one mutex so a
 * test can wait for the end of a run. The other helpers start an Xvfb display, count grey levels
 * in its XWD screen file, and list the files a started program has mapped.
 */
#include "tests/disc/DiscTestSupport.h"

#include "frame/core/ShippedTexts.h"
#include "platform/ProcessRunner.h"
#include "platform/UiText.h"
#include "tests/common/TestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace kxtest {

// Returns the first line that starts with "RESULT ", or an empty string when the output has none.
std::string resultLine(const std::string& out)
{
    for (const auto& l : linesOf(out))
        if (l.starts_with("RESULT "))
            return l;
    return {};
}

// Multiplies the volume's block count by its block size, e.g. 512 blocks of 2048 bytes give
// 1048576, the 1 MiB capacity the tests compare against; a field isoinfo does not print stays -1.
int64_t volumeBytes(const std::string& iso)
{
    int64_t blocks = -1, blockSize = -1;
    // The substr offsets, 16 and 23, are the lengths of the two prefixes, so stoll starts at the
    // number.
    for (const auto& line : linesOf(run({"isoinfo", "-d", "-i", iso}).out)) {
        if (line.starts_with("Volume size is: "))
            blocks = std::stoll(line.substr(16));
        if (line.starts_with("Logical block size is: "))
            blockSize = std::stoll(line.substr(23));
    }
    return blocks * blockSize;
}

std::string shippedText(const char* id, std::initializer_list<std::string_view> args)
{
    // Uses the "Lang01" set, so a test builds the same text the program prints from the same id
    // and arguments.
    return FillTextArgs(ShippedTexts("Lang01").at(id), args);
}

// Bus 1 lists two removable drives, at 1,0,0 and 1,1,0; the fake cdrecord answers -prcap for
// exactly those two addresses.
const char* const kScanBusOutput =
    "Cdrecord-ProDVD-Clone 2.01.01a03 (x86_64-unknown-linux-gnu) Copyright (C) 1995-2006 Joerg Schilling\n"
    "scsidev: 'ATA'\n"
    "devname: 'ATA'\n"
    "scsibus0:\n"
    "\t0,0,0\t  0) 'ATA     ' 'ST3500418AS     ' 'CC38' Disk\n"
    "\t0,1,0\t  1) *\n"
    "\t0,2,0\t  2) *\n"
    "scsibus1:\n"
    "\t1,0,0\t100) 'HL-DT-ST' 'DVDRAM GH24NSD1 ' 'LG00' Removable CD-ROM\n"
    "\t1,1,0\t101) 'TSSTcorp' 'CDROM SH-D163C  ' 'SB02' Removable CD-ROM\n"
    "\t1,2,0\t102) *\n"
    "\t1,7,0\t107) HOST ADAPTOR\n";

// The first listed write speed is 40x, which is the speed=40 the burn test expects in the write
// command.
const char* const kPrcapWriterOutput =
    "Device type    : Removable CD-ROM\n"
    "Vendor_info    : 'HL-DT-ST'\n"
    "\n"
    "Drive capabilities, per MMC-3 page 2A:\n"
    "\n"
    "  Does read CD-R media\n"
    "  Does write CD-R media\n"
    "  Does read CD-RW media\n"
    "  Does write CD-RW media\n"
    "  Does read DVD-ROM media\n"
    "  Does read DVD-R media\n"
    "  Does write DVD-R media\n"
    "  Does read DVD-RAM media\n"
    "  Does write DVD-RAM media\n"
    "  Does support test writing\n"
    "\n"
    "  Does read Mode 2 Form 1 blocks\n"
    "  Does read Mode 2 Form 2 blocks\n"
    "  Does read digital audio blocks\n"
    "  Does restart non-streamed digital audio reads accurately\n"
    "  Does support Buffer-Underrun-Free recording\n"
    "  Does read multi-session CDs\n"
    "  Does read fixed-packet CD media using Method 2\n"
    "  Does not read CD bar code\n"
    "  Does read R-W subcode information\n"
    "  Does return R-W subcode de-interleaved and error-corrected\n"
    "  Does read raw P-W subcode data from lead in\n"
    "  Does return CD media catalog number\n"
    "  Does return CD ISRC information\n"
    "  Does support C2 error pointers\n"
    "  Does not deliver composite A/V data\n"
    "\n"
    "  Does play audio CDs\n"
    "  Number of volume control levels: 256\n"
    "  Does support individual volume control setting for each channel\n"
    "  Does support independent mute setting for each channel\n"
    "  Does not support digital output on port 1\n"
    "  Does not support digital output on port 2\n"
    "\n"
    "  Loading mechanism type: tray\n"
    "  Does support ejection of CD via START/STOP command\n"
    "  Does not lock media on power up via prevent jumper\n"
    "  Does allow media to be locked in the drive via PREVENT/ALLOW command\n"
    "  Is not currently in a media-locked state\n"
    "  Does not support changing side of disk\n"
    "  Does not have load-empty-slot-in-changer feature\n"
    "  Does not support Individual Disk Present feature\n"
    "\n"
    "  Maximum read  speed:  8467 kB/s (CD  48x, DVD  6x)\n"
    "  Current read  speed:  8467 kB/s (CD  48x, DVD  6x)\n"
    "  Maximum write speed:  7056 kB/s (CD  40x, DVD  5x)\n"
    "  Current write speed:  7056 kB/s (CD  40x, DVD  5x)\n"
    "  Rotational control selected: CLV/PCAV\n"
    "  Buffer size in KB: 2048\n"
    "  Copy management revision supported: 1\n"
    "  Number of supported write speeds: 2\n"
    "  Write speed # 0:  7056 kB/s CLV/PCAV (CD  40x, DVD  5x)\n"
    "  Write speed # 1:  4234 kB/s CLV/PCAV (CD  24x, DVD  3x)\n";

// The second drive writes no medium and reports a write speed of 0.
const char* const kPrcapReaderOutput =
    "Drive capabilities, per MMC-3 page 2A:\n"
    "\n"
    "  Does read CD-R media\n"
    "  Does not write CD-R media\n"
    "  Does read CD-RW media\n"
    "  Does not write CD-RW media\n"
    "  Does read DVD-ROM media\n"
    "  Does not read DVD-R media\n"
    "  Does not write DVD-R media\n"
    "  Does not read DVD-RAM media\n"
    "  Does not write DVD-RAM media\n"
    "  Does not support test writing\n"
    "\n"
    "  Loading mechanism type: caddy\n"
    "  Maximum read  speed:  8467 kB/s (CD  48x, DVD  6x)\n"
    "  Current read  speed:  8467 kB/s (CD  48x, DVD  6x)\n"
    "  Maximum write speed:     0 kB/s (CD   0x, DVD  0x)\n"
    "  Current write speed:     0 kB/s (CD   0x, DVD  0x)\n"
    "  Buffer size in KB: 512\n";

// The SAO mode and BURNFREE flag here go with the -sao and driveropts=burnfree the burn test
// expects; the last line ends in \r\n rather than \n.
const char* const kCheckDriveWriterOutput =
    "Device type    : Removable CD-ROM\n"
    "Version        : 5\n"
    "Response Format: 2\n"
    "Capabilities   : \n"
    "Vendor_info    : 'HL-DT-ST'\n"
    "Identification : 'DVDRAM GH24NSD1 '\n"
    "Revision       : 'LG00'\n"
    "Device seems to be: Generic mmc2 DVD-R/DVD-RW/DVD-RAM.\n"
    "Using generic SCSI-3/mmc   CD-R/CD-RW driver (mmc_cdr).\n"
    "Driver flags   : MMC-3 SWABAUDIO BURNFREE \n"
    "Supported modes: TAO PACKET SAO SAO/R96P SAO/R96R RAW/R16 RAW/R96P RAW/R96R\r\n";

// Each canned output goes into a file beside the script, which cats it back from the folder it
// runs in.
void writeFakeRecorder(const std::string& folder)
{
    writeFile(folder + "/rec-scanbus.txt", kScanBusOutput);
    writeFile(folder + "/rec-prcap-writer.txt", kPrcapWriterOutput);
    writeFile(folder + "/rec-prcap-reader.txt", kPrcapReaderOutput);
    writeFile(folder + "/rec-checkdrive-writer.txt", kCheckDriveWriterOutput);
    // "$*" is matched as one string, so a query is answered only with this exact argument order,
    // and any other call exits 1 after its arguments are logged.
    writeScript(folder + "/cdrecord",
        "here=$(dirname \"$0\")\n"
        "echo \"$*\" >> \"$here/cdrecord.args\"\n"
        "case \"$*\" in\n"
        "  -scanbus) cat \"$here/rec-scanbus.txt\" ;;\n"
        "  '-prcap dev=1,0,0') cat \"$here/rec-prcap-writer.txt\" ;;\n"
        "  '-prcap dev=1,1,0') cat \"$here/rec-prcap-reader.txt\" ;;\n"
        "  '-checkdrive dev=1,0,0') cat \"$here/rec-checkdrive-writer.txt\" ;;\n"
        "  *) exit 1 ;;\n"
        "esac\n");
}

// Builds on the reading-only recorder and adds a branch for argument lists ending in ".iso".
void writeFakeWritingRecorder(const std::string& folder)
{
    writeFakeRecorder(folder);
    std::string script = readFile(folder + "/cdrecord");
    // The counter file "writes" starts at 0, so the first image goes to disc-1.img, the second to
    // disc-2.img; `for last` leaves the last argument, the image, in $last. If the catch-all text
    // were absent, find would return npos and replace would throw std::out_of_range.
    script.replace(script.find("  *) exit 1 ;;"), std::string("  *) exit 1 ;;").size(),
        "  *.iso) n=$(( $(cat \"$here/writes\" 2>/dev/null || echo 0) + 1 )); echo $n > \"$here/writes\"\n"
        "        for last; do :; done\n"
        "        exec xorrecord -v dev=stdio:\"$here/disc-$n.img\" \"$last\" ;;\n"
        "  *) exit 1 ;;");
    writeExecutable(folder + "/cdrecord", script);
}

// Each callback only appends under m_mutex, so the recorded lists keep the order in which the
// calls arrived.
void RecordingBurnHost::memoLine(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    memo.push_back(text);
}

void RecordingBurnHost::progress(int position)
{
    std::lock_guard lock(m_mutex);
    progressValues.push_back(position);
}

void RecordingBurnHost::writeTimer(bool on, int intervalMs)
{
    std::lock_guard lock(m_mutex);
    timer.emplace_back(on, intervalMs);
}

// Sets the end state under the lock and then wakes waitForEnd.
void RecordingBurnHost::runEnded(bool ok, const std::string& why)
{
    std::lock_guard lock(m_mutex);
    ended = true;
    succeeded = ok;
    failure = why;
    m_changed.notify_all();
}

void RecordingBurnHost::commandStarted(const std::string& shown)
{
    std::lock_guard lock(m_mutex);
    commands.push_back(shown);
}

// The predicate also covers a run that ended before the wait began; the result is false when 120
// seconds pass without runEnded.
bool RecordingBurnHost::waitForEnd()
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(120), [&] { return ended; });
}

// Clears every record and sets ended and succeeded back to false, so one host can watch a second
// run.
void RecordingBurnHost::reset()
{
    std::lock_guard lock(m_mutex);
    memo.clear();
    commands.clear();
    progressValues.clear();
    timer.clear();
    ended = succeeded = false;
    failure.clear();
}

void linkDiscViewer(const std::string& programFolder)
{
    // create_directory_symlink throws if the link name already exists in the program folder.
    std::filesystem::create_directory_symlink(binDir() + "/discviewer", programFolder + "/discviewer");
}

// Writes about 240 KiB in all: 100 KiB, thirty libraries of 4096 to 4125 bytes, and 20 KiB, small
// enough to share a 1 MiB medium with other files.
void writeSmallDiscViewer(const std::string& programFolder)
{
    const std::string viewer = programFolder + "/discviewer/";
    std::filesystem::create_directories(viewer + "lib");
    std::filesystem::create_directories(viewer + "plugins/platforms");
    writeFile(viewer + "KX_Preview", std::string(100 * 1024, 'p'));
    for (int i = 0; i < 30; ++i)
        writeFile(viewer + "lib/libQt6Part" + std::to_string(i) + ".so.6", std::string(4 * 1024 + i, 'l'));
    writeFile(viewer + "plugins/platforms/libqxcb.so", std::string(20 * 1024, 'x'));
}

struct VirtualDisplay::Server {
    ChildProcess process;
};

// m_name stays empty when Xvfb is not found, does not start, or closes its output before printing
// a full line.
VirtualDisplay::VirtualDisplay(const std::string& screenFolder) : m_server(std::make_unique<Server>())
{
    // With -displayfd the server picks a free display and prints its number once it is ready.
    std::string xvfb = FindProgram("Xvfb");
    // "-displayfd 1" makes the server write the display number to its standard output, which is
    // the stream captured.
    CommandLine command{xvfb, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"};
    if (!screenFolder.empty())
        command.insert(command.end(), {"-fbdir", screenFolder});
    if (xvfb.empty() || m_server->process.start(command, OutputCapture::Stdout) != 0)
        return;
    std::string out;
    char block[64];
    // Reads until the first line break; a read of 0 bytes means the output closed first.
    while (out.find('\n') == std::string::npos) {
        size_t n = m_server->process.read(block, sizeof block);
        if (n == 0)
            return;
        out.append(block, n);
    }
    // For example, an output of "1\n" names the display ":1".
    m_name = ":" + out.substr(0, out.find('\n'));
}

VirtualDisplay::~VirtualDisplay()
{
    // Stops the server and waits for it, so no Xvfb outlives the object.
    m_server->process.requestStop();
    m_server->process.wait();
}

// Counts the distinct values of pixels whose red, green and blue are equal; a screen of only black
// and white gives 2.
int greyLevelsOnScreen(const std::string& xwdFile)
{
    std::string xwd = readFile(xwdFile);
    // Reads the i-th 32-bit header field as big-endian, and gives 0 past the end of the file.
    auto card = [&](size_t i) -> uint32_t {
        if (xwd.size() < 4 * i + 4)
            return 0;
        const auto* b = reinterpret_cast<const unsigned char*>(xwd.data() + 4 * i);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    };
    // The header: CARD32 fields, big-endian; the colour map's entries (12 bytes each) follow it.
    uint32_t headerSize = card(0), width = card(4), height = card(5), byteOrder = card(7), bitsPerPixel = card(11),
             bytesPerLine = card(12), visualClass = card(13), colours = card(19);
    // Only 32 bits per pixel with visual class 4 (TrueColor) are read; anything else, or a width
    // of 0, gives -1.
    if (bitsPerPixel != 32 || visualClass != 4 || width == 0)
        return -1;
    // Pixel data follows the header and the colour map, e.g. a 100-byte header and 256 colours put
    // it at byte 3172.
    size_t data = size_t(headerSize) + size_t(colours) * 12;
    if (xwd.size() < data + size_t(bytesPerLine) * height)
        return -1;
    std::set<uint32_t> greys;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(xwd.data() + data + size_t(y) * bytesPerLine + 4 * x);
            // Byte order 0 stores blue, green, red from the lowest byte: bytes 10 20 30 00 give
            // pixel 0x302010, which is not grey.
            uint32_t pixel = byteOrder == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                                            : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16;
            uint32_t r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
            if (r == g && g == b)
                greys.insert(r);
        }
    return static_cast<int>(greys.size());
}

// Returns the sorted, distinct paths from the program's last /proc maps snapshot, or an empty list
// if it cannot be started.
std::vector<std::string> mappedFilesOnceStarted(const std::string& program, const std::string& display,
    const std::vector<std::string>& wanted)
{
    ChildProcess child;
    std::vector<std::string> mapped;
    // env -i starts the program with an empty environment apart from DISPLAY.
    if (child.start({FindProgram("env"), "-i", "DISPLAY=" + display, program}, OutputCapture::Stdout) != 0)
        return mapped;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::set<std::string> files;
        std::ifstream maps("/proc/" + std::to_string(child.pid()) + "/maps");
        for (std::string line; std::getline(maps, line);) {
            // A mapped file's path starts at the line's first slash; anonymous mappings have none
            // and are skipped.
            size_t slash = line.find('/');
            if (slash != std::string::npos)
                files.insert(line.substr(slash));
        }
        mapped.assign(files.begin(), files.end());
        // The loop ends once every wanted path is mapped, when the program exits, or at the
        // 60-second deadline.
        if (std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) { return files.count(w); }))
            break;
        // The 50 ms wait is also the polling interval; a true result means the program ended.
        if (child.wait(std::chrono::milliseconds(50)))
            break; // it ended
    }
    // The program is stopped in every case, so it never outlives the call.
    child.requestStop();
    child.wait();
    return mapped;
}

} // namespace kxtest
