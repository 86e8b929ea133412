// kx_print FOLDER OUT.pdf [[--frame N] FILE]... [--remove PATH]...
// Starts the real main window of KX_Viewer without a display over the program folder FOLDER, opens each FILE
// as File > Open would (at frame N when given), queues it with the print bar's add button, then removes each
// PATH through the first item of the delete menu that names it, and prints the queue through the file output
// with OUT.pdf as the answer of the save dialog (FOLDER's ImagesForPage a page).
// Prints "queued PATH" for each entry left in the queue, "page P X Y W H PATH" for each printed picture (pages
// from 1, inches with 3 decimals) and "pages N"; or "error TEXT" for each message shown and exit code 1, with
// no OUT.pdf. Exit code 2 on a wrong command line.
#include "frame/core/PrintQueue.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "frame/ui/MAIN.h"
#include "frame/ui/PrintReport.h"
#include "imageview/ui/uDicomImage.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "tests/tools/WindowProbe.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class PrintingSink final : public MessageSink {
public:
    MessageAnswer show(MessageKind, std::string_view text, std::string_view = {}) override
    {
        std::printf("error %.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(stdout);
        ++shown;
        return MessageAnswer::Ok;
    }
    int shown = 0;
};

int usage()
{
    std::fprintf(stderr, "usage: kx_print FOLDER OUT.pdf [[--frame N] FILE]... [--remove PATH]...\n");
    return 2;
}

struct Queued {
    std::string file;
    int frame = 0; // 0: the frame the window opens at
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    std::vector<Queued> files;
    std::vector<std::string> removals;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        int frame = 0;
        if (arg == "--frame") {
            if (i + 2 >= argc || !TryParseInt32(argv[i + 1], frame) || frame < 1)
                return usage();
            files.push_back({fs::absolute(argv[i + 2]).string(), frame});
            i += 2;
        } else if (arg == "--remove") {
            if (i + 1 >= argc)
                return usage();
            removals.push_back(argv[++i]);
        } else {
            files.push_back({fs::absolute(arg).string(), 0});
        }
    }
    auto program = WindowProbe::open(argv[1], "kx_print");
    if (!program)
        return 2;
    std::error_code ec;
    const std::string out = fs::absolute(argv[2], ec).string();
    fs::remove(out, ec);

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("KX_Viewer");
    PrintingSink messages;
    program->conf.SetMessageSink(&messages);
    SetFileDialogAnswer([&out](const FileDialogRequest& request) {
        return request.mode == FileDialogRequest::Mode::Save ? QStringList{QString::fromStdString(out)} : QStringList{};
    });
    SetReportHooks({[] { return ReportOutput::File; }, {}, {}});

    std::vector<PrintedPicture> placed;
    std::vector<std::string> left;
    {
        TMainForm form(nullptr, &messages);
        form.show();
        for (const Queued& q : files) {
            if (form.OpenImageFile(q.file) != 0)
                continue; // the window told why
            if (q.frame > 0)
                if (TDicomImage* image = form.ActiveImage())
                    image->setDCMslice(q.frame);
            form.Action("actPrintQueueAdd")->trigger();
            QCoreApplication::processEvents();
        }
        for (const std::string& path : removals) {
            const QList<QAction*> items = form.PrintQueueDelMenu()->actions();
            for (QAction* item : items)
                if (item->data().toString().toStdString() == path) {
                    item->trigger();
                    break;
                }
            QCoreApplication::processEvents();
        }
        left = form.PrintQueue().Paths();
        if (messages.shown == 0) {
            form.Action("actPrintQueuePrint")->trigger();
            placed = form.LastPrintLayout();
        }
        QCoreApplication::processEvents();
        form.close();
    }
    SetReportHooks({});
    SetFileDialogAnswer({});
    if (messages.shown > 0) {
        fs::remove(out, ec);
        return 1;
    }
    for (const std::string& path : left)
        std::printf("queued %s\n", path.c_str());
    std::set<int> pages;
    for (const PrintedPicture& p : placed) {
        std::printf("page %d %.3f %.3f %.3f %.3f %s\n", p.place.page + 1, p.place.x, p.place.y, p.place.width,
                    p.place.height, p.path.c_str());
        pages.insert(p.place.page);
    }
    std::printf("pages %zu\n", pages.size());
    return fs::is_regular_file(out, ec) ? 0 : 1;
}
