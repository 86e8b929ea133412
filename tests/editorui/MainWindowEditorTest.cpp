/*
 * Checks how the main form creates, shows, docks and closes the DICOM header editors and data
 * dictionary windows in response to opened images, menu commands and the WM_OPEN_IN_EDITOR
 * message. Each test builds a Program, which starts and shows the form. Files are opened either
 * through OpenImageFile or by setting the global EditorOpenPath and then sending
 * WM_OPEN_IN_EDITOR. Results are read back through CurrentHeaderEditor, HeaderEditors,
 * FindToolWindow and the recorded messages. A window closed by a test may still exist when close
 * returns, so the test polls a QPointer until it goes null. Tests that set EditorOpenPath clear it
 * at their end, because it is shared global state.
 */
#include "archive/ui/uDicomDictionary.h"
#include "archive/ui/uDicomEditor.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uMessages.h"
#include "frame/ui/MAIN.h"
#include "frame/qt/OpenWindowList.h"
#include "imageview/ui/uDicomImage.h"
#include "platform/FileLock.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace {

using ToolWindow = TMainForm::ToolWindow;

// The base MainProgram is constructed before the form member, so its members, such as messages,
// already exist when start() runs in the form's initializer.
struct Program : MainProgram {
    std::unique_ptr<TMainForm> form = start();
    Program() { form->show(); }
    bool docked(QWidget* w) const
    {
        // For a widget that is not a QDockWidget, qobject_cast gives null, so such a widget never
        // counts as docked.
        auto* dock = qobject_cast<QDockWidget*>(w);
        // All three conditions must hold: the dock is visible, and the form has placed it in some
        // dock area.
        return dock && w->isVisible() && form->dockWidgetArea(dock) != Qt::NoDockWidgetArea;
    }
};

// This is the SOP Instance UID of archive/ct.dcm, which is read from tag (0008,0018).
constexpr const char* kCtUid = "1.3.6.1.4.1.5962.1.1.1.1.1.20040119072730.12322";

TEST(MainWindowEditors, EachOpenedFileGetsAHiddenEditorThatFollowsItsImage)
{
    Program p;
    const std::string ct = kxtest::fixture("archive/ct.dcm");
    const std::string mr = kxtest::fixture("dicom/ct_explicit_le.dcm");
    // A return value of 0 means the image opened.
    ASSERT_EQ(p.form->OpenImageFile(ct), 0);
    TDicomEditor* ctEditor = p.form->CurrentHeaderEditor();
    ASSERT_NE(ctEditor, nullptr);
    EXPECT_FALSE(ctEditor->isVisible());
    EXPECT_EQ(ctEditor->windowTitle(), QString::fromStdString(ct));
    EXPECT_EQ(p.form->HeaderEditors().MenuCaptions(), QStringList{QString::fromStdString(ct)});
    EXPECT_EQ(p.form->GetActiveDicomEditor(), ctEditor);
    EXPECT_EQ(ctEditor->GetTagValue("0008", "0018"), kCtUid);
    // The global ActiveSopInstanceUid takes the UID of the active image.
    EXPECT_EQ(ActiveSopInstanceUid, kCtUid);

    ASSERT_EQ(p.form->OpenImageFile(mr), 0);
    TDicomEditor* mrEditor = p.form->CurrentHeaderEditor();
    ASSERT_NE(mrEditor, ctEditor);
    EXPECT_EQ(p.form->HeaderEditors().Windows().size(), 2);
    // The current editor follows the active image.
    p.form->mdiArea()->activatePreviousSubWindow();
    EXPECT_EQ(p.form->CurrentHeaderEditor(), ctEditor);
    EXPECT_EQ(ActiveSopInstanceUid, kCtUid);

    // The command docks the current editor, here the CT one, and records no message.
    p.form->Action("actToolsEditor")->trigger();
    EXPECT_TRUE(p.docked(ctEditor));
    EXPECT_TRUE(p.messages.messages.empty());

    // Closing an image closes its editor; the last editor left becomes the current one.
    QPointer<TDicomEditor> closed = ctEditor;
    p.form->mdiArea()->currentSubWindow()->close();
    // The editor is destroyed after the close returns, so the test waits up to 10 s for the
    // pointer to clear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closed; }, 10000));
    EXPECT_EQ(p.form->HeaderEditors().Windows(), QList<QWidget*>{mrEditor});
    EXPECT_EQ(p.form->HeaderEditors().MenuCaptions(), QStringList{QString::fromStdString(mr)});
    EXPECT_EQ(p.form->CurrentHeaderEditor(), mrEditor);
}

TEST(MainWindowEditors, AFileOpenedAgainIsShownInTheEditorItHas)
{
    Program p;
    const std::string ct = kxtest::fixture("archive/ct.dcm");
    ASSERT_EQ(p.form->OpenImageFile(ct), 0);
    TDicomEditor* editor = p.form->CurrentHeaderEditor();
    // Opening the same file again makes a second image window but reuses the same editor.
    ASSERT_EQ(p.form->OpenImageFile(ct), 0);
    EXPECT_EQ(p.form->CurrentHeaderEditor(), editor);
    EditorOpenPath = ct;
    // The message path matches the open file, so the existing editor is docked instead of a new
    // one being made.
    SendMessageToMain(WM_OPEN_IN_EDITOR);
    EXPECT_EQ(p.form->CurrentHeaderEditor(), editor);
    EXPECT_TRUE(p.docked(editor));
    EXPECT_EQ(p.form->HeaderEditors().Windows(), QList<QWidget*>{editor});
    EXPECT_EQ(p.form->HeaderEditors().MenuCaptions(), QStringList{QString::fromStdString(ct)});
    // The editor stays while an image of its file does.
    QPointer<TDicomEditor> open = editor;
    p.form->mdiArea()->currentSubWindow()->close();
    // The short wait leaves time for any deferred deletion before checking that the editor
    // survived.
    QTest::qWait(50);
    ASSERT_TRUE(open);
    EXPECT_EQ(p.form->GetActiveDicomEditor(), editor);
    // Closing the last image of the file also removes its editor.
    p.form->mdiArea()->currentSubWindow()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open; }, 10000));
    EXPECT_TRUE(p.form->HeaderEditors().Windows().isEmpty());
    EXPECT_TRUE(p.messages.messages.empty());
    EditorOpenPath.clear();
}

TEST(MainWindowEditors, APictureHasNoEditorAndTheEditorCommandSaysSo)
{
    Program p;
    // A JPEG picture opens as an image but gets no header editor.
    ASSERT_EQ(p.form->OpenImageFile(kxtest::fixture("dicom/ct_picture.jpg")), 0);
    EXPECT_TRUE(p.form->HeaderEditors().Windows().isEmpty());
    EXPECT_EQ(p.form->GetActiveDicomEditor(), nullptr);
    p.form->Action("actToolsEditor")->trigger();
    // With no editor to show, the command records exactly one message: the language text numbered
    // 138.
    EXPECT_EQ(p.messages.texts(), std::vector<std::string>{ConfFile->LangText(138)});
}

TEST(MainWindowEditors, ADicomdirBrowsersFileOpensInAnEditorShownDocked)
{
    Program p;
    EditorOpenPath = kxtest::fixture("editor/nested.dcm");
    // No image is opened here; the message alone creates and docks the editor.
    SendMessageToMain(WM_OPEN_IN_EDITOR);
    TDicomEditor* editor = p.form->CurrentHeaderEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QString::fromStdString(EditorOpenPath));
    EXPECT_TRUE(p.docked(editor));
    // Tag (0010,0010) is Patient's Name in the nested fixture.
    EXPECT_EQ(editor->GetTagValue("0010", "0010"), "Rossi^Anna");

    // A file that cannot be opened makes no editor.
    EditorOpenPath = kxtest::fixture("editor") + "/missing.dcm";
    // For the missing file the editor count stays at one, and one message is recorded.
    SendMessageToMain(WM_OPEN_IN_EDITOR);
    EXPECT_EQ(p.form->HeaderEditors().Windows().size(), 1);
    EXPECT_EQ(p.messages.messages.size(), 1u);
    EditorOpenPath.clear();
}

TEST(MainWindowEditors, TheDictionaryCommandMakesANewDockedDictionaryEachTime)
{
    Program p;
    p.form->Action("actMenuViewDataDictionary")->trigger();
    // The dictionary opened from the menu has no owning editor.
    auto* first = qobject_cast<TDicomDictionary*>(p.form->FindToolWindow(ToolWindow::DataDictionary));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(p.docked(first));
    EXPECT_EQ(first->Owner(), nullptr);
    EXPECT_TRUE(ConfFile->GetLoadDataDictionary());
    // A second trigger makes a new window instead of reusing the first, and Current moves to the
    // newest one.
    p.form->Action("actMenuViewDataDictionary")->trigger();
    auto* second = qobject_cast<TDicomDictionary*>(p.form->FindToolWindow(ToolWindow::DataDictionary));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(TDicomDictionary::Current(), second);
    QPointer<TDicomDictionary> gone = second;
    second->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gone; }, 10000));
    EXPECT_FALSE(ConfFile->GetLoadDataDictionary());
}

TEST(MainWindowEditors, AnEditorsInsertOpensTheDictionaryDockedForIt)
{
    Program p;
    EditorOpenPath = kxtest::fixture("editor/nested.dcm");
    SendMessageToMain(WM_OPEN_IN_EDITOR);
    TDicomEditor* editor = p.form->CurrentHeaderEditor();
    ASSERT_NE(editor, nullptr);
    // Insert row opens a dictionary owned by this editor and leaves the editor waiting for a pick.
    editor->actToolBarInsRow->trigger();
    auto* dictionary = qobject_cast<TDicomDictionary*>(p.form->FindToolWindow(ToolWindow::DataDictionary));
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(TDicomDictionary::Current(), dictionary);
    EXPECT_EQ(dictionary->Owner(), editor);
    EXPECT_TRUE(p.docked(dictionary));
    EXPECT_TRUE(editor->InsertPending());
    // A second insert takes the open dictionary, its pick cleared.
    dictionary->actToolBarCopy->trigger();
    editor->actToolBarInsRow->trigger();
    EXPECT_EQ(p.form->FindToolWindow(ToolWindow::DataDictionary), dictionary);
    EXPECT_TRUE(dictionary->Pick().Empty());
    EditorOpenPath.clear();
}

TEST(MainWindowEditors, ClosingTheProgramDuringASaveWaitsForItUnderTheBusyCursor)
{
    // The window's close (as the end of the desktop session closes it) while dcmodify rewrites a big file.
    Program p;
    kxtest::TempDir dir;
    const std::string file = dir.file("big.dcm");
    std::filesystem::copy_file(kxtest::fixture("editor/big.dcm"), file);
    // The editor is opened on the file directly, with no image window.
    TDicomEditor* editor = p.form->OpenHeaderEditor(file);
    ASSERT_NE(editor, nullptr);
    int row = -1;
    // This loop finds the row of tag (0010,0010) in the editor's model.
    for (size_t i = 0; i < editor->Model().Rows().size(); ++i)
        if (editor->Model().Rows()[i].group == "0010" && editor->Model().Rows()[i].element == "0010")
            row = static_cast<int>(i);
    ASSERT_TRUE(editor->Model().SetValue(row, "Closed^During^Save"));
    // Another program holds the file's lock until the busy cursor shows: the save still runs then, however fast.
    auto other = std::make_unique<FileLock>(file, FileLock::Mode::Exclusive, std::chrono::milliseconds(0));
    // The test holds the exclusive lock on the file, taken with no wait, so the save cannot finish
    // until the lock is released.
    ASSERT_TRUE(other->Held());
    editor->actToolBarSaveExecute();
    // The save runs in the background: the model reports busy as soon as it starts.
    ASSERT_TRUE(editor->Model().Busy());
    bool busyCursor = false;
    QTimer watch;
    // Every 5 ms the timer checks for the wait cursor and, once it has been seen, drops the lock.
    // The timer only fires while close() processes events during its wait.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        busyCursor = busyCursor || (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        if (busyCursor)
            other.reset();
    });
    watch.start(5);
    // close() must not return until the pending save has finished.
    p.form->close();
    watch.stop();
    // dcmdump prints tag (0010,0010), which must now hold the edited value.
    const kxtest::CommandResult dump = kxtest::run({"dcmdump", "-q", "+P", "0010,0010", file});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(dump.out.find("[Closed^During^Save]"), std::string::npos) << dump.out;
    // Only the edited file remains in the folder after the save.
    EXPECT_EQ(kxtest::namesIn(dir.path()), std::vector<std::string>{"big.dcm"});
    EXPECT_TRUE(busyCursor);
    // The wait cursor is removed once the save ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The wait is also written to KX_Viewer.log in AppFolder.
    EXPECT_NE(kxtest::readFile(AppFolder + "KX_Viewer.log").find("Waiting for the change of " + file), std::string::npos);
}

} // namespace
