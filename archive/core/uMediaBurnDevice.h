#pragma once
// The CD and DVD drives of the machine and what each can do, as the recorder program cdrecord (Debian's wodim)
// reports them: `-scanbus` lists the devices, `-prcap` gives the capabilities of each CD-ROM type device and
// `-checkdrive` the driver flags and write modes of each writer. Each scan runs the program once per device on
// the calling thread and parses its standard output; the tables then fill the authoring window's lists.
//
// wodim needs access to the drives' device files: on Debian the user must be in the group "cdrom".
#include "archive/core/uMediaBurnConstant.h"
#include "frame/core/uMessages.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One device of the scan.
struct tDeviceInfo {
    uint8_t Removable = 0; // 1: reported as removable
    int32_t Bus = 0, Target = 0, Lun = 0;
    uint8_t DeviceType = 255; // TDeviceType code, 255 when unknown
    std::string Vendor, Product, Revision; // without their trailing blanks
};

// The device type codes, by the start of cdrecord's kind text.
enum TDeviceType : uint8_t {
    dtCdRom = 0, dtCommunication = 1, dtDisk = 2, dtJukeBox = 3, dtOpticalStorage = 4, dtPrinter = 5,
    dtProcessor = 6, dtScanner = 7, dtTape = 8, dtWorm = 9, dtUnknown = 255,
};
// The code of a kind text ("CD-ROM", "Disk" ...), compared by its start without regard to case.
uint8_t DeviceTypeOf(std::string_view kind);

// One drive's driver report (-checkdrive).
struct tDeviceInfoEx {
    std::string DriverFlags;
    std::string SupportedModes; // every mode word followed by a blank ("SAO TAO RAW/R96R ")
};

// Media flags.
enum : uint32_t {
    mfReadCdR = 0x1, mfWriteCdR = 0x2, mfReadCdRw = 0x4, mfWriteCdRw = 0x8, mfReadDvdRom = 0x10,
    mfReadDvdR = 0x20, mfWriteDvdR = 0x40, mfReadDvdRam = 0x80, mfWriteDvdRam = 0x100,
};
// Feature flags.
enum : uint32_t {
    ffMode2Form1 = 0x1, ffMode2Form2 = 0x2, ffDigitalAudio = 0x4, ffMultiSession = 0x8, ffFixedPacket = 0x10,
    ffCdBarCode = 0x20, ffRwSubcode = 0x40, ffRawPwSubcode = 0x80, ffTestWriting = 0x100, ffBurnFree = 0x200,
    ffC2Pointers = 0x400, ffMediaCatalog = 0x4000, ffIsrc = 0x8000, ffCompositeAv = 0x10000,
    ffPlaysAudio = 0x20000, ffLoadEmptySlot = 0x40000, ffLocksOnPowerUp = 0x80000, ffAllowsLock = 0x100000,
};
// Audio and changer flags.
enum : uint32_t {
    acVolumePerChannel = 0x1, acMutePerChannel = 0x2, acDigitalPort1 = 0x4, acDigitalPort2 = 0x8,
    acEjection = 0x800, acChangingSide = 0x1000, acDiscPresent = 0x2000,
};

// A speed: kB/s, CD factor, DVD factor.
using TSpeed = std::array<int32_t, 3>;

// One device's capabilities (-prcap); every field 0 until set. The window reads the Media write flags, the
// features ffTestWriting and ffBurnFree and MaxWrite; the rest is kept as reported.
struct TDeviceCapabilities {
    uint32_t Media = 0, Features = 0;
    uint32_t AudioRestart = 0;  // 0x1: restarts non-streamed digital audio reads accurately
    uint32_t SubcodeReturn = 0; // 0x1: returns R-W subcode de-interleaved
    uint32_t AudioControl = 0;
    uint32_t DigitalOutput = 0; // 0x1 sends, 0x2 sets, 0x4 has valid data
    int32_t VolumeLevels = 0, BufferSizeKB = 0, CopyRevision = 0;
    uint8_t Loading = 0;        // 0 tray, 1 any other mechanism
    uint8_t Rotation = 0;       // 0 CLV/PCAV, 1 CAV, 2 reserved(2), 3 other
    uint8_t BitClockLength = 0; // 0 "32", 1 "16", 2 "24", 3 other
    TSpeed MaxWrite{}, MaxRead{}, CurrentWrite{}, CurrentRead{};
};

// Runs the recorder program with these arguments: its whole standard output in `output`, the exit code as the
// result.
using TRecorderRunner = std::function<int(const std::vector<std::string>& arguments, std::string& output)>;

// The recorder program "cdrecord", found in AppFolder or on PATH, run on the calling thread. The command line goes
// to the log file first. A program that cannot be started gives -1 (with the reason in the log); one that runs
// longer than two minutes is stopped and gives its signal's shell code.
int RunRecorder(const std::vector<std::string>& arguments, std::string& output);

class TDeviceManager {
public:
    static constexpr int kMaxDevices = 128;

    // `owner` is the window the manager belongs to; `runner` runs the recorder (RunRecorder when empty).
    explicit TDeviceManager(MessageReceiver* owner = nullptr, TRecorderRunner runner = {});

    // The device scan: the devices found from entry 0 on. Returns the run's exit code.
    int ScanBus();
    // The capability scan of every CD-ROM device and the driver scan of every writer, in scan order; entry i
    // stays device i. 0 when at least one run ended with exit code 0, else 255 (also when no device was run).
    uint8_t ReadCapabilities();
    uint8_t CheckDrives();

    int DeviceCount() const { return m_deviceCount; }
    MessageReceiver* Owner() const { return m_owner; }
    // Copies of the entries; a default entry outside the table.
    tDeviceInfo GetDeviceInfo(int index) const;
    TDeviceCapabilities GetCapabilities(int index) const;
    bool IsCdRom(int index) const;
    // The device writes CD-R, CD-RW, DVD-R or DVD-RAM.
    bool IsWriter(int index) const;
    // True when the capability entry was parsed and its features share a bit with `mask`.
    bool HasFeature(int index, uint32_t mask) const;

    // "Vendor Product Revision"; the texts below are empty for an index outside the devices found.
    std::string DeviceName(int index) const;
    // "bus,target,lun": the value of cdrecord's dev= option.
    static std::string DeviceSpec(const tDeviceInfo& device);
    std::string GetBus(int index) const;
    std::string GetTarget(int index) const;
    std::string GetLun(int index) const;
    std::string GetVendor(int index) const;
    std::string GetProduct(int index) const;
    std::string GetRevision(int index) const;
    // The drive's write modes; empty for an index outside the drive entries parsed.
    std::string GetSupportedModes(int index) const;

    // Appends the speed items of the device: its maximum write speed (maximum read speed when !write) first,
    // then 1x, 2x, 4x ... below its CD factor. Each item's text is "kB/s (CD: CDx, DVD: DVDx)", its number the
    // CD factor.
    void FillWriteSpeeds(int index, TListItems& items, bool write) const;

    // Feeds the raw output of one run to the parser of the current scan (as each scan does after its run).
    void ParseOutput(std::string_view output);

private:
    enum class Mode { ScanBus = 0, Capabilities = 1, CheckDrive = 2 };
    uint8_t ScanDevices(Mode mode, int& index, bool (TDeviceManager::*wanted)(int) const, const char* option);
    void ParseScanBusLine(std::string_view line);
    void ParseCapabilityLine(std::string_view line);
    void ParseCheckDriveLine(std::string_view line);
    bool ValidDevice(int index) const { return index >= 0 && index < m_deviceCount; }

    MessageReceiver* m_owner;
    TRecorderRunner m_runner;
    std::array<tDeviceInfo, kMaxDevices> m_devices{};
    std::array<TDeviceCapabilities, kMaxDevices> m_capabilities{};
    std::array<tDeviceInfoEx, kMaxDevices> m_drives{};
    Mode m_mode = Mode::ScanBus;
    int m_deviceCount = 0;
    int m_capabilityIndex = 0;
    int m_driveIndex = 0;
};

// The three scans as the authoring window runs them at its start, stopping at the first that fails.
struct TDeviceScan {
    std::vector<std::pair<std::string, int>> Results; // "scanbus", "capabilities", "checkdrive" with their results
    int WarningText = 0; // 5008, 5009 or 5010 for the scan that failed; 0 when all succeeded
};
TDeviceScan ScanDevices(TDeviceManager& manager);
