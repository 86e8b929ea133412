// kx_bench_headers FOLDER editor|import FILE
// Reads FILE's header once, as KX_Viewer does over the program folder FOLDER, and prints one line:
//   editor|import FILE SECONDS PEAK_MIB DCM2XML_MIB RESULT
// editor: the header editor's window (offscreen) loads every element, as the main window loads the editor of an
// opened file; import: the file goes into the archive of FOLDER, as the Archive command does it. SECONDS is the
// wall time of the load or import, PEAK_MIB the program's peak resident memory during it (counted from the
// program before it), DCM2XML_MIB that of dcm2xml. RESULT: the rows the editor shows or the attribute rows the
// archive holds for the image, or "refused" and the text the user reads.
#include "../zoom/Memory.h" // the process's memory now and at its peak

#include "archive/core/uLocalDB.h"
#include "archive/ui/uDicomEditor.h"
#include "frame/core/LogFile.h"
#include "frame/core/SqliteDb.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/MessageSink.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>

namespace {

double childrenPeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The user's messages, kept: the last one is the result of a refusal.
class KeptMessages final : public MessageSink {
public:
    std::string last;

    MessageAnswer show(MessageKind, std::string_view text, std::string_view = {}) override
    {
        last = std::string(text);
        return MessageAnswer::Ok;
    }
};

std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4 || (std::string(argv[2]) != "editor" && std::string(argv[2]) != "import")) {
        std::fprintf(stderr, "usage: kx_bench_headers FOLDER editor|import FILE\n");
        return 2;
    }
    const std::string what = argv[2], file = argv[3];
    AppFolder = AddTrailingBackslash(argv[1]);
    TConfFile conf(AppFolder);
    ConfFile = &conf;
    LogFile::instance().start(AppFolder + "kx_bench_headers.log", "kx_bench_headers", "bench");
    KeptMessages messages;
    std::string result;
    const double base = zoom::StatusMiB("VmRSS");
    zoom::ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    if (what == "editor") {
        TDicomEditor editor(file, messages);
        const bool loaded = editor.LoadFile(true);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result = loaded ? std::to_string(editor.RowCount() - 1) + " rows" : "refused: " + oneLine(messages.last);
    } else {
        TLocalDB db(conf.GetLocalDbImagesFolder(), "KX_Viewer.s3db");
        const TImportResult imported = db.ImportFile(file, false);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (imported.Kind == TImportResult::Imported) {
            SqliteDb archive(AppFolder + "KX_Viewer.s3db");
            SqliteStatement rows = archive.prepare("SELECT COUNT(*) AS n FROM tbl_iod_attribute WHERE id_iod = ?");
            rows.bind(1, imported.ImageId);
            result = std::to_string(rows.step() ? rows.intAt("n") : 0) + " rows";
        } else {
            result = "refused: " + oneLine(imported.Reason);
        }
    }
    std::printf("%s %s %.2f %.0f %.0f %s\n", what.c_str(), file.c_str(), seconds, zoom::StatusMiB("VmHWM") - base,
        childrenPeakMiB(), result.c_str());
    ConfFile = nullptr;
    return 0;
}
