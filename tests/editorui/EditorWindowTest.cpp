/*
 * Tests TDicomEditor, the header editor's window: its grid's layout and editable cells, refused
 * values, hidden deleted rows, and saving and anonymizing as jobs. It also tests the status bar,
 * inserts picked in a dictionary the editor opens, and the list of open editors. gridRow maps a
 * tag to its grid row, and dumped reads a tag's value back from the written file with dcmdump.
 * InsertFixture docks an editor in the program's frame and starts an insert, which opens the
 * dictionary the tests then pick from. Cells counts the title row as row 0, while the grid model
 * has no title row, so model indexes use row - 1.
 */
#include "archive/ui/uDicomDictionary.h"
#include "archive/ui/uDicomEditor.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/OpenWindowList.h"
#include "tests/editorui/EditorUiTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

using kxtest::EditorUiProgram;

// The grid row (counting the title row as 0) of the first top-level row of a tag.
int gridRow(const TDicomEditor& editor, const std::string& group, const std::string& element)
{
    // Model row i is grid row i + 1, because of the title row. TopLevel skips the same tag nested
    // in a sequence item.
    const auto& rows = editor.Model().Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].group == group && rows[i].element == element && rows[i].TopLevel())
            return static_cast<int>(i) + 1;
    // A missing tag fails the test and returns row 0, the title row. Later reads then see titles
    // instead of indexing out of range.
    ADD_FAILURE() << "no row " << group << "," << element;
    return 0;
}

std::string dumped(const std::string& file, const std::string& tag)
{
    // The value in the first brackets of dcmdump's output for the tag; empty when the output has
    // none.
    std::string out = kxtest::run({"dcmdump", "-q", "+U8", "+P", tag, file}).out;
    size_t open = out.find('[');
    return open == std::string::npos ? std::string() : out.substr(open + 1, out.find(']', open) - open - 1);
}

TEST(EditorWindow, TheGridShowsEachElementWithOnlyValuesEditable)
{
    EditorUiProgram program;
    TDicomEditor editor(kxtest::fixture("editor/nested.dcm"), program.messages);
    ASSERT_TRUE(editor.LoadFile(true));
    const int rows = static_cast<int>(editor.Model().Rows().size());
    // RowCount includes the title row.
    EXPECT_EQ(editor.RowCount(), rows + 1);
    const QStringList titles = {"", "Group", "Element", "Name", "Value", "VR", "VM", "Length", ""};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(editor.Cells(c, 0), titles[c]) << c;
    // The hidden column 8 holds each row's state as these tests read it: "0" unchanged, "1"
    // edited, "2" inserted.
    EXPECT_TRUE(editor.EditorGrid->isColumnHidden(8));
    EXPECT_EQ(editor.EditorGrid->columnWidth(1), 50);

    const int name = gridRow(editor, "0010", "0010");
    EXPECT_EQ(editor.Cells(1, name) + "," + editor.Cells(2, name) + " " + editor.Cells(4, name), "0010,0010 Rossi^Anna");
    EXPECT_EQ(editor.Cells(8, name), "0");
    const QAbstractItemModel& grid = *editor.EditorGrid->model();
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(bool(grid.flags(grid.index(name - 1, c)) & Qt::ItemIsEditable), c == 4) << c;
    const int meta = gridRow(editor, "0002", "0010");
    // A meta element of group 0002 is not editable, even in the Value column.
    EXPECT_FALSE(grid.flags(grid.index(meta - 1, 4)) & Qt::ItemIsEditable);
    // Odd grid rows on cream.
    EXPECT_EQ(grid.data(grid.index(0, 3), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 251, 240));
    EXPECT_EQ(grid.data(grid.index(1, 3), Qt::BackgroundRole).value<QBrush>().style(), Qt::NoBrush);

    EXPECT_EQ(editor.StatusText(0), "Filesize: 0.625kb");
    EXPECT_EQ(editor.StatusText(1), "Rows: " + QString::number(rows + 1));
    EXPECT_EQ(editor.windowTitle(), QString::fromStdString(kxtest::fixture("editor/nested.dcm")));
    EXPECT_EQ(editor.actToolBarSave->toolTip(), QString::fromStdString(ConfFile->LangText(1503)));
    // Three anonymize actions, each carrying its language id as data.
    const auto items = editor.PopupMenuAnonymize->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1]->text(), QString::fromStdString(ConfFile->LangText(1506)));
    EXPECT_EQ(items[1]->data().toInt(), 1506);
    EXPECT_EQ(editor.ToolButtonAnonymize->text(), "Anon.");
}

TEST(EditorWindow, AnEditShowsTheNewLengthAndARefusedOneTheOldValue)
{
    EditorUiProgram program;
    TDicomEditor editor(kxtest::fixture("editor/nested.dcm"), program.messages);
    ASSERT_TRUE(editor.LoadFile(true));
    const int row = gridRow(editor, "0010", "0020");
    QAbstractItemModel& grid = *editor.EditorGrid->model();
    // Five characters are stored with a length of 6, as values are kept at even length. The row is
    // marked edited.
    grid.setData(grid.index(row - 1, 4), "ABCDE"); // as the cell's editor ends
    EXPECT_EQ(editor.Cells(7, row), "6");
    EXPECT_EQ(editor.Cells(8, row), "1");
    // The refused value leaves the cell as it was and gives exactly one message.
    grid.setData(grid.index(row - 1, 4), "日本");
    EXPECT_EQ(editor.Cells(4, row), "ABCDE");
    EXPECT_EQ(program.messages.messages.size(), 1u);
}

TEST(EditorWindow, AValueItsElementCannotHoldIsRefusedAndTheCellShowsItsValueAgain)
{
    EditorUiProgram program;
    const std::string file = program.copyOf("values.dcm");
    // The file's bytes are kept, to show that refused edits leave nothing to save.
    const std::string before = kxtest::readFile(file);
    TDicomEditor editor(file, program.messages);
    ASSERT_TRUE(editor.LoadFile(true));
    struct Case {
        const char *group, *element, *value;
        int refusal;
    };
    // Each value is one its element cannot hold. The message must contain the language text of the
    // matching refusal id.
    for (const Case& c : {Case{"0028", "0010", "70000", 10050}, Case{"0018", "1320", "1e39", 10056},
             Case{"0008", "0060", "ct", 10059}}) {
        SCOPED_TRACE(std::string(c.group) + "," + c.element + " " + c.value);
        program.messages.messages.clear();
        const int row = gridRow(editor, c.group, c.element);
        const QString old = editor.Cells(4, row);
        QAbstractItemModel& grid = *editor.EditorGrid->model();
        grid.setData(grid.index(row - 1, 4), c.value); // as the cell's editor ends
        EXPECT_EQ(editor.Cells(4, row), old);
        // A refused edit does not mark the row as edited.
        EXPECT_EQ(editor.Cells(8, row), "0");
        ASSERT_EQ(program.messages.messages.size(), 1u);
        const std::string form = ConfFile->LangText(c.refusal);
        ASSERT_FALSE(form.empty());
        EXPECT_NE(program.messages.messages[0].text.find(form), std::string::npos) << program.messages.messages[0].text;
    }
    // Nothing is left to save, so no job starts: the model is not busy right away and the file's
    // bytes are unchanged.
    editor.actToolBarSave->trigger();
    EXPECT_FALSE(editor.Model().Busy());
    EXPECT_EQ(kxtest::readFile(file), before);
}

TEST(EditorWindow, DeletedRowsAreHiddenUntilAReloadBringsTheFileBack)
{
    EditorUiProgram program;
    TDicomEditor editor(kxtest::fixture("editor/nested.dcm"), program.messages);
    // Loaded with false; the reload below then brings in more rows than this first load did.
    ASSERT_TRUE(editor.LoadFile(false));
    const int rows = editor.RowCount();
    const int row = gridRow(editor, "0010", "0020");
    // SetCurrentRow takes the model row, hence row - 1.
    editor.SetCurrentRow(row - 1);
    editor.actToolBarDelRow->trigger();
    EXPECT_TRUE(editor.RowHidden(row));
    // A deleted row is hidden, not removed: the row count does not change.
    EXPECT_EQ(editor.RowCount(), rows);
    editor.actToolBarReload->trigger(); // reloads the whole header
    EXPECT_FALSE(editor.RowHidden(row));
    EXPECT_GT(editor.RowCount(), rows);
    // The reload also puts the title row back.
    EXPECT_EQ(editor.Cells(1, 0), "Group");
    EXPECT_EQ(editor.Cells(4, 0), "Value");
}

TEST(EditorWindow, SaveWritesTheChangesAndWaitsForTheirJob)
{
    EditorUiProgram program;
    const std::string file = program.copyOf("nested.dcm");
    TDicomEditor editor(file, program.messages);
    ASSERT_TRUE(editor.LoadFile(true));
    // SetValueText also takes the model row.
    editor.SetValueText(gridRow(editor, "0010", "0010") - 1, "Müller^Jörg");
    editor.actToolBarSave->trigger();
    // While the save job runs, both Save and Anonymize are disabled. They come back once the model
    // is no longer busy.
    EXPECT_FALSE(editor.actToolBarSave->isEnabled());
    EXPECT_FALSE(editor.ToolButtonAnonymize->isEnabled());
    ASSERT_TRUE(EditorUiProgram::waitFor([&] { return !editor.Model().Busy(); }));
    EXPECT_TRUE(editor.actToolBarSave->isEnabled());
    EXPECT_TRUE(editor.ToolButtonAnonymize->isEnabled());
    EXPECT_EQ(dumped(file, "0010,0010"), "Müller^Jörg");
    // The grid shows the file as written: nothing is left to save.
    const int name = gridRow(editor, "0010", "0010");
    EXPECT_EQ(editor.Cells(4, name), "Müller^Jörg");
    EXPECT_EQ(editor.Cells(8, name), "0");
    // The length is even and below the 13 bytes the name takes in UTF-8.
    EXPECT_EQ(editor.Cells(7, name), "12");

    // The first anonymize action runs as a job of one command, whose exit code is 0, and empties
    // the name in the file and in the grid.
    editor.PopupMenuAnonymize->actions()[0]->trigger();
    ASSERT_TRUE(EditorUiProgram::waitFor([&] { return !editor.Model().Busy(); }));
    EXPECT_EQ(dumped(file, "0010,0010"), "");
    EXPECT_EQ(editor.Model().LastRun().exitCodes, std::vector<int>{0});
    EXPECT_EQ(editor.Cells(4, gridRow(editor, "0010", "0010")), "");
    // A save now has nothing to write: the anonymized name stays empty.
    editor.actToolBarSave->trigger();
    // Once the anonymization has been read back, the save starts no job.
    EXPECT_FALSE(editor.Model().Busy());
    EXPECT_EQ(dumped(file, "0010,0010"), "");
    EXPECT_TRUE(program.messages.messages.empty());
}

TEST(EditorWindow, TheHeaderSavedAsTextIsReportedInTheStatusBar)
{
    EditorUiProgram program;
    TDicomEditor editor(kxtest::fixture("editor/flat.dcm"), program.messages);
    ASSERT_TRUE(editor.LoadFile(true));
    // A successful save puts the language text in status panel 2. Writing into the missing folder
    // "no" clears the panel and reports one message.
    editor.SaveHeaderTo(QString::fromStdString(program.work.file("flat.txt")));
    EXPECT_EQ(editor.StatusText(2), QString::fromStdString(ConfFile->LangText(1509)));
    editor.SaveHeaderTo(QString::fromStdString(program.work.file("no/flat.txt")));
    EXPECT_EQ(editor.StatusText(2), "");
    EXPECT_EQ(program.messages.messages.size(), 1u);
}

// An editor docked in the frame with a floating dictionary it made for an insert.
struct InsertFixture {
    InsertFixture()
    {
        // The editor is parented to the frame and docked in it. Showing the frame lets windows
        // become active, as the insert tests need.
        editor = new TDicomEditor(program.copyOf("nested.dcm"), program.messages, nullptr, program.frame.get());
        program.frame->addDockWidget(Qt::BottomDockWidgetArea, editor);
        program.showFrame();
        EXPECT_TRUE(editor->LoadFile(true));
        // Inserting opens the dictionary, which then becomes TDicomDictionary::Current().
        editor->actToolBarInsRow->trigger();
        dictionary = TDicomDictionary::Current();
    }
    // Picks the entry of a tag with a value: typed as the user types it.
    void choose(const QString& group, const QString& element, const QString& value)
    {
        dictionary->txtGroup->setText(group);
        dictionary->txtElement->setText(element);
        dictionary->txtValue->setText(value);
        // The focus is in the dictionary while the user picks.
        dictionary->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dictionary));
        dictionary->DcmDicGrid->setFocus();
        QApplication::processEvents();
    }

    EditorUiProgram program;
    TDicomEditor* editor = nullptr;
    // A QPointer, because an OK pick closes and deletes the dictionary.
    QPointer<TDicomDictionary> dictionary;
};

TEST(EditorWindow, ADoubleClickPickIsInsertedAndTheDictionaryStaysForMore)
{
    InsertFixture f;
    ASSERT_TRUE(f.dictionary);
    // The dictionary belongs to the editor that asked for the insert. That insert stays pending
    // until an OK pick ends it.
    EXPECT_EQ(f.dictionary->Owner(), f.editor);
    EXPECT_TRUE(f.editor->InsertPending());
    const int rows = f.editor->RowCount();
    f.choose("0010", "0030", "19800101");
    f.dictionary->DcmDicGridDblClick();
    // The inserted row arrives through Qt events, so the test waits for it.
    ASSERT_TRUE(EditorUiProgram::waitFor([&] { return f.editor->RowCount() == rows + 1; }));
    const int row = gridRow(*f.editor, "0010", "0030");
    EXPECT_EQ(f.editor->Cells(3, row) + " " + f.editor->Cells(4, row) + " " + f.editor->Cells(8, row),
              "PatientBirthDate 19800101 2");
    EXPECT_TRUE(f.dictionary);
    EXPECT_TRUE(f.dictionary->Pick().Empty()); // taken once: the editor's next activation inserts nothing

    f.choose("0010", "0040", "F");
    f.dictionary->DcmDicGridDblClick();
    // A second pick in the same dictionary adds a second row. The dictionary stays open.
    ASSERT_TRUE(EditorUiProgram::waitFor([&] { return f.editor->RowCount() == rows + 2; }));
    EXPECT_EQ(f.editor->Cells(4, gridRow(*f.editor, "0010", "0040")), "F");
    EXPECT_TRUE(f.dictionary);
}

TEST(EditorWindow, AnOkPickIsInsertedAndThenTheDictionaryCloses)
{
    InsertFixture f;
    ASSERT_TRUE(f.dictionary);
    const int rows = f.editor->RowCount();
    f.choose("0010", "0030", "19800101");
    f.dictionary->actToolBarOk->trigger();
    // OK inserts, ends the pending insert, closes and frees the dictionary, and clears the load
    // flag.
    ASSERT_TRUE(EditorUiProgram::waitFor([&] { return !f.dictionary; }));
    EXPECT_EQ(f.editor->RowCount(), rows + 1);
    EXPECT_EQ(f.editor->Cells(4, gridRow(*f.editor, "0010", "0030")), "19800101");
    EXPECT_FALSE(f.editor->InsertPending());
    EXPECT_EQ(TDicomDictionary::Current(), nullptr);
    EXPECT_FALSE(ConfFile->GetLoadDataDictionary());
}

TEST(EditorWindow, OkInsertsThePickAlsoWhenTheEditorHasTheFocus)
{
    InsertFixture f;
    ASSERT_TRUE(f.dictionary);
    const int rows = f.editor->RowCount();
    // The fields filled while the focus stays in the editor's grid; OK is a tool button, which takes no focus.
    f.editor->activateWindow();
    f.editor->EditorGrid->setFocus();
    QApplication::processEvents();
    f.dictionary->txtGroup->setText("0028");
    f.dictionary->txtElement->setText("0106");
    f.dictionary->txtValue->setText("7");
    ASSERT_TRUE(f.editor->EditorGrid->hasFocus());
    // Triggered directly, without moving the focus away from the editor's grid.
    f.dictionary->actToolBarOk->trigger();
    ASSERT_TRUE(EditorUiProgram::waitFor([&] { return !f.dictionary; }));
    ASSERT_EQ(f.editor->RowCount(), rows + 1);
    const int row = gridRow(*f.editor, "0028", "0106");
    // The dictionary's "xs" is a real VR in the row: the file has no Pixel Representation of 1.
    EXPECT_EQ(f.editor->Cells(3, row) + " " + f.editor->Cells(4, row) + " " + f.editor->Cells(5, row),
              "SmallestImagePixelValue 7 US");
    EXPECT_TRUE(f.program.messages.messages.empty());
}

TEST(EditorWindow, AValueTypedInTheDictionaryGoesIntoTheInsertedRow)
{
    InsertFixture f;
    ASSERT_TRUE(f.dictionary);
    f.dictionary->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.dictionary));
    // Real clicks and key presses, so each field receives typed input rather than a setText.
    for (auto [field, text] : {std::pair{f.dictionary->txtGroup, "0010"}, std::pair{f.dictionary->txtElement, "2160"},
             std::pair{f.dictionary->txtValue, "Italiana"}}) {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, text);
    }
    // Clicks the OK button's own widget on the toolbar rather than triggering the action.
    auto* ok = qobject_cast<QToolButton*>(f.dictionary->ToolBar->widgetForAction(f.dictionary->actToolBarOk));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(EditorUiProgram::waitFor([&] { return !f.dictionary; }));
    const int row = gridRow(*f.editor, "0010", "2160");
    EXPECT_EQ(f.editor->Cells(3, row) + " " + f.editor->Cells(4, row), "EthnicGroup Italiana");
    // Saved, the file holds it.
    f.editor->actToolBarSave->trigger();
    ASSERT_TRUE(EditorUiProgram::waitFor([&] { return !f.editor->Model().Busy(); }));
    // The editor's file is the fixture's copy, so the saved value is read back from it.
    EXPECT_EQ(dumped(f.editor->Model().FilePath(), "0010,2160"), "Italiana");
}

TEST(EditorWindow, APickWithAValueItsElementCannotHoldIsNotInserted)
{
    InsertFixture f;
    ASSERT_TRUE(f.dictionary);
    const int rows = f.editor->RowCount();
    f.choose("0018", "9219", "40000"); // SS
    f.dictionary->actToolBarOk->trigger();
    // The refusal is reported through events, so the test waits for the message. No row is added.
    ASSERT_TRUE(EditorUiProgram::waitFor([&] { return !f.program.messages.messages.empty(); }))
        << "the refusal was not told";
    EXPECT_NE(f.program.messages.messages[0].text.find(ConfFile->LangText(10051)), std::string::npos)
        << f.program.messages.messages[0].text;
    EXPECT_EQ(f.editor->RowCount(), rows);
}

TEST(EditorWindow, CloseEditorTakesItOutOfTheListOfOpenEditors)
{
    EditorUiProgram program;
    QAction open("open...");
    // The callback does nothing; the list is checked only through Windows, Current and
    // MenuCaptions.
    OpenWindowList editors(&open, [](QWidget*) {});
    // Created with new, because CloseEditor deletes its editor later, through the event loop.
    auto* first = new TDicomEditor(kxtest::fixture("editor/flat.dcm"), program.messages, &editors);
    auto* second = new TDicomEditor(kxtest::fixture("editor/nested.dcm"), program.messages, &editors);
    editors.Append(first);
    editors.Append(second);
    QPointer<TDicomEditor> gone = second;
    // Closing the second editor drops it from the list and its menu and makes the first one
    // current. The deletion itself follows once events run.
    second->CloseEditor();
    EXPECT_EQ(editors.Windows(), QList<QWidget*>{first});
    EXPECT_EQ(editors.Current(), first);
    EXPECT_EQ(editors.MenuCaptions(), QStringList{first->windowTitle()});
    ASSERT_TRUE(EditorUiProgram::waitFor([&] { return !gone; }));
    // The first editor is never closed, so the test deletes it.
    delete first;
}

} // namespace
