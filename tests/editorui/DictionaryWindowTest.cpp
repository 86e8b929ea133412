/*
 * Tests the data dictionary window, TDicomDictionary, with an EditorUiProgram supplying the
 * program's globals and a message sink. The tests cover listing the whole dictionary and moving
 * the current row as a group and element are typed. They also cover narrowing the list by group or
 * name, picking entries with or without a value, collapsing the grid and importing extra entries
 * from a text file. Each test reads the window's state through ListedRows, CurrentRow, Pick and
 * StatusText rather than the screen.
 */
#include "archive/ui/uDicomDictionary.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/editorui/EditorUiTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolBar>

namespace {

using kxtest::EditorUiProgram;

// Gives "none" when no row is current; otherwise "group,element" of the current listed row. A
// failed expectation then prints a readable tag.
std::string currentTag(const TDicomDictionary& d)
{
    const int row = d.CurrentRow();
    if (row < 0)
        return "none";
    const DictionaryEntry& e = d.ListedRows()[row];
    return e.group + "," + e.element;
}

TEST(DictionaryWindow, ItListsTheWholeDictionaryAndKeepsItsLoadFlag)
{
    EditorUiProgram program;
    // Created with new and held by a QPointer, because closing the window deletes it and the
    // pointer then turns null.
    QPointer<TDicomDictionary> d = new TDicomDictionary(program.messages);
    EXPECT_EQ(TDicomDictionary::Current(), d);
    // Opening the window turns the load flag on, and closing it turns the flag off again.
    EXPECT_TRUE(ConfFile->GetLoadDataDictionary());
    EXPECT_EQ(d->windowTitle(), "Dicom Dictionary");
    EXPECT_EQ(d->ListedRows().size(), 4919u);
    EXPECT_EQ(d->DcmDicGrid->model()->rowCount(), 4919);
    EXPECT_EQ(d->DcmDicGrid->model()->columnCount(), 5);
    EXPECT_EQ(d->DcmDicGrid->model()->headerData(2, Qt::Horizontal).toString(), "Tag");
    // The empty first item stands for no group filter. Selecting index 0 later brings back the
    // full list.
    EXPECT_EQ(d->cmbGroups->itemText(0), "");
    EXPECT_EQ(d->cmbGroups->itemText(1), "0000");
    EXPECT_FALSE(d->ToolBarAdmin->isVisibleTo(d));
    // Each tool action's tooltip is the language text with the paired id.
    for (auto [action, id] : {std::pair{d->actToolBarOk, 1402}, {d->actToolBarCopy, 1403},
             {d->actToolBarPanelGrid, 1404}, {d->actToolBarFilter, 1405}})
        EXPECT_EQ(action->toolTip(), QString::fromStdString(ConfFile->LangText(id))) << id;
    EXPECT_TRUE(program.messages.messages.empty());

    d->close();
    ASSERT_TRUE(EditorUiProgram::waitFor([&] { return !d; })); // it frees itself
    EXPECT_EQ(TDicomDictionary::Current(), nullptr);
    EXPECT_FALSE(ConfFile->GetLoadDataDictionary());
}

TEST(DictionaryWindow, TypingAGroupAndElementMovesToTheFirstEntryTheyBegin)
{
    EditorUiProgram program;
    TDicomDictionary d(program.messages);
    d.txtGroup->setText("0010");
    EXPECT_EQ(currentTag(d), "0010,0010");
    // Lowercase and partial input still matches: "7fe" moves to the first entry whose group begins
    // with "7FE".
    d.txtGroup->setText("7fe");
    EXPECT_EQ(currentTag(d), "7FE0,0001");
    d.txtGroup->setText("0010");
    // "0 2" begins no element in group 0010, so the current row stays where it was.
    d.txtElement->setText("0 2");
    EXPECT_EQ(currentTag(d), "0010,0010"); // nothing begins so: the grid stays
    d.txtElement->setText("002");
    EXPECT_EQ(currentTag(d), "0010,0020");
    EXPECT_EQ(d.txtVR->text(), "LO");
    EXPECT_EQ(d.StatusText(), "PatientID");
    d.txtElement->setText("001");
    EXPECT_EQ(currentTag(d), "0010,0010");
    EXPECT_EQ(d.txtVR->text(), "PN");
    EXPECT_EQ(d.StatusText(), "PatientName");
    // Typing a value fills the pick's value but does not move the current row.
    d.txtValue->setText("Rossi");
    EXPECT_EQ(currentTag(d), "0010,0010");
}

TEST(DictionaryWindow, AGroupOrANameNarrowsTheList)
{
    EditorUiProgram program;
    TDicomDictionary d(program.messages);
    // Choosing a group lists only that group's entries and makes the first of them current.
    d.cmbGroups->setCurrentText("0028");
    ASSERT_FALSE(d.ListedRows().empty());
    for (const DictionaryEntry& e : d.ListedRows())
        EXPECT_EQ(e.group, "0028");
    EXPECT_EQ(d.CurrentRow(), 0);
    d.cmbGroups->setCurrentIndex(0);
    EXPECT_EQ(d.ListedRows().size(), 4919u);
    // The filter applies only when the filter action is triggered. The surrounding spaces do not
    // stop the match, as every listed name contains "Modality".
    d.txtFind->setText(" Modality ");
    d.actToolBarFilter->trigger();
    ASSERT_FALSE(d.ListedRows().empty());
    for (const DictionaryEntry& e : d.ListedRows())
        EXPECT_NE(e.tag.find("Modality"), std::string::npos) << e.tag;
}

TEST(DictionaryWindow, CopyPicksTheEntryWithoutItsValueAndTheOthersWithIt)
{
    EditorUiProgram program;
    TDicomDictionary d(program.messages);
    d.txtGroup->setText("0010");
    d.txtElement->setText("0010");
    d.txtValue->setText("Rossi^Anna");
    // Copy picks the current entry without the typed value and leaves the window open.
    d.actToolBarCopy->trigger();
    EXPECT_EQ(d.Pick().group + d.Pick().element + d.Pick().name + d.Pick().vr + d.Pick().vm, "00100010PatientNamePN1");
    EXPECT_EQ(d.Pick().value, "");
    EXPECT_FALSE(d.CloseAfterPick());
    // A double click picks the same entry, this time carrying the typed value.
    d.DcmDicGridDblClick();
    EXPECT_EQ(d.Pick().value, "Rossi^Anna");
    EXPECT_FALSE(d.CloseAfterPick());
    // OK also marks the window to close after the pick.
    d.actToolBarOk->trigger();
    EXPECT_TRUE(d.CloseAfterPick());
    // TakePick hands the pick over and leaves it empty, so it is taken only once.
    DictionaryPick taken = d.TakePick();
    EXPECT_EQ(taken.name, "PatientName");
    EXPECT_TRUE(d.Pick().Empty());
}

TEST(DictionaryWindow, ThePanelCommandCollapsesTheWindowAndRestoresIt)
{
    EditorUiProgram program;
    TDicomDictionary d(program.messages);
    // Floating, so that collapsing can change the window's own height.
    d.setFloating(true);
    d.resize(480, 500);
    d.show();
    QApplication::processEvents();
    const int height = d.height();
    d.actToolBarPanelGrid->trigger();
    EXPECT_TRUE(d.Collapsed());
    EXPECT_FALSE(d.DcmDicGrid->isVisible());
    // Collapsed, the grid is hidden and the window shrinks below half its height. Restoring it
    // gives back the exact height.
    EXPECT_LT(d.height(), height / 2);
    d.actToolBarPanelGrid->trigger();
    EXPECT_FALSE(d.Collapsed());
    EXPECT_TRUE(d.DcmDicGrid->isVisible());
    EXPECT_EQ(d.height(), height);
}

TEST(DictionaryWindow, ALoadedDictionaryFileJoinsTheTable)
{
    EditorUiProgram program;
    TDicomDictionary d(program.messages);
    const std::string file = program.work.file("more.txt");
    kxtest::writeFile(file, "(0009,0010)\tLO\tPrivateThing\t1\tPRIVATE\n(0009,0011)\tLO\n");
    d.ImportDictionaryFile(file);
    EXPECT_EQ(d.ListedRows().size(), 4920u);
    ASSERT_EQ(program.messages.messages.size(), 1u); // the line without its fields
    EXPECT_NE(program.messages.messages[0].text.find("line 2"), std::string::npos);
}

} // namespace
