/*
 * Runs the recorder program through a replaceable runner and turns its standard output into three
 * fixed tables indexed by device number: devices, capabilities and drive reports. ParseOutput
 * drops carriage returns, splits the output into lines and hands each line to the parser chosen by
 * m_mode, which each scan sets before its run. The order of the scans matters: ScanBus sets the
 * device count and types, ReadCapabilities runs -prcap only for CD-ROM type devices, and
 * CheckDrives picks writers by the media flags that run left. The free ScanDevices runs the three
 * in that order and stops at the first that fails.
 */
#include "archive/core/uMediaBurnDevice.h"

#include "frame/core/LogFile.h"
#include "frame/core/uFunctions.h"
#include "imagefiles/HeaderFields.h"
#include "platform/Numbers.h"
#include "platform/ProcessRunner.h"
#include "platform/Regex.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// A recorder that hangs on a drive must not hold the program for ever.
constexpr std::chrono::seconds kRecorderTimeout{120};

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.starts_with(prefix);
}

// Each char is cast to unsigned char before std::tolower, which takes only unsigned char values or
// EOF; a byte of 0x80 or above held in a signed char would otherwise be negative.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
            std::tolower(static_cast<unsigned char>(b)); });
}

// The text from its n-th character on (counted from 1); empty when it is shorter.
std::string_view from(std::string_view text, size_t n)
{
    // With n = 0 the unsigned n - 1 wraps to the largest size_t, so the result is empty rather
    // than the whole text. Example: from("  Does read", 3) gives "Does read", and from(text, 1)
    // gives all of it.
    return n - 1 < text.size() ? text.substr(n - 1) : std::string_view();
}

// The text after the first colon, without its blanks at the ends.
std::string_view afterColon(std::string_view text)
{
    size_t colon = text.find(':');
    // Example: "  Rotation control: CAV" gives "CAV". Without a colon the result is empty, which
    // every comparison in ParseCapabilityLine treats as "other".
    return colon == std::string_view::npos ? std::string_view() : TrimBlanks(text.substr(colon + 1));
}

std::string trimRight(std::string_view text)
{
    // Only spaces and tabs are removed, and only at the end; the leading blanks of the text are
    // kept.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

// A decimal integer with blanks around it; `value` stays as it is when the text is no integer.
void readInteger(std::string_view text, int32_t& value)
{
    int32_t read = 0;
    if (TryParseInt32(TrimBlanks(text), read))
        value = read;
}

// "  7056 kB/s (CD  40x, DVD  5x)": each value 0 when not scanned.
TSpeed readSpeed(std::string_view text)
{
    int32_t kbs = 0, cd = 0, dvd = 0;
    try {
        ScanText(text, "%d kB/s (CD %dx, DVD %dx)", {&kbs, &cd, &dvd});
    } catch (const std::exception&) {
        // The values read before the one that was no number stay.
    }
    // The order kB/s, CD factor, DVD factor is the layout of TSpeed that speedText and
    // FillWriteSpeeds index as 0, 1 and 2.
    return {kbs, cd, dvd};
}

std::string speedText(const TSpeed& s)
{
    // Example: {7056, 40, 5} gives "7056 kB/s (CD: 40x, DVD: 5x)". The leading "%d kB/s" is what
    // WriteTimerInterval reads back from the chosen speed item.
    return std::to_string(s[0]) + " kB/s (CD: " + std::to_string(s[1]) + "x, DVD: " + std::to_string(s[2]) + "x)";
}

// The statements after "Does " and the flag each sets.
enum class Field { Media, Features, AudioRestart, SubcodeReturn, AudioControl, DigitalOutput };
// A condition is a flag that an earlier line of the same -prcap output must already have set. For
// example, "support individual vol..." counts only once "play ..." has set ffPlaysAudio; if
// cdrecord prints it first, the flag stays unset.
enum class Condition { None, PlaysAudio, RwSubcode, DigitalAudio, DigitalPort };
struct Statement {
    // A statement whose start matches none of the five groups gets the empty group and is compared
    // with the group-less entries.
    std::string_view group; // what the statement begins with; empty: any other statement
    std::string_view test;  // what it holds from the group's position on (the whole statement for no group)
    Field field;
    uint32_t flag;
    Condition condition = Condition::None;
};
// Within a group the first matching entry wins, so the trailing blanks keep close tests apart:
// "DVD-R " does not match "DVD-RAM ..." and "CD-R " does not match "CD-RW ...". The groups "read",
// "write", "support", "return" and "have " are the only starts applyStatement recognises.
constexpr Statement kStatements[] = {
    {"read", "CD-R ", Field::Media, mfReadCdR},
    {"read", "CD-RW ", Field::Media, mfReadCdRw},
    {"read", "DVD-ROM ", Field::Media, mfReadDvdRom},
    {"read", "DVD-R ", Field::Media, mfReadDvdR},
    {"read", "DVD-RAM ", Field::Media, mfReadDvdRam},
    {"read", "Mode 2 Form 1 ", Field::Features, ffMode2Form1},
    {"read", "Mode 2 Form 2 ", Field::Features, ffMode2Form2},
    {"read", "digital ", Field::Features, ffDigitalAudio},
    {"read", "multi-", Field::Features, ffMultiSession},
    {"read", "fixed-", Field::Features, ffFixedPacket},
    {"read", "CD bar ", Field::Features, ffCdBarCode},
    {"read", "R-W ", Field::Features, ffRwSubcode},
    {"read", "raw P-W ", Field::Features, ffRawPwSubcode},
    {"write", "CD-R ", Field::Media, mfWriteCdR},
    {"write", "CD-RW ", Field::Media, mfWriteCdRw},
    {"write", "DVD-R ", Field::Media, mfWriteDvdR},
    {"write", "DVD-RAM ", Field::Media, mfWriteDvdRam},
    {"support", "test writing", Field::Features, ffTestWriting},
    {"support", "Buffer-Underrun-Free ", Field::Features, ffBurnFree},
    {"support", "C2 error ", Field::Features, ffC2Pointers},
    {"support", "individual vol", Field::AudioControl, acVolumePerChannel, Condition::PlaysAudio},
    {"support", "independent mute ", Field::AudioControl, acMutePerChannel, Condition::PlaysAudio},
    {"support", "digital output on port 1", Field::AudioControl, acDigitalPort1, Condition::PlaysAudio},
    {"support", "digital output on port 2", Field::AudioControl, acDigitalPort2, Condition::PlaysAudio},
    {"support", "ejection ", Field::AudioControl, acEjection},
    {"support", "changing side ", Field::AudioControl, acChangingSide},
    {"support", "Individual Disk ", Field::AudioControl, acDiscPresent},
    {"return", "R-W ", Field::SubcodeReturn, 0x1, Condition::RwSubcode},
    {"return", "CD media ", Field::Features, ffMediaCatalog},
    {"return", "CD ISRC ", Field::Features, ffIsrc},
    {"have ", "valid data ", Field::DigitalOutput, 0x4},
    {"have ", "load-", Field::Features, ffLoadEmptySlot},
    {"", "restart ", Field::AudioRestart, 0x1, Condition::DigitalAudio},
    {"", "deliver ", Field::Features, ffCompositeAv},
    {"", "play ", Field::Features, ffPlaysAudio},
    {"", "send ", Field::DigitalOutput, 0x1, Condition::DigitalPort},
    {"", "set ", Field::DigitalOutput, 0x2, Condition::DigitalPort},
    {"", "lock ", Field::Features, ffLocksOnPowerUp},
    {"", "allow ", Field::Features, ffAllowsLock},
};

// Reads flags already ORed into c by earlier statements; the result does not depend on the
// statement being tested.
bool holds(const TDeviceCapabilities& c, Condition condition)
{
    switch (condition) {
    case Condition::None: return true;
    case Condition::PlaysAudio: return c.Features & ffPlaysAudio;
    case Condition::RwSubcode: return c.Features & ffRwSubcode;
    case Condition::DigitalAudio: return c.Features & ffDigitalAudio;
    case Condition::DigitalPort: return c.AudioControl & (acDigitalPort1 | acDigitalPort2);
    }
    return false;
}

// Returns a reference so the caller can OR a flag straight into the chosen field. The final return
// is reached only for a Field value outside the switch.
uint32_t& fieldOf(TDeviceCapabilities& c, Field field)
{
    switch (field) {
    case Field::Media: return c.Media;
    case Field::Features: return c.Features;
    case Field::AudioRestart: return c.AudioRestart;
    case Field::SubcodeReturn: return c.SubcodeReturn;
    case Field::AudioControl: return c.AudioControl;
    case Field::DigitalOutput: return c.DigitalOutput;
    }
    return c.Media;
}

// A positive statement U (the text after "Does "): the first test that matches sets its flag.
void applyStatement(TDeviceCapabilities& c, std::string_view u)
{
    std::string_view group;
    // The first group the statement starts with is taken; "have " carries its blank. A statement
    // starting with none of them keeps the empty group.
    for (std::string_view g : {"read", "write", "support", "return", "have "})
        if (startsWith(u, g)) {
            group = g;
            break;
        }
    for (const Statement& s : kStatements) {
        if (s.group != group)
            continue;
        // "have " is tested from its sixth character, the others from the character after their blank.
        size_t at = group.empty() ? 1 : (group == "have " ? 6 : group.size() + 2);
        // An entry whose condition fails is passed over and the search goes on with the rest of
        // its group; the first entry that passes sets exactly one flag and ends the search.
        if (startsWith(from(u, at), s.test) && holds(c, s.condition)) {
            fieldOf(c, s.field) |= s.flag;
            return;
        }
    }
}

} // namespace

// Matching is by start of text, case-insensitive, in table order; a "Removable " prefix must
// already be stripped, as ParseScanBusLine does. A kind matching no entry gives dtUnknown (255).
uint8_t DeviceTypeOf(std::string_view kind)
{
    static constexpr std::pair<std::string_view, uint8_t> kTypes[] = {{"CD-ROM", dtCdRom},
        {"Communication", dtCommunication}, {"Disk", dtDisk}, {"Juke Box", dtJukeBox},
        {"Optical Storage", dtOpticalStorage}, {"Printer", dtPrinter}, {"Processor", dtProcessor},
        {"Scanner", dtScanner}, {"Tape", dtTape}, {"WORM", dtWorm}};
    for (const auto& [name, code] : kTypes)
        if (startsWithNoCase(kind, name))
            return code;
    return dtUnknown;
}

int RunRecorder(const std::vector<std::string>& arguments, std::string& output)
{
    // Cleared first, so the caller sees no earlier content even when the program cannot be
    // started.
    output.clear();
    std::string program = FindProgram("cdrecord", AppFolder);
    // When FindProgram returns empty, the path in AppFolder is tried anyway; if nothing is there,
    // start fails and the run returns -1.
    CommandLine command{program.empty() ? AppFolder + "cdrecord" : program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    LogFile::instance().add(QuoteCommandLine(command));
    ChildProcess child;
    // start returns an errno-style code, which strerror turns into the logged reason.
    if (int error = child.start(command, OutputCapture::Stdout)) {
        LogFile::instance().add(std::string(child.failedCall()) + "(): " + std::strerror(error));
        return -1;
    }
    // A watchdog stops the program when it runs too long; reading then ends.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // The watchdog waits on the condition variable with the finished predicate; only a timeout
    // without finished calls requestStop, after which the reading loop below ends as the program's
    // output closes.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, kRecorderTimeout, [&] { return finished; }))
            child.requestStop();
    });
    char block[4096];
    // read returns 0 at end of output, which ends the loop.
    while (size_t n = child.read(block, sizeof block))
        output.append(block, n);
    std::optional<ExitStatus> status = child.wait();
    {
        // finished is set under the mutex before notify_all, so the watchdog either sees it in its
        // predicate or is woken by the notification; it never stops a program that already ended
        // normally.
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_all();
    // The thread is joined before returning because its lambda holds references to mutex, done,
    // finished and child, all locals of this function.
    watchdog.join();
    // No exit status at all is reported as -1, as for a program that could not be started.
    return status ? status->shellCode() : -1;
}

TDeviceManager::TDeviceManager(MessageReceiver* owner, TRecorderRunner runner)
    : m_owner(owner)
    , m_runner(runner ? std::move(runner) : TRecorderRunner(RunRecorder))
{
}

int TDeviceManager::ScanBus()
{
    // The count is reset before the run so the found devices refill the table from entry 0.
    m_deviceCount = 0;
    // The mode is set before the run because ParseOutput uses it to choose the line parser.
    m_mode = Mode::ScanBus;
    std::string output;
    int result = m_runner({"-scanbus"}, output);
    ParseOutput(output);
    return result;
}

uint8_t TDeviceManager::ScanDevices(Mode mode, int& index, bool (TDeviceManager::*wanted)(int) const,
    const char* option)
{
    m_mode = mode;
    // index is the capability or drive entry the parser writes into. It is advanced for every
    // device, run or not, so device i's output always lands in entry i. Example: devices 0 (disk)
    // and 1 (CD-ROM): device 0 is passed over, index becomes 1, device 1's output is parsed into
    // entry 1, and index ends at 2. After the loop index equals m_deviceCount, which HasFeature
    // and GetSupportedModes use as their bound.
    index = 0;
    bool anySucceeded = false;
    for (int device = 0; device < m_deviceCount; ++device) {
        if ((this->*wanted)(device)) {
            std::string output;
            int result = m_runner({option, "dev=" + DeviceSpec(m_devices[static_cast<size_t>(device)])}, output);
            ParseOutput(output);
            anySucceeded = anySucceeded || result == 0;
        }
        // The entry index follows the device, run or not.
        ++index;
    }
    // 255 also when no device was wanted, so an empty bus or one without a CD-ROM device fails the
    // scan.
    return anySucceeded ? 0 : 255;
}

uint8_t TDeviceManager::ReadCapabilities()
{
    return ScanDevices(Mode::Capabilities, m_capabilityIndex, &TDeviceManager::IsCdRom, "-prcap");
}

uint8_t TDeviceManager::CheckDrives()
{
    // IsWriter reads the Media flags that ReadCapabilities stored, so this scan finds no writer
    // unless ReadCapabilities ran first.
    return ScanDevices(Mode::CheckDrive, m_driveIndex, &TDeviceManager::IsWriter, "-checkdrive");
}

void TDeviceManager::ParseOutput(std::string_view output)
{
    std::string text(output);
    // Carriage returns are dropped so that lines end only at '\n' and the comparisons below never
    // see a trailing '\r'.
    std::erase(text, '\r');
    for (const std::string& line : SplitText(text, "\n")) {
        // The program's banner line is skipped in every mode.
        if (startsWith(line, "Cdrecord-ProDVD-Clone "))
            continue;
        switch (m_mode) {
        case Mode::ScanBus: ParseScanBusLine(line); break;
        case Mode::Capabilities: ParseCapabilityLine(line); break;
        case Mode::CheckDrive: ParseCheckDriveLine(line); break;
        }
    }
}

void TDeviceManager::ParseScanBusLine(std::string_view line)
{
    // The lazy groups take bus, target and lun between the tab and the commas; then blanks, a
    // number and ')' come before the rest. A ';' is appended to the line so the last lazy group
    // has an end to stop at.
    static const Regex address("[\\t](.*?),(.*?),(.*?)[ \\t]*[\\d]+\\)(.*?);");
    static const Regex identity("'(.*?)' '(.*?)' '(.*?)' (.*?);");
    // Device lines start with a tab; devices beyond kMaxDevices are dropped.
    if (m_deviceCount >= kMaxDevices || !startsWith(line, "\t"))
        return;
    std::vector<std::string> groups;
    if (!address.Match(std::string(line) + ";", groups))
        return;
    tDeviceInfo device;
    // A number that is no integer leaves the line out.
    if (!TryParseInt32(groups[1], device.Bus) || !TryParseInt32(groups[2], device.Target) ||
        !TryParseInt32(groups[3], device.Lun))
        return;
    std::string rest(TrimBlanks(groups[4]));
    // A rest starting with '*', '?' or 'H', or with three empty quoted names, is not added as a
    // device.
    if (rest.starts_with('*') || rest.starts_with('?') || rest.starts_with('H') || rest.starts_with("'' '' ''"))
        return;
    // The same groups vector is reused; this match overwrites groups 1 to 4 with vendor, product,
    // revision and kind.
    if (!identity.Match(rest + ";", groups))
        return;
    std::string kind = groups[4];
    if (startsWithNoCase(kind, "Removable ")) {
        device.Removable = 1;
        // "Removable " has 10 characters, so from(kind, 10) starts at its blank, which TrimBlanks
        // removes: "Removable CD-ROM" becomes "CD-ROM" and DeviceTypeOf gives dtCdRom.
        kind = std::string(TrimBlanks(from(kind, 10)));
    }
    device.DeviceType = DeviceTypeOf(kind);
    device.Vendor = trimRight(groups[1]);
    device.Product = trimRight(groups[2]);
    device.Revision = trimRight(groups[3]);
    // The entry is written before the count is incremented, so m_deviceCount always counts
    // complete entries.
    m_devices[static_cast<size_t>(m_deviceCount++)] = std::move(device);
}

void TDeviceManager::ParseCapabilityLine(std::string_view line)
{
    // Capability lines start with two blanks; t is the text after them. Each branch below reads
    // its value from a fixed character position of cdrecord's text.
    if (m_capabilityIndex < 0 || m_capabilityIndex >= kMaxDevices || !startsWith(line, "  "))
        return;
    TDeviceCapabilities& c = m_capabilities[static_cast<size_t>(m_capabilityIndex)];
    std::string_view t = from(line, 3);
    if (startsWith(t, "Does")) {
        // from(t, 6) skips "Does ". Statements with "not" are ignored, so a flag can only be set,
        // never cleared, by this parser.
        std::string_view u = from(t, 6);
        if (!startsWith(u, "not"))
            applyStatement(c, u);
    } else if (startsWith(t, "Number of")) {
        // from(t, 11) skips "Number of "; the volume count is read from the 23rd character of the
        // rest on, and a non-integer leaves VolumeLevels as it was.
        std::string_view u = from(t, 11);
        if (startsWith(u, "volume "))
            readInteger(from(u, 23), c.VolumeLevels);
    } else if (startsWith(t, "Buffer")) {
        // The nested offsets add up to the 20th character of t, i.e. 19 characters are skipped
        // before the buffer size is read.
        readInteger(from(from(t, 8), 13), c.BufferSizeKB);
    } else if (startsWith(t, "Copy")) {
        readInteger(from(from(t, 6), 32), c.CopyRevision);
    } else if (startsWith(t, "Load")) {
        // Only an exact "tray" from the 25th character on gives 0; any other text, empty included,
        // gives 1.
        c.Loading = from(t, 25) == "tray" ? 0 : 1;
    } else if (startsWith(t, "Rot")) {
        std::string_view u = afterColon(t);
        c.Rotation = u == "CLV/PCAV" ? 0 : u == "CAV" ? 1 : u == "reserved(2)" ? 2 : 3;
    } else if ((c.AudioControl & (acDigitalPort1 | acDigitalPort2)) && startsWith(t, "Length")) {
        std::string_view u = afterColon(t);
        c.BitClockLength = u == "32" ? 0 : u == "16" ? 1 : u == "24" ? 2 : 3;
    } else if (startsWith(t, "Maximum") || startsWith(t, "Current ")) {
        // cdrecord prints the speed as "%5d kB/s": it is read from after the colon, whatever its width.
        bool reading = startsWith(from(t, 9), "read");
        TSpeed speed = readSpeed(afterColon(t));
        if (startsWith(t, "Maximum"))
            (reading ? c.MaxRead : c.MaxWrite) = speed;
        else
            (reading ? c.CurrentRead : c.CurrentWrite) = speed;
    }
}

void TDeviceManager::ParseCheckDriveLine(std::string_view line)
{
    if (m_driveIndex < 0 || m_driveIndex >= kMaxDevices)
        return;
    tDeviceInfoEx& drive = m_drives[static_cast<size_t>(m_driveIndex)];
    // "Driver flags   :" has 16 characters; from(line, 18) also skips the blank after the colon.
    if (startsWith(line, "Driver flags   :"))
        drive.DriverFlags = std::string(from(line, 18));
    else if (startsWith(line, "Supported modes:"))
        drive.SupportedModes = std::string(from(line, 18)) + " ";
}

tDeviceInfo TDeviceManager::GetDeviceInfo(int index) const
{
    // The bound is the table size, not the device count, so an index past the found devices
    // returns that slot's stored entry.
    return index >= 0 && index < kMaxDevices ? m_devices[static_cast<size_t>(index)] : tDeviceInfo{};
}

TDeviceCapabilities TDeviceManager::GetCapabilities(int index) const
{
    return index >= 0 && index < kMaxDevices ? m_capabilities[static_cast<size_t>(index)] : TDeviceCapabilities{};
}

bool TDeviceManager::IsCdRom(int index) const
{
    return ValidDevice(index) && m_devices[static_cast<size_t>(index)].DeviceType == dtCdRom;
}

bool TDeviceManager::IsWriter(int index) const
{
    return index >= 0 && index < kMaxDevices &&
        (m_capabilities[static_cast<size_t>(index)].Media & (mfWriteCdR | mfWriteCdRw | mfWriteDvdR | mfWriteDvdRam));
}

bool TDeviceManager::HasFeature(int index, uint32_t mask) const
{
    // The bound m_capabilityIndex is 0 until ReadCapabilities runs and then equals the device
    // count, so every feature test is false before that scan.
    return index >= 0 && index < m_capabilityIndex && (m_capabilities[static_cast<size_t>(index)].Features & mask);
}

std::string TDeviceManager::DeviceName(int index) const
{
    if (!ValidDevice(index))
        return {};
    const tDeviceInfo& d = m_devices[static_cast<size_t>(index)];
    // Parts are joined with single blanks even when empty, so an empty revision leaves a trailing
    // blank.
    return d.Vendor + " " + d.Product + " " + d.Revision;
}

std::string TDeviceManager::DeviceSpec(const tDeviceInfo& device)
{
    // Example: bus 1, target 0, lun 0 give "1,0,0".
    return std::to_string(device.Bus) + "," + std::to_string(device.Target) + "," + std::to_string(device.Lun);
}

std::string TDeviceManager::GetBus(int index) const
{
    return ValidDevice(index) ? std::to_string(m_devices[static_cast<size_t>(index)].Bus) : std::string();
}

std::string TDeviceManager::GetTarget(int index) const
{
    return ValidDevice(index) ? std::to_string(m_devices[static_cast<size_t>(index)].Target) : std::string();
}

std::string TDeviceManager::GetLun(int index) const
{
    return ValidDevice(index) ? std::to_string(m_devices[static_cast<size_t>(index)].Lun) : std::string();
}

std::string TDeviceManager::GetVendor(int index) const
{
    return ValidDevice(index) ? m_devices[static_cast<size_t>(index)].Vendor : std::string();
}

std::string TDeviceManager::GetProduct(int index) const
{
    return ValidDevice(index) ? m_devices[static_cast<size_t>(index)].Product : std::string();
}

std::string TDeviceManager::GetRevision(int index) const
{
    return ValidDevice(index) ? m_devices[static_cast<size_t>(index)].Revision : std::string();
}

std::string TDeviceManager::GetSupportedModes(int index) const
{
    // m_driveIndex is 0 until CheckDrives runs, so every result is empty before that scan.
    return index >= 0 && index < m_driveIndex ? m_drives[static_cast<size_t>(index)].SupportedModes : std::string();
}

void TDeviceManager::FillWriteSpeeds(int index, TListItems& items, bool write) const
{
    if (index < 0 || index >= kMaxDevices)
        return;
    const TDeviceCapabilities& c = m_capabilities[static_cast<size_t>(index)];
    const TSpeed& top = write ? c.MaxWrite : c.MaxRead;
    // Items are appended, not replacing what items already holds. The first item carries the CD
    // factor of the maximum speed as its number; with a CD factor of 0 it is the only item.
    items.push_back({speedText(top), top[1]});
    // The factors step 1, 2, then by 2 up to 12, by 4 up to 24 and by 8 beyond, each stopping
    // below the top factor. Example: top factor 40 gives 1, 2, 4, 6, 8, 10, 12, 16, 20, 24, 32.
    for (int32_t factor = 1; factor < top[1];) {
        // Each factor is 150 kB/s, and the DVD factor is that rate divided by 1385 and rounded:
        // factor 16 gives 2400 kB/s and 2400 / 1385 = 1.73, i.e. DVD 2.
        items.push_back({speedText({factor * 150, factor, RoundToInt32(factor * 150 / 1385.0)}), factor});
        factor = factor == 1 ? 2 : factor < 12 ? factor + 2 : factor < 24 ? factor + 4 : factor + 8;
    }
}

TDeviceScan ScanDevices(TDeviceManager& manager)
{
    TDeviceScan scan;
    // Each result is recorded before it is checked, so Results names the scans that ran, the
    // failed one last.
    int result = manager.ScanBus();
    scan.Results.emplace_back("scanbus", result);
    if (result != 0) {
        scan.WarningText = 5008;
        return scan;
    }
    result = manager.ReadCapabilities();
    scan.Results.emplace_back("capabilities", result);
    if (result != 0) {
        scan.WarningText = 5009;
        return scan;
    }
    result = manager.CheckDrives();
    scan.Results.emplace_back("checkdrive", result);
    if (result != 0)
        scan.WarningText = 5010;
    return scan;
}
