// kx_batch FOLDER organize SRC DST [--boxes NAMES] [--sep T] [--unknown T] [--substitute T] [--keep]
//                                  [--no-dicomdir]
// kx_batch FOLDER convert SRC DST FORMAT [--organize] [--boxes NAMES] [--sep T] [--unknown T] [--substitute T]
//                                       [--keep] [--top-only]
// Runs the file organizer or the batch converter window without a display over the program folder FOLDER, as
// a user would: SRC and DST are chosen with the "..." buttons, the naming controls set (NAMES: template
// options, comma-separated, the only boxes checked; "" none), then Apply; every tick of the run follows at once.
// A destination whose catalogue has a template locks the naming controls, which then keep its values. FORMAT
// is an item of the export list ("AVI", "Flash", "JPEG", "JPEG2000", "Bitmap"); --top-only unchecks the
// include-subfolders box; --keep chooses keep for existing files (the converter applies it with --organize).
// Prints "MESSAGE: text" for every message (answered OK) as it comes, "copied SRC -> TARGET",
// "converted SRC -> OUTPUT" or "skipped SRC" (followed by ": reason" when there is one) per file, then
// "RESULT copied|converted=N skipped=M"; the organizer ends with "DICOMDIR PATH" or "DICOMDIR failed N" (N
// copies left out), then "NOT IN DICOMDIR COPY: REASON" for each copy left out, unless --no-dicomdir. The command lines go to FOLDER/kx_batch.log. Exit code 0 after a whole run, 1 when Apply refused or the run stopped, 2 on a
// wrong command line.
#include "archive/ui/OrganizePanel.h"
#include "archive/ui/uBatchConverter.h"
#include "archive/ui/uOrganize.h"
#include "frame/core/LogFile.h"
#include "platform/MessageSink.h"
#include "tests/tools/PrintingSink.h"
#include "tests/tools/WindowProbe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: kx_batch FOLDER organize SRC DST [--boxes NAMES] [--sep T] [--unknown T] [--substitute T]"
                 " [--keep] [--no-dicomdir]\n"
                 "       kx_batch FOLDER convert SRC DST FORMAT [--organize] [--boxes NAMES] [--sep T] [--unknown T]"
                 " [--substitute T] [--keep] [--top-only]\n");
    return 2;
}

struct Options {
    std::optional<std::string> boxes, sep, unknown, substitute;
    bool keep = false, noDicomdir = false, organize = false, topOnly = false;
};

// The options after the fixed arguments; none for an unknown or incomplete one, or one that the command lacks.
std::optional<Options> parseOptions(int argc, char** argv, int first, bool convert)
{
    Options o;
    const std::map<std::string, std::optional<std::string>*> valued = {
        {"--boxes", &o.boxes}, {"--sep", &o.sep}, {"--unknown", &o.unknown}, {"--substitute", &o.substitute}};
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (auto it = valued.find(arg); it != valued.end()) {
            if (++i >= argc)
                return std::nullopt;
            *it->second = argv[i];
        } else if (arg == "--keep") {
            o.keep = true;
        } else if (arg == "--no-dicomdir" && !convert) {
            o.noDicomdir = true;
        } else if (arg == "--organize" && convert) {
            o.organize = true;
        } else if (arg == "--top-only" && convert) {
            o.topOnly = true;
        } else {
            return std::nullopt;
        }
    }
    return o;
}

// Sets the naming controls as a user would, unless a destination's template locked them. False for an unknown
// box name.
bool setNaming(TOrganizePanel& panel, const Options& o)
{
    if (panel.NamingLocked())
        return true;
    OrganizeTemplate naming = panel.Template();
    if (o.boxes) {
        for (const OrganizeOption& option : OrganizeOptions())
            naming.*option.box = false;
        size_t start = 0;
        while (start <= o.boxes->size() && !o.boxes->empty()) {
            const size_t comma = std::min(o.boxes->find(',', start), o.boxes->size());
            bool OrganizeTemplate::*box = OrganizeOptionBox(o.boxes->substr(start, comma - start));
            if (!box)
                return false;
            naming.*box = true;
            start = comma + 1;
        }
    }
    if (o.sep)
        naming.TagSeparator = *o.sep;
    if (o.unknown)
        naming.Unknown = *o.unknown;
    if (o.substitute)
        naming.Substitute = *o.substitute;
    panel.SetTemplate(naming);
    return true;
}

// Apply, then every tick of the run at once. False when Apply refused or the run stopped.
bool run(TBatchWindow& window, const char* doneWord)
{
    bool stopped = false;
    window.OnFileDone = [&](const std::string& path, const BatchFileResult& result) {
        if (result.outcome == BatchFileResult::Outcome::Done)
            std::printf("%s %s -> %s\n", doneWord, path.c_str(), result.output.c_str());
        else if (result.reason.empty())
            std::printf("skipped %s\n", path.c_str());
        else
            std::printf("skipped %s: %s\n", path.c_str(), result.reason.c_str());
        stopped = stopped || result.outcome == BatchFileResult::Outcome::Stopped;
        std::fflush(stdout);
    };
    window.ApplyClick();
    if (!window.Running())
        return false;
    window.Timer->stop(); // the probe gives the ticks itself
    for (size_t i = 0; i <= window.SourceFiles().size() && !stopped; ++i)
        window.TimerTimer();
    std::printf("RESULT %s=%d skipped=%d\n", doneWord, window.DoneCount(), window.SkippedCount());
    return !stopped;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return usage();
    const std::string command = argv[2];
    const bool convert = command == "convert";
    if (!convert && command != "organize")
        return usage();
    if (convert && argc < 6)
        return usage();
    const std::optional<Options> options = parseOptions(argc, argv, convert ? 6 : 5, convert);
    if (!options)
        return usage();
    auto probe = WindowProbe::open(argv[1], "kx_batch");
    if (!probe)
        return 2;
    std::error_code ec;
    const std::string source = fs::absolute(argv[3], ec).string();
    const std::string destination = fs::absolute(argv[4], ec).string();

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    PrintingSink messages;
    probe->conf.SetMessageSink(&messages);
    LogFile::instance().start(AppFolder + "kx_batch.log", "kx_batch", "probe");
    int result = 0;
    if (!convert) {
        TOrganize window(messages);
        window.ChooseSource(source);
        window.ChooseDestination(destination);
        if (!setNaming(*window.Panel, *options)) {
            result = 2;
        } else {
            (options->keep ? window.Panel->cbOverwriteNo : window.Panel->cbOverwriteYes)->setChecked(true);
            window.cbDicomdir->setChecked(!options->noDicomdir);
            result = run(window, "copied") ? 0 : 1;
            const TOrganize::DicomdirResult& dicomdir = window.LastDicomdir();
            if (result == 0 && !options->noDicomdir) {
                if (dicomdir.built)
                    std::printf("DICOMDIR %s\n", dicomdir.path.c_str());
                else
                    std::printf("DICOMDIR failed %zu\n", dicomdir.leftOut.size());
                for (const DicomdirLeftOut& out : dicomdir.leftOut)
                    std::printf("NOT IN DICOMDIR %s: %s\n", out.File.c_str(), out.Reason.c_str());
            }
        }
    } else {
        TBatchConverter window(messages);
        const int format = window.cmbExportFormat->findText(argv[5]);
        if (format < 0) {
            result = 2;
        } else {
            window.cmbExportFormat->setCurrentIndex(format);
            window.chkSubdirectory->setChecked(!options->topOnly);
            window.ChooseSource(source);
            window.ChooseDestination(destination);
            if (options->organize) {
                window.chkOrganizeFiles->setChecked(true);
                window.chkOrganizeFilesClick();
            }
            if (!setNaming(*window.Panel, *options)) {
                result = 2;
            } else {
                (options->keep ? window.Panel->cbOverwriteNo : window.Panel->cbOverwriteYes)->setChecked(true);
                result = run(window, "converted") ? 0 : 1;
            }
        }
    }
    LogFile::instance().stop();
    if (result == 2)
        usage();
    return result;
}
