// The print queue in the real main window: queueing the active image, the two drop-down menus, handing the
// queue to the basket, and printing it. The PDFs are read back with poppler-utils (pdfinfo, pdfimages,
// pdftoppm): pages, pictures per page and the colours inside each picture's rectangle.
#include "archive/core/uLocalDB.h"
#include "frame/core/PrintQueue.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "frame/ui/MAIN.h"
#include "frame/ui/PrintReport.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uPreview.h"
#include "tests/common/GuiTestSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <cstdio>
#include <iterator>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using kxtest::fixture;
using kxtest::readFile;
using kxtest::run;

namespace {

// One colour with 0–255 channels, as read from a P6 pixel map.
struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A binary PPM (P6, maxval 255) as pdftoppm writes it.
struct Ppm {
    // The pixel data is kept as raw bytes, three per pixel, row after row from the top.
    int width = 0, height = 0;
    std::string pixels;
    // Finds the byte offset row-major with three bytes a pixel, for example (2,1) in a
    // 10-pixel-wide map starts at byte (1*10+2)*3 = 36. Callers must keep x below width and y
    // below height.
    Rgb at(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
                static_cast<unsigned char>(pixels[i + 2])};
    }
};

// Parses the text header with stream extraction, which skips any whitespace between the magic,
// width, height and maxval. Everything after the header is taken as pixel bytes. Maxval is read
// only to step over it. A wrong magic or byte count fails the expectations, but the map is still
// returned.
Ppm readPpm(const std::string& path)
{
    const std::string data = readFile(path);
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    Ppm p;
    in >> magic >> p.width >> p.height >> maxval;
    // Exactly one whitespace byte separates maxval from the binary data; it must be consumed or
    // the first pixel would be shifted by one byte.
    in.get();
    // tellg is now the offset of the first pixel byte within the file's contents.
    p.pixels = data.substr(static_cast<size_t>(in.tellg()));
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(p.pixels.size(), static_cast<size_t>(p.width) * p.height * 3);
    return p;
}

// Each channel on its own must lie within the tolerance, for example kRed against 250,10,10
// differs by 30,20,20 and passes at the default of 40.
bool near(const Rgb& a, const Rgb& b, int tolerance = 40)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Formats a colour as "r,g,b" for failure messages.
std::string show(const Rgb& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// "page P X Y W H PATH" lines of kx_print.
struct Printed {
    // Page numbers start at 1; the position and size are in inches, which is why the test
    // multiplies them by the rendering dpi to get pixels.
    int page;
    double x, y, w, h;
    std::string path;
};

// Keeps only lines that begin with "page ": rfind at position 0 is a prefix test, so the "pages N"
// summary line fails on its fifth character and is skipped. The first five numbers are read with
// extraction.
std::vector<Printed> printedOf(const std::string& out)
{
    std::vector<Printed> list;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("page ", 0) != 0)
            continue;
        std::istringstream words(line.substr(5));
        Printed p;
        words >> p.page >> p.x >> p.y >> p.w >> p.h;
        // Drops the single space before the path, so getline takes the rest of the line and a path
        // containing spaces stays whole.
        words.get();
        std::getline(words, p.path);
        list.push_back(p);
    }
    return list;
}

// Rewrites the ImagesForPage value in the folder's conf.ini in place. The key must start a line
// that is not the first, since the search includes the preceding newline. For example
// "\nImagesForPage=6\n" becomes "\nImagesForPage=2\n". ASSERT_NE returns from this void function,
// so a missing key leaves the file untouched.
void setImagesForPage(const std::string& folder, int n)
{
    const std::string conf = folder + "conf.ini";
    std::string text = readFile(conf);
    const size_t at = text.find("\nImagesForPage=");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 1, text.find('\n', at + 1) - at - 1, "ImagesForPage=" + std::to_string(n));
    kxtest::writeFile(conf, text);
}

// Expected colours of the fixture pictures, always compared through near rather than exactly.
const Rgb kRed{220, 30, 30}, kBlue{30, 40, 200}, kGreen{30, 200, 40}, kWhite{255, 255, 255};

// One layout run: the per-page setting, the files in print order, and how many pictures each page
// must show.
struct PdfCase {
    int perPage;
    std::vector<std::string> files; // fixture names in print/
    std::vector<int> picturesPerPage;
};

TEST(PrintQueuePdf, PagesHoldTheirShareOfPicturesInTheComputedPlaces)
{
    const std::map<std::string, Rgb> colours = {{"red.jpg", kRed}, {"blue.bmp", kBlue}, {"green.dcm", kGreen}};
    // With N a page the files fill pages in order, for example seven files at six a page give one
    // full page and one page with a single picture.
    const std::vector<PdfCase> cases = {
        {6, {"red.jpg", "blue.bmp", "green.dcm", "red.jpg", "blue.bmp", "green.dcm", "red.jpg"}, {6, 1}},
        {2, {"blue.bmp", "red.jpg", "green.dcm"}, {2, 1}},
        {4, {"red.jpg", "green.dcm", "blue.bmp", "red.jpg", "blue.bmp"}, {4, 1}},
        {1, {"green.dcm", "red.jpg"}, {1, 1}},
    };
    for (const PdfCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.perPage) + " a page");
        // A fresh program folder per case, so the edited conf.ini of one case cannot reach the
        // next.
        kxtest::ScratchProgramFolder pf;
        setImagesForPage(pf.folder(), c.perPage);
        const std::string pdf = pf.file("out.pdf");
        // kx_print takes the program folder, the output PDF, then the pictures in queue order.
        std::vector<std::string> argv = {kxtest::binDir() + "/kx_print", pf.folder(), pdf};
        for (const std::string& f : c.files)
            argv.push_back(fixture("print/" + f));
        const kxtest::CommandResult r = run(argv);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        const std::vector<Printed> printed = printedOf(r.out);
        // One "page" line per file, in file order, which lets printed[i] be matched with
        // c.files[i] below.
        ASSERT_EQ(printed.size(), c.files.size()) << r.out;
        EXPECT_NE(r.out.find("pages " + std::to_string(c.picturesPerPage.size()) + "\n"), std::string::npos);

        const kxtest::CommandResult info = run({"pdfinfo", pdf});
        EXPECT_NE(info.out.find("Title:           Rave Report"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Pages:           " + std::to_string(c.picturesPerPage.size()) + "\n"),
                  std::string::npos)
            << info.out;
        // Counts image rows of "pdfimages -list" by the leading page number. The header and the
        // dashed separator line do not start with a number and fail the scan.
        const kxtest::CommandResult images = run({"pdfimages", "-list", pdf});
        std::map<int, int> perPage;
        std::istringstream lines(images.out);
        for (std::string line; std::getline(lines, line);) {
            int page = 0;
            if (std::sscanf(line.c_str(), "%d", &page) == 1 && line.find("image") != std::string::npos)
                ++perPage[page];
        }
        // A page with no images has no map entry, and operator[] then reads it as 0.
        for (size_t p = 0; p < c.picturesPerPage.size(); ++p)
            EXPECT_EQ(perPage[static_cast<int>(p) + 1], c.picturesPerPage[p]) << images.out;

        // At 36 dpi an inch coordinate becomes a pixel by multiplying, for example x = 1.25 inches
        // is pixel 45.
        constexpr int dpi = 36;
        for (size_t p = 0; p < c.picturesPerPage.size(); ++p) {
            const std::string prefix = pf.file("page" + std::to_string(p + 1));
            const std::string number = std::to_string(p + 1);
            // -singlefile makes pdftoppm write prefix.ppm without a page-number suffix, which is
            // the name readPpm opens.
            ASSERT_EQ(run({"pdftoppm", "-r", std::to_string(dpi), "-f", number, "-l", number, "-singlefile", pdf,
                           prefix})
                          .exitCode,
                      0);
            const Ppm page = readPpm(prefix + ".ppm");
            // Pixel (3,3) lies a twelfth of an inch from the corner, inside any margin.
            EXPECT_TRUE(near(page.at(3, 3), kWhite)) << "the margin"; // nothing in the corner
            for (size_t i = 0; i < printed.size(); ++i) {
                const Printed& pic = printed[i];
                if (pic.page != static_cast<int>(p) + 1)
                    continue;
                // Only the first three letters of the file stems are compared, so a printed file
                // whose name merely begins like the fixture's, for example "gre" for green.dcm,
                // still matches.
                EXPECT_EQ(fs::path(pic.path).stem().string().substr(0, 3), fs::path(c.files[i]).stem().string().substr(0, 3));
                const Rgb want = colours.at(c.files[i]);
                // The centre and points just inside each corner of the rectangle.
                const double inset = 0.1;
                for (auto [fx, fy] : {std::pair{0.5, 0.5}, {0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
                    // The inset keeps samples 0.1 inch inside the rectangle, for example x = 0.25
                    // and w = 3 give a right-hand sample at 0.25 + 0.1 + 2.8 = 3.15 inches.
                    const double x = pic.x + inset + fx * (pic.w - 2 * inset);
                    const double y = pic.y + inset + fy * (pic.h - 2 * inset);
                    // Points below the rendered bitmap are skipped rather than read past its end.
                    if (y * dpi >= page.height)
                        continue;
                    // A picture taller than its share runs under the next row's pictures, painted later.
                    bool covered = false;
                    // Only pictures later in print order are checked, since only they were painted
                    // over this one.
                    for (size_t k = i + 1; k < printed.size(); ++k)
                        covered = covered || (printed[k].page == pic.page && x >= printed[k].x &&
                                              x <= printed[k].x + printed[k].w && y >= printed[k].y &&
                                              y <= printed[k].y + printed[k].h);
                    if (covered)
                        continue;
                    // The pixel position is truncated towards zero.
                    const Rgb got = page.at(static_cast<int>(x * dpi), static_cast<int>(y * dpi));
                    EXPECT_TRUE(near(got, want)) << c.files[i] << " at " << x << "," << y << ": " << show(got);
                }
                // Just outside the right edge: white paper, or the next picture's colour.
                const int outside = static_cast<int>((pic.x + pic.w + 0.1) * dpi);
                // Only pictures starting more than an inch from the left edge are checked, so the
                // sample to their right falls on the margin rather than on a neighbour.
                if (outside < page.width && pic.x > 1.0) { // the right column
                    EXPECT_TRUE(near(page.at(outside, static_cast<int>((pic.y + pic.h / 2) * dpi)), kWhite));
                }
            }
        }
    }
}

// A red picture four times taller than wide, queued three times before a normal fixture, must be
// scaled to fit its cell at every per-page setting.
TEST(PrintQueuePdf, ATallPictureFitsItsCellAndLeavesTheNextOneFree)
{
    kxtest::TempDir dir;
    const std::string tall = dir.file("tall.jpg");
    QImage picture(256, 1024, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString(tall), "JPEG"));
    for (int perPage : {1, 2, 4, 6}) {
        SCOPED_TRACE(std::to_string(perPage) + " a page");
        kxtest::ScratchProgramFolder pf;
        setImagesForPage(pf.folder(), perPage);
        const std::string pdf = pf.file("out.pdf");
        const kxtest::CommandResult r = run({kxtest::binDir() + "/kx_print", pf.folder(), pdf, tall, tall, tall,
                                             fixture("print/blue.bmp")});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        const std::vector<Printed> printed = printedOf(r.out);
        ASSERT_EQ(printed.size(), 4u) << r.out;
        // The page, in inches, as the PDF has it.
        double pageW = 0, pageH = 0;
        const std::string info = run({"pdfinfo", pdf}).out;
        // pdfinfo gives the page size in points, and 72 points make an inch.
        ASSERT_EQ(std::sscanf(info.c_str() + info.find("Page size:"), "Page size: %lf x %lf", &pageW, &pageH), 2) << info;
        pageW /= 72;
        pageH /= 72;
        // The cell size the layout is expected to keep. With one or two a page there is one
        // column, otherwise two columns. Rows are the full page for one, halves for two, and
        // thirds for four or six. For example an 8.5 by 11 inch page at six a page gives 3.75 by
        // about 3.37 inches.
        const double cellW = perPage == 1 || perPage == 2 ? pageW - 0.5 : pageW / 2 - 0.5;
        const double cellH = perPage == 1 ? pageH - 0.5 : perPage == 2 ? pageH / 2 - 0.5 : pageH / 3 - 0.3;
        // Each picture as the PDF draws it (pixels over pixels per inch, which pdfimages rounds to whole numbers)
        // stays inside its cell.
        std::istringstream lines(run({"pdfimages", "-list", pdf}).out);
        int images = 0;
        for (std::string line; std::getline(lines, line);) {
            // Only rows whose third column is "image" are taken, so other image types listed by
            // pdfimages are left out.
            int page = 0, num = 0, width = 0, height = 0, xppi = 0, yppi = 0;
            char type[16] = {};
            if (std::sscanf(line.c_str(), "%d %d %15s %d %d", &page, &num, type, &width, &height) != 5 ||
                std::string(type) != "image")
                continue;
            std::istringstream words(line);
            std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
            ASSERT_GE(w.size(), 14u) << line;
            // In "pdfimages -list" output, columns 12 and 13 are x-ppi and y-ppi, counting from
            // zero with the page number as column 0.
            xppi = std::stoi(w[12]);
            yppi = std::stoi(w[13]);
            // The 1% plus 0.02 inch allowance covers pdfimages rounding the ppi to whole numbers.
            EXPECT_LE(double(width) / xppi, cellW * 1.01 + 0.02) << line;
            EXPECT_LE(double(height) / yppi, cellH * 1.01 + 0.02) << line;
            ++images;
        }
        EXPECT_EQ(images, 4);
        // No picture leaves its cell, reaches into the one below it, nor off the page.
        for (size_t i = 0; i < printed.size(); ++i) {
            EXPECT_LE(printed[i].w, cellW + 1e-6) << i;
            EXPECT_LE(printed[i].h, cellH + 1e-6) << i;
            EXPECT_LE(printed[i].y + printed[i].h, pageH) << i;
            // A picture k lower on the same page whose horizontal span overlaps picture i's is in
            // a lower row, so i must end at or above k's top.
            for (size_t k = 0; k < printed.size(); ++k)
                if (k != i && printed[k].page == printed[i].page && printed[k].y > printed[i].y &&
                    printed[k].x < printed[i].x + printed[i].w && printed[i].x < printed[k].x + printed[k].w) {
                    EXPECT_LE(printed[i].y + printed[i].h, printed[k].y) << i << " runs into " << k;
                }
        }
    }
}

// picture.jp2 follows a valid picture, so the failure is caused by that file: exit code 1, an
// "error " line on stdout, and no PDF.
TEST(PrintQueuePdf, AFileTheWindowCannotShowEndsTheProbeWithAnErrorAndNoPdf)
{
    kxtest::ScratchProgramFolder pf;
    const std::string pdf = pf.file("out.pdf");
    const kxtest::CommandResult r =
        run({kxtest::binDir() + "/kx_print", pf.folder(), pdf, fixture("print/red.jpg"), fixture("print/picture.jp2")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("error "), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(pdf));
}

// ---- inside the window --------------------------------------------------------------------------------------

struct Window {
    // The member order matters: program is declared before form, so it exists when program.start()
    // runs here and outlives form on destruction. Report hooks are cleared on both ends so no
    // dialog answers carry over between tests.
    Window() : form(program.start())
    {
        form->show();
        SetReportHooks({});
    }
    ~Window()
    {
        SetReportHooks({});
        SetFileDialogAnswer({});
    }
    // A frame above zero picks that DICOM slice after opening; 0 keeps the frame the file opened
    // on.
    void open(const std::string& file, int frame = 0)
    {
        ASSERT_EQ(form->OpenImageFile(file), 0) << file;
        if (frame > 0)
            form->ActiveImage()->setDCMslice(frame);
    }
    void queue() { form->Action("actPrintQueueAdd")->trigger(); }
    // Reads each action's data, the queued path, rather than its caption, whose ampersands are
    // doubled.
    std::vector<std::string> menu(QMenu* m) const
    {
        std::vector<std::string> items;
        for (QAction* a : m->actions())
            items.push_back(a->data().toString().toStdString());
        return items;
    }
    // The queue's paths in order, as PrintQueue().Paths() returns them; the tests compare the
    // menus against this.
    std::vector<std::string> queued() const { return form->PrintQueue().Paths(); }

    MainProgram program;
    std::unique_ptr<TMainForm> form;
};

TEST(PrintQueueWindow, TheActiveImageIsQueuedAsItIsOrAsABitmapOfItsFrame)
{
    Window w;
    // No image has been opened yet.
    w.queue(); // no active image: nothing
    EXPECT_TRUE(w.queued().empty());
    const std::string red = fixture("print/red.jpg");
    w.open(red);
    w.queue();
    w.open(fixture("print/frames20.dcm"), 7);
    EXPECT_EQ(w.form->ActiveImage()->DCMslice(), 7);
    // The same DICOM frame queued twice yields two separate bitmaps, the second name carrying a _2
    // suffix, as the expected list below shows.
    w.queue();
    w.queue();
    // The temporary folder is made absolute and given a trailing separator before the bitmap names
    // are appended.
    const std::string temp = AddTrailingBackslash(ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()));
    const std::vector<std::string> expected = {red, temp + "frames20-7.Bmp", temp + "frames20_2-7.Bmp"};
    EXPECT_EQ(w.queued(), expected);
    EXPECT_EQ(w.menu(w.form->PrintQueueAddMenu()), expected);
    EXPECT_EQ(w.menu(w.form->PrintQueueDelMenu()), expected);
    // Index 0 is the JPEG queued as-is; only the frame bitmaps are loaded and sized.
    for (size_t i = 1; i < expected.size(); ++i) {
        QImage picture;
        std::string error;
        ASSERT_TRUE(LoadPrintPicture(expected[i], picture, error)) << error;
        EXPECT_EQ(picture.size(), QSize(64, 48));
    }
}

TEST(PrintQueueWindow, MenuCaptionsShowThePathWithItsAmpersand)
{
    Window w;
    kxtest::TempDir dir;
    const std::string file = dir.file("a&b.jpg");
    fs::copy_file(fixture("print/red.jpg"), file);
    w.open(file);
    w.queue();
    ASSERT_EQ(w.form->PrintQueueAddMenu()->actions().size(), 1);
    // Qt reads a single & in a caption as a mnemonic marker, so the caption doubles it to show the
    // path literally.
    EXPECT_EQ(w.form->PrintQueueAddMenu()->actions()[0]->text().toStdString(), dir.path() + "/a&&b.jpg");
    EXPECT_EQ(w.form->PrintQueueDelMenu()->actions()[0]->text().toStdString(), dir.path() + "/a&&b.jpg");
    // Triggering the delete menu's item empties the queue, and the add menu is rebuilt empty as
    // well.
    w.form->PrintQueueDelMenu()->actions()[0]->trigger();
    EXPECT_TRUE(w.queued().empty());
    EXPECT_TRUE(w.form->PrintQueueAddMenu()->isEmpty());
}

TEST(PrintQueueWindow, RemovingADuplicateThroughItsSecondItem)
{
    Window w;
    const std::string red = fixture("print/red.jpg"), blue = fixture("print/blue.bmp");
    // The queue holds red, blue, red, so red appears twice in each menu.
    for (const std::string& f : {red, blue, red}) {
        w.open(f);
        w.queue();
    }
    EXPECT_EQ(w.menu(w.form->PrintQueueDelMenu()), (std::vector<std::string>{red, blue, red}));
    w.form->PrintQueueDelMenu()->actions()[2]->trigger(); // the second item of the red picture
    // The queue loses its first red entry; both menus lose their third item.
    EXPECT_EQ(w.queued(), (std::vector<std::string>{blue, red}));
    EXPECT_EQ(w.menu(w.form->PrintQueueAddMenu()), (std::vector<std::string>{red, blue}));
    EXPECT_EQ(w.menu(w.form->PrintQueueDelMenu()), (std::vector<std::string>{red, blue}));
}

TEST(PrintQueueWindow, AnAddMenuItemInsertsTheActiveImageBeforeItsEntry)
{
    Window w;
    const std::string red = fixture("print/red.jpg"), blue = fixture("print/blue.bmp");
    w.open(red);
    w.queue();
    w.queue();
    w.open(blue);
    // Item 1 is the second red entry, so blue lands between the two reds.
    w.form->PrintQueueAddMenu()->actions()[1]->trigger();
    const std::vector<std::string> expected = {red, blue, red};
    EXPECT_EQ(w.queued(), expected);
    EXPECT_EQ(w.menu(w.form->PrintQueueAddMenu()), expected);
    EXPECT_EQ(w.menu(w.form->PrintQueueDelMenu()), expected);
}

TEST(PrintQueueWindow, TheQueueGoesToThePreviewBasket)
{
    Window w;
    const std::string red = fixture("print/red.jpg"), blue = fixture("print/blue.bmp");
    for (const std::string& f : {red, blue}) {
        w.open(f);
        w.queue();
    }
    // The whole queue goes to the preview tool window in order, and the window is made visible.
    w.form->Action("actPrintQueueOpenInPreview")->trigger();
    auto* basket = qobject_cast<TPreview*>(w.form->FindToolWindow(TMainForm::ToolWindow::Preview));
    ASSERT_NE(basket, nullptr);
    EXPECT_TRUE(basket->isVisible());
    EXPECT_EQ(basket->FileList(), (std::vector<std::string>{red, blue}));
}

TEST(PrintQueueWindow, ThePrinterThePreviewAndCancel)
{
    Window w;
    for (const char* f : {"print/red.jpg", "print/blue.bmp", "print/green.dcm"}) {
        w.open(fixture(f));
        w.queue();
    }
    // The running program's conf.ini is edited directly; three pictures at two a page must then
    // print on two pages.
    setImagesForPage(AppFolder, 2);
    kxtest::TempDir dir;
    ReportOutput answer = ReportOutput::Printer;
    int previewPages = -1;
    double zoom = 0;
    QString previewTitle;
    // The hooks are, in order, the choice of output, the print dialog and the preview dialog.
    // Returning true from the print dialog accepts it after redirecting the printer to a PDF file.
    SetReportHooks({[&] { return answer; },
                    [&](QPrinter& printer) { // the print dialog: a PDF printer
                        EXPECT_EQ(printer.docName(), "Rave Report");
                        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
                        printer.setOutputFormat(QPrinter::PdfFormat);
                        printer.setOutputFileName(QString::fromStdString(dir.file("printer.pdf")));
                        return true;
                    },
                    [&](QPrintPreviewDialog& dialog) {
                        previewTitle = dialog.windowTitle();
                        auto* view = dialog.findChild<QPrintPreviewWidget*>();
                        ASSERT_NE(view, nullptr);
                        // The preview is refreshed and pending events handled, so pageCount
                        // reflects the laid-out report.
                        view->updatePreview();
                        QCoreApplication::processEvents();
                        previewPages = view->pageCount();
                        zoom = view->zoomFactor();
                    }});
    w.form->Action("actPrintQueuePrint")->trigger();
    const kxtest::CommandResult info = run({"pdfinfo", dir.file("printer.pdf")});
    EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out;
    // The layout holds one entry per queued picture.
    EXPECT_EQ(w.form->LastPrintLayout().size(), 3u);

    answer = ReportOutput::Preview;
    w.form->Action("actPrintQueuePrint")->trigger();
    EXPECT_EQ(previewTitle, "Report Preview");
    EXPECT_EQ(previewPages, 2);
    EXPECT_DOUBLE_EQ(zoom, 1.0);

    answer = ReportOutput::Cancel;
    w.form->Action("actPrintQueuePrint")->trigger();
    // Cancelling prints nothing, empties the last layout and shows no message.
    EXPECT_TRUE(w.form->LastPrintLayout().empty());
    EXPECT_TRUE(w.program.messages.messages.empty());
}

TEST(PrintQueueWindow, APictureThatCannotBeLoadedStopsThePrintNamingIt)
{
    Window w;
    kxtest::TempDir dir;
    // Three unloadable entries are tried in turn: a file deleted after queueing, a JPEG 2000
    // picture, and the program's SQLite archive.
    const std::string gone = dir.file("gone.jpg"), jp2 = dir.file("picture.jp2");
    fs::copy_file(fixture("print/red.jpg"), gone);
    fs::copy_file(fixture("print/picture.jp2"), jp2);
    w.open(gone);
    w.queue();
    fs::remove(gone);
    const std::string pdf = dir.file("out.pdf");
    SetReportHooks({[] { return ReportOutput::File; }, {}, {}});
    SetFileDialogAnswer([&](const FileDialogRequest&) { return QStringList{QString::fromStdString(pdf)}; });
    // The archive itself is no picture either, and reading it would drop the locks SQLite holds on it.
    const std::string archive = AppFolder + "KX_Viewer.s3db";
    // The database is read first, then the POSIX lock ranges on the archive and its -shm file are
    // recorded. At least one range must be held, so the check after each print attempt means
    // something.
    ASSERT_GE(w.form->LocalDB()->GetImageCount(), 0);
    const auto held = kxtest::PosixLockRangesOn(archive), heldIndex = kxtest::PosixLockRangesOn(archive + "-shm");
    ASSERT_GT(held.size() + heldIndex.size(), 0u);
    // The queue is changed in place between rounds: first only the deleted file, then a valid red
    // picture followed by the JPEG 2000 file, then the red picture followed by the archive. Each
    // time the single message must name the bad entry, not the valid one before it.
    for (const std::string& bad : {gone, jp2, archive}) {
        if (bad == jp2) {
            w.form->PrintQueue().Remove(gone);
            w.form->PrintQueue().Add(fixture("print/red.jpg"));
            w.form->PrintQueue().Add(jp2); // a JPEG 2000 picture is no bitmap
        } else if (bad == archive) {
            w.form->PrintQueue().Remove(jp2);
            w.form->PrintQueue().Add(archive);
        }
        w.program.messages.messages.clear();
        w.form->Action("actPrintQueuePrint")->trigger();
        ASSERT_EQ(w.program.messages.messages.size(), 1u) << bad;
        EXPECT_NE(w.program.messages.messages[0].text.find(bad), std::string::npos);
        EXPECT_FALSE(fs::exists(pdf));
        // The folder's only entry is the JPEG 2000 copy, so this also proves no PDF and no other
        // file was written there.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
            << "a temporary file was left"; // the JPEG 2000 picture only
        EXPECT_TRUE(kxtest::StillLocks(archive, held) && kxtest::StillLocks(archive + "-shm", heldIndex)) << bad;
    }
}

} // namespace
