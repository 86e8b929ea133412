/*
 * Keeps a dockable list of one image's drawing records, newest at the top, in a four-column grid
 * whose number cells hold weak references to the records. The Select and Delete actions pass the
 * drawing's list index on to the main window. Public row numbers are 1-based and grid rows
 * 0-based, so row r is always grid row r - 1. FillGrid and AddRow fill the list through
 * insertTopRow. m_selectedRow remembers the row last selected, and SetSelectedValue and
 * GetSelectedKind read it. Resizes of the grid's viewport reach spreadColumns through the event
 * filter.
 */
#include "imageview/ui/uDrawingChronology.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uMessages.h"
#include "imageview/engine/ImageTools.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/ui/NewestFirstGrid.h"
#include "imageview/ui/ToolWindowActivity.h"
#include "frame/qt/FormPanel.h"
#include "frame/qt/LangText.h"

#include <QAction>
#include <QEvent>
#include <QPointer>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// ColumnCount is both the size of the width table and the loop bound in spreadColumns.
enum Column { ColNumber, ColName, ColFrame, ColValue, ColumnCount };
constexpr int kColumnWidths[ColumnCount] = {30, 101, 35, 61};

// Set by each constructor; as a QPointer it reads null once that window is destroyed, so Current()
// never hands out a deleted window.
QPointer<TDrawingChronology> g_current;

} // namespace

TDrawingChronology* TDrawingChronology::Current()
{
    return g_current;
}

TDrawingChronology::TDrawingChronology(QWidget* parent) : QDockWidget(parent)
{
    g_current = this;
    setObjectName("DrawingChronology");
    setWindowTitle("Cronologia");

    auto* panel = new FormPanel(QSize(235, 315), this);
    panel->setObjectName("PanelContent");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_grid = NewRecordGrid(panel, "Grid", new TChronoGridCell, kColumnWidths);
    layout->addWidget(m_grid);

    auto* toolBar = new QToolBar(panel);
    toolBar->setObjectName("ToolBar");
    actSelect = new QAction(style()->standardIcon(QStyle::SP_DialogApplyButton), QString(), this);
    actSelect->setObjectName("actSelect");
    actDelete = new QAction(style()->standardIcon(QStyle::SP_TrashIcon), QString(), this);
    actDelete->setObjectName("actDelete");
    toolBar->addAction(actSelect);
    toolBar->addAction(actDelete);
    toolBar->widgetForAction(actSelect)->setObjectName("ToolButtonSelect");
    toolBar->widgetForAction(actDelete)->setObjectName("ToolButtonRemove");
    layout->addWidget(toolBar);

    setWidget(panel);
    m_grid->viewport()->installEventFilter(this);

    connectGuarded(actSelect, &QAction::triggered, this, actSelect, &TDrawingChronology::actSelectExecute);
    connectGuarded(actDelete, &QAction::triggered, this, actDelete, &TDrawingChronology::actDeleteExecute);
    connectGuarded(m_grid, &QTableWidget::cellDoubleClicked, this, actSelect, [this] { actSelect->trigger(); });

    // Runs last because it writes into the grid's header and both actions, which must exist by
    // now.
    initLanguage();
}

void TDrawingChronology::initLanguage()
{
    setWindowTitle(LangQText(259, "Drawing history"));
    m_grid->setHorizontalHeaderLabels({QString(), LangQText(800, "Drawing"), LangQText(801, "Frame"), LangQText(821, "Value")});
    actSelect->setText(LangQText(802, "Select the drawing"));
    actSelect->setToolTip(LangQText(802, "Select the drawing"));
    actDelete->setText(LangQText(803, "Delete the drawing"));
    actDelete->setToolTip(LangQText(803, "Delete the drawing"));
}

int TDrawingChronology::RowCount() const
{
    return GridRowCount(*m_grid);
}

QString TDrawingChronology::CellText(int column, int row) const
{
    return GridCellText(*m_grid, column, row);
}

int TDrawingChronology::CurrentRow() const
{
    // Qt's currentRow is -1 with no current row, so this yields 0 then, which the action handlers
    // treat as nothing chosen.
    return m_grid->currentRow() + 1;
}

void TDrawingChronology::SetCurrentRow(int row)
{
    SetGridCurrentRow(*m_grid, row, ColNumber);
}

void TDrawingChronology::insertTopRow(const std::shared_ptr<const TDrawObject>& record)
{
    m_grid->insertRow(0);
    // The number is the row count after the insert, so the first record inserted is numbered 1 and
    // each later one is one more; after three inserts the rows read 3, 2, 1 from the top.
    auto* number = new TChronoGridCell(QString::number(m_grid->rowCount()));
    number->Record = record;
    m_grid->setItem(0, ColNumber, number);
    QString name, frame, value;
    // A null record still gets a row, with its number but empty name, frame and value; a kind
    // whose name id is 0 leaves only the name empty.
    if (record) {
        if (const DrawingName n = DrawingNameOf(record->Kind); n.id != 0)
            name = LangQText(n.id, n.english);
        frame = QString::number(record->Frame);
        value = QString::fromStdString(DrawObjectValueText(*record));
    }
    m_grid->setItem(0, ColName, new TChronoGridCell(name));
    m_grid->setItem(0, ColFrame, new TChronoGridCell(frame));
    m_grid->setItem(0, ColValue, new TChronoGridCell(value));
}

void TDrawingChronology::FillGrid(const DrawObjectList& drawings)
{
    ClearGrid();
    // The clear above leaves an empty list with no selected row (-1) when there are no drawings.
    if (drawings.empty())
        return;
    for (const auto& record : drawings)
        insertTopRow(record);
    // RowCount() - 1 is the bottom row, numbered 1, so the Select action that follows sends index
    // 0, the first drawing of the list.
    SetCurrentRow(RowCount() - 1);
    actSelect->trigger();
}

void TDrawingChronology::AddRow(const std::shared_ptr<const TDrawObject>& record)
{
    insertTopRow(record);
    // The new row is row 1 and becomes the selected row without any WM_CHRONOLOGY_SELECT being
    // sent.
    m_selectedRow = 1;
    SetCurrentRow(1);
}

void TDrawingChronology::DeleteRow(int row)
{
    // Row 0 is the header and RowCount() counts it, so only 1 .. RowCount() - 1 name a drawing
    // row.
    if (row < 1 || row >= RowCount())
        return;
    m_grid->removeRow(row - 1);
    RenumberGrid(*m_grid, ColNumber);
}

// With the unit of the row's record, while it is there.
void TDrawingChronology::SetSelectedValue(double value)
{
    if (m_selectedRow < 1 || m_selectedRow >= RowCount())
        return;
    auto* cell = static_cast<const TChronoGridCell*>(m_grid->item(m_selectedRow - 1, ColNumber));
    // A record that has gone away gives an empty unit, but the value is still written.
    const std::shared_ptr<const TDrawObject> record = cell->Record.lock();
    m_grid->item(m_selectedRow - 1, ColValue)
        ->setText(QString::fromStdString(MeasuredText("", value, record ? record->Unit : std::string())));
}

void TDrawingChronology::ClearGrid()
{
    m_grid->setRowCount(0);
    m_selectedRow = -1;
}

int TDrawingChronology::GetSelectedKind() const
{
    if (m_selectedRow < 1 || m_selectedRow >= RowCount())
        return -1;
    auto* cell = static_cast<const TChronoGridCell*>(m_grid->item(m_selectedRow - 1, ColNumber));
    auto record = cell->Record.lock();
    return record ? record->Kind : -1;
}

void TDrawingChronology::actSelectExecute()
{
    int row = CurrentRow();
    if (row < 1)
        return;
    m_selectedRow = row;
    // The number cell, not the row, gives the index: with four drawings, row 2 shows number 3 and
    // sends index 2.
    SendMessageToMain(WM_CHRONOLOGY_SELECT, CellText(ColNumber, row).toInt() - 1);
}

void TDrawingChronology::actDeleteExecute()
{
    int row = CurrentRow();
    if (row < 1)
        return;
    // Read before DeleteRow, which removes this row and renumbers the rest.
    int number = CellText(ColNumber, row).toInt();
    DeleteRow(row);
    SendMessageToMain(WM_CHRONOLOGY_DELETE, number - 1);
}

void TDrawingChronology::spreadColumns()
{
    // What the four columns leave of the grid's width goes in equal parts to name, frame and value.
    int used = 0;
    for (int c = 0; c < ColumnCount; ++c)
        used += m_grid->columnWidth(c);
    // With widths 30, 101, 35 and 61 (227 in all) and a viewport 260 wide, share is 11 and name,
    // frame and value grow to 112, 46 and 72; a narrower viewport gives a negative share that
    // shrinks them, never below 0, and the remainder of the division stays unused.
    int share = (m_grid->viewport()->width() - used) / 3;
    for (int c = ColName; c <= ColValue; ++c)
        m_grid->setColumnWidth(c, std::max(0, m_grid->columnWidth(c) + share));
}

bool TDrawingChronology::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the grid's viewport matter here; every event still goes on to the base
    // filter.
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        spreadColumns();
    return QDockWidget::eventFilter(watched, event);
}

bool TDrawingChronology::event(QEvent* event)
{
    // The drawing commands have something to act on only while an image window is open.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        widget()->setEnabled(OpenImageCount > 0);
    ReportFrameActivity(*this, event);
    return QDockWidget::event(event);
}

void TDrawingChronology::closeEvent(QCloseEvent* event)
{
    // Closed by the user: not reopened at the next start.
    if (ConfFile)
        ConfFile->SetLoadDrawingChronology(false);
    QDockWidget::closeEvent(event);
}
