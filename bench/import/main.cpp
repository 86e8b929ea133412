// kx_bench_import SERIAL_FOLDER PARALLEL_FOLDER FILE...
// Imports the files as the preview basket does (dcm2xml, then the import with the duplicate check) into the
// archive of the program folder SERIAL_FOLDER one file after the other, then into that of PARALLEL_FOLDER with
// the conversions in a pool of one process per core, and prints both rates, their ratio, and the share of the
// serial time that dcm2xml took (what the pool can spread over the cores). Exit code 1 when a file was not
// imported or the two archives differ in their image count.
#include "archive/core/uLocalDB.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uDicomObject.h"
#include "frame/core/uFunctions.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Run {
    double seconds = 0;
    double dcm2xml = 0; // one after the other: the time in dcm2xml
    int failed = 0;
    int images = 0;
};

// The import of every file into the archive of `folder`: with `workers` 1 one file after the other as the
// import does it (dcm2xml, then the archive's own work, each timed), otherwise with the conversions in a pool.
Run importInto(const std::string& folder, const std::vector<std::string>& files, unsigned workers)
{
    AppFolder = AddTrailingBackslash(folder);
    TConfFile conf(AppFolder);
    ConfFile = &conf;
    LogFile::instance().start(AppFolder + "kx_bench_import.log", "kx_bench_import", "bench");
    TLocalDB db(conf.GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    Run run;
    const Clock::time_point start = Clock::now();
    if (workers == 1) {
        for (const std::string& file : files) {
            TDicomObject header(file, nullptr);
            const Clock::time_point before = Clock::now();
            const bool converted = header.ConvertToXml() == 0;
            run.dcm2xml += secondsSince(before);
            run.failed += !converted || db.ImportDicomFile(file, header.XmlFileName(), true) <= 0;
        }
    } else {
        for (int32_t id : db.ImportDicomFiles(files, true, {}, workers))
            run.failed += id <= 0;
    }
    run.seconds = secondsSince(start);
    run.images = db.GetImageCount();
    LogFile::instance().stop();
    ConfFile = nullptr;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: kx_bench_import SERIAL_FOLDER PARALLEL_FOLDER FILE...\n");
        return 2;
    }
    const std::vector<std::string> files(argv + 3, argv + argc);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const Run serial = importInto(argv[1], files, 1);
    const Run parallel = importInto(argv[2], files, cores);
    const double n = static_cast<double>(files.size());
    std::printf("files: %zu, cores: %u\n", files.size(), cores);
    std::printf("one after the other: %.2f s, %.1f files/s (%d not imported, %d images in the archive)\n",
        serial.seconds, n / serial.seconds, serial.failed, serial.images);
    const double own = serial.seconds - serial.dcm2xml;
    std::printf("  of it dcm2xml %.2f s (%.1f%%), the archive's own work %.2f s (%.1f%%): the pool can reach at most"
                " %.2f x\n",
        serial.dcm2xml, 100 * serial.dcm2xml / serial.seconds, own, 100 * own / serial.seconds,
        serial.seconds / std::max(own, serial.dcm2xml / cores));
    std::printf("conversions in a pool of %u: %.2f s, %.1f files/s (%d not imported, %d images in the archive)\n",
        cores, parallel.seconds, n / parallel.seconds, parallel.failed, parallel.images);
    std::printf("ratio: %.2f (goal at least 3 on 8 cores)\n", serial.seconds / parallel.seconds);
    return serial.failed || parallel.failed || serial.images != parallel.images ? 1 : 0;
}
