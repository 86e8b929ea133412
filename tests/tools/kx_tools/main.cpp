// kx_tools FOLDER FILE --zoom PERCENT [--region N] TOOL X1 Y1 X2 Y2 [X3 Y3 ...] [--archive]
// Starts KX_Viewer's main window without a display over the program folder FOLDER (its settings and archive),
// opens FILE in an image window, sets its zoom to PERCENT and, with --region, chooses ultrasound region N from
// the region drop-down (0 none). Then it draws with TOOL through the mouse, at the control pixels that show the
// image pixels (X1, Y1), (X2, Y2) ...:
//   line        the two-point line: a click at each of its two points
//   distance    the distance line, vertical, horizontal, rectangle (the mask): a drag through the points
//   vertical
//   horizontal
//   rectangle
//   polygon     a click at each vertex
//   angle       a click at each of its three points
//   freehand    a drag through the points
// It prints one line per reading of the status bar ("L: ", "V: ", "A: ", "hor: ", "ver: " panels), as shown.
// With --archive it then archives the image (Tools > archive), closes it and opens the archived copy.
// At the end one line per drawing of the image window:
//   KIND frame F zoom Z points X,Y X,Y ... value V
// KIND the tool's word above (text for a text), Z the zoom the drawing was made at (percent), the points in
// image pixels (a line kind's or the mask's two corners), V its value as the drawing chronology lists it.
// Messages for the user are printed as "MESSAGE: text". Exit code 0; 1 when the file does not open; 2 on a
// wrong command line.
#include "archive/core/uLocalDB.h"
#include "imageview/engine/ImageTools.h"
#include "imageview/ui/uDicomImage.h"
#include "tests/tools/PrintingSink.h"
#include "tests/tools/MainWindowProbe.h"
#include "tests/tools/ProbeArgs.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kx_tools FOLDER FILE --zoom PERCENT [--region N] TOOL X1 Y1 X2 Y2 [X3 Y3 ...] "
                         "[--archive]\n");
    return 2;
}

const std::map<std::string, int> kTools = {{"line", itLine2},       {"distance", itLine}, {"vertical", itLineVer},
                                           {"horizontal", itLineHor}, {"rectangle", itShape}, {"polygon", itPolygon},
                                           {"angle", itAngle},         {"freehand", itFreehand}};

std::string wordOf(int kind)
{
    for (const auto& [word, tool] : kTools)
        if (tool == kind)
            return word;
    switch (kind) {
    case itText: return "text";
    case itLineVerAxis:
    case itLineHorAxis: return "axis";
    default: return std::to_string(kind);
    }
}

struct Command {
    std::string folder, file;
    int zoom = 100;
    int region = -1;
    int tool = 0;
    std::vector<QPoint> points; // image pixels
    bool archive = false;
};

bool parse(int argc, char** argv, Command& c)
{
    if (argc < 4)
        return false;
    c.folder = argv[1];
    c.file = argv[2];
    std::vector<int> numbers;
    bool zoomGiven = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--zoom" && i + 1 < argc) {
            if (!parseInt(argv[++i], c.zoom) || c.zoom < 1)
                return false;
            zoomGiven = true;
        } else if (a == "--region" && i + 1 < argc) {
            if (!parseInt(argv[++i], c.region) || c.region < 0)
                return false;
        } else if (a == "--archive") {
            c.archive = true;
        } else if (kTools.count(a) && c.tool == 0) {
            c.tool = kTools.at(a);
        } else {
            int v = 0;
            if (!parseInt(argv[i], v))
                return false;
            numbers.push_back(v);
        }
    }
    if (!zoomGiven || c.tool == 0 || numbers.size() < 4 || numbers.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < numbers.size(); i += 2)
        c.points.emplace_back(numbers[i], numbers[i + 1]);
    return true;
}

// The mouse over the image window's drawing layer, at the control pixel that shows an image pixel.
class Mouse {
public:
    Mouse(QWidget* layer, int zoom) : m_layer(layer), m_zoom(zoom) {}
    void press(QPoint image) { send(QEvent::MouseButtonPress, image, Qt::LeftButton, Qt::LeftButton); }
    void move(QPoint image) { send(QEvent::MouseMove, image, Qt::NoButton, Qt::LeftButton); }
    void release(QPoint image) { send(QEvent::MouseButtonRelease, image, Qt::LeftButton, Qt::NoButton); }
    void click(QPoint image)
    {
        press(image);
        release(image);
    }

private:
    void send(QEvent::Type type, QPoint image, Qt::MouseButton button, Qt::MouseButtons held)
    {
        const QPointF at(ImageToControlPixel(image.x(), m_zoom), ImageToControlPixel(image.y(), m_zoom));
        QMouseEvent event(type, at, m_layer->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(m_layer, &event);
    }
    QWidget* m_layer;
    int m_zoom;
};

void draw(TDicomImage& image, const Command& c)
{
    Mouse mouse(image.findChild<QWidget*>("ImageDrawing"), c.zoom);
    switch (c.tool) {
    case itLine2: image.SelectLine2Tool(); break;
    case itLine: image.SelectLineTool(); break;
    case itLineVer: image.SelectLineVerTool(); break;
    case itLineHor: image.SelectLineHorTool(); break;
    case itShape: image.SelectMaskTool(); break;
    case itPolygon: image.SelectPolygonTool(); break;
    case itAngle: image.SelectAngleTool(); break;
    case itFreehand: image.SelectFreehandTool(); break;
    }
    if (c.tool == itShape)
        image.setDCMshapeType(2);
    const bool clicks = c.tool == itLine2 || c.tool == itPolygon || c.tool == itAngle;
    if (clicks) {
        for (QPoint p : c.points)
            mouse.click(p);
        return;
    }
    mouse.press(c.points.front());
    for (QPoint p : c.points)
        mouse.move(p);
    mouse.release(c.points.back());
}

void printReadings(TDicomImage& image)
{
    for (int panel = 5; panel <= 8; ++panel) {
        const QString text = image.StatusText(panel);
        if (!text.isEmpty())
            std::printf("%s\n", text.toUtf8().constData());
    }
}

std::string zoomText(double factor)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", factor * 100);
    return text;
}

void printDrawings(TDicomImage& image)
{
    for (const auto& record : image.DrawList) {
        std::string points;
        double zoom = 1;
        auto add = [&points](int x, int y) { points += " " + std::to_string(x) + "," + std::to_string(y); };
        auto vertices = [&](const PointObject* object, bool closed) {
            if (!object)
                return;
            zoom = object->GetZoom();
            const int count = object->GetPointCount() - (closed && object->GetPointCount() > 0 ? 1 : 0);
            for (int i = 0; i < count; ++i)
                add(object->GetPoint(i)->GetX(), object->GetPoint(i)->GetY());
        };
        if (const DrawRect* r = record->KindRect()) {
            add(r->Left, r->Top);
            add(r->Right, r->Bottom);
            zoom = 0; // a line kind or a mask keeps no zoom of its own
        }
        vertices(record->Polygon.get(), true);
        vertices(record->Freehand.get(), true);
        vertices(record->Line2.get(), false);
        vertices(record->Angle.get(), false);
        if (record->Annotation) {
            zoom = record->Annotation->GetZoom();
            add(record->Annotation->GetX(), record->Annotation->GetY());
        }
        std::printf("%s frame %d zoom %s points%s value %s\n", wordOf(record->Kind).c_str(), record->Frame,
                    zoom > 0 ? zoomText(zoom).c_str() : "-", points.c_str(), DrawObjectValueText(*record).c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    Command command;
    if (!parse(argc, argv, command))
        return usage();
    auto program = WindowProbe::open(command.folder.c_str(), "kx_tools");
    if (!program)
        return 2;
    PrintingSink messages;
    MainWindowProbe probe(argc, argv, *program, messages);
    TMainForm& form = *probe.form;
    std::error_code ec;
    const std::string path = std::filesystem::absolute(command.file, ec).string();
    TDicomImage* image = form.OpenImageFile(path) == 0 ? form.ActiveImage() : nullptr;
    if (!image) {
        std::fprintf(stderr, "kx_tools: %s does not open\n", command.file.c_str());
        return 1;
    }
    if (QMdiSubWindow* frame = form.mdiArea()->activeSubWindow())
        frame->showMaximized();
    MainWindowProbe::Settle();
    image->setDCMzoomPct(command.zoom);
    if (command.region >= 0) {
        const QList<QAction*> regions = form.RegionMenu()->actions();
        if (command.region < regions.size())
            regions[command.region]->trigger();
    }
    draw(*image, command);
    printReadings(*image);
    if (command.archive) {
        form.Action("actToolsInsDB")->trigger();
        const std::string archived =
            form.LocalDB()->GetImagesFolderPath() + std::filesystem::path(path).filename().string();
        form.mdiArea()->closeAllSubWindows();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        image = form.OpenImageFile(archived) == 0 ? form.ActiveImage() : nullptr;
        if (!image) {
            std::fprintf(stderr, "kx_tools: the archived copy does not open\n");
            return 1;
        }
    }
    printDrawings(*image);
    return 0;
}
