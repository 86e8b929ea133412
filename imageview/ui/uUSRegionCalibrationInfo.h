#pragma once
// TUSRegionCalibrationInfo: the tool window that shows the chosen ultrasound region of an image's calibration
// (spatial format, data type, units and deltas in X and Y) and lets the user change the two deltas.
//
// It keeps the calibration of the image window it was last given. Apply stores the two delta cells in that
// calibration (the image uses them the next time its calibration is shown or chosen); Reset reads the region
// again from the image's header. Once that image window has closed the window keeps showing its values and
// its commands are disabled.
#include "imageview/engine/uCalibration.h"

#include <QDockWidget>
#include <QPointer>

#include <functional>

class MessageSink;
class QAction;
class QTableWidget;
class QToolBar;
class TDicomImage;

class TUSRegionCalibrationInfo : public QDockWidget {
    Q_OBJECT
public:
    // Conversion errors of the delta cells and of the header go to `messages`.
    explicit TUSRegionCalibrationInfo(MessageSink& messages, QWidget* parent = nullptr);

    // Where Reset reads an image's header: the rows of its header editor (none: no header).
    using HeaderSource = std::function<HeaderTagRows(const TDicomImage&)>;
    void SetHeaderSource(HeaderSource source) { m_header = std::move(source); }

    // Shows the calibration of the image window and keeps it as the one the window edits.
    void SetCalibration(TDicomImage& image);
    // Shows the kept calibration again.
    void Refresh();
    // The image window whose calibration is kept; none before the first or once it has closed.
    TDicomImage* Image() const { return m_image; }

    // Row 0 to 5 of column 0 (the labels) or 1 (the values).
    QString Cells(int column, int row) const;
    // Writes a value cell as the user would.
    void SetCell(int row, const QString& text);
    // Whether the user may edit a row's value (only the deltas).
    bool RowEditable(int row) const;

    QAction* actApply = nullptr;
    QAction* actReset = nullptr;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void actApplyExecute();
    void actResetExecute();
    void imageGone();
    void spreadColumns();

    MessageSink& m_messages;
    HeaderSource m_header;
    QPointer<TDicomImage> m_image;
    QTableWidget* m_grid = nullptr;
    QToolBar* m_toolBar = nullptr;
};
