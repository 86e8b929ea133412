/*
 * Tests the video editor two ways: opened by the main window's video command on a multi-frame
 * image, and built alone to edit a picture list by hand. The command writes each frame as a
 * numbered JPEG into the image's movie work folder and fills the editor with them; saving then
 * writes an AVI that is probed stream by stream. Save and picture dialogs never show, because
 * ExportProgram answers them with its `answer` and records each request, so a test sets the answer
 * before the action that asks.
 */
#include "archive/core/MovieExport.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/exportui/ExportUiSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QTreeWidget>
#include <QSpinBox>

#include <filesystem>

namespace fs = std::filesystem;
using kxtest::fixture;
using kxtest::TempDir;

// Qt Multimedia's FFmpeg backend, which plays the editor's sound, keeps a few allocations of libavutil until
// the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    // Each line of the returned text is one suppression, and this one hides leaks whose stack
    // passes through libavutil.
    return "leak:libavutil\n";
}

namespace {

// Keeps only the file names, in the same order, so expectations do not depend on the scratch
// folders the pictures lie in.
QStringList names(const QStringList& paths)
{
    QStringList n;
    for (const QString& p : paths)
        n.push_back(QFileInfo(p).fileName());
    return n;
}

// The name must be the object name of a QSpinBox inside the editor, as findChild returns null
// otherwise.
int spin(TVideoEditor& editor, const char* name)
{
    return editor.findChild<QSpinBox*>(name)->value();
}

} // namespace

TEST(VideoCommand, TheFramesGoToTheEditorWhichSavesThemWithSound)
{
    ExportProgram program;
    TempDir out;
    auto form = program.startWith(fixture("export/frames.dcm"));
    form->Action("actToolsVideo")->trigger();
    TVideoEditor* editor = videoEditorOf(*form);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isHidden());
    // The frame pictures are expected inside the folder MovieWorkFolder derives from the image's
    // path.
    const std::string work = MovieWorkFolder(fixture("export/frames.dcm"));
    EXPECT_EQ(names(editor->Pictures()), (QStringList{"frames-001.jpg", "frames-002.jpg", "frames-003.jpg",
                                                      "frames-004.jpg", "frames-005.jpg"}));
    EXPECT_TRUE(editor->Pictures().front().startsWith(QString::fromStdString(work)));
    EXPECT_EQ(spin(*editor, "FrameWidth"), 511);
    EXPECT_EQ(spin(*editor, "FrameHeight"), 96);
    // The command leaves the image window at slice 5 of the five-frame file.
    EXPECT_EQ(form->ActiveImage()->DCMslice(), 5);
    EXPECT_EQ(form->StatusText(0), "");

    editor->SetWaveFile(QString::fromStdString(fixture("export/sound.wav")));
    const std::string movie = out.file("movie.avi");
    // The answer is set before saving because the dialog hook returns it as soon as the save asks.
    program.answerWith(movie);
    editor->actToolBarSaveExecute();
    // The proposed name is the image's base name with ".avi".
    EXPECT_EQ(program.requests.back().proposedName, "frames.avi");
    // One map per stream, with the video first and the wave file's sound second, as 16-bit
    // little-endian PCM.
    const auto streams = kxtest::ProbeStreams(movie);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("nb_read_frames"), "5");
    EXPECT_EQ(streams[0].at("r_frame_rate"), "10/1"); // the editor's frame time, 100 ms
    EXPECT_EQ(streams[1].at("codec_name"), "pcm_s16le");
    // The saved movie is handed to the program to open, exactly once.
    EXPECT_EQ(program.opened, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(movie))});
    EXPECT_TRUE(fs::exists(work)); // the editor's pictures stay

    // The next image's frames replace the list, and the settings start again.
    editor->findChild<QSpinBox*>("FrameTime")->setValue(40);
    ASSERT_EQ(form->OpenImageFile(fixture("export/colour.dcm")), 0);
    form->Action("actToolsVideo")->trigger();
    // The command reuses the editor window already open instead of making a second one.
    EXPECT_EQ(videoEditorOf(*form), editor);
    EXPECT_EQ(names(editor->Pictures()), (QStringList{"colour-001.jpg", "colour-002.jpg", "colour-003.jpg"}));
    EXPECT_EQ(spin(*editor, "FrameTime"), 100);
    EXPECT_EQ(spin(*editor, "FrameWidth"), 64);
}

TEST(VideoEditor, EditingTheList)
{
    ExportProgram program;
    // An editor with no main window, reporting through the program's message sink.
    TVideoEditor editor(program.messages);
    const QString p0 = QString::fromStdString(fixture("export/pic0.jpg")), p1 = QString::fromStdString(fixture("export/pic1.jpg")),
                  p2 = QString::fromStdString(fixture("export/pic2.jpg")), grey = QString::fromStdString(fixture("export/grey.jpg"));
    // An empty list has nothing to save.
    editor.actToolBarSaveExecute();
    // Saving an empty list gives only the text of language entry 25 and asks for no file name.
    EXPECT_EQ(program.messages.texts(), std::vector<std::string>{ConfFile->LangText(25)});
    EXPECT_TRUE(program.requests.empty());

    // The add button opens the picture dialog, and the hook picks p0.
    program.answer = p0; // the picture dialog's choice
    editor.actToolBarAddImgExecute();
    // The sound file is dropped; p1 and p2 go in before p0, which holds the current row.
    editor.InsertPictures({p1, QString::fromStdString(fixture("export/sound.wav")), p2}); // no picture: left out
    EXPECT_EQ(editor.Pictures(), (QStringList{p1, p2, p0})); // inserted at the current row
    // The frame width follows the pictures, 60 here.
    EXPECT_EQ(spin(editor, "FrameWidth"), 60);
    editor.SetCurrentRow(0);
    editor.actToolBarImgUpExecute();
    // Moving the first row up changes nothing, and moving the last row down below does the same.
    EXPECT_EQ(editor.Pictures(), (QStringList{p1, p2, p0}));
    editor.SetCurrentRow(2);
    editor.actToolBarImgDnExecute();
    EXPECT_EQ(editor.Pictures(), (QStringList{p1, p2, p0}));
    editor.actToolBarImgUpExecute();
    // Up on row 2 swaps it with row 1, and the current row follows the moved picture.
    EXPECT_EQ(editor.Pictures(), (QStringList{p1, p0, p2}));
    EXPECT_EQ(editor.CurrentRow(), 1);
    editor.actToolBarImgDnExecute();
    EXPECT_EQ(editor.Pictures(), (QStringList{p1, p2, p0}));
    editor.SetCurrentRow(0);
    editor.actToolBarDelImgExecute();
    EXPECT_EQ(editor.Pictures(), (QStringList{p2, p0}));
    auto* grid = editor.findChild<QTreeWidget*>("FilesGrid");
    // After the delete the rows are numbered again from 1, and column 2 shows 60.
    EXPECT_EQ(grid->topLevelItem(1)->text(0), "2");
    EXPECT_EQ(grid->topLevelItem(1)->text(2), "60");

    // A picture of another size is stretched to the movie's; the lists of the video page are applied.
    editor.InsertPictures({grey});
    // Pixel format entry 2 comes out as pal8 in the probed stream, with grey's picture stretched
    // to width 60 as the third frame.
    editor.findChild<QComboBox*>("PixelFormat")->setCurrentIndex(2);
    TempDir out;
    program.answerWith(out.file("list.avi"));
    editor.actToolBarSaveExecute();
    auto streams = kxtest::ProbeStreams(out.file("list.avi"));
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("pix_fmt"), "pal8");
    EXPECT_EQ(streams[0].at("width"), "60");
    EXPECT_EQ(streams[0].at("nb_read_frames"), "3");
    editor.findChild<QComboBox*>("Compression")->setCurrentIndex(1);
    editor.findChild<QComboBox*>("Quality")->setCurrentText("Low");
    editor.actToolBarSaveExecute();
    streams = kxtest::ProbeStreams(out.file("list.avi"));
    ASSERT_EQ(streams.size(), 1u);
    // Compression entry 1 with Low quality writes MJPEG, over the same file.
    EXPECT_EQ(streams[0].at("codec_name"), "mjpeg");

    editor.actToolBarClearListExecute();
    EXPECT_TRUE(editor.Pictures().isEmpty());
    // A movie that cannot be written is told with its reason.
    kxtest::writeFile(out.file("plain"), "x");
    editor.InsertPictures({p0});
    // Cleared so that only the failed save's message is counted.
    program.messages.messages.clear();
    program.answerWith(out.file("plain/x.avi"));
    editor.actToolBarSaveExecute();
    ASSERT_EQ(program.messages.messages.size(), 1u);
    // The message is the text of language entry 43, then a line break and the reason.
    EXPECT_TRUE(program.messages.texts()[0].starts_with(ConfFile->LangText(43) + "\n"));
}

TEST(VideoEditor, AFolderIsTakenInNameOrderWithoutRegardToCase)
{
    ExportProgram program;
    TempDir dir;
    // "b.JPG" is among the pictures read, so the extension is matched without regard to case.
    for (const char* name : {"c.jpg", "A.jpg", "b.JPG"})
        fs::copy_file(fixture("export/pic0.jpg"), dir.file(name));
    kxtest::writeFile(dir.file("Notes.txt"), "not a picture");
    fs::create_directory(dir.file("sub"));
    // The picture in "sub" is expected to be left out, with "Notes.txt", so only files directly in
    // the folder count.
    fs::copy_file(fixture("export/pic1.jpg"), dir.file("sub/a0.jpg"));
    // The third argument is the folder that LoadFolder reads.
    TVideoEditor editor(program.messages, nullptr, QString::fromStdString(dir.path()));
    editor.LoadFolder();
    EXPECT_EQ(names(editor.Pictures()), (QStringList{"A.jpg", "b.JPG", "c.jpg"}));
    EXPECT_EQ(editor.findChild<QTreeWidget*>("FilesGrid")->topLevelItem(2)->text(0), "3");
}
