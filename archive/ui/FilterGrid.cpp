/*
 * Implements the filter grid and the delegate that edits its operator cells. Each time an operator
 * cell opens, the delegate asks its Lists callback for that row's list, fills a combo box with it,
 * preselects the cell's text and writes the chosen text back; other columns use the default
 * editor. The grid makes its cell items on first write through SetCell, which sets their flags.
 * Cells and LoadCells convert the whole grid, title row first, to and from the table that the
 * filter file functions read and write.
 */
#include "archive/ui/FilterGrid.h"

#include "frame/qt/ColumnWidths.h"
#include "imageview/qt/ConnectGuarded.h"
#include <QComboBox>
#include <QHeaderView>

TOperatorCellDelegate::TOperatorCellDelegate(Lists lists, QObject* parent)
    : QStyledItemDelegate(parent), m_lists(std::move(lists))
{
}

QWidget* TOperatorCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    // Without a Lists callback, the operator column also falls back to the default editor.
    if (index.column() != TFilterGrid::ColOperator || !m_lists)
        return QStyledItemDelegate::createEditor(parent, option, index);
    TOperatorList list = m_lists(index.row());
    auto* combo = new QComboBox(parent);
    combo->setObjectName(list.name);
    combo->addItems(list.items);
    // Choosing an item writes it into the cell and hides the list.
    connectGuarded(combo, &QComboBox::activated, this, combo, [this, combo] {
        // createEditor is const, so the signals are emitted through a non-const pointer.
        // commitData makes the view call setModelData before closeEditor removes the combo.
        auto* self = const_cast<TOperatorCellDelegate*>(this);
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    return combo;
}

void TOperatorCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    int found = combo->findText(index.data().toString(), Qt::MatchExactly);
    // A text not among the items, such as an empty cell, selects the first item.
    combo->setCurrentIndex(found < 0 ? 0 : found);
}

void TOperatorCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, combo->currentText());
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

// There are six columns, group through VR, in the order of the Column enumeration.
TFilterGrid::TFilterGrid(int rows, TOperatorCellDelegate::Lists lists, QWidget* parent)
    : QTableWidget(rows, ColVR + 1, parent)
{
    setObjectName("StdFilterGrid");
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing start an edit at once, while the item flags still keep the other
    // columns read-only.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setItemDelegate(new TOperatorCellDelegate(std::move(lists), this));
}

void TFilterGrid::SetColumns(const QStringList& titles, const std::vector<int>& widths)
{
    setHorizontalHeaderLabels(titles);
    for (int c = 0; c < columnCount() && c < static_cast<int>(widths.size()); ++c) {
        // Widths beyond the column count are ignored. A negative width shows the column but keeps
        // its current width.
        setColumnHidden(c, widths[c] == 0);
        if (widths[c] > 0)
            SetColumnWidth(*horizontalHeader(), c, widths[c]);
    }
}

void TFilterGrid::SetDefaultRows(const std::vector<DefaultRow>& rows, bool clearValues)
{
    // The grid only grows here; rows past those given keep their cells.
    if (rowCount() < static_cast<int>(rows.size()))
        setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        SetCell(r, ColGroup, rows[r].group);
        SetCell(r, ColElement, rows[r].element);
        SetCell(r, ColName, rows[r].name);
        SetCell(r, ColOperator, rows[r].op);
        if (clearValues)
            SetCell(r, ColValue, {});
    }
}

QString TFilterGrid::Cell(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

void TFilterGrid::SetCell(int row, int column, const QString& text)
{
    QTableWidgetItem* it = item(row, column);
    // Items are made on first write, so a cell never written has no item and reads as empty. Flags
    // are set only at that point, so an existing item keeps its flags.
    if (!it) {
        it = new QTableWidgetItem;
        // Only the operator and the value are edited; the operator is drawn centred.
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (column == ColOperator || column == ColValue)
            flags |= Qt::ItemIsEditable;
        it->setFlags(flags);
        if (column == ColOperator)
            it->setTextAlignment(Qt::AlignCenter);
        setItem(row, column, it);
    }
    it->setText(text);
}

std::vector<TQuery> TFilterGrid::Rows() const
{
    std::vector<TQuery> rows;
    // Every row is returned, empty ones included; the name and VR columns are not part of a query.
    for (int r = 0; r < rowCount(); ++r)
        rows.push_back({Cell(r, ColGroup).toStdString(), Cell(r, ColElement).toStdString(),
                        Cell(r, ColOperator).toStdString(), Cell(r, ColValue).toStdString()});
    return rows;
}

TFilterCells TFilterGrid::Cells() const
{
    TFilterCells cells;
    std::vector<std::string> titles;
    for (int c = 0; c < columnCount(); ++c) {
        const QTableWidgetItem* header = horizontalHeaderItem(c);
        // A column without a header item gets an empty title, so the title row is as wide as every
        // other row.
        titles.push_back(header ? header->text().toStdString() : std::string());
    }
    cells.push_back(std::move(titles));
    for (int r = 0; r < rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < columnCount(); ++c)
            row.push_back(Cell(r, c).toStdString());
        cells.push_back(std::move(row));
    }
    return cells;
}

void TFilterGrid::LoadCells(const TFilterCells& cells)
{
    if (cells.empty())
        return;
    size_t columns = 0;
    for (const auto& row : cells)
        columns = std::max(columns, row.size());
    // The grid only grows. A table of 4 rows (title plus 3) of 7 cells gives at least 7 columns
    // and 3 rows; a 2-row table writes row 0 and leaves rows 1 onward untouched.
    if (static_cast<int>(columns) > columnCount())
        setColumnCount(static_cast<int>(columns));
    if (static_cast<int>(cells.size()) - 1 > rowCount())
        setRowCount(static_cast<int>(cells.size()) - 1);
    for (size_t c = 0; c < cells[0].size(); ++c) {
        QTableWidgetItem* header = horizontalHeaderItem(static_cast<int>(c));
        if (!header)
            setHorizontalHeaderItem(static_cast<int>(c), header = new QTableWidgetItem);
        header->setText(QString::fromStdString(cells[0][c]));
    }
    for (size_t r = 1; r < cells.size(); ++r)
        for (size_t c = 0; c < cells[r].size(); ++c)
            SetCell(static_cast<int>(r) - 1, static_cast<int>(c), QString::fromStdString(cells[r][c]));
}

bool TFilterGrid::SaveToFile(const std::string& path, std::string& error) const
{
    return WriteFilterFile(path, Cells(), error);
}

bool TFilterGrid::LoadFromFile(const std::string& path, std::string& error)
{
    TFilterCells cells;
    // On a read failure the grid is left as it was.
    if (!ReadFilterFile(path, cells, error))
        return false;
    LoadCells(cells);
    return true;
}
