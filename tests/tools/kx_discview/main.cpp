// kx_discview control FILE [--quiet] [--series] [--frame N] [--window C,W] [--zoom P] [--block 0xBBGGRR]
//                     [--corner K] [--picture OUT.png]
// KX_Preview's image control without a display, set up as KX_Preview's window sets it up (no tool, the YBR
// flag on, the block off). --quiet sets DCMerrorRead and --series DCMloadMultipleFiles before OpenDicom(FILE);
// then the frame, the window, the zoom and the block (its colour, corner, on, OverlayData) are applied in that
// order. Prints the control's state as Name=value lines, with --block one "BlockLine=x,y,text" per block line;
// --picture writes the picture as shown. Messages go to standard error as "MESSAGE: text".
// Exit status 0 when the file loaded, 1 when not, 2 for a wrong command line.
#include "imageview/engine/DisplayEngine.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "preview/ui/kaDicom.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kx_discview control FILE [--quiet] [--series] [--frame N] [--window C,W] [--zoom P] "
                         "[--block 0xBBGGRR] [--corner K] [--picture OUT.png]\n");
    return 2;
}

bool parseInt(const char* text, int& value)
{
    int32_t v = 0;
    if (!text || !TryParseInt32(text, v))
        return false;
    value = v;
    return true;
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
            const std::string v = value;
            const size_t comma = v.find(',');
            double c = 0, w = 0;
            if (comma == std::string::npos || !TryParseDouble(v.substr(0, comma), c) ||
                !TryParseDouble(v.substr(comma + 1), w))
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string form = argv[1];
    if (form != "control")
        return usage();
    const std::optional<ControlOptions> control = parseControl(argc, argv);
    if (!control)
        return usage();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return runControl(*control);
}
