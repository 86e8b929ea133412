// The drawing objects as KX_Preview's control keeps them (zoom factor 1: points are picture pixels as shown),
// the window tool's rectangle, and the folder listing of the window.
#include "imageview/engine/iLine.h"
#include "imageview/engine/iPolygon.h"
#include "preview/core/FolderListing.h"
#include "preview/core/ToolGeometry.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

TEST(PreviewObjects, EdgeCases)
{
    struct Case {
        const char* what;
        std::function<void()> check;
    };
    // Each case runs under its own trace text, so a failure names the case it came from.
    const std::vector<Case> cases{
        {"a square polygon of side 10 at pixel size 1 measures +100 and draws at its own points",
         [] {
             TiPolygon polygon;
             for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}})
                 polygon.AddPoint(x, y);
             EXPECT_DOUBLE_EQ(polygon.GetArea(), 100.0);
             RecordingCanvas canvas;
             polygon.Draw(canvas);
             const std::vector<std::string> lines = canvas.only("line");
             // The recorded lines must include one back to (0, 0), the segment that closes the
             // outline.
             for (const char* at : {"line 10 0", "line 10 10", "line 0 10", "line 0 0"})
                 EXPECT_NE(std::find(lines.begin(), lines.end(), at), lines.end()) << at;
         }},
        {"a vertex moved to (7, 9) is stored at (7, 9)",
         [] {
             TiPolygon polygon;
             polygon.AddPoint(1, 1);
             polygon.AddPoint(5, 1);
             // (5, 1) is 1 away from (5, 2), against about 4.1 for (1, 1), so it is the vertex
             // returned. The move is then read back through the same pointer.
             TiPoint* p = polygon.NearestPoint(5, 2);
             polygon.MovePoint(p, 7, 9);
             EXPECT_EQ(p->GetX(), 7);
             EXPECT_EQ(p->GetY(), 9);
         }},
        {"a freehand curve without pixel sizes measures 0; sizes count from the next point",
         [] {
             std::unique_ptr<TiFreehand> curve = MakePreviewFreehand();
             // A curve made for the preview starts with both pixel sizes at 0, so its area stays
             // 0.
             EXPECT_EQ(curve->GetSx(), 0.0);
             EXPECT_EQ(curve->GetSy(), 0.0);
             for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}})
                 curve->AddPoint(x, y);
             EXPECT_EQ(curve->GetArea(), 0.0);
             curve->SetSx(1.0);
             curve->SetSy(1.0);
             // Setting the sizes after three points still leaves the area at 0. Only the fourth
             // point, added afterwards, gives the 10 x 10 square its 100.
             EXPECT_EQ(curve->GetArea(), 0.0);
             curve->AddPoint(0, 10);
             EXPECT_DOUBLE_EQ(curve->GetArea(), 100.0);
         }},
        {"a line ignores a third point",
         [] {
             TiLine line;
             line.AddPoint(1, 2);
             line.AddPoint(3, 4);
             line.AddPoint(5, 6);
             // The third point is dropped: the count stays 2 and the end stays at (3, 4).
             EXPECT_EQ(line.GetPointCount(), 2);
             EXPECT_EQ(line.GetX2(), 3);
             EXPECT_EQ(line.GetY2(), 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

TEST(PreviewObjects, PointerAndPicturePixels)
{
    // A pointer over a 256-pixel display of a 128-pixel picture maps to half its value, 50.
    // Pointer 101 gives 50.5, which drops to 50.
    EXPECT_EQ(PointerToPicture(100, 128, 256), 50); // a picture stretched to twice its size
    EXPECT_EQ(PointerToPicture(101, 128, 256), 50);
    EXPECT_EQ(PointerToPicture(40, 128, 128), 40);
    // A shown size of 0 leaves the pointer as it is, the same as equal sizes.
    EXPECT_EQ(PointerToPicture(40, 128, 0), 40);
    EXPECT_EQ(PictureToImage(50, 200, true), 25); // a smoothed picture is the image zoomed
    // Picture pixel 51 at zoom 200 maps to 25.5, which drops to 25. Without smoothing the picture
    // pixel is taken unchanged.
    EXPECT_EQ(PictureToImage(51, 200, true), 25);
    EXPECT_EQ(PictureToImage(50, 200, false), 50);
    EXPECT_EQ(MeasuringZoom(200, true), 200);
    // A stretched picture is measured at zoom 100, whatever the zoom asked for.
    EXPECT_EQ(MeasuringZoom(200, false), 100);
}

TEST(FolderListing, NamesWithoutFoldersInCaseFreeOrder)
{
    const kxtest::TempDir dir;
    for (const char* name : {"b.dcm", "IMG002", "a.txt", "DICOMDIR", "img001", "B.dcm"})
        kxtest::writeFile(dir.file(name), "x");
    std::filesystem::create_directory(dir.file("IMAGES"));
    // The link points at a file that never exists, yet the listing still includes it, while the
    // IMAGES folder is left out.
    std::filesystem::create_symlink(dir.file("gone"), dir.file("0dangling"));
    const std::vector<std::string> list = ListFolderEntries(dir.path());
    // B.dcm and b.dcm are equal apart from case, and the upper-case one comes first.
    EXPECT_EQ(list, (std::vector<std::string>{"0dangling", "a.txt", "B.dcm", "b.dcm", "DICOMDIR", "img001", "IMG002"}));
    EXPECT_EQ(IndexOfName(list, "b.dcm"), 3); // the exact name first
    EXPECT_EQ(IndexOfName(list, "B.DCM"), 2); // then the first without regard to case
    EXPECT_EQ(IndexOfName(list, "IMG001"), 5);
    // A folder's name is not in the list, so its lookup gives -1.
    EXPECT_EQ(IndexOfName(list, "IMAGES"), -1);
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(ListFolderEntries(dir.file("missing")).empty());
}

// The open dialog starts where the process runs, but for the viewer's own folder (a disc's bin folder): then one
// folder up, also when the two are named differently (a link).
TEST(FolderListing, TheOpenDialogStartsAboveTheViewersOwnFolder)
{
    const kxtest::TempDir dir;
    std::filesystem::create_directories(dir.file("disc/bin"));
    std::filesystem::create_directory_symlink(dir.file("disc/bin"), dir.file("link"));
    struct Case {
        std::string process, viewer, start;
    };
    // A process in the viewer's folder, reached directly or through the link, starts one folder
    // up. Any other folder starts where it is, "/" stays "/", and an empty viewer folder leaves
    // the process folder as the start.
    for (const Case& c : {Case{dir.file("disc/bin"), dir.file("disc/bin"), dir.file("disc")},
             Case{dir.file("link"), dir.file("disc/bin"), dir.file("disc")},
             Case{dir.file("disc"), dir.file("disc/bin"), dir.file("disc")},
             Case{dir.path(), dir.file("disc/bin"), dir.path()}, Case{"/", "/", "/"},
             Case{dir.file("disc/bin"), "", dir.file("disc/bin")}})
        EXPECT_EQ(OpenDialogStartFolder(c.process, c.viewer), c.start) << c.process << " " << c.viewer;
}

} // namespace
