// kx_export FOLDER KIND FILE OUT
// kx_export FOLDER editor DIR OUT.avi
// Starts the real main window of KX_Viewer without a display over the program folder FOLDER, opens FILE as
// File > Open would, and runs one export of the active image with OUT as the answer of every save dialog:
// KIND picture, avi, swf or xml is that item of the export menu; video is the video command followed by the
// video editor's Save. With KIND editor the video editor loads the folder DIR and saves. OUT is removed first.
// Prints, as they happen, "STATUS: text" (status panel 0), "MESSAGE: text" (every message, answered OK) and
// "OPENED: path" (a movie the settings ask to open; nothing is started); then "COMMAND: line" for each jpeg2swf
// line of the log, "SLICE=n" (the image window's frame), "WORKFOLDER=path present|gone", and "RESULT ok" or
// "RESULT failed: reason". Exit code 0 when OUT was written, 1 when not, 2 on a wrong command line.
#include "archive/core/MovieExport.h"
#include "archive/ui/uVideoEditor.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "frame/ui/MAIN.h"
#include "imageview/ui/uDicomImage.h"
#include "platform/FileIo.h"
#include "platform/MessageSink.h"
#include "tests/tools/PrintingSink.h"

#include <QAction>
#include <QApplication>
#include <QUrl>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kx_export FOLDER picture|avi|swf|xml|video FILE OUT\n"
                         "       kx_export FOLDER editor DIR OUT.avi\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return usage();
    const std::string kind = argv[2];
    const std::map<std::string, int> tags = {{"picture", 50}, {"avi", 51}, {"swf", 52}, {"xml", 53}};
    if (!tags.count(kind) && kind != "video" && kind != "editor")
        return usage();
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::error_code ec;
    const fs::path folder = fs::absolute(argv[1], ec);
    if (ec || !fs::is_directory(folder)) {
        std::fprintf(stderr, "kx_export: %s is not a folder\n", argv[1]);
        return 2;
    }
    const std::string file = fs::absolute(argv[3], ec).string();
    const std::string out = fs::absolute(argv[4], ec).string();
    fs::remove(out, ec);

    AppFolder = AddTrailingBackslash(folder.string());
    AppClosing = false;
    TConfFile conf(AppFolder);
    ConfFile = &conf;
    conf.LoadLanguage();
    const std::string logPath = AppFolder + "KX_Viewer.log";
    const auto logBefore = static_cast<size_t>(fs::exists(logPath, ec) ? fs::file_size(logPath, ec) : 0);

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("KX_Viewer");
    PrintingSink messages;
    conf.SetMessageSink(&messages);
    SetFileDialogAnswer([&out](const FileDialogRequest& request) {
        return request.mode == FileDialogRequest::Mode::Save ? QStringList{QString::fromStdString(out)} : QStringList{};
    });

    int slice = -1;
    {
        TMainForm form(nullptr, &messages);
        form.SetUrlOpener([](const QUrl& url) {
            std::printf("OPENED: %s\n", url.toLocalFile().toLocal8Bit().constData());
            std::fflush(stdout);
            return true;
        });
        QObject::connect(&form, &TMainForm::StatusTextChanged, [](int panel, const QString& text) {
            if (panel == 0) {
                std::printf("STATUS: %s\n", text.toUtf8().constData());
                std::fflush(stdout);
            }
        });
        form.show();
        auto editor = [&form] {
            return qobject_cast<TVideoEditor*>(form.FindToolWindow(TMainForm::ToolWindow::VideoEditor));
        };
        if (kind == "editor") {
            form.Action("actMenuViewVideoEditor")->trigger();
            if (TVideoEditor* e = editor()) {
                e->LoadFolder(QString::fromStdString(file));
                e->actToolBarSaveExecute();
            }
        } else if (form.OpenImageFile(file) == 0) {
            if (kind == "video") {
                form.Action("actToolsVideo")->trigger();
                if (TVideoEditor* e = editor())
                    e->actToolBarSaveExecute();
            } else {
                form.ExportActiveImage(tags.at(kind));
            }
            if (TDicomImage* image = form.ActiveImage())
                slice = image->DCMslice();
        }
        QCoreApplication::processEvents();
        form.close();
    }
    if (const auto log = ReadWholeFile(logPath); log && log->size() >= logBefore) {
        std::istringstream lines(log->substr(logBefore));
        for (std::string line; std::getline(lines, line);)
            if (line.find("jpeg2swf") != std::string::npos && line.find(" -o ") != std::string::npos)
                std::printf("COMMAND: %s\n", line.c_str());
    }
    if (slice >= 0)
        std::printf("SLICE=%d\n", slice);
    if (kind != "editor") {
        const std::string work = MovieWorkFolder(file);
        std::printf("WORKFOLDER=%s %s\n", work.c_str(), fs::exists(work, ec) ? "present" : "gone");
    }
    const bool written = fs::is_regular_file(out, ec);
    if (written)
        std::printf("RESULT ok\n");
    else
        std::printf("RESULT failed: %s was not written\n", out.c_str());
    SetFileDialogAnswer({});
    ConfFile = nullptr;
    return written ? 0 : 1;
}
