/*
 * GUI tests drive the main form's export menu: tag 50 for a picture, 51 for AVI, 52 for Flash, 53
 * for the header as XML, 54 for the clipboard, plus the video command. ExportProgram records each
 * file-dialog request and answers it with the path set by answerWith. It also records the messages
 * shown, with their answers, and the URLs the program opens. Tests check the files written, the
 * status line, the cursor, the progress bar, and how failures are reported. The last three tests
 * run kx_export as a separate process, so umask and killing can be applied to a whole export.
 */
#include "platform/UiText.h"
#include "archive/core/MovieExport.h"
#include "archive/core/DicomXml.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/exportui/ExportUiSupport.h"

#include <gtest/gtest.h>

#include <QCursor>

#include <QTimer>

#include <QProgressBar>

#include <QApplication>
#include <QDir>
#include <QMenu>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;
using kxtest::fixture;
using kxtest::TempDir;

namespace {

// A file mode or umask as it is written: "22", "644".
std::string octal(unsigned value)
{
    // Writes the value in base 8, so 022 prints as "22", matching how a umask is usually written.
    std::ostringstream text;
    text << std::oct << value;
    return text.str();
}

// The text with this id in the current language, as the program shows it.
std::string lang(int id)
{
    return ConfFile->LangText(id);
}

// True when any recorded message contains the given text.
bool hasMessage(const kxtest::RecordingMessageSink& sink, const std::string& part)
{
    for (const std::string& text : sink.texts())
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(ExportActiveImage, TheMenuHasItsFiveExports)
{
    ExportProgram program;
    auto form = program.start();
    QStringList texts;
    QList<int> tags;
    for (QAction* a : form->ExportMenu()->actions()) {
        texts.push_back(a->text());
        tags.push_back(a->data().toInt());
    }
    // The tag each action carries as its data is what ExportActiveImage receives.
    EXPECT_EQ(tags, (QList<int>{50, 51, 52, 53, 54}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(texts[i].toStdString(), lang(50 + i));
    // Without an image window nothing is asked or written.
    form->ExportActiveImage(51);
    form->Action("actToolsVideo")->trigger();
    EXPECT_TRUE(program.requests.empty());
    EXPECT_EQ(videoEditorOf(*form), nullptr);
}

TEST(ExportActiveImage, AviMoviesOfMultiFrameImagesShowTheFramesUpright)
{
    ExportProgram program;
    TempDir out;
    struct Case { const char* file; int frames, width, height; const char* rate; };
    // r_frame_rate follows the AVI frame time: 33 ms gives 1000/33, 40 ms gives 25/1, and 1000 ms
    // (no timing in the header) gives 1/1.
    for (const Case& c : std::initializer_list<Case>{{"frames.dcm", 5, 511, 96, "1000/33"}, // Frame Time 33.33
             {"cine.dcm", 5, 511, 96, "1000/33"},        // Cine Rate 30
             {"zerotime.dcm", 5, 511, 96, "25/1"},       // Frame Time "0", Cine Rate 25
             {"frames_jpeg.dcm", 5, 511, 96, "1000/33"}, // baseline JPEG frames
             {"rgb_rle_2frame.dcm", 2, 100, 100, "1/1"}, // no timing: frame-time 1000
             {"ct.dcm", 1, 128, 128, "1/1"}}) {          // one frame
        auto form = program.startWith(fixture(std::string("export/") + c.file));
        const std::string movie = out.file(std::string(c.file) + ".avi");
        program.answerWith(movie);
        program.opened.clear();
        form->ExportActiveImage(51);
        // The dialog proposes the image file's name with ".avi" in place of its extension.
        EXPECT_EQ(program.requests.back().proposedName.toStdString(), FileNameNoExt(c.file) + ".avi");
        const auto streams = kxtest::ProbeStreams(movie);
        ASSERT_EQ(streams.size(), 1u) << c.file;
        EXPECT_EQ(streams[0].at("codec_name"), "rawvideo") << c.file;
        EXPECT_EQ(streams[0].at("pix_fmt"), "bgr24") << c.file;
        EXPECT_EQ(streams[0].at("width"), std::to_string(c.width)) << c.file;
        EXPECT_EQ(streams[0].at("height"), std::to_string(c.height)) << c.file;
        EXPECT_EQ(streams[0].at("r_frame_rate"), c.rate) << c.file;
        EXPECT_EQ(streams[0].at("nb_read_frames"), std::to_string(c.frames)) << c.file;
        TDicomImage* image = form->ActiveImage();
        // The export steps the window through every frame, and it stays on the last one.
        EXPECT_EQ(image->DCMslice(), c.frames) << c.file; // the window ends on its last frame
        EXPECT_EQ(form->StatusText(0).toStdString(), lang(28));
        EXPECT_FALSE(fs::exists(MovieWorkFolder(image->windowTitle().toStdString()))) << c.file;
        EXPECT_EQ(program.opened, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(movie))}) << c.file;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Checks the first and last frames: with 5 frames the step is 4, so k is 1 then 5; with
        // one frame the step is 1, so only k = 1 is checked.
        for (int k = 1; k <= c.frames; k += std::max(1, c.frames - 1)) {
            const auto d = kxtest::Compare(kxtest::DecodeFrameRgb(movie, k - 1), shownFrame(*image, k));
            EXPECT_LT(d.mean, 6) << c.file << " frame " << k; // the frames went through JPEG files; flipped, far more
        }
        EXPECT_TRUE(program.messages.messages.empty()) << c.file;
    }
}

// Both frame percentages are 50, so 511 by 96 becomes 255 by 48, each truncated.
TEST(ExportActiveImage, TheAviTakesTheVideoSettings)
{
    ExportProgram program;
    TempDir out;
    ConfFile->SetVideoFrameWidth(50);
    ConfFile->SetVideoFrameHeight(50);
    ConfFile->SetVideoOpenVideo(false);
    ConfFile->SetVideoWaveFile(fixture("export/sound.wav"));
    struct Case { const char* compression; const char* pixelFormat; const char* codec; const char* pixFmt; };
    // Pixel formats "2" and "0" both come out as a palette stream; "3" with MJPG comes out as the
    // JPEG codec's own format.
    for (const Case& c : std::initializer_list<Case>{{"MJPG Motion JPEG", "3", "mjpeg", "yuvj420p"},
             {"No Compression", "2", "rawvideo", "pal8"}, {"No Compression", "0", "rawvideo", "pal8"}}) {
        ConfFile->SetVideoCompression(c.compression);
        ConfFile->SetVideoPixelFormat(c.pixelFormat);
        auto form = program.startWith(fixture("export/frames.dcm"));
        const std::string movie = out.file(std::string("m") + c.pixelFormat + ".avi");
        program.answerWith(movie);
        form->ExportActiveImage(51);
        const auto streams = kxtest::ProbeStreams(movie);
        // The wave file adds a second, audio stream after the video.
        ASSERT_EQ(streams.size(), 2u) << c.compression;
        EXPECT_EQ(streams[0].at("codec_name"), c.codec);
        EXPECT_EQ(streams[0].at("pix_fmt"), c.pixFmt);
        EXPECT_EQ(streams[0].at("width"), "255"); // 50 % of 511, truncated
        EXPECT_EQ(streams[0].at("height"), "48");
        EXPECT_EQ(streams[1].at("codec_type"), "audio");
    }
    // With OpenVideo off, no movie is opened after it is written.
    EXPECT_TRUE(program.opened.empty());
}

TEST(ExportActiveImage, TheFlashMovieHoldsEveryFrame)
{
    ExportProgram program;
    TempDir out;
    LogFile::instance().start(program.pf.file("KX_Viewer.log"), "KX_Viewer", "test");
    auto form = program.startWith(fixture("export/frames.dcm"));
    const std::string movie = out.file("frames.swf");
    program.answerWith(movie);
    form->ExportActiveImage(52);
    std::string error;
    const auto swf = kxtest::ReadSwf(movie, error);
    ASSERT_TRUE(swf) << error;
    EXPECT_EQ(swf->frames, 5);
    // 511 pixels at 20 twips each.
    EXPECT_EQ(swf->xMax, 511 * 20);
    EXPECT_EQ(swf->yMax, 96 * 20);
    EXPECT_EQ(swf->rate, 30 * 256); // 1000 / 33.33 at two decimals
    int pictures = 0;
    for (const kxtest::SwfTag& t : swf->tags)
        if (t.code == 21) {
            const auto decoded = kxtest::DecodeJpegWithDjpeg({t.body.begin() + 2, t.body.end()});
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->width, 511);
            ++pictures;
        }
    EXPECT_EQ(pictures, 5);
    EXPECT_EQ(form->ActiveImage()->DCMslice(), 5);
    EXPECT_EQ(program.opened, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(movie))});
    EXPECT_FALSE(fs::exists(MovieWorkFolder(fixture("export/frames.dcm"))));
    LogFile::instance().stop();
    // The logged command shows fit ("-f") and the header rate ("-r 30") as the scratch settings
    // give them, with the full image size.
    EXPECT_NE(kxtest::readFile(program.pf.file("KX_Viewer.log")).find("jpeg2swf -o " + movie + " -q 80 -X 511 -Y 96 -T 6 -f -r 30 "),
              std::string::npos);
}

// The movies take the Cine Rate and Frame Time of the header the image was opened with: its file may leave the
// archive while its window stays open. A header that could not be read when the image was opened is told, and
// the movie takes the frame time of the settings.
TEST(ExportActiveImage, MoviesTakeTheTimingOfTheHeaderTheImageWasOpenedWith)
{
    ExportProgram program;
    TempDir out;
    ConfFile->SetVideoOpenVideo(false);
    ConfFile->SetVideoFlashOpenMovie(false);
    auto form = program.startWith(fixture("export/frames.dcm")); // Frame Time 33.33
    form->Action("actToolsInsDB")->trigger();
    const std::string archived = program.pf.file("images/frames.dcm");
    ASSERT_TRUE(fs::exists(archived));
    ASSERT_EQ(form->OpenImageFile(archived), 0);
    form->Action("actToolsDelDB")->trigger(); // the question is answered yes
    ASSERT_FALSE(fs::exists(archived));
    program.messages.messages.clear();
    program.answerWith(out.file("gone.avi"));
    form->ExportActiveImage(51);
    const auto streams = kxtest::ProbeStreams(out.file("gone.avi"));
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("r_frame_rate"), "1000/33");
    program.answerWith(out.file("gone.swf"));
    form->ExportActiveImage(52);
    std::string error;
    const auto swf = kxtest::ReadSwf(out.file("gone.swf"), error);
    ASSERT_TRUE(swf) << error;
    EXPECT_EQ(swf->rate, 30 * 256);
    EXPECT_TRUE(program.messages.messages.empty()) << program.messages.texts().front();

    // A dcm2xml that reads nothing while the image opens: its window has no header to read the timing from. In
    // the program folder, found before the one on PATH (which the program's worker threads read meanwhile).
    const std::string fake = AppFolder + "dcm2xml";
    // This dcm2xml prints an error and exits 1, so the header of the next image cannot be read.
    kxtest::writeFile(fake, "#!/bin/sh\necho 'dcm2xml: cannot read the file' >&2\nexit 1\n");
    fs::permissions(fake, fs::perms::owner_all);
    const std::string unread = fixture("export/cine.dcm"); // Cine Rate 30
    const int opened = form->OpenImageFile(unread);
    // Removed right after the open, so later reads use the real dcm2xml again.
    fs::remove(fake);
    ASSERT_EQ(opened, 0);
    program.messages.messages.clear();
    program.answerWith(out.file("unread.avi"));
    form->ExportActiveImage(51);
    // With no header, the frame time is the setting's 1000 ms, and the single message (text 10250)
    // names the file.
    EXPECT_EQ(kxtest::ProbeStreams(out.file("unread.avi")).at(0).at("r_frame_rate"), "1/1"); // frame-time 1000
    EXPECT_EQ(program.messages.texts(), std::vector<std::string>{FillTextArgs(lang(10250), {unread})});
}

TEST(ExportActiveImage, PictureHeaderAndClipboard)
{
    ExportProgram program;
    TempDir out;
    auto form = program.startWith(fixture("export/frames.dcm"));
    // Filter 1 is JPEG, so the name gains ".jpg".
    program.answerWith(out.file("shown")); // the default extension follows, in lower case
    form->ExportActiveImage(50);
    EXPECT_EQ(program.requests.back().filterIndex, 1);
    EXPECT_TRUE(fs::exists(out.file("shown.jpg")));
    EXPECT_FALSE(fs::exists(out.file("shown.JPG")));
    program.answerWith(out.file("shown.bmp"));
    form->ExportActiveImage(50);
    // A bitmap file starts with the bytes "BM".
    EXPECT_EQ(kxtest::readFile(out.file("shown.bmp")).substr(0, 2), "BM");

    program.answerWith(out.file("header.xml"));
    form->ExportActiveImage(53);
    std::string error;
    const auto elements = ReadDicomXmlElements(out.file("header.xml"), error);
    ASSERT_TRUE(elements) << error;
    // 0018,1063 is the DICOM Frame Time element, carried into the XML as it stands in the header.
    EXPECT_EQ(FindDicomXmlValue(*elements, "0018,1063"), "33.33");

    QGuiApplication::clipboard()->clear();
    form->ExportActiveImage(54);
    // The clipboard gets the picture at the image's own size.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(511, 96));
    EXPECT_TRUE(program.messages.messages.empty());
}

// The picture goes under the name the user confirmed, and a file is replaced only after a question naming it.
TEST(ExportActiveImage, APictureIsWrittenUnderTheNameTheUserConfirmed)
{
    ExportProgram program;
    TempDir out;
    auto form = program.startWith(fixture("export/frames.dcm"));
    // A kind the window does not write: it is written as a bitmap, and the user is told the name first.
    program.answerWith(out.file("report.png"));
    // The first question tells that a PNG will be written as BMP under the other name; Cancel
    // means nothing is written.
    program.messages.answer = MessageAnswer::Cancel;
    form->ExportActiveImage(50);
    EXPECT_EQ(program.messages.texts(),
              std::vector<std::string>{FillTextArgs(lang(9204), {out.file("report.png"), out.file("report.bmp")})});
    EXPECT_EQ(kxtest::namesIn(out.path()), std::vector<std::string>{});
    program.messages.messages.clear();
    program.messages.answer = MessageAnswer::Ok;
    form->ExportActiveImage(50);
    EXPECT_EQ(kxtest::namesIn(out.path()), std::vector<std::string>{"report.bmp"});
    EXPECT_EQ(kxtest::readFile(out.file("report.bmp")).substr(0, 2), "BM");

    // An existing file: kept when the user says no, replaced when yes, and the question names it.
    kxtest::writeFile(out.file("report.bmp"), "the user's picture");
    program.messages.messages.clear();
    program.messages.answer = MessageAnswer::Cancel;
    program.answerWith(out.file("report.bmp"));
    form->ExportActiveImage(50);
    // An existing file brings question 9205; Cancel keeps its bytes.
    EXPECT_EQ(program.messages.texts(), std::vector<std::string>{FillTextArgs(lang(9205), {out.file("report.bmp")})});
    EXPECT_EQ(kxtest::readFile(out.file("report.bmp")), "the user's picture");
    program.messages.messages.clear();
    program.messages.answer = MessageAnswer::Ok;
    program.answerWith(out.file("report.png"));
    form->ExportActiveImage(50);
    // Asking for PNG over an existing BMP asks both questions in order, and Ok to both replaces
    // the file.
    EXPECT_EQ(program.messages.texts(),
              (std::vector<std::string>{FillTextArgs(lang(9204), {out.file("report.png"), out.file("report.bmp")}),
                                        FillTextArgs(lang(9205), {out.file("report.bmp")})}));
    EXPECT_EQ(kxtest::readFile(out.file("report.bmp")).substr(0, 2), "BM");
    EXPECT_EQ(kxtest::namesIn(out.path()), std::vector<std::string>{"report.bmp"});
}

// The archive KX_Viewer has open is never what an export writes, whatever the user answers.
TEST(ExportActiveImage, NoExportReplacesTheArchive)
{
    ExportProgram program;
    auto form = program.startWith(fixture("export/frames.dcm"));
    const std::string database = AppFolder + "KX_Viewer.s3db";
    const std::string before = kxtest::readFile(database);
    // Each export that writes a file is aimed at the open database. Each gets message 9211 naming
    // it, and the file keeps its bytes.
    for (int tag : {53, 51, 52}) {
        program.messages.messages.clear();
        program.answerWith(database);
        form->ExportActiveImage(tag);
        EXPECT_EQ(program.messages.texts(), std::vector<std::string>{FillTextArgs(lang(9211), {database})}) << tag;
        EXPECT_EQ(kxtest::readFile(database), before) << tag;
    }
    // sqlite3 reports "ok" only when the database passes its integrity check.
    const kxtest::CommandResult r = kxtest::run({"sqlite3", database, "PRAGMA integrity_check"});
    EXPECT_EQ(r.out, "ok\n") << r.err;
}

// Each kind of export opens its dialog in the folder last used for it, else the home folder; never in the
// program folder.
TEST(ExportActiveImage, TheDialogOpensInTheFolderLastUsedForIt)
{
    ExportProgram program;
    TempDir out;
    auto form = program.startWith(fixture("export/frames.dcm"));
    // The folder stored for XML is the program folder, which the dialog must not start in.
    ConfFile->SetLastFolder("export-xml", WithoutTrailingSlashes(AppFolder));
    program.answerWith(out.file("shown.jpg"));
    form->ExportActiveImage(50);
    // The second picture export starts where the first one wrote.
    form->ExportActiveImage(50);
    program.answerWith(out.file("header.xml"));
    form->ExportActiveImage(53);
    ASSERT_EQ(program.requests.size(), 3u);
    EXPECT_EQ(program.requests[0].purpose, "export-picture");
    EXPECT_EQ(program.requests[0].startFolder, QDir::homePath());
    EXPECT_EQ(program.requests[1].startFolder.toStdString(), out.path());
    EXPECT_EQ(program.requests[2].startFolder, QDir::homePath()) << "not the program folder";
    // A successful XML export stores its own folder in place of the program folder.
    EXPECT_EQ(ConfFile->GetLastFolder("export-xml"), out.path());
}

TEST(ExportActiveImage, FailuresAreToldAndLeaveNoMovie)
{
    ExportProgram program;
    TempDir dir;
    kxtest::writeFile(dir.file("plain"), "a plain file");
    // A converter that fails after writing half a movie.
    fs::create_directory(dir.file("bin"));
    // The script skips its arguments up to "-o", writes "half" to the file after it, prints an
    // error, and exits 3. The export must report that line and remove the half movie.
    kxtest::writeFile(dir.file("bin/jpeg2swf"),
        "#!/bin/sh\nwhile [ \"$1\" != -o ]; do shift; done\necho half > \"$2\"\necho 'jpeg2swf: the disk is full'\nexit 3\n");
    fs::permissions(dir.file("bin/jpeg2swf"), fs::perms::owner_all);
    auto form = program.startWith(fixture("export/frames.dcm"));
    const std::string work = MovieWorkFolder(fixture("export/frames.dcm"));
    {
        const std::string path = std::getenv("PATH");
        // PATH is changed only around this one export, so the later ones use the real converter.
        setenv("PATH", (dir.file("bin") + ":" + path).c_str(), 1);
        program.answerWith(dir.file("m.swf"));
        form->ExportActiveImage(52);
        setenv("PATH", path.c_str(), 1);
        EXPECT_TRUE(hasMessage(program.messages, "jpeg2swf: the disk is full"));
        EXPECT_FALSE(fs::exists(dir.file("m.swf")));
    }
    program.messages.messages.clear();
    program.answerWith(dir.file("plain/m.avi"));
    form->ExportActiveImage(51);
    // A message made of text 43 and a line break, which also names the plain file that blocks the
    // folder.
    EXPECT_TRUE(hasMessage(program.messages, lang(43) + "\n"));
    EXPECT_TRUE(hasMessage(program.messages, dir.file("plain")));
    EXPECT_EQ(form->StatusText(0).toStdString(), UiText(9649, "The movie was not written.")) << "not the text of a movie made";
    program.messages.messages.clear();
    program.answerWith(dir.file("plain/h.xml"));
    form->ExportActiveImage(53);
    // The XML export fails with exactly one message.
    EXPECT_EQ(program.messages.messages.size(), 1u);
    EXPECT_TRUE(program.opened.empty());
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A work folder that cannot be made: nothing is exported.
    ConfFile->SetTemporaryFolder(dir.file("plain/temp"));
    for (int tag : {51, 52}) {
        program.messages.messages.clear();
        program.answerWith(dir.file("n.movie"));
        form->ExportActiveImage(tag);
        // Both movie exports and the video command stop with text 30, which also goes to the
        // status line, and nothing is written.
        EXPECT_EQ(program.messages.texts(), std::vector<std::string>{lang(30)}) << tag;
        EXPECT_EQ(form->StatusText(0).toStdString(), lang(30));
        EXPECT_FALSE(fs::exists(dir.file("n.movie")));
    }
    program.messages.messages.clear();
    form->Action("actToolsVideo")->trigger();
    EXPECT_EQ(program.messages.texts(), std::vector<std::string>{lang(30)});
    EXPECT_EQ(videoEditorOf(*form), nullptr);

    // A cancelled dialog does nothing.
    program.messages.messages.clear();
    // An empty answer is a cancelled dialog.
    program.answerWith("");
    form->ExportActiveImage(51);
    EXPECT_TRUE(program.messages.messages.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The status line says that frames are being saved only while they are: once an export or the video command
// has ended, well or not, the text is gone (an AVI export then tells how its movie went).
TEST(ExportActiveImage, TheStatusLineLetsTheSavingOfTheFramesGoWhenTheWorkEnds)
{
    ExportProgram program;
    TempDir out;
    kxtest::writeFile(out.file("plain"), "a plain file");
    fs::create_directory(out.file("bin"));
    kxtest::writeFile(out.file("bin/jpeg2swf"), "#!/bin/sh\necho 'jpeg2swf: the disk is full'\nexit 3\n");
    fs::permissions(out.file("bin/jpeg2swf"), fs::perms::owner_all);
    auto form = program.startWith(fixture("export/frames.dcm"));
    struct Case {
        const char* what;
        int tag;
        std::string movie;
        bool failingConverter;
        std::string status;
    };
    // After a Flash export, whether it succeeds or fails, the status line is empty. After an AVI
    // it holds text 28, or text 9649 when the movie could not be written.
    for (const Case& c : {Case{"a Flash movie", 52, out.file("m.swf"), false, ""},
             Case{"a Flash movie its converter fails", 52, out.file("n.swf"), true, ""},
             Case{"an AVI", 51, out.file("m.avi"), false, lang(28)},
             Case{"an AVI that cannot be written", 51, out.file("plain/m.avi"), false,
                 UiText(9649, "The movie was not written.")}}) {
        SCOPED_TRACE(c.what);
        const std::string path = std::getenv("PATH");
        if (c.failingConverter)
            setenv("PATH", (out.file("bin") + ":" + path).c_str(), 1);
        program.answerWith(c.movie);
        form->ExportActiveImage(c.tag);
        setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(form->StatusText(0).toStdString(), c.status);
    }
    form->Action("actToolsVideo")->trigger();
    ASSERT_NE(videoEditorOf(*form), nullptr);
    // Opening the video editor leaves the status line empty as well.
    EXPECT_EQ(form->StatusText(0).toStdString(), "");
}

TEST(ExportActiveImage, MovieExportsShowTheirProgressUnderTheBusyCursorAndTheWindowsKeepPainting)
{
    ExportProgram program;
    TempDir out;
    auto form = program.startWith(fixture("export/frames.dcm"));
    form->show();
    for (int tag : {51, 52}) {
        program.answerWith(out.file(tag == 51 ? "m.avi" : "m.swf"));
        int ticks = 0, barShown = 0, most = 0;
        bool busy = true;
        // A timer with interval 0 fires each time the event loop runs, so its ticks count how
        // often the export let the loop run.
        QTimer watch; // runs only while the export lets the event loop run
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            ++ticks;
            const QCursor* cursor = QApplication::overrideCursor();
            // Stays true only if every tick saw the wait cursor.
            busy = busy && cursor && cursor->shape() == Qt::WaitCursor;
            if (auto* bar = form->findChild<QProgressBar*>("ProgressBar"); bar && bar->isVisible()) {
                ++barShown;
                // The highest value the bar showed: at least 2 means it counted frames rather than
                // jumping straight to its end.
                most = std::max(most, bar->value());
            }
        });
        watch.start();
        form->ExportActiveImage(tag);
        watch.stop();
        EXPECT_GT(ticks, 2) << tag;
        EXPECT_TRUE(busy) << tag;
        EXPECT_GT(barShown, 0) << tag;
        EXPECT_GE(most, 2) << tag << ": the bar counts the frames";
        // Once the export returns, the bar is hidden and the cursor is restored.
        EXPECT_FALSE(form->findChild<QProgressBar*>("ProgressBar")->isVisible()) << tag;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << tag;
    }
    EXPECT_TRUE(program.messages.messages.empty()) << program.messages.texts().front();
}

TEST(KxExportProbe, TellsWhatTheExportDid)
{
    kxtest::ScratchProgramFolder pf;
    TempDir out;
    const std::string probe = kxtest::binDir() + "/kx_export";
    // The arguments are the program folder, the kind of export, the source and the output. The
    // probe prints a line for each thing the export did, then a RESULT line.
    auto r = kxtest::run({probe, pf.path(), "swf", fixture("export/frames.dcm"), out.file("m.swf")});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("COMMAND: " + kxtest::binDir() + "/jpeg2swf -o " + out.file("m.swf") + " -q 80 -X 511 -Y 96"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("OPENED: " + out.file("m.swf") + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SLICE=5\n"), std::string::npos) << r.out;
    // The work folder is reported gone after the movie.
    EXPECT_NE(r.out.find("WORKFOLDER=" + pf.folder() + "temp/frames_TMP gone\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("RESULT ok\n")) << r.out;

    kxtest::writeFile(out.file("plain"), "x");
    // An AVI under a plain file fails: exit code 1, the message, and "RESULT failed".
    r = kxtest::run({probe, pf.path(), "avi", fixture("export/frames.dcm"), out.file("plain/m.avi")});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("MESSAGE: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("RESULT failed: "), std::string::npos) << r.out;

    r = kxtest::run({probe, pf.path(), "editor", kxtest::fixturesDir() + "/export", out.file("e.avi")});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The editor kind builds its movie from a folder of pictures.
    EXPECT_EQ(kxtest::ProbeStreams(out.file("e.avi")).at(0).at("nb_read_frames"), "4"); // the folder's four JPEG pictures
    // An unknown kind gives exit code 2.
    EXPECT_EQ(kxtest::run({probe, pf.path(), "film", "x", "y"}).exitCode, 2);
}

// A movie is a new file of the user: its permissions are those the user's umask gives, whether the export menu
// or the video editor made it, so that a colleague can play it from a shared folder.
TEST(KxExportProbe, AMovieTakesTheModeTheUsersUmaskGives)
{
    kxtest::ScratchProgramFolder pf;
    TempDir out;
    const std::string probe = kxtest::binDir() + "/kx_export";
    // The mode expected is 0666 with the mask's bits cleared: mask 022 gives 0644, 077 gives 0600,
    // 002 gives 0664.
    for (const auto& [mask, mode] : {std::pair{022u, 0644u}, std::pair{077u, 0600u}, std::pair{002u, 0664u}}) {
        for (const auto& [kind, from] : {std::pair{"avi", fixture("export/frames.dcm")},
                 std::pair{"editor", kxtest::fixturesDir() + "/export"}}) {
            SCOPED_TRACE(std::string(kind) + " under umask " + octal(mask));
            const std::string movie = out.file(std::string(kind) + ".avi");
            // A child process inherits the umask, so it is set just before the probe starts and
            // put back right after.
            const mode_t before = ::umask(mask);
            const auto r = kxtest::run({probe, pf.path(), kind, from, movie});
            ::umask(before);
            ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
            EXPECT_EQ(static_cast<unsigned>(fs::status(movie).permissions()), mode);
        }
    }
}

TEST(KxExportProbe, AKilledAviExportLeavesTheChosenFolderEmptyOrWithTheWholeMovie)
{
    // The export killed at random moments: the movie's folder holds nothing, or the movie as a whole export
    // writes it, byte for byte. The next start leaves nothing of the killed runs in the temporary folder.
    kxtest::ScratchProgramFolder pf;
    TempDir out;
    const std::string probe = kxtest::binDir() + "/kx_export";
    const std::string source = fixture("export/long.dcm");
    const std::string movie = out.file("m.avi");
    const auto started = std::chrono::steady_clock::now();
    // One full run measures how long an export takes and gives the hash of a whole movie, which
    // the killed runs are compared against.
    ASSERT_EQ(kxtest::run({probe, pf.path(), "avi", source, movie}).exitCode, 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    const std::string whole = kxtest::sha256Of(movie);
    // A random seed spreads the kill moments differently on each run; the trace prints it, so a
    // failing set of moments can be made again.
    const unsigned seed = std::random_device()();
    int killed = 0;
    for (const auto moment : kxtest::killMoments(span, 20, seed)) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", killed after " + std::to_string(moment.count()) + " us of " +
                     std::to_string(span.count()));
        fs::remove(movie);
        // Kills the probe and all its descendants at the given moment. A run that had already
        // ended adds nothing to the count.
        killed += kxtest::runKilledAfter({probe, pf.path(), "avi", source, movie}, moment, {.fromChild = "", .descendantsToo = true, .atKill = {}}).killed;
        const std::vector<std::string> names = kxtest::namesIn(out.path());
        EXPECT_TRUE(names.empty() || names == std::vector<std::string>{"m.avi"}) << testing::PrintToString(names);
        if (fs::exists(movie)) {
            EXPECT_EQ(kxtest::sha256Of(movie), whole);
        }
        // Stops at the first failing moment, so only that seed and moment are reported.
        if (HasFailure())
            break;
    }
    // At least one run must really have been killed, or the test proved nothing.
    EXPECT_GT(killed, 0);
    ASSERT_EQ(kxtest::run({probe, pf.path(), "avi", source, movie}).exitCode, 0);
    // This run starts the program again, and no "AWTemp" file from the killed runs may remain in
    // the temporary folder.
    for (const std::string& name : kxtest::namesIn(pf.folder() + "temp"))
        EXPECT_EQ(name.find("AWTemp"), std::string::npos) << name;
}

