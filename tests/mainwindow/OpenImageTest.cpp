/*
 * Drives the main window's image opening end to end: the caption of each image window, the
 * recent-file list both in conf.ini and in its menu, how failed opens are reported, file names
 * that are not UTF-8, decoded pixels, and damaged numeric settings. It also exercises the player,
 * zoom, drawing-tool and Windows menu commands against the active image, and runs the separate
 * kx_snap program. Each test builds its own Program, so the configuration, the recent list and
 * OpenImageCount start empty. The helpers read the recent list back from conf.ini on disk and
 * collect the titles of the open subwindows.
 */
#include "platform/UiText.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "archive/ui/uDicomEditor.h"
#include "frame/core/uMessages.h"
#include "imageview/qt/ImageControl.h"
#include "imageview/qt/PathString.h"
#include "imageview/ui/uDicomImage.h"
#include "platform/IniFile.h"
#include "tests/common/TestSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QImage>
#include <QMenu>

#include <filesystem>

namespace fs = std::filesystem;
using kxtest::fixture;
using kxtest::ScratchProgramFolder;
using kxtest::writeFile;

namespace {

// A main window over a fresh program folder, shown.
struct Program : MainProgram {
    // Members are initialised before the constructor body runs, so the window already exists when
    // it is shown.
    std::unique_ptr<TMainForm> form = start();
    Program() { form->show(); }
    // Reads the file on disk, so it checks what was saved, not what is held in memory.
    IniFile::Pairs mru() const { return IniFile(pf.file("conf.ini")).sectionValues("MRU"); }
    QStringList captions() const
    {
        QStringList c;
        // Titles come back in subwindow list order, which in these tests is the order the files
        // were opened.
        for (QMdiSubWindow* w : form->mdiArea()->subWindowList())
            c.push_back(w->windowTitle());
        return c;
    }
};

} // namespace

TEST(OpenImageFile, RealFilesOpenCaptionedWithTheirPathAndHeadTheRecentList)
{
    Program p;
    std::vector<std::string> files;
    // The JPEG has to open through the same call as the two DICOM files and get the same kind of
    // caption.
    for (const char* f : {"dicom/ct_explicit_le.dcm", "dicom/mf_rle.dcm", "dicom/ct_picture.jpg"}) {
        files.push_back(fixture(f));
        EXPECT_EQ(p.form->OpenImageFile(files.back()), 0) << f;
        EXPECT_EQ(p.form->ActiveImage()->windowTitle(), QString::fromStdString(files.back())) << f;
    }
    EXPECT_TRUE(p.messages.messages.empty());
    EXPECT_EQ(p.captions(), QStringList({QString::fromStdString(files[0]), QString::fromStdString(files[1]),
                                QString::fromStdString(files[2])}));
    // The global count follows the open image windows, so here it is one per file.
    EXPECT_EQ(OpenImageCount, 3);
    // The newest file comes first: the last opened is file0 and the first opened is file2.
    EXPECT_EQ(p.mru(), (IniFile::Pairs{{"file0", files[2]}, {"file1", files[1]}, {"file2", files[0]}}));
    QStringList menu;
    for (QAction* a : p.form->MruMenu()->actions())
        menu.push_back(a->text());
    EXPECT_EQ(menu, QStringList({QString::fromStdString(files[2]), QString::fromStdString(files[1]),
                        QString::fromStdString(files[0])}));
    // The first window was placed at the frame's top-left corner; the drawing chronology exists, hidden.
    EXPECT_EQ(p.form->mdiArea()->subWindowList()[0]->pos(), QPoint(0, 0));
    ASSERT_NE(p.form->FindToolWindow(TMainForm::ToolWindow::DrawingChronology), nullptr);
}

TEST(OpenImageFile, OpeningAgainMovesTheFileToTheHeadAndMakesASecondWindow)
{
    Program p;
    // Opening a, then b, then a again should give three windows but only two entries in the list.
    std::string a = fixture("dicom/ct_explicit_le.dcm"), b = fixture("dicom/ct_implicit_le.dcm");
    for (const std::string& f : {a, b, a})
        ASSERT_EQ(p.form->OpenImageFile(f), 0) << f;
    EXPECT_EQ(p.captions().count(QString::fromStdString(a)), 2);
    // The second open of a moves it back to the head instead of adding a duplicate.
    EXPECT_EQ(p.mru(), (IniFile::Pairs{{"file0", a}, {"file1", b}}));
}

TEST(OpenImageFile, AFileThatIsNoImageIsReportedAndLeavesNoWindowAndNoRecentEntry)
{
    Program p;
    std::string text = p.pf.file("notes.dcm");
    writeFile(text, "these are notes, not an image\n");
    // Listing the file beforehand shows that a failed open also removes it from the recent list.
    ConfFile->AddMru(text);
    EXPECT_EQ(p.form->OpenImageFile(text), -1);
    // The failure gives exactly one message, the language text 6005, with nothing appended.
    EXPECT_EQ(p.messages.texts(), std::vector<std::string>{ConfFile->LangText(6005)});
    EXPECT_TRUE(p.form->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(p.mru().empty());
    // No window was made, so the count stays at zero.
    EXPECT_EQ(OpenImageCount, 0);
}

TEST(OpenImageFile, AFileNamedInIso8859_1OpensByItsBytesFromEveryWay)
{
    // "Müller.dcm" with the single byte FC, as old discs and Windows shares name it; no UTF-8.
    Program p;
    const std::string file = fixture("windows/latin1/M\xFCller.dcm");
    ASSERT_EQ(p.form->OpenImageFile(file), 0);
    EXPECT_TRUE(p.messages.messages.empty()) << p.messages.texts().front();
    TDicomImage* image = p.form->ActiveImage();
    ASSERT_NE(image, nullptr);
    // Converting back to a path has to give the same bytes that were opened.
    EXPECT_EQ(QStringToPath(image->DCMfilename()), file);
    EXPECT_EQ(QStringToPath(image->windowTitle()), file);
    // Its header editor is found for it, and the recent list keeps its bytes.
    ASSERT_NE(p.form->GetActiveDicomEditor(), nullptr);
    EXPECT_EQ(p.form->GetActiveDicomEditor()->GetTagValue("0008", "0060"), "CT");
    EXPECT_EQ(p.mru(), (IniFile::Pairs{{"file0", file}}));
    // Again from the recent list, and as the preview basket asks for it.
    p.form->MruMenu()->actions()[0]->trigger();
    EXPECT_EQ(QStringToPath(p.form->ActiveImage()->DCMfilename()), file);
    // The path is placed in the global first, then the message to the main window makes it open
    // the file.
    PreviewOpenPath = file;
    SendMessageToMain(WM_OPEN_IMAGE_PATH);
    // The direct open, the recent list and the preview path give three windows of the same file.
    EXPECT_EQ(p.form->mdiArea()->subWindowList().size(), 3);
    EXPECT_EQ(QStringToPath(p.form->ActiveImage()->DCMfilename()), file);
    EXPECT_TRUE(p.messages.messages.empty()) << p.messages.texts().front();
}

TEST(OpenImageFile, TwelveBitLossyJpegShowsWhatDcmdjpegDecodes)
{
    Program p;
    ASSERT_EQ(p.form->OpenImageFile(fixture("dicom/mr_jpeg_extended.dcm")), 0);
    // The image control is found by its object name "Image" inside the active window.
    const QImage jpeg = p.form->ActiveImage()->findChild<ImageControl*>("Image")->picture();
    ASSERT_EQ(p.form->OpenImageFile(fixture("dicom/mr_jpeg_extended_dcmdjpeg.dcm")), 0);
    const QImage reference = p.form->ActiveImage()->findChild<ImageControl*>("Image")->picture();
    EXPECT_TRUE(p.messages.messages.empty());
    ASSERT_FALSE(reference.isNull());
    // The two pictures must match pixel for pixel.
    EXPECT_EQ(jpeg, reference);
}

TEST(OpenImageFile, AFileWhoseFirstFrameCannotBeShownFailsItsOpenInOneMessageWithTheCause)
{
    // JPEG-LS, which nothing here decodes, and a lossless JPEG frame that does not fit its header.
    Program p;
    // Each file is tried with a fresh message list and is put on the recent list first, so that
    // its removal can be checked.
    for (const std::string& file : {fixture("dicom/ct_jpeg_ls.dcm"), fixture("engine/ct_jpeg_lossless_64_rows.dcm")}) {
        p.messages.messages.clear();
        ConfFile->AddMru(file);
        EXPECT_EQ(p.form->OpenImageFile(file), -1) << file;
        ASSERT_EQ(p.messages.messages.size(), 1u) << file;
        // The message begins with text 6005 and a blank line; the cause comes after it.
        EXPECT_TRUE(p.messages.texts()[0].starts_with(ConfFile->LangText(6005) + "\n\n")) << p.messages.texts()[0];
        EXPECT_GT(p.messages.texts()[0].size(), ConfFile->LangText(6005).size() + 2) << "the cause follows";
        EXPECT_TRUE(p.form->mdiArea()->subWindowList().isEmpty()) << file;
        EXPECT_TRUE(p.mru().empty()) << file;
    }
    p.messages.messages.clear();
    // The JPEG-LS file is opened again so the full text can be compared exactly.
    ASSERT_EQ(p.form->OpenImageFile(fixture("dicom/ct_jpeg_ls.dcm")), -1);
    // The expected cause is UiText 9575 with the transfer syntax name filled into %1.
    EXPECT_EQ(p.messages.texts(), std::vector<std::string>{ConfFile->LangText(6005) + "\n\n" +
                                      UiText(9575, "Unable to show this image: no decoder reads its transfer syntax %1.",
                                             {"JPEG-LS Lossless (1.2.840.10008.1.2.4.80)"})});
}

TEST(OpenImageFile, DamagedNumericSettingsNeverEndTheProgram)
{
    // Each value in each numeric setting: the commands that read it still work, and nothing is reported.
    const std::string a = fixture("dicom/ct_explicit_le.dcm"), b = fixture("dicom/mf_rle.dcm");
    // Four keys times four values gives sixteen cases; each one builds its own Program, so one
    // damaged value cannot affect the next case.
    for (const char* key : {"ImagesMru", "jpeg-quality", "Timeout", "ImagesForPage"}) {
        for (const char* value : {"abc", "", "99999999999999999999", "-5"}) {
            SCOPED_TRACE(std::string(key) + "=" + value);
            Program p;
            // The bad value is written into the INI section of conf.ini after the window has
            // started.
            IniFile(p.pf.file("conf.ini")).write("INI", key, value);
            ConfFile->AddMru(b); // a recent file, so that the bound is read
            ASSERT_EQ(p.form->OpenImageFile(a), 0);
            ASSERT_EQ(p.form->OpenImageFile(b), 0);
            // b was listed first, then a and b were opened, so b moves to the head and appears
            // only once.
            EXPECT_EQ(p.mru(), (IniFile::Pairs{{"file0", b}, {"file1", a}}));
            p.form->MruMenu()->actions()[1]->trigger(); // reopens a
            EXPECT_EQ(p.form->ActiveImage()->windowTitle().toStdString(), a);
            // Saving to a .jpg path has to produce a regular file.
            p.form->ActiveImage()->Set_DCMsaveToFile(QString::fromStdString(p.pf.file("saved.jpg")));
            EXPECT_TRUE(fs::is_regular_file(p.pf.file("saved.jpg")));
            // Zoom, player and tool commands are run under the damaged value; none of them may
            // report anything.
            for (const char* action :
                 {"actToolsZoomIn", "actPlayerNext", "actToolsStandardClear", "actToolsStandardReset"})
                p.form->Action(action)->trigger();
            EXPECT_TRUE(p.messages.messages.empty()) << p.messages.texts().front();
        }
    }
}

TEST(OpenImageFile, TheRecentListReopensAFile)
{
    Program p;
    std::string file = fixture("dicom/ct_explicit_le.dcm");
    ASSERT_EQ(p.form->OpenImageFile(file), 0);
    p.form->mdiArea()->closeAllSubWindows();
    ASSERT_EQ(p.form->MruMenu()->actions().size(), 1);
    p.form->MruMenu()->actions()[0]->trigger();
    EXPECT_EQ(p.captions(), QStringList({QString::fromStdString(file)}));
}

TEST(OpenImageFile, PlayerCommandsDriveTheActiveImage)
{
    Program p;
    ASSERT_EQ(p.form->OpenImageFile(fixture("dicom/mf_rle.dcm")), 0);
    TDicomImage* image = p.form->ActiveImage();
    // At least three slices are needed, because two Next steps from slice 1 must reach slice 3.
    ASSERT_GT(image->DCMimageSlices(), 2);
    struct Step { const char* action; int slice; };
    // Traced from slice 1: Next gives 2, then 3; Previous gives 2; End gives the last slice; Start
    // gives 1; Next gives 2; Stop goes back to 1.
    for (const Step& s : std::initializer_list<Step>{{"actPlayerNext", 2}, {"actPlayerNext", 3},
             {"actPlayerPrevious", 2}, {"actPlayerEnd", image->DCMimageSlices()}, {"actPlayerStart", 1},
             {"actPlayerNext", 2}, {"actPlayerStop", 1}}) {
        p.form->Action(s.action)->trigger();
        EXPECT_EQ(image->DCMslice(), s.slice) << s.action;
    }
    int zoom = image->DCMzoomPct();
    p.form->Action("actToolsZoomIn")->trigger();
    EXPECT_GT(image->DCMzoomPct(), zoom);
    p.form->Action("actToolsZoomReset")->trigger();
    // Reset brings the zoom back to 100 percent no matter how far it was zoomed in.
    EXPECT_EQ(image->DCMzoomPct(), 100);
}

TEST(OpenImageFile, TheImageToolBarsFollowTheImageWindows)
{
    Program p;
    // Both the player and the zoom commands must be enabled for this to be true.
    auto enabled = [&] { return p.form->Action("actPlayerPlay")->isEnabled() && p.form->Action("actToolsZoomIn")->isEnabled(); };
    ASSERT_FALSE(enabled());
    ASSERT_EQ(p.form->OpenImageFile(fixture("dicom/ct_explicit_le.dcm")), 0);
    ASSERT_EQ(p.form->OpenImageFile(fixture("dicom/mf_rle.dcm")), 0);
    EXPECT_TRUE(enabled());
    // A file with no ultrasound regions leaves the calibration step disabled.
    EXPECT_FALSE(p.form->Action("actUSRegionCalibrationNext")->isEnabled()) << "no ultrasound regions";
    // The current window is the last one opened, mf_rle.dcm.
    p.form->mdiArea()->currentSubWindow()->close();
    EXPECT_TRUE(enabled()) << "the remaining window became active";
    EXPECT_EQ(OpenImageCount, 1);
    p.form->mdiArea()->closeAllSubWindows();
    EXPECT_FALSE(enabled());
    // With no image windows left, the commands are disabled and the count is zero again.
    EXPECT_EQ(OpenImageCount, 0);
}

TEST(OpenImageFile, DrawingToolCommandsSelectTheToolOfTheActiveImage)
{
    Program p;
    ASSERT_EQ(p.form->OpenImageFile(fixture("dicom/mf_rle.dcm")), 0);
    TDicomImage* image = p.form->ActiveImage();
    struct Case { const char* action; int tool; };
    // Each command maps to a tool number, and NoTool clears the tool to -1.
    for (const Case& c : std::initializer_list<Case>{{"actToolsStandardContrast", 1}, {"actToolsStandardMagnify", 3},
             {"actToolsStandardPanHand", 4}, {"actToolsStandardLine", 5}, {"actToolsStandardPoligon", 6},
             {"actToolsStandardFreehand", 7}, {"actToolsStandardLineVer", 8}, {"actToolsStandardLineHor", 9},
             {"actToolsStandardLine2", 10}, {"actToolsStandardMask", 13}, {"actToolsStandardAngle", 14},
             {"actToolsStandardNoTool", -1}}) {
        p.form->Action(c.action)->trigger();
        EXPECT_EQ(image->DCMtool(), c.tool) << c.action;
    }
    p.form->Action("actToolsStandardLine")->trigger();
    p.form->Action("actPlayerNext")->trigger();
    // A player step after choosing Line clears the tool and checks the NoTool command.
    EXPECT_EQ(image->DCMtool(), -1) << "the player leaves the image with no tool";
    EXPECT_TRUE(p.form->Action("actToolsStandardNoTool")->isChecked());
}

TEST(OpenImageFile, TheWindowsMenuListsAndArrangesTheImageWindows)
{
    Program p;
    std::string a = fixture("dicom/ct_explicit_le.dcm"), b = fixture("dicom/ct_implicit_le.dcm");
    ASSERT_EQ(p.form->OpenImageFile(a), 0);
    ASSERT_EQ(p.form->OpenImageFile(b), 0);
    QMenu* windows = nullptr;
    // The Windows menu is found as a QMenu that holds the cascade command; if there are several,
    // the last one is kept.
    for (QObject* o : p.form->Action("WindowCascade1")->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o))
            windows = menu;
    ASSERT_NE(windows, nullptr);
    // Emitting aboutToShow makes the menu rebuild its list of image windows.
    emit windows->aboutToShow();
    QStringList items;
    for (QAction* item : windows->actions())
        if (!item->isSeparator() && item->objectName().isEmpty())
            items.push_back(item->text() + (item->isChecked() ? " *" : ""));
    // b was opened last, so it is the active window and carries the mark.
    EXPECT_EQ(items, QStringList({"&1 " + QString::fromStdString(a), "&2 " + QString::fromStdString(b) + " *"}));

    p.form->Action("WindowTileVertical1")->trigger();
    QList<QMdiSubWindow*> frames = p.form->mdiArea()->subWindowList();
    QRect area = p.form->mdiArea()->viewport()->rect();
    // Tiling vertically puts the windows side by side; for example, with a viewport width of 800,
    // the first covers x 0 to 400 over the full height.
    EXPECT_EQ(frames[0]->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    EXPECT_EQ(frames[1]->geometry().left(), area.width() / 2);
    p.form->Action("WindowTileHorizontal1")->trigger();
    // Tiling horizontally stacks them; the lower window gets the remainder, so with a height of
    // 601 it starts at 300 and is 301 tall.
    EXPECT_EQ(frames[1]->geometry(), QRect(0, area.height() / 2, area.width(), area.height() - area.height() / 2));

    windows->actions()[windows->actions().size() - 2]->trigger(); // the first image window's item
    EXPECT_EQ(p.form->ActiveImage()->windowTitle(), QString::fromStdString(a));
}

TEST(KxSnap, PicturesTheMainWindowWithTheFilesOpen)
{
    ScratchProgramFolder pf;
    std::string png = pf.file("snap.png");
    std::string file = fixture("dicom/mf_rle.dcm");
    // The arguments are the program folder, the PNG to write and the file to open.
    auto r = kxtest::run({kxtest::binDir() + "/kx_snap", pf.path(), png, file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // It prints one line per file, with the result of opening it.
    EXPECT_EQ(r.out, file + ": 0\n");
    QImage picture(QString::fromStdString(png));
    EXPECT_EQ(picture.size(), QSize(1280, 900));
    EXPECT_EQ(IniFile(pf.file("conf.ini")).read("MRU", "file0"), file); // opened as File > Open does
    EXPECT_TRUE(fs::exists(pf.file("KX_Viewer.ini")));                  // closed with the shut-down

    // A file that does not exist makes the program exit with 1.
    auto missing = kxtest::run({kxtest::binDir() + "/kx_snap", pf.path(), png, pf.file("gone.dcm")});
    EXPECT_EQ(missing.exitCode, 1);
    // The language is loaded from the same folder so that text 6015 can be looked for in the error
    // output.
    TConfFile conf(pf.folder());
    conf.LoadLanguage();
    EXPECT_NE(missing.err.find(conf.LangText(6015)), std::string::npos) << missing.err;
}
