// The drawing chronology driven as a user would: rows in the order of the drawing list, newest on top;
// select and delete reach the main window's receiver with the drawing's index.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uMessages.h"
#include "imageview/ui/uDrawingChronology.h"
#include "tests/common/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QMainWindow>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <set>

namespace {

struct Sent {
    WindowMessage msg;
    intptr_t wParam;
    bool operator==(const Sent&) const = default;
};

void PrintTo(const Sent& s, std::ostream* os)
{
    *os << std::hex << s.msg << std::dec << "(" << s.wParam << ")";
}

class RecordingHub final : public MessageReceiver {
public:
    intptr_t handleMessage(WindowMessage msg, intptr_t wParam, intptr_t) override
    {
        sent.push_back({msg, wParam});
        return 0;
    }
    std::vector<Sent> sent;
};

// The shipped settings in a scratch program folder, as the program's settings object.
struct ShippedSettings {
    // Declared before conf, so the scratch folder exists when conf is built from it, because
    // members are initialised in declaration order.
    kxtest::ScratchProgramFolder folder;
    TConfFile conf{folder.folder()};
    ShippedSettings()
    {
        // The settings object is reached through this global pointer, and T reads the language
        // through it; the fixture declares settings before chronology so the language is loaded
        // before the chronology is built.
        ConfFile = &conf;
        conf.LoadLanguage();
    }
    // Reset so that no pointer to the destroyed conf outlives the fixture.
    ~ShippedSettings() { ConfFile = nullptr; }
};

// The text of an id in the shipped language.
QString T(int id)
{
    // Works only while a ShippedSettings object lives, because it reads through ConfFile.
    return QString::fromStdString(ConfFile->LangText(id));
}

// Records are shared pointers, which lets a test drop the list's ownership and see the chronology
// stop reporting the record's kind.
std::shared_ptr<TDrawObject> drawing(int32_t kind, int32_t frame, double value)
{
    auto r = std::make_shared<TDrawObject>();
    r->Kind = kind;
    r->Frame = frame;
    r->Value = value;
    return r;
}

class DrawingChronologyTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Everything the chronology sends to the main window lands in hub from here on.
        SetMainMessageReceiver(&hub);
        // With a count of zero the chronology's content is disabled, as the last test shows.
        OpenImageCount = 1; // the image whose drawings are listed
    }
    void TearDown() override
    {
        // Cleared so that no message reaches hub after this fixture is destroyed.
        SetMainMessageReceiver(nullptr);
        OpenImageCount = 0;
    }

    // Column `column` of every drawing row, from the top.
    std::vector<QString> column(int column) const
    {
        std::vector<QString> texts;
        // Row 0 is the header row that holds the column titles, so the drawing rows start at 1.
        for (int row = 1; row < chronology.RowCount(); ++row)
            texts.push_back(chronology.CellText(column, row));
        return texts;
    }

    // hub and settings are declared before chronology, so both are built before it and destroyed
    // after it.
    RecordingHub hub;
    ShippedSettings settings;
    TDrawingChronology chronology;
    // A line on frame 1, a polygon on frame 2, an angle on frame 1, in the order they were drawn.
    DrawObjectList drawings{drawing(itLine, 1, 25), drawing(itPolygon, 2, 100), drawing(itAngle, 1, 90)};
};

using Texts = std::vector<QString>;

} // namespace

TEST_F(DrawingChronologyTest, ListsDrawingsNewestFirstAndSelectsTheOldest)
{
    EXPECT_EQ(chronology.GetSelectedKind(), -1);
    chronology.FillGrid(drawings);
    // The three drawings at list indices 0, 1 and 2 appear newest on top, so the top row is number
    // 3 (the angle) and the bottom row is number 1 (the line at index 0).
    EXPECT_EQ(column(0), (Texts{"3", "2", "1"}));
    EXPECT_EQ(column(1), (Texts{T(819), T(812), T(810)}));
    EXPECT_EQ(column(2), (Texts{"1", "2", "1"}));
    EXPECT_EQ(column(3), (Texts{"90.00°", "100.00", "25.00"})) << "records without a unit; an angle has its sign";
    // Filling makes the bottom row current, which holds the oldest drawing, so the one select
    // message carries index 0.
    EXPECT_EQ(chronology.CurrentRow(), 3);
    EXPECT_EQ(hub.sent, (std::vector<Sent>{{WM_CHRONOLOGY_SELECT, 0}}));
    EXPECT_EQ(chronology.GetSelectedKind(), itLine);
}

TEST_F(DrawingChronologyTest, EveryTextIsTheLanguagesOwn)
{
    EXPECT_EQ(chronology.windowTitle(), T(259));
    // The number column has no header text.
    EXPECT_EQ(chronology.CellText(0, 0), "");
    EXPECT_EQ(chronology.CellText(1, 0), T(800));
    EXPECT_EQ(chronology.CellText(2, 0), T(801));
    EXPECT_EQ(chronology.CellText(3, 0), T(821));
    EXPECT_EQ(chronology.actSelect->toolTip(), T(802));
    EXPECT_EQ(chronology.actDelete->toolTip(), T(803));
    for (int id : {259, 800, 801, 802, 803, 821})
        EXPECT_FALSE(T(id).isEmpty()) << id;
    // Every kind that makes a drawing is listed under a name of its own.
    for (int32_t kind = itLine; kind <= itText; ++kind)
        chronology.AddRow(drawing(kind, 1, 0));
    Texts names = column(1);
    // The set is as large as the list only if no two rows share a name.
    EXPECT_EQ(std::set<QString>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(std::count(names.begin(), names.end(), QString()), 0);
}

TEST_F(DrawingChronologyTest, SelectingARowSendsItsDrawingsIndex)
{
    chronology.FillGrid(drawings);
    hub.sent.clear();
    // With three rows, row r holds index 3 - r, so row 1 is index 2.
    chronology.SetCurrentRow(1); // the angle, index 2
    chronology.actSelect->trigger();
    EXPECT_EQ(hub.sent, (std::vector<Sent>{{WM_CHRONOLOGY_SELECT, 2}}));
    EXPECT_EQ(chronology.GetSelectedKind(), itAngle);

    // A double click on the middle row does the same.
    chronology.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chronology));
    auto* grid = chronology.findChild<QTableWidget*>("Grid");
    ASSERT_NE(grid, nullptr);
    // The cell at grid row 1 is the middle of the three drawings, whose list index is 1.
    QPoint middle = grid->visualItemRect(grid->item(1, 1)).center();
    // The single click makes the row current before the double click arrives.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, middle);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, middle, grid->viewport()->mapToGlobal(middle), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the viewport, where the table handles it as a double click on the cell
    // under the point.
    QApplication::sendEvent(grid->viewport(), &doubleClick);
    EXPECT_EQ(hub.sent.back(), (Sent{WM_CHRONOLOGY_SELECT, 1}));
    EXPECT_EQ(chronology.GetSelectedKind(), itPolygon);
}

TEST_F(DrawingChronologyTest, DeletingTheMiddleRowRenumbersTheRest)
{
    chronology.FillGrid(drawings);
    hub.sent.clear();
    // Row 2 holds index 3 - 2 = 1, the polygon; after the delete, the two remaining rows are
    // renumbered 2 and 1.
    chronology.SetCurrentRow(2);
    chronology.actDelete->trigger();
    EXPECT_EQ(hub.sent, (std::vector<Sent>{{WM_CHRONOLOGY_DELETE, 1}}));
    EXPECT_EQ(column(0), (Texts{"2", "1"}));
    EXPECT_EQ(column(1), (Texts{T(819), T(810)}));
}

TEST_F(DrawingChronologyTest, CommandsDoNothingWithoutACurrentDrawingRow)
{
    // Before FillGrid there are no drawing rows, so neither action has a drawing to act on.
    chronology.actDelete->trigger();
    chronology.actSelect->trigger();
    EXPECT_TRUE(hub.sent.empty());

    chronology.FillGrid(drawings);
    hub.sent.clear();
    // No cell is current, but the grid keeps its four rows: the header and three drawings.
    chronology.findChild<QTableWidget*>("Grid")->setCurrentCell(-1, -1);
    chronology.actDelete->trigger();
    chronology.actSelect->trigger();
    EXPECT_TRUE(hub.sent.empty());
    EXPECT_EQ(chronology.RowCount(), 4);
}

TEST_F(DrawingChronologyTest, ImageWindowAddsReplacesAndUpdatesRows)
{
    // A line, then a polygon whose record is replaced while it grows, as the image window does.
    auto line = drawing(itLine, 1, 12.5);
    chronology.AddRow(line);
    auto polygon = drawing(itPolygon, 1, 50);
    chronology.AddRow(polygon);
    EXPECT_EQ(column(0), (Texts{"2", "1"}));
    // The row added last is on top and selected.
    EXPECT_EQ(chronology.SelectedRow(), 1);
    EXPECT_EQ(chronology.GetSelectedKind(), itPolygon);
    chronology.SetSelectedValue(123.456);
    EXPECT_EQ(column(3), (Texts{"123.50", "12.50"}));

    // Deleting row 1 and adding a new record mirrors the image window replacing a polygon as it
    // grows; the new row takes the top and number 2 again.
    chronology.DeleteRow(1);
    chronology.AddRow(drawing(itPolygon, 1, 75));
    EXPECT_EQ(column(0), (Texts{"2", "1"}));
    EXPECT_EQ(column(3), (Texts{"75.00", "12.50"}));
    // Row 0 is the header, row 3 lies past the two drawing rows, and -1 is negative, so none of
    // these three calls removes a row.
    chronology.DeleteRow(0);
    chronology.DeleteRow(3);
    chronology.DeleteRow(-1);
    EXPECT_EQ(chronology.RowCount(), 3);
    EXPECT_TRUE(hub.sent.empty()); // the image window's own changes send nothing back
}

TEST_F(DrawingChronologyTest, TextDrawingShowsItsTextAndMaskShowsZero)
{
    auto text = drawing(itText, 1, 0);
    text->Annotation = std::make_shared<TiAnnotation>();
    text->Annotation->SetText("Aorta");
    // The shape at index 0 goes to the bottom and the text at index 1 goes to the top.
    chronology.FillGrid({drawing(itShape, 1, 0), text});
    EXPECT_EQ(column(1), (Texts{T(820), T(816)}));
    EXPECT_EQ(column(3), (Texts{"Aorta", "0.00"}));
}

TEST_F(DrawingChronologyTest, ImageWithoutDrawingsEmptiesTheList)
{
    chronology.FillGrid(drawings);
    hub.sent.clear();
    // Only the header row is left, and no select is sent because there is no row to make current.
    chronology.FillGrid({});
    EXPECT_EQ(chronology.RowCount(), 1);
    EXPECT_EQ(chronology.GetSelectedKind(), -1);
    EXPECT_TRUE(hub.sent.empty());
}

TEST_F(DrawingChronologyTest, RecordThatWentAwayHasNoKind)
{
    chronology.FillGrid(drawings);
    EXPECT_EQ(chronology.GetSelectedKind(), itLine);
    // From here on GetSelectedKind reports -1, so the chronology does not keep the records alive
    // by itself.
    drawings.clear(); // the image window freed its records
    EXPECT_EQ(chronology.GetSelectedKind(), -1);
    chronology.ClearGrid();
    EXPECT_EQ(chronology.RowCount(), 1);
    EXPECT_EQ(chronology.GetSelectedKind(), -1);
}

TEST_F(DrawingChronologyTest, PressOnTheTitleBarIsUserActivity)
{
    QMainWindow main;
    auto* dock = new TDrawingChronology;
    // addDockWidget makes main the parent of dock, so main deletes it.
    main.addDockWidget(Qt::RightDockWidgetArea, dock);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The content must start below y = 2, so that the presses at (10, 2) fall on the title bar.
    ASSERT_GT(dock->widget()->geometry().top(), 2);
    QPoint title(10, 2);
    QTest::mousePress(dock, Qt::LeftButton, {}, title);
    QTest::mouseRelease(dock, Qt::LeftButton, {}, title);
    QTest::mousePress(dock, Qt::RightButton, {}, title);
    QTest::mouseRelease(dock, Qt::RightButton, {}, title);
    QTest::mousePress(dock, Qt::MiddleButton, {}, title);
    QTest::mouseRelease(dock, Qt::MiddleButton, {}, title);
    QPoint content = dock->widget()->geometry().center(); // a press the content left unhandled
    QTest::mousePress(dock, Qt::LeftButton, {}, content);
    QTest::mouseRelease(dock, Qt::LeftButton, {}, content);
    EXPECT_EQ(hub.sent, (std::vector<Sent>{{WM_USER_ACTIVITY, 0}, {WM_USER_ACTIVITY, 0}}));
}

TEST_F(DrawingChronologyTest, WiderWindowWidensNameFrameAndValueAlike)
{
    chronology.resize(235, 315);
    chronology.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chronology));
    auto* grid = chronology.findChild<QTableWidget*>("Grid");
    int narrow[4];
    for (int c = 0; c < 4; ++c)
        narrow[c] = grid->columnWidth(c);
    chronology.resize(535, 315);
    // Lets the resize reach the grid's column layout before the widths are read.
    QApplication::processEvents();
    int total = 0;
    for (int c = 0; c < 4; ++c)
        total += grid->columnWidth(c);
    // The number column keeps its width; only the other three grow.
    EXPECT_EQ(grid->columnWidth(0), narrow[0]);
    int grown = grid->columnWidth(1) - narrow[1];
    // 535 - 235 = 300 extra pixels, split over three columns, gives 100 each; the bound of 95
    // leaves room for rounding.
    EXPECT_GE(grown, 95); // a third of the 300 pixels more, less rounding
    EXPECT_EQ(grid->columnWidth(2) - narrow[2], grown);
    EXPECT_EQ(grid->columnWidth(3) - narrow[3], grown);
    EXPECT_LE(total, grid->viewport()->width()); // the value column stays in view
    // The four columns together fill the viewport to within 2 pixels.
    EXPECT_GE(total, grid->viewport()->width() - 2);
}

TEST_F(DrawingChronologyTest, ClosingKeepsItFromReopeningAtTheNextStart)
{
    ConfFile->SetLoadDrawingChronology(true);
    chronology.show();
    // A hide leaves the setting as it was.
    chronology.hide(); // the main window's toggle hides it and writes the setting itself
    EXPECT_TRUE(ConfFile->GetLoadDrawingChronology());
    chronology.show();
    // A close, unlike a hide, clears the setting.
    chronology.close();
    EXPECT_FALSE(ConfFile->GetLoadDrawingChronology());
}

TEST_F(DrawingChronologyTest, ContentWorksOnlyWhileAnImageIsOpen)
{
    // With no open image, the content is disabled once the chronology is shown.
    OpenImageCount = 0;
    chronology.show();
    EXPECT_FALSE(chronology.widget()->isEnabled());
    OpenImageCount = 1;
    // The enabled state is refreshed when the window is activated, so an activate event is sent
    // after the count changes.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&chronology, &activate);
    EXPECT_TRUE(chronology.widget()->isEnabled());
}
