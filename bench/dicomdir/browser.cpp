// bench_dicomdir_browser FOLDER DICOMDIR
// KX_Viewer's DICOMDIR browser (offscreen) shows DICOMDIR, with FOLDER as the program folder (its temporary
// folder takes the XML; dcmdirreader is found in the folder of this program, then on PATH): the time from the
// command to the tree on screen, the reader included. One line:
//   browser PATIENTS NODES MS
#include "archive/ui/uDicomdirLocal.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/MessageSink.h"

#include <QApplication>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) // offscreen, unless another platform is asked for
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_dicomdir_browser FOLDER DICOMDIR\n");
        return 2;
    }
    // The reader beside this program comes first, as KX_Viewer's own folder does for it.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (std::filesystem::canonical("/proc/self/exe").parent_path().string() + ":" + path).c_str(), 1);
    AppFolder = AddTrailingBackslash(argv[1]);
    TConfFile conf(AppFolder);
    ConfFile = &conf;
    StderrMessageSink messages;
    const std::string dicomdir = std::filesystem::absolute(argv[2]).string();
    auto* browser = new TDicomdirLocal(dicomdir, std::filesystem::path(dicomdir).parent_path().string() + "/",
                                       messages, {});
    browser->resize(400, 800);
    browser->show();
    QCoreApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    browser->LoadDicomdir();
    QCoreApplication::processEvents(); // painted
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const DicomdirNode* root = browser->Root();
    std::printf("browser %zu %zu %.1f\n", root ? root->children.size() : 0, root ? TreeOrder(*root).size() : 0, ms);
    delete browser;
    ConfFile = nullptr;
    return root ? 0 : 1;
}
