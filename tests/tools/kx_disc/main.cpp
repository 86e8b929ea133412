// kx_disc FOLDER devices | charsets [CODEPAGE] | iso [OPTIONS] OUTFOLDER FILE... | burn [OPTIONS] [--answer yes|no] FILE...
//
// FOLDER is the program folder: its conf.ini gives the texts and settings; its programs (cdrecord, mkisofs), else
// those on PATH, are run; the disc viewer is its discviewer folder; the command lines go to FOLDER/kx_disc.log.
//   devices   runs the three recorder scans as the authoring window does, stopping at the first that fails, and
//             prints "scanbus N", "capabilities N", "checkdrive N" for the scans that ran; then per device
//             "device I B,T,L type=T removable=R writer=W burnfree=F name=NAME", and per writer
//             "maxwrite I KBS CD DVD", "modes I MODES" and "speed I NUMBER TEXT" for each speed item.
//   charsets  prints the entries of the character-set list as the window shows them, then "selected N";
//             CODEPAGE stands in for the system's code page.
//   iso       makes the ISO images of the files in OUTFOLDER, as the window's "create ISO images" does.
//   burn      writes the files to discs with the first recorder, its first speed and write mode, as the window's
//             "write discs" does; --answer gives the answer to "next disc?" (default yes).
//   OPTIONS   --label TEXT, --capacity MIB (default 700), --no-dicomdir, --no-autorun, --level 1..4,
//             --charset NAME, --no-joliet, --no-joliet-long, --udf.
// iso and burn print each command line as it is logged ("COMMAND ..."), every output line of each job, every line
// of the window's memo ("MEMO ..."), then "RESULT ok", "RESULT incomplete: TEXT" (made, but files given are on no
// medium: TEXT names them with why), "RESULT warning: TEXT" (made, every file on a medium, with what the user was
// warned of at the end) or "RESULT failed: REASON" (lines joined by " | "), then each ISO path.
// Exit code: 0 done (ok or warning), 1 failed, 2 wrong usage, 3 made without every file.
//
// The probe's main thread plays the GUI thread: the jobs' steps queue up for it and it runs them in turn.
#include "archive/core/uMediaBurn.h"
#include "archive/core/uMediaBurnConstant.h"
#include "archive/core/uMediaBurnDevice.h"
#include "platform/Numbers.h"
#include "platform/SystemCodePage.h"
#include "tests/tools/ProgramFolderProbe.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

namespace {

int usage()
{
    std::cerr << "usage: kx_disc FOLDER devices | charsets [CODEPAGE] | iso [OPTIONS] OUTFOLDER FILE... | "
                 "burn [OPTIONS] [--answer yes|no] FILE...\n";
    return 2;
}

void printDevices()
{
    TDeviceManager manager;
    TDeviceScan scan = ScanDevices(manager);
    for (const auto& [name, result] : scan.Results)
        std::cout << name << " " << result << "\n";
    for (int i = 0; i < manager.DeviceCount(); ++i) {
        tDeviceInfo d = manager.GetDeviceInfo(i);
        std::cout << "device " << i << " " << TDeviceManager::DeviceSpec(d) << " type=" << int(d.DeviceType)
                  << " removable=" << int(d.Removable) << " writer=" << manager.IsWriter(i)
                  << " burnfree=" << manager.HasFeature(i, ffBurnFree) << " name=" << manager.DeviceName(i) << "\n";
    }
    for (int i = 0; i < manager.DeviceCount(); ++i) {
        if (!manager.IsWriter(i))
            continue;
        TSpeed top = manager.GetCapabilities(i).MaxWrite;
        std::cout << "maxwrite " << i << " " << top[0] << " " << top[1] << " " << top[2] << "\n";
        std::cout << "modes " << i << " " << manager.GetSupportedModes(i) << "\n";
        TListItems speeds;
        manager.FillWriteSpeeds(i, speeds, true);
        for (const auto& item : speeds)
            std::cout << "speed " << i << " " << item.Value << " " << item.Text << "\n";
    }
}

// The main thread as the GUI thread: work from the jobs' threads waits in a queue until the main thread runs it.
class MainLoop final : public GuiDispatcher {
public:
    void runOnGuiThread(const std::function<void()>& work) override
    {
        if (std::this_thread::get_id() == m_main) {
            work();
            return;
        }
        std::unique_lock lock(m_mutex);
        bool done = false;
        m_queue.push_back({&work, &done});
        m_wake.notify_all();
        m_wake.wait(lock, [&] { return done; });
    }
    // Runs queued work until `finished` holds.
    void serveUntil(const std::function<bool()>& finished)
    {
        while (!finished())
            serve(true);
    }
    // Runs what is queued now, without waiting.
    void servePending() { serve(false); }

private:
    struct Item {
        const std::function<void()>* work;
        bool* done;
    };
    // Runs the queued items; with `wait`, waits for one first.
    void serve(bool wait)
    {
        std::unique_lock lock(m_mutex);
        if (wait)
            m_wake.wait(lock, [&] { return !m_queue.empty(); });
        while (!m_queue.empty()) {
            Item item = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            (*item.work)();
            lock.lock();
            *item.done = true;
            m_wake.notify_all();
        }
    }
    std::thread::id m_main = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
};

struct ProbeHost final : TMediaBurnHost {
    void memoLine(const std::string& text) override { std::cout << "MEMO " << text << "\n"; }
    void progress(int) override {}
    void writeTimer(bool, int) override {}
    void runEnded(bool ok, const std::string& why) override
    {
        ended = true;
        succeeded = ok;
        failure = why;
    }
    void commandStarted(const std::string& shown) override
    {
        std::cout << "COMMAND " << shown << "\n";
        if (run && (jobLines.empty() || jobLines.back() != run->OutputLines()))
            jobLines.push_back(run->OutputLines());
    }
    TMediaBurn* run = nullptr;
    std::vector<std::shared_ptr<LogLines>> jobLines;
    bool ended = false, succeeded = false;
    std::string failure;
};

int authoring(bool burn, std::vector<std::string> args)
{
    TMediaBurnOptions options;
    std::string answer = "yes";
    size_t i = 0;
    auto value = [&]() -> std::optional<std::string> {
        if (i + 1 >= args.size())
            return std::nullopt;
        return args[++i];
    };
    for (; i < args.size() && args[i].starts_with("--"); ++i) {
        const std::string& o = args[i];
        std::optional<std::string> v;
        int32_t n = 0;
        if (o == "--no-dicomdir") {
            options.IncludeDicomdir = false;
        } else if (o == "--no-autorun") {
            options.Autorun = false;
        } else if (o == "--no-joliet") {
            options.Joliet = false;
        } else if (o == "--no-joliet-long") {
            options.JolietLongNames = false;
        } else if (o == "--udf") {
            options.Udf = true;
        } else if (o == "--label" && (v = value())) {
            options.Label = *v;
        } else if (o == "--capacity" && (v = value()) && TryParseInt32(*v, n) && n > 0) {
            options.CapacityMiB = n;
        } else if (o == "--level" && (v = value()) && TryParseInt32(*v, n) && n >= 1 && n <= 4) {
            options.IsoLevelIndex = n - 1;
        } else if (o == "--charset" && (v = value())) {
            const auto& names = IsoCharsetNames();
            auto it = std::find(names.begin(), names.end(), *v);
            if (it == names.end())
                return usage();
            options.CharsetIndex = static_cast<int>(it - names.begin());
        } else if (burn && o == "--answer" && (v = value()) && (*v == "yes" || *v == "no")) {
            answer = *v;
        } else {
            return usage();
        }
    }
    std::string outFolder;
    if (!burn) {
        if (i >= args.size())
            return usage();
        outFolder = args[i++];
    }
    std::vector<std::string> files(args.begin() + static_cast<long>(i), args.end());
    if (files.empty())
        return usage();

    MainLoop loop;
    SetActionThreadDispatcher(&loop);
    StderrMessageSink messages(answer == "yes" ? MessageAnswer::Ok : MessageAnswer::Cancel);
    TDeviceManager devices;
    if (burn)
        ScanDevices(devices);
    ProbeHost host;
    int status = 0;
    {
        TMediaBurn run(host, messages, devices);
        host.run = &run;
        run.Options = options;
        for (int d = 0; burn && d < devices.DeviceCount(); ++d) {
            if (!devices.IsWriter(d))
                continue;
            run.Write.RecorderDevice = d;
            TListItems speeds;
            devices.FillWriteSpeeds(d, speeds, true);
            run.Write.Speed = speeds.front();
            TListItems modes = TMediaBurn::WriteModes(devices.GetSupportedModes(d));
            run.Write.WriteModeCode = modes.empty() ? -1 : modes.front().Value;
            break;
        }
        if (burn)
            run.BurnDisks(files);
        else
            run.CreateIsoImages(files, outFolder);
        loop.serveUntil([&] { return host.ended; });
        for (const auto& lines : host.jobLines)
            for (const auto& line : *lines)
                std::cout << line << "\n";
        // One line: the message's lines joined by " | ".
        std::string message = host.failure;
        for (size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at))
            message.replace(at, 1, " | ");
        if (host.succeeded && message.empty()) {
            std::cout << "RESULT ok\n";
        } else if (host.succeeded && !run.LeftOff().empty()) {
            std::cout << "RESULT incomplete: " << message << "\n";
            status = 3;
        } else if (host.succeeded) {
            std::cout << "RESULT warning: " << message << "\n";
        } else {
            std::cout << "RESULT failed: " << message << "\n";
            status = 1;
        }
        for (const auto& medium : run.Media())
            if (!medium.Data.IsoPath.empty())
                std::cout << medium.Data.IsoPath << "\n";
    }
    WaitForActionThreads([&] { loop.servePending(); });
    SetActionThreadDispatcher(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    return RunProbeInProgramFolder(argc, argv, "kx_disc", usage,
        [](const std::string& op, const std::vector<std::string>& args) {
            ConfFile->LoadLanguage();
            if (op == "devices" && args.empty()) {
                printDevices();
                return 0;
            }
            if (op == "charsets" && args.size() <= 1) {
                int32_t codePage = SystemCodePage();
                if (args.size() == 1 && !TryParseInt32(args[0], codePage))
                    return usage();
                TListItems list;
                int selected = FillCharsetCombo(list, codePage, ConfFile->LangText(5035));
                for (const auto& item : list)
                    std::cout << item.Text << "\n";
                std::cout << "selected " << selected << "\n";
                return 0;
            }
            if (op == "iso" || op == "burn")
                return authoring(op == "burn", args);
            return usage();
        });
}
