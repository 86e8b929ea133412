// kx_bench_import SERIAL_FOLDER PARALLEL_FOLDER FILE...
// Imports the files as the preview basket does (dcm2xml, then the import with the duplicate check) into the
// archive of the program folder SERIAL_FOLDER one file after the other, then into that of PARALLEL_FOLDER with
// the conversions in a pool of one process per core, and prints both rates and their ratio. Exit code 1 when a
// file was not imported or the two archives differ in their image count.
#include "archive/core/uLocalDB.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Run {
    double seconds = 0;
    int failed = 0;
    int images = 0;
};

// The import of every file into the archive of `folder`, with `workers` conversions at once.
Run importInto(const std::string& folder, const std::vector<std::string>& files, unsigned workers)
{
    AppFolder = AddTrailingBackslash(folder);
    TConfFile conf(AppFolder);
    ConfFile = &conf;
    LogFile::instance().start(AppFolder + "kx_bench_import.log", "kx_bench_import", "bench");
    TLocalDB db(conf.GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    Run run;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t id : db.ImportDicomFiles(files, true, {}, workers))
        run.failed += id <= 0;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    std::printf("conversions in a pool of %u: %.2f s, %.1f files/s (%d not imported, %d images in the archive)\n",
        cores, parallel.seconds, n / parallel.seconds, parallel.failed, parallel.images);
    std::printf("ratio: %.2f (goal at least 4 on 8 cores)\n", serial.seconds / parallel.seconds);
    return serial.failed || parallel.failed || serial.images != parallel.images ? 1 : 0;
}
