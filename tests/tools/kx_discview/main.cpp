// kx_discview control FILE [--quiet] [--series] [--frame N] [--window C,W] [--zoom P] [--block 0xBBGGRR]
//                     [--corner K] [--picture OUT.png]
// kx_discview window [PATH] [--do STEP,...] [--snap OUT.png] [--picture OUT.png]
//
// control: KX_Preview's image control without a display, set up as KX_Preview's window sets it up (no tool, the YBR
// flag on, the block off). --quiet sets DCMerrorRead and --series DCMloadMultipleFiles before OpenDicom(FILE);
// then the frame, the window, the zoom and the block (its colour, corner, on, OverlayData) are applied in that
// order. Prints the control's state as Name=value lines, with --block one "BlockLine=x,y,text" per block line;
// --picture writes the picture as shown. Messages go to standard error as "MESSAGE: text".
// Exit status 0 when the file loaded, 1 when not, 2 for a wrong command line.
//
// window: KX_Preview's real main window, offscreen, started as the program starts it with PATH as its argument.
// Each STEP presses its button: open=FILE (the open dialog answers FILE), next, previous, zoomin, zoomno,
// zoomout, overlay, overlaypos, reset, first, prevframe, nextframe, last, play, pause; tick runs one tick of the
// cine timer; width=N and center=N put the sliders at N; STEP*N repeats a step. Once the events have settled it
// prints the window's state as Name=value lines; --snap writes the whole window, --picture the control's picture
// as shown. Messages go to standard error as "MESSAGE: text". Exit status 0, or 2 for a wrong command line.
#include "imageview/engine/DisplayEngine.h"
#include "imageview/qt/PathString.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "tests/tools/ProbeArgs.h"
#include "preview/ui/kaDicom.h"
#include "preview/ui/uMainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kx_discview control FILE [--quiet] [--series] [--frame N] [--window C,W] [--zoom P] "
                         "[--block 0xBBGGRR] [--corner K] [--picture OUT.png]\n"
                         "       kx_discview window [PATH] [--do STEP,...] [--snap OUT.png] [--picture OUT.png]\n");
    return 2;
}

void print(const char* name, const std::string& value)
{
    std::printf("%s=%s\n", name, value.c_str());
}

void print(const char* name, int value)
{
    std::printf("%s=%d\n", name, value);
}

// Writes the picture at the size of its picture control, stretched as the control shows it.
bool savePicture(const TkaDicom& control, const std::string& path)
{
    QImage shown = control.ShownPicture();
    if (shown.isNull())
        return false;
    const QSize size = control.Image->size();
    if (shown.size() != size && !size.isEmpty())
        shown = shown.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return shown.save(QString::fromStdString(path), "PNG");
}

struct ControlOptions {
    std::string file;
    bool quiet = false;
    bool series = false;
    std::optional<int> frame, zoom, block, corner;
    std::optional<std::pair<double, double>> window;
    std::string picture;
};

std::optional<ControlOptions> parseControl(int argc, char** argv)
{
    if (argc < 3)
        return std::nullopt;
    ControlOptions o;
    o.file = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        int n = 0;
        if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--series") {
            o.series = true;
        } else if ((a == "--frame" || a == "--zoom" || a == "--block" || a == "--corner") && parseInt(value, n)) {
            (a == "--frame" ? o.frame : a == "--zoom" ? o.zoom : a == "--block" ? o.block : o.corner) = n;
            ++i;
        } else if (a == "--window" && value) {
            double c = 0, w = 0;
            if (!parseWindowArg(value, c, w))
                return std::nullopt;
            o.window = {c, w};
            ++i;
        } else if (a == "--picture" && value) {
            o.picture = value;
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return o;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ",") + n;
    return out;
}

int runControl(const ControlOptions& o)
{
    StderrMessageSink messages(MessageAnswer::Ok);
    TkaDicom control(messages);
    control.resize(783, 556);
    control.setDCMtool(0);
    control.setDCMYBRflag(true);
    control.setDCMoverlayOn(false);
    control.setDCMerrorRead(o.quiet);
    control.setDCMloadMultipleFiles(o.series);
    control.OpenDicom(QString::fromStdString(o.file));
    if (o.frame)
        control.setDCMslice(*o.frame);
    if (o.window) {
        control.setDCMwinCenter(o.window->first);
        control.setDCMwinWidth(o.window->second);
    }
    if (o.zoom)
        control.Zoom(*o.zoom);
    if (o.block) {
        control.setDCMoverlayColor(*o.block);
        if (o.corner)
            control.OverlayPosition = *o.corner;
        control.setDCMoverlayOn(true);
        control.OverlayData();
    }

    const DICOMdata& h = control.Engine().Header;
    const bool loaded = control.ImageLoaded();
    print("Loaded", loaded ? 1 : 0);
    print("Cols", control.DCMimageWid());
    print("Rows", control.DCMimageHt());
    print("Slices", control.DCMimageSlices());
    print("Slice", control.DCMslice());
    print("MinBright", control.DCMsliceMinBright());
    print("MaxBright", control.DCMsliceMaxBright());
    print("WinCenter", FormatGeneral(control.DCMwinCenter()));
    print("WinWidth", FormatGeneral(control.DCMwinWidth()));
    print("Caption", control.Caption().toStdString());
    print("SeriesCandidates", control.SeriesCandidates());
    print("SeriesCount", control.SeriesCount());
    print("SeriesFiles", joined(control.SeriesFiles()));
    print("PatientName", h.PatientName);
    print("PatientID", h.PatientID);
    print("BirthDate", h.BirthDate);
    print("PatientSex", h.PatientSex);
    print("PatientAge", h.PatientAge);
    print("PatientWeight", h.PatientWeight);
    print("StudyID", h.StudyID);
    print("StudyDate", h.StudyDate);
    print("Modality", h.Modality);
    if (o.block)
        for (const BlockLine& line : control.CurrentBlockLines())
            std::printf("BlockLine=%d,%d,%s\n", line.x, line.y, line.text.c_str());
    if (!o.picture.empty() && !savePicture(control, o.picture)) {
        std::fprintf(stderr, "kx_discview: cannot write %s\n", o.picture.c_str());
        return 1;
    }
    return loaded ? 0 : 1;
}


struct Step {
    std::string name;
    std::string value;
    int times = 1;
};

struct WindowOptions {
    QString path;
    std::vector<Step> steps;
    std::string snap;
    std::string picture;
};

const std::vector<std::string> kSteps{"open",  "next",  "previous", "zoomin", "zoomno",    "zoomout",
                                      "overlay", "overlaypos", "reset", "first", "prevframe", "nextframe",
                                      "last",  "play",  "pause",    "tick",   "width",     "center"};

bool parseSteps(const std::string& list, std::vector<Step>& steps)
{
    size_t at = 0;
    while (at <= list.size()) {
        const size_t comma = list.find(',', at);
        std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? list.size() + 1 : comma + 1;
        Step step;
        if (const size_t star = item.rfind('*'); star != std::string::npos) {
            if (!parseInt(item.substr(star + 1).c_str(), step.times) || step.times < 0)
                return false;
            item.erase(star);
        }
        if (const size_t eq = item.find('='); eq != std::string::npos) {
            step.value = item.substr(eq + 1);
            item.erase(eq);
        }
        step.name = item;
        if (std::find(kSteps.begin(), kSteps.end(), step.name) == kSteps.end())
            return false;
        const bool valued = step.name == "open" || step.name == "width" || step.name == "center";
        int n = 0;
        if (valued != !step.value.empty() ||
            ((step.name == "width" || step.name == "center") && !parseInt(step.value.c_str(), n)))
            return false;
        steps.push_back(step);
    }
    return true;
}

std::optional<WindowOptions> parseWindow(int argc, char** argv)
{
    WindowOptions o;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--do" && value) {
            if (!parseSteps(value, o.steps))
                return std::nullopt;
            ++i;
        } else if (a == "--snap" && value) {
            o.snap = value;
            ++i;
        } else if (a == "--picture" && value) {
            o.picture = value;
            ++i;
        } else if (a.rfind("--", 0) != 0 && o.path.isEmpty()) {
            o.path = PathToQString(argv[i]); // its bytes as they are, as the program takes its argument
        } else {
            return std::nullopt;
        }
    }
    return o;
}

void settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Each step presses its button (the window's own wiring runs), or moves a slider as a drag does.
void runStep(TMainForm& form, const Step& step)
{
    static const std::pair<const char*, QToolButton* TMainForm::*> buttons[] = {
        {"open", &TMainForm::btnOpenFile},          {"next", &TMainForm::btnOpenNext},
        {"previous", &TMainForm::btnOpenPrevious},  {"zoomin", &TMainForm::btnZoomIn},
        {"zoomno", &TMainForm::btnZoomNo},          {"zoomout", &TMainForm::btnZoomOut},
        {"overlay", &TMainForm::btnOverlay},        {"overlaypos", &TMainForm::btnOverlayPos},
        {"reset", &TMainForm::btnReset},            {"first", &TMainForm::btnFirstFrame},
        {"prevframe", &TMainForm::btnPreviousFrame}, {"nextframe", &TMainForm::btnNextFrame},
        {"last", &TMainForm::btnLastFrame},         {"play", &TMainForm::btnPlay},
        {"pause", &TMainForm::btnPause}};
    const std::string& n = step.name;
    int v = 0;
    parseInt(step.value.c_str(), v);
    if (n == "open") {
        const QString file = PathToQString(step.value);
        form.ChooseImageFile = [file](const QString&) { return file; };
    }
    for (const auto& [name, button] : buttons)
        if (n == name)
            (form.*button)->click();
    if (n == "tick")
        QMetaObject::invokeMethod(form.Timer, "timeout", Qt::DirectConnection); // one tick through its connection
    else if (n == "width")
        form.TrackBarWindowWidth->setPosition(v);
    else if (n == "center")
        form.TrackBarWindowCenter->setPosition(v);
}

std::string overlayName(const TkaDicom& control)
{
    if (!control.DCMoverlayOn())
        return "off";
    switch (control.DCMoverlayColor()) {
    case 0xFFFFFF: return "white";
    case 0x00FFFF: return "yellow";
    case 0x000000: return "black";
    default: return std::to_string(control.DCMoverlayColor());
    }
}

int runWindow(const WindowOptions& o)
{
    StderrMessageSink messages(MessageAnswer::Ok);
    TMainForm form(messages, o.path);
    form.show();
    settle();
    for (const Step& step : o.steps)
        for (int k = 0; k < step.times; ++k)
            runStep(form, step);
    // The cine timer's own ticks would change the frame while the state is read: it stops here (Playing says
    // whether it ran).
    const bool playing = form.Timer->isActive();
    form.Timer->stop();
    settle();
    const TkaDicom& control = *form.kaDicom;
    print("File", form.CurrentFileName);
    print("Folder", form.CurrentFolder);
    print("Entries", static_cast<int>(form.FilesList.size()));
    print("Loaded", control.ImageLoaded() ? 1 : 0);
    print("FrameNo", form.lblFrameNo->value());
    print("FrameCount", form.lblFrameCount->value());
    print("Zoom", form.lblZoom->value());
    print("WidthMin", form.TrackBarWindowWidth->Min());
    print("WidthMax", form.TrackBarWindowWidth->Max());
    print("WidthPos", form.TrackBarWindowWidth->Position());
    print("CenterMin", form.TrackBarWindowCenter->Min());
    print("CenterMax", form.TrackBarWindowCenter->Max());
    print("CenterPos", form.TrackBarWindowCenter->Position());
    print("Overlay", overlayName(control));
    print("Corner", form.OverlayCorner);
    print("Playing", playing ? 1 : 0);
    bool ok = true;
    if (!o.snap.empty() && !form.grab().save(QString::fromStdString(o.snap), "PNG")) {
        std::fprintf(stderr, "kx_discview: cannot write %s\n", o.snap.c_str());
        ok = false;
    }
    if (!o.picture.empty() && !savePicture(control, o.picture)) {
        std::fprintf(stderr, "kx_discview: cannot write %s\n", o.picture.c_str());
        ok = false;
    }
    form.close();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string form = argv[1];
    if (form == "control") {
        const std::optional<ControlOptions> control = parseControl(argc, argv);
        if (!control)
            return usage();
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return runControl(*control);
    }
    if (form == "window") {
        const std::optional<WindowOptions> window = parseWindow(argc, argv);
        if (!window)
            return usage();
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        QApplication::setApplicationName("Tavro Image Preview");
        return runWindow(*window);
    }
    return usage();
}
