// The preview basket as its users drive it: filled from real files and folders, selected, emptied, saved
// from, imported into a scratch archive, and telling the main window (a recording receiver) what changed.
#include "platform/UiText.h"
#include "archive/core/uLocalDB.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "archive/core/PreviewRules.h"
#include "imageview/ui/uPreview.h"
#include "tests/imagewindow/ImageWindowTestSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QScrollArea>
#include <QTest>

#include <filesystem>

namespace fs = std::filesystem;
using namespace kxtest;

namespace {

using Messages = std::vector<WindowMessage>;
using Paths = std::vector<std::string>;

// Each test gets a fresh fixture: a scratch program folder with its settings, a receiver that
// records every window message the basket sends, a sink that records user-facing messages with
// their kind, a temporary folder, and a basket built in SetUp with no archive. The basket member
// is declared after the archive, so it is destroyed first and never outlives the archive pointer
// it may have been given.
class PreviewTest : public testing::Test {
protected:
    MainProgram program; // settings and texts over a scratch program folder with images/ and temp/
    // Tests compare hub.received with exact message lists, so they clear it after setup steps
    // whose messages are not under test.
    RecordingReceiver hub;
    // Holds every user-facing message in order; tests clear it between steps so each check sees
    // only what the latest call reported.
    RecordingMessageSink messages;
    TempDir dir;
    std::unique_ptr<TLocalDB> archive;
    std::unique_ptr<TPreview> basket;

    const std::string ct = fixture("dicom/ct_explicit_le.dcm");
    const std::string frames = fixture("dicom/mf_rle.dcm"); // 10 frames
    const std::string picture = fixture("dicom/ct_picture.jpg");

    // With a null archive the import action stays disabled, as the first test checks.
    void SetUp() override { basket = std::make_unique<TPreview>(messages, nullptr); }

    void withArchive()
    {
        // The archive works in the configured local images folder; the import tests look for
        // archived copies under the program folder's images/.
        archive = std::make_unique<TLocalDB>(ConfFile->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
        // Assigning a new basket destroys the one from SetUp, so tests call this before adding
        // anything.
        basket = std::make_unique<TPreview>(messages, archive.get());
    }

    // A copy of a file under another name in the test's folder.
    std::string copy(const std::string& from, const std::string& name)
    {
        // std::filesystem::copy_file throws when the target exists, so each name is used once per
        // test; a name under a subfolder needs that folder created first.
        fs::copy_file(from, dir.file(name));
        return dir.file(name);
    }

    // The file tool with -b prints only the detected type, judged from the content, so a saved
    // file's format is checked whatever its extension.
    std::string fileType(const std::string& path) { return run({"file", "-b", path}).out; }
};

} // namespace

TEST_F(PreviewTest, StartsEmptyWithItsCommandsHintsAndLoadFlag)
{
    EXPECT_TRUE(basket->IsEmpty());
    EXPECT_EQ(basket->GetCount(), 0);
    EXPECT_EQ(basket->SelectedIndex(), -1);
    EXPECT_EQ(basket->windowTitle(), "Preview");
    EXPECT_TRUE(ConfFile->GetLoadPreview());
    EXPECT_FALSE(basket->DCMoverlayOn());
    EXPECT_TRUE(basket->DCMYBRflag());
    // The global accessor returns this basket, the one built in SetUp.
    EXPECT_EQ(PreviewBasket(), basket.get());
    // Pairs of tool button object name and language text id; the non-empty check keeps the tooltip
    // comparison from passing on two empty strings.
    const std::pair<const char*, int> buttons[] = {{"ToolButtonOpenFolder", 106}, {"ToolButtonOpenDicomdir", 109},
        {"ToolButtonAddImage", 134}, {"ToolButtonDelImage", 135}, {"ToolButtonImportImagesDb", 136}};
    for (const auto& [name, id] : buttons) {
        auto* button = basket->findChild<QWidget*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(ConfFile->LangText(id).empty()) << id;
        EXPECT_EQ(button->toolTip().toStdString(), ConfFile->LangText(id)) << name;
    }
    EXPECT_FALSE(basket->actImportImagesDb->isEnabled()); // no archive
}

TEST_F(PreviewTest, FilesAreAddedOnceEachWithAFullSizeThumbnail)
{
    const std::string folder = fixturesDir() + "/dicom/";
    // AddFiles joins the folder prefix and each name, so the folder string ends with a slash.
    basket->AddFiles({"ct_explicit_le.dcm", "mf_rle.dcm", "ct_picture.jpg"}, folder);
    ASSERT_EQ(basket->FileList(), (Paths{ct, frames, picture}));
    // One added message per new file, in the order of the call.
    EXPECT_EQ(hub.received, (Messages{WM_PREVIEW_ADDED, WM_PREVIEW_ADDED, WM_PREVIEW_ADDED}));
    for (PreviewThumbnail* thumbnail : basket->Thumbnails()) {
        // Each thumbnail's picture is 128 x 128 while the widget itself has the fixed thumbnail
        // size, and its tooltip is the full path.
        EXPECT_EQ(thumbnail->picture().size(), QSize(128, 128)) << thumbnail->path();
        EXPECT_EQ(thumbnail->toolTip().toStdString(), thumbnail->path());
        EXPECT_EQ(thumbnail->parentWidget(), basket->FlowPanel());
        EXPECT_EQ(thumbnail->size(), QSize(kThumbnailWidth, kThumbnailHeight));
    }

    hub.received.clear();
    basket->AddFiles({"ct_explicit_le.dcm", "ct_picture.jpg"}, folder); // the same paths: nothing
    basket->AddFile(ct);
    EXPECT_EQ(basket->GetCount(), 3);
    // Neither the repeated AddFiles nor AddFile of a listed path sends a message.
    EXPECT_TRUE(hub.received.empty());
    EXPECT_TRUE(basket->Contains(ct));
    EXPECT_FALSE(basket->Contains(fixturesDir() + "/DICOM/ct_explicit_le.dcm")); // case counts

    Paths list{"before"};
    basket->GetFileList(list); // appends
    EXPECT_EQ(list, (Paths{"before", ct, frames, picture}));
    // Successful adds report nothing to the user.
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(PreviewTest, ManyFilesThatCannotBeShownAreToldInOneMessageThatCountsAndNamesThem)
{
    std::vector<std::string> names;
    // Fifty copies of a file the engine cannot read, with one readable file placed at index 10
    // among them.
    for (int i = 0; i < 50; ++i) {
        names.push_back("bad" + std::to_string(i) + ".dcm");
        fs::copy_file(fixture("archive/notdicom.dcm"), dir.file(names.back()));
    }
    names.insert(names.begin() + 10, "ct.dcm");
    fs::copy_file(ct, dir.file("ct.dcm"));
    basket->AddFiles(names, dir.path() + "/");
    // Only the readable file is listed; its position among the failures does not matter.
    EXPECT_EQ(basket->FileList(), Paths{dir.file("ct.dcm")});
    // All 50 failures go into one message: its first 20 entries are named in the order given, bad0
    // to bad19, each with the engine's reason, and the rest is summed up as 50 - 20 = 30 more.
    ASSERT_EQ(messages.messages.size(), 1u);
    const std::string& told = messages.messages[0].text;
    EXPECT_NE(told.find(UiText(9647, "%1 files were not added to the preview basket:", {"50"})), std::string::npos) << told;
    EXPECT_NE(told.find(dir.file("bad0.dcm") + ": Error reading image."), std::string::npos) << told;
    EXPECT_NE(told.find(dir.file("bad19.dcm")), std::string::npos) << told;
    EXPECT_NE(told.find(UiText(9648, "... and %1 more.", {"30"})), std::string::npos) << told;

    messages.messages.clear(); // one file alone keeps what the engine said of it
    basket->AddFiles({"bad0.dcm"}, dir.path() + "/");
    EXPECT_EQ(messages.texts(), Paths{"Error reading image."});
}

TEST_F(PreviewTest, AFileThatCannotBeShownIsReportedAndGetsNoThumbnail)
{
    // Added first so each failing case can be checked against a list that still holds only this
    // file.
    basket->AddFile(ct);
    const std::string missing = dir.file("missing.dcm");
    const std::string jpegLs = fixture("dicom/ct_jpeg_ls.dcm");
    struct Case { std::string path; Paths messages; };
    // A missing file is reported with its path, an unreadable one with the engine's text, and the
    // JPEG-LS file with the engine's text, a blank line and the transfer syntax named with its
    // UID.
    for (const Case& c : {Case{missing, {"Unable to find the file: " + missing}},
                          Case{fixture("archive/notdicom.dcm"), {"Error reading image."}},
                          // a transfer syntax no decoder reads: named, and the file refused
                          Case{jpegLs, {"Error reading image.\n\n" +
                                        UiText(9575, "Unable to show this image: no decoder reads its transfer syntax %1.",
                                               {"JPEG-LS Lossless (1.2.840.10008.1.2.4.80)"})}}}) {
        messages.messages.clear();
        basket->AddFile(c.path);
        EXPECT_EQ(basket->FileList(), Paths{ct}) << c.path;
        EXPECT_EQ(messages.texts(), c.messages) << c.path;
    }
}

TEST_F(PreviewTest, TheFileDialogsFileIsAddedEvenTwiceAndSelected)
{
    // Unlike AddFiles and AddFile, AddImage does not skip a path already listed, and it selects
    // the item it adds, so after the second call index 1 is selected.
    basket->AddImage(ct);
    basket->AddImage(ct);
    EXPECT_EQ(basket->FileList(), (Paths{ct, ct}));
    EXPECT_EQ(basket->SelectedIndex(), 1);
    EXPECT_EQ(basket->SelectedPath(), ct);
    basket->AddImage(fixture("archive/notdicom.dcm")); // quiet: no message, no item
    EXPECT_EQ(basket->GetCount(), 2);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(PreviewTest, AFolderAddsItsImagesByNameSilentlyPassingOverTheRest)
{
    // OpenFolder takes the images in the folder itself in name order: the upper-case .DCM is
    // accepted, the text file is passed over without a message and sub/inner.dcm is not visited.
    copy(ct, "b_ct.DCM");
    copy(picture, "A_picture.jpg");
    copy(frames, "c_frames.dcm");
    writeFile(dir.file("a_notes.txt"), "not an image\n");
    fs::create_directory(dir.file("sub"));
    copy(ct, "sub/inner.dcm");
    basket->AddImage(ct); // a selection the folder leaves alone

    basket->OpenFolder(dir.path());
    EXPECT_EQ(basket->FileList(), (Paths{ct, dir.file("A_picture.jpg"), dir.file("b_ct.DCM"), dir.file("c_frames.dcm")}));
    // LastFolder keeps the folder as passed.
    EXPECT_EQ(basket->LastFolder(), dir.path());
    // Opening a folder leaves the earlier selection at index 0.
    EXPECT_EQ(basket->SelectedIndex(), 0);
    EXPECT_TRUE(messages.messages.empty());

    basket->OpenFolder(dir.path()); // again: added again
    // Folder adds do not skip listed paths: 4 + 3 = 7.
    EXPECT_EQ(basket->GetCount(), 7);
}

TEST_F(PreviewTest, DeletingRemovesTheSelectionAndSelectsTheNewLastItem)
{
    const Paths paths{copy(ct, "1.dcm"), copy(ct, "2.dcm"), copy(ct, "3.dcm")};
    // Full paths with an empty folder prefix.
    basket->AddFiles(paths, "");
    hub.received.clear();

    basket->actDelImage->trigger(); // nothing selected
    EXPECT_EQ(basket->GetCount(), 3);

    // A click on a thumbnail selects it.
    QTest::mouseClick(basket->Thumbnails()[1], Qt::LeftButton);
    EXPECT_EQ(basket->SelectedIndex(), 1);
    EXPECT_EQ(basket->SelectedPath(), paths[1]);
    basket->actDelImage->trigger();
    // Deleting index 1 of three moves the last item down, and the selection stays on index 1, now
    // paths[2].
    EXPECT_EQ(basket->FileList(), (Paths{paths[0], paths[2]}));
    EXPECT_EQ(basket->SelectedIndex(), 1);
    EXPECT_EQ(basket->SelectedPath(), paths[2]);
    EXPECT_EQ(hub.received, Messages{WM_PREVIEW_REMOVED});

    // The first delete removes paths[2], leaving one item selected at index 0; the second empties
    // the basket and the index becomes -1.
    basket->actDelImage->trigger();
    basket->actDelImage->trigger();
    EXPECT_TRUE(basket->IsEmpty());
    EXPECT_EQ(basket->SelectedIndex(), -1);
}

TEST_F(PreviewTest, EmptyingKeepsTheSelectionButALaterDeleteDoesNothing)
{
    basket->AddImage(ct);
    basket->AddImage(picture);
    hub.received.clear();
    // Emptying two items sends one removed message, not one per item.
    basket->actEmptyPreview->trigger();
    EXPECT_TRUE(basket->IsEmpty());
    // The thumbnail widgets are gone from the panel, not just from the list.
    EXPECT_TRUE(basket->FlowPanel()->findChildren<PreviewThumbnail*>().isEmpty());
    EXPECT_EQ(hub.received, Messages{WM_PREVIEW_REMOVED});
    // The selection index and path are left as they were, though no item remains.
    EXPECT_EQ(basket->SelectedIndex(), 1);
    EXPECT_EQ(basket->SelectedPath(), picture);

    hub.received.clear();
    // With no item at the stored index, delete sends nothing.
    basket->actDelImage->trigger();
    EXPECT_TRUE(hub.received.empty());
}

TEST_F(PreviewTest, RemovingAFileByPathNeedsNoSelectionAndKeepsIt)
{
    basket->AddFiles({ct, picture, frames}, "");
    hub.received.clear();
    basket->RemoveFile(picture); // nothing selected: a file gone from disk must leave the basket all the same
    EXPECT_EQ(basket->FileList(), (Paths{ct, frames}));
    EXPECT_EQ(hub.received, Messages{WM_PREVIEW_REMOVED});

    QTest::mouseClick(basket->Thumbnails()[1], Qt::LeftButton);
    // With frames selected at index 1, removing ct at index 0 does not move the selection: index 1
    // and path frames are kept.
    basket->RemoveFile(ct);
    EXPECT_EQ(basket->FileList(), Paths{frames});
    EXPECT_EQ(basket->SelectedIndex(), 1);
    EXPECT_EQ(basket->SelectedPath(), frames);

    hub.received.clear();
    basket->RemoveFile(ct); // not there
    EXPECT_EQ(basket->GetCount(), 1);
    // A path that is not listed sends no message.
    EXPECT_TRUE(hub.received.empty());
}

TEST_F(PreviewTest, ADoubleClickAsksTheMainWindowToOpenTheItem)
{
    basket->AddFiles({ct, picture}, "");
    hub.received.clear();
    // PreviewOpenPath is a global the double click writes; clearing it first shows the value came
    // from this click.
    PreviewOpenPath.clear();
    QTest::mouseClick(basket->Thumbnails()[1], Qt::LeftButton); // a double click begins with a click
    QTest::mouseDClick(basket->Thumbnails()[1], Qt::LeftButton);
    EXPECT_EQ(PreviewOpenPath, picture);
    // The main window is only told to open; the selection stays on the clicked item.
    EXPECT_EQ(hub.received, Messages{WM_OPEN_IMAGE_PATH});
    EXPECT_EQ(basket->SelectedPath(), picture);
}

TEST_F(PreviewTest, APressOnTheFrameIsUserActivity)
{
    QMainWindow main;
    // The main window takes the dock through Qt's parent ownership and deletes it with itself, so
    // the unique_ptr gives it up to avoid a second delete.
    TPreview* docked = basket.release();
    main.addDockWidget(Qt::BottomDockWidgetArea, docked);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The content starts below y = 2, so the point (10, 2) is on the dock's frame, outside the
    // content widget.
    ASSERT_GT(docked->widget()->geometry().top(), 2);
    const QPoint title(10, 2);
    // Three buttons pressed and released on the frame, then one left press on the content; exactly
    // two activity messages and nothing else must be recorded.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(docked, button, {}, title);
        QTest::mouseRelease(docked, button, {}, title);
    }
    const QPoint content = docked->widget()->geometry().center();
    QTest::mousePress(docked, Qt::LeftButton, {}, content);
    QTest::mouseRelease(docked, Qt::LeftButton, {}, content);
    EXPECT_EQ(hub.received, (Messages{WM_USER_ACTIVITY, WM_USER_ACTIVITY}));
}

TEST_F(PreviewTest, TheThumbnailsFlowAndThePanelIsAsTallAsTheirRows)
{
    basket->AddFiles({copy(ct, "1.dcm"), copy(ct, "2.dcm"), copy(ct, "3.dcm"), copy(ct, "4.dcm"), copy(ct, "5.dcm")}, "");
    // The panel is laid out to the scroll area's viewport width, which the checks read after each
    // resize.
    auto* viewport = basket->findChild<QScrollArea*>("ScrollBox")->viewport();
    basket->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(basket.get()));
    for (int width : {245, 600}) {
        basket->resize(width, 596);
        // Lets the resize reach the layout before the viewport width is read.
        QApplication::processEvents();
        const int shown = viewport->width();
        // Panel height follows the same rule for the shown width and five items, and each
        // thumbnail sits in the cell ThumbnailCell gives for its index.
        EXPECT_EQ(basket->FlowPanel()->height(), BasketContentHeight(shown, 5)) << width;
        EXPECT_EQ(basket->FlowPanel()->width(), shown) << width;
        for (int i = 0; i < 5; ++i) {
            const CellPosition cell = ThumbnailCell(i, shown);
            EXPECT_EQ(basket->Thumbnails()[i]->pos(), QPoint(cell.x, cell.y)) << width << " " << i;
        }
    }
    // Five items at three to a row take two rows.
    EXPECT_EQ(basket->FlowPanel()->height(), 2 * kThumbnailHeight); // three to a row
    // Removing the first item re-flows the rest, so the former second thumbnail moves to the
    // origin.
    basket->RemoveFile(dir.file("1.dcm"));
    EXPECT_EQ(basket->Thumbnails()[0]->pos(), QPoint(0, 0));
}

TEST_F(PreviewTest, TheTotalSizeOfTwoFilesOfThreeGigabytesIsSixGigabytes)
{
    // 3 << 30 = 3221225472 bytes, already above the largest 32-bit int (2147483647); two of them
    // sum to 6442450944.
    constexpr uintmax_t k3GiB = uintmax_t(3) << 30;
    // Images whose pixels end long before the file does: the rest is a hole, so nothing is written.
    const Paths paths{copy(ct, "big1.dcm"), copy(ct, "big2.dcm")};
    // resize_file extends each copy with zero bytes up to 3 GiB.
    for (const std::string& path : paths)
        fs::resize_file(path, k3GiB);
    basket->AddFiles(paths, "");
    ASSERT_EQ(basket->GetCount(), 2) << testing::PrintToString(messages.texts());
    // GetTotalSize must sum in 64 bits to reach 6 << 30.
    EXPECT_EQ(basket->GetTotalSize(), int64_t(6) << 30);
}

TEST_F(PreviewTest, SavingWritesTheFormatOfTheExtensionUnderTheNameAsItStands)
{
    // With nothing loaded, saving reports a message and writes no file.
    basket->Set_DCMsaveToFile(QString::fromStdString(dir.file("none.bmp")));
    EXPECT_EQ(messages.texts(), Paths{"You need to load an image before you can save it to disk."});
    EXPECT_FALSE(fs::exists(dir.file("none.bmp")));

    messages.messages.clear();
    basket->AddFile(ct);
    struct Case { std::string name, type; };
    // The file tool names the format: .tif and a name with no extension both give a BMP, .jpeg
    // gives JPEG and the upper-case .JP2 gives JPEG 2000.
    for (const Case& c : {Case{"a.tif", "PC bitmap, Windows 3.x format, 128 x 128 x 24"}, Case{"b", "PC bitmap"},
                          Case{"c.jpeg", "JPEG image data"}, Case{"d.JP2", "JPEG 2000"}}) {
        basket->Set_DCMsaveToFile(QString::fromStdString(dir.file(c.name)));
        ASSERT_TRUE(fs::exists(dir.file(c.name))) << c.name;
        EXPECT_NE(fileType(dir.file(c.name)).find(c.type), std::string::npos) << c.name << ": " << fileType(dir.file(c.name));
    }
    // The file keeps the name as given; no .bmp is added or put in its place.
    EXPECT_FALSE(fs::exists(dir.file("a.bmp")));

    // The quality of the settings: libjpeg scales the first entry (16) of the luminance table by it.
    ConfFile->SetJpegQuality("30");
    basket->Set_DCMsaveToFile(QString::fromStdString(dir.file("q.jpeg")));
    const std::string bytes = readFile(dir.file("q.jpeg"));
    // 0xFF 0xDB is the JPEG define-quantization-table marker; after it come two length bytes and
    // one precision and table id byte, so dqt + 5 is the first table entry.
    const size_t dqt = bytes.find("\xFF\xDB");
    ASSERT_NE(dqt, std::string::npos);
    // Quality 30 is below 50, so the scale is 5000 / 30 = 166 in integers, and (16 * 166 + 50) /
    // 100 = 27.
    EXPECT_EQ(static_cast<uint8_t>(bytes[dqt + 5]), (16 * (5000 / 30) + 50) / 100);

    // A folder that does not exist gives one message of the Error kind; the earlier saves reported
    // nothing.
    basket->Set_DCMsaveToFile(QString::fromStdString(dir.file("no/such/folder/x.bmp")));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
}

TEST_F(PreviewTest, TheSliceOnlyMovesWithinTheFramesOfTheFile)
{
    // setDCMfilename loads the file into the basket's view without listing it.
    basket->setDCMfilename(QString::fromStdString(frames));
    EXPECT_EQ(basket->DCMfilename().toStdString(), frames);
    EXPECT_EQ(basket->DCMimageSlices(), 10);
    EXPECT_EQ((std::pair{basket->DCMimageWid(), basket->DCMimageHt()}), (std::pair{128, 128}));
    struct Case { int write, shown; };
    // Writes traced in order: 3 is taken, 11 is past the 10 frames and leaves 3, 10 is taken, and
    // 0 shows as 1.
    for (auto c : std::initializer_list<Case>{{3, 3}, {11, 3}, {10, 10}, {0, 1}}) {
        basket->setDCMslice(c.write);
        EXPECT_EQ(basket->DCMslice(), c.shown) << c.write;
    }

    basket->setDCMfilename(QString::fromStdString(ct));
    EXPECT_EQ(basket->DCMimageSlices(), 1);
    // A single-frame file keeps slice 1 whatever is written.
    basket->setDCMslice(3);
    EXPECT_EQ(basket->DCMslice(), 1);
    EXPECT_TRUE(basket->IsEmpty()); // loading is not adding
}

TEST_F(PreviewTest, ImportingAMixedFolderArchivesTheDicomFilesAndCountsTheRest)
{
    withArchive();
    EXPECT_TRUE(basket->actImportImagesDb->isEnabled());
    copy(ct, "a_ct.dcm");
    copy(picture, "b_picture.jpg");                      // loads, but is no DICOM file: skipped
    copy(fixture("dicom/ct_implicit_le.dcm"), "c_ct.dcm"); // the same instance as a_ct.dcm
    copy(fixture("net/alpha2.dcm"), "d_alpha.dcm");
    copy(fixture("net/beta.dcm"), "e_beta.dcm");
    writeFile(dir.file("f_notes.txt"), "not an image\n");
    // OpenFolder lists five items; the text file is no image.
    basket->OpenFolder(dir.path());
    const Paths items = basket->FileList();
    ASSERT_EQ(items.size(), 5u);

    basket->actImportImagesDb->trigger();
    // The counts, and the file that was not archived with its reason.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Warning);
    const std::string told = messages.messages[0].text;
    // LangText(9140) takes three counts: 3 archived (a_ct, d_alpha, e_beta), 1 already present
    // (c_ct, the same instance as a_ct) and 1 not archived (the picture).
    const std::string counts = QString::fromStdString(ConfFile->LangText(9140)).arg(3).arg(1).arg(1).toStdString();
    // The count line is followed by one line from text 9206 naming the picture with an empty
    // second argument; that line also mentions dcm2xml, and the whole message holds exactly one
    // line break.
    EXPECT_TRUE(told.starts_with(counts + "\n" + FillTextArgs(ConfFile->LangText(9206), {dir.file("b_picture.jpg"), ""})))
        << told;
    EXPECT_NE(told.find("dcm2xml"), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_EQ(archive->GetImageCount(), 3);
    for (const char* name : {"a_ct.dcm", "d_alpha.dcm", "e_beta.dcm"})
        EXPECT_TRUE(fs::exists(program.pf.file(std::string("images/") + name))) << name;
    EXPECT_FALSE(fs::exists(program.pf.file("images/b_picture.jpg")));
    EXPECT_EQ(basket->FileList(), items); // the basket does not change

    messages.messages.clear();
    basket->actImportImagesDb->trigger(); // all there already
    ASSERT_EQ(messages.messages.size(), 1u);
    // Now 0 archived and 4 already present (a, c, d and e), with the picture again counted apart.
    EXPECT_TRUE(messages.messages[0].text.starts_with(
        QString::fromStdString(ConfFile->LangText(9140)).arg(0).arg(4).arg(1).toStdString() + "\n" +
        FillTextArgs(ConfFile->LangText(9206), {dir.file("b_picture.jpg"), ""})))
        << messages.messages[0].text;
    EXPECT_EQ(archive->GetImageCount(), 3);
}

TEST_F(PreviewTest, AnImportThatFailsEndsThereWithTheErrorAndTheCountsSoFar)
{
    withArchive();
    basket->AddFiles({ct, fixture("net/beta.dcm")}, "");
    {
        // dcm2xml can be found neither in the program folder nor on this PATH.
        struct PathOverride {
            // Keeps the current PATH; the destructor puts it back when the block ends, so later
            // tests see the usual PATH.
            std::string saved = std::getenv("PATH");
            explicit PathOverride(const std::string& path) { setenv("PATH", path.c_str(), 1); }
            ~PathOverride() { setenv("PATH", saved.c_str(), 1); }
        } path(dir.path());
        basket->actImportImagesDb->trigger();
    }
    // The first message is the error naming dcm2xml; the second holds the counts, all zero, so the
    // import stopped before archiving either file.
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
    EXPECT_NE(messages.messages[0].text.find("dcm2xml"), std::string::npos) << messages.messages[0].text;
    EXPECT_EQ(messages.messages[1].text, QString::fromStdString(ConfFile->LangText(9140)).arg(0).arg(0).arg(0).toStdString());
    EXPECT_EQ(archive->GetImageCount(), 0);
    EXPECT_EQ(basket->GetCount(), 2);
}

TEST_F(PreviewTest, ClosingHidesTheBasketWithItsItemsAndClearsItsLoadFlag)
{
    basket->show();
    basket->AddFile(ct);
    // Closing hides the dock and writes false to the load flag in the settings; the items stay
    // listed.
    basket->close();
    EXPECT_FALSE(basket->isVisible());
    EXPECT_FALSE(ConfFile->GetLoadPreview());
    EXPECT_EQ(basket->FileList(), Paths{ct});
}
