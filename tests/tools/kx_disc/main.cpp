// kx_disc FOLDER devices | charsets [CODEPAGE]
//
// FOLDER is the program folder: its conf.ini gives the texts, and its cdrecord (else the one on PATH) is run.
//   devices   runs the three recorder scans as the authoring window does, stopping at the first that fails, and
//             prints "scanbus N", "capabilities N", "checkdrive N" for the scans that ran; then per device
//             "device I B,T,L type=T removable=R writer=W burnfree=F name=NAME", and per writer
//             "maxwrite I KBS CD DVD", "modes I MODES" and "speed I NUMBER TEXT" for each speed item.
//   charsets  prints the entries of the character-set list as the window shows them, then "selected N";
//             CODEPAGE stands in for the system's code page.
// Exit code: 0 done, 2 wrong usage.
#include "archive/core/uMediaBurnConstant.h"
#include "archive/core/uMediaBurnDevice.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/Numbers.h"
#include "platform/SystemCodePage.h"

#include <filesystem>
#include <iostream>

namespace {

int usage()
{
    std::cerr << "usage: kx_disc FOLDER devices | charsets [CODEPAGE]\n";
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    std::error_code ec;
    AppFolder = AddTrailingBackslash(std::filesystem::absolute(argv[1], ec).lexically_normal().string());
    TConfFile conf(AppFolder);
    conf.LoadLanguage();
    ConfFile = &conf;
    std::string op = argv[2];
    if (op == "devices" && argc == 3) {
        printDevices();
    } else if (op == "charsets" && argc <= 4) {
        int32_t codePage = SystemCodePage();
        if (argc == 4 && !TryParseInt32(argv[3], codePage))
            return usage();
        TListItems list;
        int selected = FillCharsetCombo(list, codePage, conf.LangText(5035));
        for (const auto& item : list)
            std::cout << item.Text << "\n";
        std::cout << "selected " << selected << "\n";
    } else {
        return usage();
    }
    ConfFile = nullptr;
    return 0;
}
