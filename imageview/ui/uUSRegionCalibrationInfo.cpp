/*
 * Shows the ultrasound region calibration of one TDicomImage in a six-row grid of labels and
 * values, and lets the user edit the two physical deltas. SetCalibration binds an image and fills
 * the grid through Refresh. Apply parses the delta cells back into the image's calibration, and
 * Reset reads the region again from header rows before refreshing. The window follows the image's
 * destroyed signal: when the image goes, m_image is cleared and both actions stay disabled until
 * SetCalibration is called again.
 */
#include "imageview/ui/uUSRegionCalibrationInfo.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/ui/ToolWindowActivity.h"
#include "imageview/ui/uDicomImage.h"
#include "platform/ConversionError.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "frame/qt/FormPanel.h"
#include "frame/qt/LangText.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The grid's row order. kDeltaXRow and kDeltaYRow must stay the positions of the two delta labels,
// and Refresh lists its values in the same order.
constexpr const char* kLabels[] = {"Region Spatial Format", "Region Data Type", "Physical Units X",
                                   "Physical Units Y", "Physical Delta X", "Physical Delta Y"};
constexpr int kRows = 6;
constexpr int kDeltaXRow = 4;
constexpr int kDeltaYRow = 5;
// Base widths of the label and value columns, which spreadColumns widens or narrows equally.
constexpr int kColumnWidths[] = {125, 137};

double realOf(const QString& text)
{
    double v = 0;
    // Text that does not parse throws ConversionError, which the Apply handler reports as an
    // error. "0.25" gives 0.25; "abc" throws.
    if (!TryParseDouble(text.toStdString(), v))
        throw ConversionError::notFloat(text.toStdString());
    return v;
}

} // namespace

TUSRegionCalibrationInfo::TUSRegionCalibrationInfo(MessageSink& messages, QWidget* parent)
    : QDockWidget(parent), m_messages(messages)
{
    setObjectName("USRegionInfo");
    setWindowTitle("US Region Calibration");
    setFeatures(features() | QDockWidget::DockWidgetFloatable);

    auto* panel = new FormPanel(QSize(240, 145), this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_grid = new QTableWidget(kRows, 2, panel);
    m_grid->setObjectName("Grid");
    m_grid->setFont(QFont("Arial", 8));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key press, or a click on a selected cell, starts editing, but only cells carrying
    // ItemIsEditable open an editor.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    for (int c = 0; c < 2; ++c)
        m_grid->setColumnWidth(c, kColumnWidths[c]);
    for (int r = 0; r < kRows; ++r) {
        auto* label = new QTableWidgetItem(kLabels[r]);
        label->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_grid->setItem(r, 0, label);
        auto* value = new QTableWidgetItem;
        // Only the deltas are edited.
        value->setFlags(r == kDeltaXRow || r == kDeltaYRow ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                                           : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_grid->setItem(r, 1, value);
    }
    m_grid->setCurrentCell(0, 0);
    layout->addWidget(m_grid, 1);

    m_toolBar = new QToolBar(panel);
    m_toolBar->setObjectName("ToolBar");
    actApply = new QAction(style()->standardIcon(QStyle::SP_DialogApplyButton), LangQText(1095, "Apply the changed deltas"), this);
    actApply->setObjectName("actApply");
    actReset = new QAction(style()->standardIcon(QStyle::SP_BrowserReload), LangQText(1096, "Read the region again from the header"), this);
    actReset->setObjectName("actReset");
    actApply->setToolTip(LangQText(1095, "Apply the changed deltas"));
    actReset->setToolTip(LangQText(1096, "Read the region again from the header"));
    m_toolBar->addAction(actApply);
    m_toolBar->addAction(actReset);
    m_toolBar->widgetForAction(actApply)->setObjectName("ToolButtonApply");
    m_toolBar->widgetForAction(actReset)->setObjectName("ToolButtonReset");
    layout->addWidget(m_toolBar);
    connectGuarded(m_messages, actApply, &QAction::triggered, this, actApply, &TUSRegionCalibrationInfo::actApplyExecute);
    connectGuarded(m_messages, actReset, &QAction::triggered, this, actReset, &TUSRegionCalibrationInfo::actResetExecute);

    setWidget(panel);
    // Must come after the actions exist, since it disables them.
    imageGone(); // nothing to edit yet
}

void TUSRegionCalibrationInfo::SetCalibration(TDicomImage& image)
{
    // Binding a new image drops every connection from the old one to this window, then watches the
    // new one's destruction. Binding the same image again only re-enables the actions and
    // refreshes.
    if (m_image != &image) {
        if (m_image)
            disconnect(m_image, nullptr, this, nullptr);
        m_image = &image;
        connectGuarded(m_messages, &image, &QObject::destroyed, this, this, &TUSRegionCalibrationInfo::imageGone);
    }
    actApply->setEnabled(true);
    actReset->setEnabled(true);
    Refresh();
}

void TUSRegionCalibrationInfo::Refresh()
{
    // Without an image the grid keeps whatever it showed last.
    if (!m_image)
        return;
    const TCalibration& c = m_image->Calibration;
    const std::string values[kRows] = {c.RegionSpatialFormat, c.RegionDataType, c.PhysicalUnitsX, c.PhysicalUnitsY,
                                       FormatGeneral(c.PhysicalDeltaX, 15), FormatGeneral(c.PhysicalDeltaY, 15)};
    for (int r = 0; r < kRows; ++r)
        m_grid->item(r, 1)->setText(QString::fromStdString(values[r]));
}

// Column comes before row here, unlike QTableWidget::item and SetCell. A missing cell reads as
// empty text.
QString TUSRegionCalibrationInfo::Cells(int column, int row) const
{
    const QTableWidgetItem* item = m_grid->item(row, column);
    return item ? item->text() : QString();
}

void TUSRegionCalibrationInfo::SetCell(int row, const QString& text)
{
    // Writes only to the delta rows; any other row, or one out of range, is ignored.
    if (RowEditable(row))
        m_grid->item(row, 1)->setText(text);
}

bool TUSRegionCalibrationInfo::RowEditable(int row) const
{
    const QTableWidgetItem* item = m_grid->item(row, 1);
    return item && (item->flags() & Qt::ItemIsEditable);
}

void TUSRegionCalibrationInfo::imageGone()
{
    m_image = nullptr;
    actApply->setEnabled(false);
    actReset->setEnabled(false);
}

// The deltas go in one after the other: a wrong Y cell leaves the new X.
void TUSRegionCalibrationInfo::actApplyExecute()
{
    if (!m_image)
        return;
    try {
        // currentRow is -1 when there is no current cell, hence the max.
        m_grid->setCurrentCell(std::max(0, m_grid->currentRow()), 0); // an open cell editor hands its text over
        m_image->Calibration.PhysicalDeltaX = realOf(Cells(1, kDeltaXRow));
        m_image->Calibration.PhysicalDeltaY = realOf(Cells(1, kDeltaYRow));
    } catch (const std::exception& e) {
        m_messages.error(e.what());
    }
}

void TUSRegionCalibrationInfo::actResetExecute()
{
    if (!m_image)
        return;
    try {
        TCalibration& c = m_image->Calibration;
        // Without an m_header function, the region is read from a default HeaderTagRows.
        c.ReadRegion(c.Region, m_header ? m_header(*m_image) : HeaderTagRows());
    } catch (const std::exception& e) {
        m_messages.error(e.what());
    }
    // Refresh runs even after an error, so the grid shows the calibration as it now stands. Any
    // edits not yet applied are lost.
    Refresh();
}

void TUSRegionCalibrationInfo::spreadColumns()
{
    // The free width, in equal halves, goes to the two columns.
    const int free = m_grid->viewport()->width() - kColumnWidths[0] - kColumnWidths[1] - 2;
    const int half = free / 2;
    for (int c = 0; c < 2; ++c)
        m_grid->setColumnWidth(c, std::max(20, kColumnWidths[c] + half));
}

void TUSRegionCalibrationInfo::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    // The columns are spread again on every resize of the dock, from the viewport's width at that
    // moment.
    spreadColumns();
}

bool TUSRegionCalibrationInfo::event(QEvent* event)
{
    // Every event is reported to ReportFrameActivity before the dock handles it.
    ReportFrameActivity(*this, event);
    return QDockWidget::event(event);
}
