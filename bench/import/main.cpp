// kx_bench_import FOLDER FILE...
// Imports the files into the archive of the program folder FOLDER as the preview basket does (dcm2xml, then the
// import with the duplicate check) and prints the files per second and the share of the time spent in dcm2xml
// against the archive's own work. Exit code 1 when a file was not imported.
#include "archive/core/uLocalDB.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uDicomObject.h"
#include "frame/core/uFunctions.h"

#include <chrono>
#include <cstdio>
#include <string>

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: kx_bench_import FOLDER FILE...\n");
        return 2;
    }
    AppFolder = AddTrailingBackslash(argv[1]);
    TConfFile conf(AppFolder);
    ConfFile = &conf;
    LogFile::instance().start(AppFolder + "kx_bench_import.log", "kx_bench_import", "bench");
    TLocalDB db(conf.GetLocalDbImagesFolder(), "KX_Viewer.s3db");

    Clock::duration inDcm2xml{};
    int failed = 0;
    const int files = argc - 2;
    const Clock::time_point start = Clock::now();
    for (int i = 2; i < argc; ++i) {
        TDicomObject dicom(argv[i], nullptr);
        Clock::time_point before = Clock::now();
        dicom.ConvertToXml();
        inDcm2xml += Clock::now() - before;
        if (db.ImportDicomFile(argv[i], dicom.XmlFileName(), true) <= 0)
            ++failed;
    }
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    const double dcm2xml = std::chrono::duration<double>(inDcm2xml).count();
    LogFile::instance().stop();

    std::printf("files: %d (%d not imported), images in the archive: %d\n", files, failed, db.GetImageCount());
    std::printf("total: %.2f s, %.1f files/s\n", total, files / total);
    std::printf("dcm2xml: %.2f s (%.1f%%), archive's own work: %.2f s (%.1f%%, goal at most 20%%)\n", dcm2xml,
        100 * dcm2xml / total, total - dcm2xml, 100 * (total - dcm2xml) / total);
    return failed ? 1 : 0;
}
