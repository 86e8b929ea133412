#pragma once
// The filter grid of the DICOM network window and of the archive search: a title row and rows of group,
// element, name, operator, value and VR. Only the operator and the value cells are edited; an operator cell is
// edited through a drop-down list of the operators its row offers, placed over the cell, and choosing an item
// writes it into the cell. The grid is saved to and loaded from filter files (archive/core/FilterFile.h).
//
// Row numbers here count the rows below the title row from 0; the title row is the grid's header.
#include "archive/core/FilterFile.h"
#include "archive/core/NetDicomService.h"

#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <functional>
#include <string>
#include <vector>

// The drop-down list of an operator cell: its name and items. The item equal to the cell's text is selected,
// the first when none is.
struct TOperatorList {
    QString name;
    QStringList items;
};

// The editor of the operator cells: one list per row, given by `lists`.
class TOperatorCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Lists = std::function<TOperatorList(int row)>;
    TOperatorCellDelegate(Lists lists, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    Lists m_lists;
};

class TFilterGrid final : public QTableWidget {
    Q_OBJECT
public:
    enum Column { ColGroup, ColElement, ColName, ColOperator, ColValue, ColVR };
    struct DefaultRow {
        QString group, element, name, op;
    };

    // `rows` rows below the title row; the operator cells are edited with `lists`.
    TFilterGrid(int rows, TOperatorCellDelegate::Lists lists, QWidget* parent = nullptr);

    // The titles and widths of the columns; a width of 0 hides the column. The last visible column takes
    // the width that the others leave.
    void SetColumns(const QStringList& titles, const std::vector<int>& widths);
    // Writes group, element, name and operator of the first rows; with `clearValues` the values too.
    void SetDefaultRows(const std::vector<DefaultRow>& rows, bool clearValues);

    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);
    // Each row as a query key: group, element, operator and value.
    std::vector<TQuery> Rows() const;

    // Every cell, the title row first, as a filter file holds them.
    TFilterCells Cells() const;
    // Fills the grid from the top left with the cells (the title row first), growing it to the rows and
    // columns found; cells the file does not reach keep their texts.
    void LoadCells(const TFilterCells& cells);
    // Saves to and loads from a filter file; false with the reason in `error`.
    bool SaveToFile(const std::string& path, std::string& error) const;
    bool LoadFromFile(const std::string& path, std::string& error);
};
