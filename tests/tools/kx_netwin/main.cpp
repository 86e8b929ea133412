// kx_netwin FOLDER echo | send FILE... | receive SECONDS | search [--auto] KEY=VALUE...
//           | retrieve [--series=UID] KEY=VALUE...
//
// Starts the real main window of KX_Viewer without a display over the program folder FOLDER, opens the DICOM
// network window and acts as its user:
//   echo      presses Verify;
//   send      puts the files into the preview basket, then presses Send;
//   receive   presses Receive, waits SECONDS, presses it again;
//   search    fills the filter rows by name (PatientsName, PatientID, Modality, AccessionNumber,
//             PatientsBirthDate, and StudyDate>= or StudyDate<= for the two date rows), then presses Search,
//             or Auto with --auto;
//   retrieve  fills the rows, presses Auto, ticks every image of the tree (with --series only those of that
//             series) and presses Retrieve.
// It waits for the window's jobs and for a disc run they started (120 seconds at most each), then prints in this order: "QUERY prefix" for each query
// and "MOVE sop-uid" for each retrieve job, as they started; "MEMO text" for each event line; "NODE level ticked
// caption" for each node of the tree in tree order; "RECEIVED path" and "RETRIEVED path"; "BASKET n" (files in
// the preview basket); "ARCHIVE n" (images in the archive); "LIGHTS group state" for the groups verify, send,
// receive and query (idle, running, success, failure). Messages for the user go to standard error, and so do
// "TIME search MS" and "TIME retrieve MS": how long the search down to the images and the retrieve took.
// Exit code 0; 1 when the lights of the operation show failure (or it did not end in time); 2 wrong usage.
#include "archive/core/uLocalDB.h"
#include "archive/ui/FilterGrid.h"
#include "archive/ui/uNetDicomWindow.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "imageview/ui/uPreview.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "tests/tools/WindowProbe.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Window = TNetDicomWindow;

int usage()
{
    std::fprintf(stderr, "usage: kx_netwin FOLDER echo | send FILE... | receive SECONDS | "
                         "search [--auto] KEY=VALUE... | retrieve [--series=UID] KEY=VALUE...\n");
    return 2;
}

// Lets the events run until `done` or the time is up; false when the time ran out.
bool waitUntil(const std::function<bool()>& done, double seconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The value a KEY=VALUE pair gives the row with this key; none when the pair is for another row. The date rows'
// keys end in their operator ("StudyDate>="), so for them "StudyDate>=VALUE" serves as well.
std::optional<std::string> valueFor(const std::string& pair, const std::string& key, bool endsInOperator)
{
    if (pair.starts_with(key + "="))
        return pair.substr(key.size() + 1);
    if (endsInOperator && pair.starts_with(key))
        return pair.substr(key.size());
    return std::nullopt;
}

// Writes each KEY=VALUE into the value cell of its row; false for a key no row has.
bool fillRows(TFilterGrid& grid, const std::vector<std::string>& pairs)
{
    for (const std::string& pair : pairs) {
        bool found = false;
        for (int row = 0; row < grid.rowCount() && !found; ++row) {
            std::string name = grid.Cell(row, TFilterGrid::ColName).toStdString();
            bool dated = name == "StudyDate";
            std::string key = dated ? name + grid.Cell(row, TFilterGrid::ColOperator).toStdString() : name;
            if (auto value = valueFor(pair, key, dated)) {
                grid.SetCell(row, TFilterGrid::ColValue, QString::fromStdString(*value));
                found = true;
            }
        }
        if (!found) {
            std::fprintf(stderr, "kx_netwin: no filter row for %s\n", pair.c_str());
            return false;
        }
    }
    return true;
}

const char* stateName(Window::LightState state)
{
    switch (state) {
    case Window::LightState::Idle: return "idle";
    case Window::LightState::Running: return "running";
    case Window::LightState::Success: return "success";
    case Window::LightState::Failure: return "failure";
    }
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string op = argv[2];
    std::vector<std::string> args(argv + 3, argv + argc);
    bool autoSearch = false;
    std::string onlySeries;
    double seconds = 0;
    Window::LightGroup group = Window::LightGroup::QueryRetrieve;
    if (op == "echo" && args.empty()) {
        group = Window::LightGroup::Echoscu;
    } else if (op == "send" && !args.empty()) {
        group = Window::LightGroup::Storescu;
    } else if (op == "receive" && args.size() == 1 && TryParseDouble(args[0], seconds) && seconds >= 0) {
        group = Window::LightGroup::Storescp;
    } else if (op == "search") {
        if (!args.empty() && args[0] == "--auto") {
            autoSearch = true;
            args.erase(args.begin());
        }
    } else if (op == "retrieve") {
        if (!args.empty() && args[0].starts_with("--series=")) {
            onlySeries = args[0].substr(9);
            args.erase(args.begin());
        }
    } else {
        return usage();
    }
    auto program = WindowProbe::open(argv[1], "kx_netwin");
    if (!program)
        return 2;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("KX_Viewer");
    StderrMessageSink messages(MessageAnswer::Ok);
    program->conf.SetMessageSink(&messages);

    int status = 0;
    {
        TMainForm form(nullptr, &messages);
        form.resize(1280, 900);
        form.show();
        auto* window = qobject_cast<Window*>(form.FindToolWindow(TMainForm::ToolWindow::NetDicom));
        if (!window) {
            form.Action("actMenuViewNetDicom")->trigger();
            window = qobject_cast<Window*>(form.FindToolWindow(TMainForm::ToolWindow::NetDicom));
        }
        if (!window) {
            std::fprintf(stderr, "kx_netwin: the network window was not made\n");
            return 1;
        }
        std::vector<std::string> jobs;
        QObject::connect(window, &Window::JobStarted, [&](int kind, const QString& detail) {
            if (kind == akMovescu)
                jobs.push_back("MOVE " + detail.toStdString());
            else if (kind == akFindscuPatient || kind == akFindscuStudy || kind == akFindscuSeries
                     || kind == akFindscuImage)
                jobs.push_back("QUERY " + detail.toStdString());
        });
        auto idle = [&] { return !window->Busy(); };
        bool ended = true;
        if (op == "echo") {
            window->actEchoscu->trigger();
        } else if (op == "send") {
            TPreview* basket = form.ShowPreviewBasket();
            std::error_code ec;
            for (const std::string& file : args)
                if (basket)
                    basket->AddFile(std::filesystem::absolute(file, ec).string());
            window->actStorescu->trigger();
        } else if (op == "receive") {
            window->actStorescp->trigger();
            waitUntil([] { return false; }, seconds);
            if (window->Busy())
                window->actStorescp->trigger();
        } else {
            if (!fillRows(*window->StdFilterGrid, args))
                return 2;
            QElapsedTimer clock;
            clock.start();
            if (op == "search" && !autoSearch) {
                window->actToolBarQRSearch->trigger();
            } else {
                window->actToolBarQRAuto->trigger();
            }
            if (op == "retrieve") {
                ended = waitUntil(idle, 120);
                std::fprintf(stderr, "TIME search %lld\n", static_cast<long long>(clock.restart()));
                for (QTreeWidgetItemIterator it(window->TreePatientLevel); *it; ++it)
                    if (const TQueryNode* node = window->NodeOf(*it); node && node->level() == TQueryLevel::Image) {
                        const TQueryNode* series = node->ancestor(TQueryLevel::Series);
                        bool wanted = onlySeries.empty() || (series && series->series()->seriesInstanceUid == onlySeries);
                        (*it)->setCheckState(0, wanted ? Qt::Checked : Qt::Unchecked);
                    }
                window->actToolBarQRImages->trigger();
                ended = waitUntil(idle, 600) && ended;
                std::fprintf(stderr, "TIME retrieve %lld\n", static_cast<long long>(clock.elapsed()));
            }
        }
        ended = waitUntil(idle, 120) && ended;
        // A disc run after receiving goes on in the authoring window: the probe waits for it as a user would.
        ended = waitUntil([&] { return !form.MediaBurnWindow(); }, 120) && ended;
        if (!ended)
            std::fprintf(stderr, "kx_netwin: the window's jobs did not end in 120 seconds\n");

        for (const std::string& job : jobs)
            std::printf("%s\n", job.c_str());
        for (const QString& line : window->Memo())
            std::printf("MEMO %s\n", line.toStdString().c_str());
        for (const TQueryNode* node : window->QueryTree().Nodes())
            std::printf("NODE %d %d %s\n", static_cast<int>(node->level()), node->ticked ? 1 : 0,
                        node->caption.c_str());
        for (const std::string& path : window->ReceivedFiles())
            std::printf("RECEIVED %s\n", path.c_str());
        for (const std::string& path : window->RetrievedFiles())
            std::printf("RETRIEVED %s\n", path.c_str());
        TPreview* basket = PreviewBasket();
        std::printf("BASKET %d\n", basket ? basket->GetCount() : 0);
        std::printf("ARCHIVE %d\n", form.LocalDB() ? form.LocalDB()->GetImageCount() : 0);
        const std::pair<const char*, Window::LightGroup> groups[] = {
            {"verify", Window::LightGroup::Echoscu}, {"send", Window::LightGroup::Storescu},
            {"receive", Window::LightGroup::Storescp}, {"query", Window::LightGroup::QueryRetrieve}};
        for (const auto& [name, g] : groups)
            std::printf("LIGHTS %s %s\n", name, stateName(window->Lights(g)));
        std::fflush(stdout);
        if (!ended || window->Lights(group) == Window::LightState::Failure)
            status = 1;
        form.close();
    }
    return status;
}
