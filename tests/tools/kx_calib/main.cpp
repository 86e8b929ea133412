// kx_calib COMMAND ARG...
// Runs one piece of the rulers and calibrations and prints what it came to:
//   ruler DIVISION LENGTH [vertical] [DELTA ORIGIN]
//       the ticks and labels of a ruler LENGTH pixels long (horizontal unless "vertical"), DIVISION a name
//       ("Pixels" ... "Calibration") or its number 0 to 4; DELTA and ORIGIN for the calibrated division. One
//       line per tick "tick POS START" and per label "label POS TEXT", by position (a tick before a label).
//   regions FILE [N]
//       reads FILE's header as the header editor does, lists its ultrasound regions as the main window hears
//       of them, selects region N (or the largest) and prints the calibration (below).
//   delta PIXELS REAL
//       the physical-delta text of a pixel and a real distance, or "unchanged".
//   stored FOLDER UID
//       applies the calibration that FOLDER's archive links to UID to a new calibration, as an image window
//       does when it becomes active, and prints it (below), or "none".
// A calibration prints "count: ", "region: ", "format: ", "type: ", "bounds: X0 Y0 X1 Y1", "units: UX|UY" and
// "delta: DX DY" (%.15g).
// Exit code: 0; 1 when the command failed (its message on standard error); 2 wrong usage.
#include "archive/core/CalibrationStore.h"
#include "archive/core/DicomEditorModel.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uLogWindow.h"
#include "frame/core/uMessages.h"
#include "imageview/engine/LengthCalibration.h"
#include "imageview/engine/RulerLayout.h"
#include "imageview/engine/uCalibration.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/ProgramFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kx_calib ruler DIVISION LENGTH [vertical] [DELTA ORIGIN]\n"
                         "       kx_calib regions FILE [N]\n"
                         "       kx_calib delta PIXELS REAL\n"
                         "       kx_calib stored FOLDER UID\n");
    return 2;
}

void printCalibration(const TCalibration& c)
{
    std::printf("count: %d\nregion: %d\nformat: %s\ntype: %s\nbounds: %d %d %d %d\nunits: %s|%s\ndelta: %.15g %.15g\n",
                c.GetRegionCount(), c.Region, c.RegionSpatialFormat.c_str(), c.RegionDataType.c_str(), c.RegionMinX0,
                c.RegionMinY0, c.RegionMaxX1, c.RegionMaxY1, c.PhysicalUnitsX.c_str(), c.PhysicalUnitsY.c_str(),
                c.PhysicalDeltaX, c.PhysicalDeltaY);
}

int ruler(const std::vector<std::string>& args)
{
    if (args.size() < 2 || args.size() > 5)
        return usage();
    RulerLayoutInput in;
    int32_t number = 0;
    if (TryParseInt32(args[0], number) && number >= dvPixels && number <= dvCustom)
        in.division = static_cast<TDivType>(number);
    else if (!DivisionsByName(args[0], in.division))
        return usage();
    if (!TryParseInt32(args[1], in.length))
        return usage();
    size_t next = 2;
    if (next < args.size() && args[next] == "vertical") {
        in.direction = rdVertical;
        ++next;
    }
    if (next < args.size()) {
        if (args.size() != next + 2 || !TryParseDouble(args[next], in.delta) || !TryParseInt32(args[next + 1], in.origin))
            return usage();
    }
    const RulerLayout layout = LayOutRuler(in);
    size_t l = 0;
    for (const RulerTick& t : layout.ticks) {
        for (; l < layout.labels.size() && layout.labels[l].position < t.position; ++l)
            std::printf("label %lld %s\n", (long long)layout.labels[l].position, layout.labels[l].text.c_str());
        std::printf("tick %lld %d\n", (long long)t.position, t.start);
    }
    for (; l < layout.labels.size(); ++l)
        std::printf("label %lld %s\n", (long long)layout.labels[l].position, layout.labels[l].text.c_str());
    return 0;
}

// Hears the header editor's scan as the main window does: each region's format joins the region list.
struct RegionListener final : MessageReceiver {
    TCalibration& calibration;
    explicit RegionListener(TCalibration& c) : calibration(c) {}
    intptr_t handleMessage(WindowMessage msg, intptr_t wParam, intptr_t) override
    {
        if (msg == WM_HEADER_US_REGION)
            calibration.AddRegion(wParam);
        return 0;
    }
};

// A program folder of the probe's own, so that runs at the same time do not share the editor's XML file.
struct ScratchFolder {
    std::string path;
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "kx_calib.XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern + "/";
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
};

int regions(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2)
        return usage();
    int32_t n = -1;
    if (args.size() == 2 && !TryParseInt32(args[1], n))
        return usage();
    ScratchFolder scratch;
    std::error_code ec;
    if (scratch.path.empty() || !fs::copy_file(ProgramFolder() + "conf.ini", scratch.path + "conf.ini", ec) ||
        !fs::create_directory(scratch.path + "temp", ec)) {
        std::fprintf(stderr, "no program folder could be made\n");
        return 1;
    }
    AppFolder = scratch.path;
    TConfFile conf(AppFolder);
    ConfFile = &conf;
    LogFile::instance().start(AppFolder + "kx_calib.log", "kx_calib", "probe");
    int result = 1;
    try {
        StderrMessageSink messages;
        DicomEditorModel editor(fs::absolute(args[0]).string(), messages);
        if (!editor.LoadFile(true))
            throw std::runtime_error(args[0] + ": no header could be read");
        TCalibration calibration;
        RegionListener listener(calibration);
        SetMainMessageReceiver(&listener);
        try {
            editor.ScanHeaderTags();
        } catch (...) {
            SetMainMessageReceiver(nullptr);
            throw;
        }
        SetMainMessageReceiver(nullptr);
        const HeaderTagRows header = HeaderTagRowsOf(editor);
        if (n < 0)
            calibration.SelectLargestRegion(header);
        else
            calibration.SelectRegion(n, header);
        printCalibration(calibration);
        result = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    LogFile::instance().stop();
    ReleaseInstance();
    ConfFile = nullptr;
    return result;
}

int delta(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return usage();
    try {
        auto text = PhysicalDeltaFromDistances(args[0], args[1]);
        std::printf("%s\n", text ? text->c_str() : "unchanged");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

int stored(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return usage();
    try {
        CalibrationStore store(AddTrailingBackslash(args[0]) + "KX_Viewer.s3db");
        auto row = store.FindForImage(args[1]);
        if (!row) {
            std::printf("none\n");
            return 0;
        }
        TCalibration calibration;
        ApplyStoredCalibration(*row, calibration);
        printCalibration(calibration);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "ruler")
        return ruler(args);
    if (command == "regions")
        return regions(args);
    if (command == "delta")
        return delta(args);
    if (command == "stored")
        return stored(args);
    return usage();
}
