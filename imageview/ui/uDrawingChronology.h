#pragma once
// The drawing chronology: a dockable tool window that lists the drawings of the active image, newest at the
// top, each with its number (its index in the image's drawing list + 1), name, frame and measured value.
// Selecting or deleting a drawing goes to the main window (WM_CHRONOLOGY_SELECT, WM_CHRONOLOGY_DELETE with
// the drawing's index), which acts on the active image window.
//
// The image window owns its drawing list; the chronology only keeps weak references to the records it
// shows, so a record that went away reads as no record. Its texts come from the settings object (ConfFile).
// Rows are numbered as in the grid of the form: row 0 is the header, rows 1 .. RowCount() - 1 the drawings
// from the top.
#include "imageview/engine/uDrawingObject.h"

#include <QDockWidget>
#include <QTableWidgetItem>

#include <memory>

class QAction;
class QTableWidget;

// A grid text cell that also refers (without owning) to the record its row shows; a copy takes the text only.
class TChronoGridCell : public QTableWidgetItem {
public:
    explicit TChronoGridCell(const QString& text = {}) : QTableWidgetItem(text, UserType) {}
    QTableWidgetItem* clone() const override { return new TChronoGridCell(text()); }

    std::weak_ptr<const TDrawObject> Record;
};

class TDrawingChronology : public QDockWidget {
    Q_OBJECT
public:
    explicit TDrawingChronology(QWidget* parent = nullptr);

    // The program's drawing chronology (the one made last), none while there is none: the image windows add,
    // replace and clear its rows as their drawings change.
    static TDrawingChronology* Current();

    // Caption, column titles and button hints from the language's text table.
    void initLanguage();

    // Lists every drawing of an image, in list order, the newest at the top; then selects the oldest (the
    // bottom row). An image without drawings empties the list.
    void FillGrid(const DrawObjectList& drawings);
    // Adds the drawing the image window has just appended to its list, at the top; it becomes the selected row.
    void AddRow(const std::shared_ptr<const TDrawObject>& record);
    // Removes a row (1 is the top one) and numbers the rest again; nothing for a row that is not listed.
    void DeleteRow(int row);
    // Shows the selected drawing's new measurement.
    void SetSelectedValue(double value);
    // Removes every row but the header.
    void ClearGrid();
    // The kind of the selected row's drawing; -1 when no row is selected or its record is gone.
    int GetSelectedKind() const;

    // Rows, the header included, and a cell's text (row 0 is the header).
    int RowCount() const;
    QString CellText(int column, int row) const;
    // The row the user is on (0 when none), and the row last selected (-1 when none).
    int CurrentRow() const;
    int SelectedRow() const { return m_selectedRow; }
    void SetCurrentRow(int row);

    QAction* actSelect = nullptr;
    QAction* actDelete = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void actSelectExecute();
    void actDeleteExecute();
    // Inserts a row for the record under the header, numbered with the count of drawing rows.
    void insertTopRow(const std::shared_ptr<const TDrawObject>& record);
    void spreadColumns();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QTableWidget* m_grid = nullptr;
    int m_selectedRow = -1;
};
