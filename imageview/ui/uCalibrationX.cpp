/*
 * Builds the calibration window's two pages and connects its actions, radio buttons, edits, lists
 * and grid through connectGuarded. The first archive and grid steps run through runGuarded; both
 * are given m_messages. The handlers share three pieces of state. m_image is cleared by imageGone.
 * m_calibrationId is the archive row: -1 none, 0 copied or deleted, above 0 stored. m_store is
 * opened on first use. The first page writes into m_image->Calibration through Apply and the units
 * list, and a double click in the grid copies an archive row back into the form and the
 * calibration.
 */
#include "imageview/ui/uCalibrationX.h"

#include "archive/core/CalibrationStore.h"
#include "frame/core/uConfigFile.h"
#include "frame/qt/ColumnWidths.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uMessages.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/ui/ToolWindowActivity.h"
#include "imageview/ui/uDicomImage.h"
#include "platform/ConversionError.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "frame/qt/FormPanel.h"
#include "frame/qt/LangText.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <span>

namespace {

// The enum order is the grid's column order, and GridColumns is the count (7). kGridWidths and
// kGridTitles must list their entries in this order.
enum GridColumn { ColFormat, ColType, ColDeltaX, ColDeltaY, ColUnitsX, ColUnitsY, ColId, GridColumns };
// The id column gets width 0 and is also hidden after it is built.
constexpr int kGridWidths[] = {116, 96, 81, 81, 81, 81, 0};
constexpr const char* kGridTitles[] = {"Region Spatial Format", "Region Data Type", "Physical Delta X",
                                       "Physical Delta Y", "Physical Units X", "Physical Units Y", "id"};

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// An empty item, then the names of the table in code order: item index = code + 1.
void fill(QComboBox* list, std::span<const std::string_view> names)
{
    // Index 0, the empty item, is what actResetExecute selects.
    list->addItem(QString());
    for (std::string_view name : names)
        list->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

QString deltaText(const std::optional<double>& delta)
{
    // A stored calibration with no delta for an axis shows an empty cell.
    return delta ? qs(FormatGeneral(*delta, 15)) : QString();
}

} // namespace

TCalibrationX::TCalibrationX(MessageSink& messages, TDicomImage* image, QWidget* parent)
    : QDockWidget(parent), m_messages(messages), m_image(image)
{
    setObjectName("CalibrationX");
    // buildForm must run first, because initLanguage finds the labels by object name and sets the
    // texts of the actions it creates.
    buildForm();
    initLanguage();
    if (image)
        connectGuarded(m_messages, image, &QObject::destroyed, this, this, &TCalibrationX::imageGone);
    // If opening the store throws, m_store stays empty and the next store() call tries again.
    runGuarded(m_messages, {}, [&] { store(); });

    // m_calibrationId is still -1 here, so both archive buttons start disabled.
    setDatabaseButtons(m_calibrationId >= 0, m_calibrationId >= 0);
    runGuarded(m_messages, {}, [&] { RefreshGrid(); });
    if (m_image) {
        const TCalibration& c = m_image->Calibration;
        // A direction is chosen only when both deltas are nonzero. Otherwise btnX, checked in
        // buildForm, stays chosen and no values are shown.
        if (c.PhysicalDeltaX != 0 && c.PhysicalDeltaY != 0) {
            const bool sameAxes = c.PhysicalDeltaX == c.PhysicalDeltaY && c.PhysicalUnitsX == c.PhysicalUnitsY;
            QRadioButton* chosen = sameAxes ? btnXY : btnX;
            // Signals are blocked so the check does not run the button's handler; the matching
            // handler then runs once through runGuarded.
            chosen->blockSignals(true);
            chosen->setChecked(true);
            chosen->blockSignals(false);
            runGuarded(m_messages, {}, [&] { sameAxes ? btnXYClick() : btnXClick(); });
        }
    } else {
        // With no image, all five actions are disabled from the start.
        imageGone();
    }
}

TCalibrationX::~TCalibrationX() = default;

void TCalibrationX::buildForm()
{
    auto* panel = new FormPanel(QSize(222, 337), this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_toolBar = new QToolBar(panel);
    m_toolBar->setObjectName("ToolBar");
    // The actions belong to this window; their texts are set in initLanguage.
    auto makeAction = [this](const char* name, QStyle::StandardPixmap icon) {
        auto* action = new QAction(style()->standardIcon(icon), QString(), this);
        action->setObjectName(name);
        return action;
    };
    actApply = makeAction("actApply", QStyle::SP_DialogApplyButton);
    actGet = makeAction("actGet", QStyle::SP_ArrowDown);
    actReset = makeAction("actReset", QStyle::SP_DialogResetButton);
    actAddDb = makeAction("actAddDb", QStyle::SP_DialogSaveButton);
    actDelDb = makeAction("actDelDb", QStyle::SP_TrashIcon);
    // The null entry puts a separator between the image commands and the archive commands.
    const std::pair<QAction*, const char*> buttons[] = {{actApply, "ToolButtonApply"}, {actGet, "ToolButtonGet"},
        {actReset, "ToolButtonReset"}, {nullptr, nullptr}, {actAddDb, "ToolButtonAddDb"}, {actDelDb, "ToolButtonDelDb"}};
    for (auto [action, name] : buttons) {
        if (!action) {
            m_toolBar->addSeparator();
            continue;
        }
        m_toolBar->addAction(action);
        // This names the tool button the toolbar created for the action, not the action itself.
        m_toolBar->widgetForAction(action)->setObjectName(name);
    }
    column->addWidget(m_toolBar);
    connectGuarded(m_messages, actApply, &QAction::triggered, this, actApply, &TCalibrationX::actApplyExecute);
    // Get only sends WM_CALIBRATION_GET to the main window; it reads nothing here.
    connectGuarded(m_messages, actGet, &QAction::triggered, this, actGet, [] { SendMessageToMain(WM_CALIBRATION_GET); });
    connectGuarded(m_messages, actReset, &QAction::triggered, this, actReset, &TCalibrationX::actResetExecute);
    connectGuarded(m_messages, actAddDb, &QAction::triggered, this, actAddDb, &TCalibrationX::actAddDbExecute);
    connectGuarded(m_messages, actDelDb, &QAction::triggered, this, actDelDb, &TCalibrationX::actDelDbExecute);

    Pages = new QTabWidget(panel);
    Pages->setObjectName("Pages");
    column->addWidget(Pages, 1);

    // First page: direction, distances, delta and the three lists.
    auto* first = new QWidget(Pages);
    first->setObjectName("TabCalibration");
    auto* grid = new QGridLayout(first);
    auto* directions = new QHBoxLayout;
    btnX = new QRadioButton("X", first);
    btnX->setObjectName("btnX");
    btnY = new QRadioButton("Y", first);
    btnY->setObjectName("btnY");
    btnXY = new QRadioButton("X=Y", first);
    btnXY->setObjectName("btnXY");
    // X is the default direction, which the constructor relies on when the image has no deltas.
    btnX->setChecked(true);
    for (QRadioButton* b : {btnX, btnY, btnXY})
        directions->addWidget(b);
    int row = 0;
    grid->addLayout(directions, row++, 0, 1, 2);
    // Each call puts its label in column 0 and its field in column 1, then moves to the next row.
    auto addRow = [&](const char* labelName, const QString& label, QWidget* field) {
        auto* text = new QLabel(label, first);
        text->setObjectName(labelName);
        grid->addWidget(text, row, 0);
        grid->addWidget(field, row++, 1);
    };
    auto makeEdit = [first](const char* name) {
        auto* edit = new QLineEdit(first);
        edit->setObjectName(name);
        edit->setAlignment(Qt::AlignRight);
        return edit;
    };
    auto makeList = [first](const char* name) {
        auto* list = new QComboBox(first);
        list->setObjectName(name);
        return list;
    };
    txtDistPixel = makeEdit("txtDistPixel");
    txtDistReal = makeEdit("txtDistReal");
    txtPhysicalDelta = makeEdit("txtPhysicalDelta");
    txtPhysicalUnitsDirection = makeList("txtPhysicalUnitsDirection");
    txtRegionSpatialFormat = makeList("txtRegionSpatialFormat");
    txtRegionDataType = makeList("txtRegionDataType");
    // These two labels start empty; initLanguage sets their texts by object name.
    addRow("lblDistPixel", QString(), txtDistPixel);
    addRow("lblDistReal", QString(), txtDistReal);
    addRow("lblPhysicalDelta", "Physical Delta:", txtPhysicalDelta);
    addRow("lblPhysicalUnitsDirection", "Physical Units Direction", txtPhysicalUnitsDirection);
    addRow("lblRegionSpatialFormat", "Region Spatial Format", txtRegionSpatialFormat);
    addRow("lblRegionDataType", "Region Data Type", txtRegionDataType);
    // The stretch row under the last field keeps the rows at the top of the page.
    grid->setRowStretch(row, 1);
    fill(txtPhysicalUnitsDirection, PhysicalUnitsNames);
    fill(txtRegionSpatialFormat, RegionSpatialFormatNames);
    fill(txtRegionDataType, RegionDataTypeNames);
    Pages->addTab(first, QString());

    // X and Y react only to toggled(true), so the button being unchecked calls nothing. X=Y reacts
    // to clicked, so setChecked on it calls nothing, while a click on it when it is already
    // checked shows its values again.
    connectGuarded(m_messages, btnX, &QRadioButton::toggled, this, btnX, [this](bool on) {
        if (on)
            btnXClick();
    });
    connectGuarded(m_messages, btnY, &QRadioButton::toggled, this, btnY, [this](bool on) {
        if (on)
            btnYClick();
    });
    connectGuarded(m_messages, btnXY, &QRadioButton::clicked, this, btnXY, [this] { btnXYClick(); });
    // textChanged also fires on setText and clear, so SetMeasuredDistance and Reset both run
    // distancesChanged.
    connectGuarded(m_messages, txtDistPixel, &QLineEdit::textChanged, this, this, [this] { txtDistPixelChange(); });
    connectGuarded(m_messages, txtDistReal, &QLineEdit::textChanged, this, this, [this] { txtDistRealChange(); });
    // activated comes only from the user, so the setCurrentIndex calls elsewhere in this window
    // write nothing back. All three lists run the same handler, which stores only the units list's
    // text.
    for (QComboBox* list : {txtPhysicalUnitsDirection, txtRegionSpatialFormat, txtRegionDataType})
        connectGuarded(m_messages, list, &QComboBox::activated, this, this, [this] { txtPhysicalUnitsDirectionChange(); });

    // Second page: the stored calibrations.
    CalibrationGrid = new QTableWidget(0, GridColumns, Pages);
    CalibrationGrid->setObjectName("CalibrationGrid");
    QStringList titles;
    for (const char* title : kGridTitles)
        titles.push_back(title);
    CalibrationGrid->setHorizontalHeaderLabels(titles);
    CalibrationGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CalibrationGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    CalibrationGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    CalibrationGrid->verticalHeader()->hide();
    for (int c = 0; c < GridColumns; ++c)
        SetColumnWidth(*CalibrationGrid->horizontalHeader(), c, kGridWidths[c]);
    // The hidden id column is where CalibrationGridDblClick reads the archive id of a row.
    CalibrationGrid->setColumnHidden(ColId, true);
    connectGuarded(m_messages, CalibrationGrid, &QTableWidget::cellDoubleClicked, this, this,
            [this](int r) { CalibrationGridDblClick(r); });
    Pages->addTab(CalibrationGrid, QString());

    setWidget(panel);
}

void TCalibrationX::initLanguage()
{
    setWindowTitle(LangQText(1101, "Manual calibration"));
    Pages->setTabText(0, LangQText(1110, "Calibration"));
    Pages->setTabText(1, LangQText(1111, "Saved calibrations"));
    findChild<QLabel*>("lblDistPixel")->setText(LangQText(1102, "Distance in pixels"));
    findChild<QLabel*>("lblDistReal")->setText(LangQText(1103, "Real distance"));
    SetActionTexts({{actApply, 503, "Apply the calibration to the image"},
                    {actGet, 1108, "Take the length of the last measured line"},
                    {actReset, 1104, "Reset the calibration"},
                    {actAddDb, 1105, "Save the calibration in the archive"},
                    {actDelDb, 1106, "Delete the calibration from the archive"}});
}

CalibrationStore& TCalibrationX::store()
{
    // The database is the program folder's KX_Viewer.s3db; it is opened once and reused.
    if (!m_store)
        m_store = std::make_unique<CalibrationStore>(AppFolder + "KX_Viewer.s3db");
    return *m_store;
}

CalibrationDirection TCalibrationX::Direction() const
{
    // X=Y wins over the other buttons; when neither X=Y nor Y is checked, the direction is X.
    if (btnXY->isChecked())
        return CalibrationDirection::XY;
    return btnY->isChecked() ? CalibrationDirection::Y : CalibrationDirection::X;
}

void TCalibrationX::setDatabaseButtons(bool add, bool remove)
{
    // Both buttons also need a bound image.
    actAddDb->setEnabled(add && m_image);
    actDelDb->setEnabled(remove && m_image);
}

void TCalibrationX::imageGone()
{
    // Set explicitly because the constructor also calls this when it was given no image.
    m_image = nullptr;
    for (QAction* action : {actApply, actGet, actReset, actAddDb, actDelDb})
        action->setEnabled(false);
}

void TCalibrationX::SetMeasuredDistance(double value)
{
    txtDistPixel->setText(qs(FormatSevenDigits(value)));
}

void TCalibrationX::txtDistPixelChange()
{
    distancesChanged();
}

void TCalibrationX::txtDistRealChange()
{
    distancesChanged();
}

// Both distances above 0: the delta is their quotient.
void TCalibrationX::distancesChanged()
{
    // When the distances give no delta, the delta edit keeps its previous text.
    if (auto delta = PhysicalDeltaFromDistances(txtDistPixel->text().toStdString(), txtDistReal->text().toStdString()))
        txtPhysicalDelta->setText(qs(*delta));
}

void TCalibrationX::showDirection(bool deltaY, bool unitsY)
{
    if (!m_image)
        return;
    const TCalibration& c = m_image->Calibration;
    // A delta computed from typed distances is not overwritten when the direction changes.
    if (txtDistPixel->text().isEmpty() && txtDistReal->text().isEmpty())
        txtPhysicalDelta->setText(qs(FormatSevenDigits(deltaY ? c.PhysicalDeltaY : c.PhysicalDeltaX)));
    txtPhysicalUnitsDirection->setCurrentIndex(FindPhysicalUnits(unitsY ? c.PhysicalUnitsY : c.PhysicalUnitsX));
    txtRegionSpatialFormat->setCurrentIndex(FindRegionSpatialFormat(c.RegionSpatialFormat));
    txtRegionDataType->setCurrentIndex(FindRegionDataType(c.RegionDataType));
}

void TCalibrationX::btnXClick()
{
    showDirection(false, false);
}

void TCalibrationX::btnYClick()
{
    showDirection(true, true);
}

// X=Y shows the Y delta and units, the same as Y.
void TCalibrationX::btnXYClick()
{
    showDirection(true, true);
}

void TCalibrationX::txtPhysicalUnitsDirectionChange()
{
    if (!m_image)
        return;
    TCalibration& c = m_image->Calibration;
    const std::string units = txtPhysicalUnitsDirection->currentText().toStdString();
    const CalibrationDirection direction = Direction();
    // X writes only the X units, Y only the Y units, and X=Y writes both.
    if (direction != CalibrationDirection::Y)
        c.PhysicalUnitsX = units;
    if (direction != CalibrationDirection::X)
        c.PhysicalUnitsY = units;
}

void TCalibrationX::actApplyExecute()
{
    if (!m_image)
        return;
    double delta = 0, pixels = 0, real = 0;
    const std::string deltaText = txtPhysicalDelta->text().toStdString();
    const bool deltaIsNumber = TryParseDouble(deltaText, delta);
    const bool distancesAreNumbers = TryParseDouble(txtDistPixel->text().toStdString(), pixels) &&
                                     TryParseDouble(txtDistReal->text().toStdString(), real);
    // A delta that is not a number raises an error only when both distances parse. For example,
    // delta "abc" with distances "100" and "5" throws, while delta "abc" with empty distances just
    // returns.
    if (!deltaIsNumber) {
        if (distancesAreNumbers)
            throw ConversionError::notFloat(deltaText);
        return;
    }
    // A pixel has a size above 0: any other delta changes nothing.
    if (!(delta > 0) || !std::isfinite(delta))
        return;
    // ApplyManualCalibration updates the calibration for the direction; each pixel size it returns
    // is passed on to the image.
    const CalibratedPixelSize size = ApplyManualCalibration(m_image->Calibration, Direction(),
        {delta, txtPhysicalUnitsDirection->currentText().toStdString(), txtRegionSpatialFormat->currentText().toStdString(),
         txtRegionDataType->currentText().toStdString()});
    if (size.width)
        m_image->setDCMmmWid(*size.width);
    if (size.height)
        m_image->setDCMmmHt(*size.height);
    // Add is always enabled after Apply; Delete follows m_calibrationId >= 0.
    actAddDb->setEnabled(true);
    actDelDb->setEnabled(m_calibrationId >= 0);
    SendMessageToMain(WM_CALIBRATION_APPLIED);
}

void TCalibrationX::actResetExecute()
{
    // Clearing the distance edits runs distancesChanged through textChanged.
    for (QLineEdit* edit : {txtDistPixel, txtDistReal, txtPhysicalDelta})
        edit->clear();
    for (QComboBox* list : {txtPhysicalUnitsDirection, txtRegionSpatialFormat, txtRegionDataType})
        list->setCurrentIndex(0);
    // -1 marks that no stored calibration is chosen. The image's pixel size goes back to 1 by 1,
    // while the calibration's fields are not touched here.
    m_calibrationId = -1;
    if (m_image) {
        m_image->setDCMmmWid(1);
        m_image->setDCMmmHt(1);
    }
    setDatabaseButtons(false, false);
}

void TCalibrationX::LoadFromRegion()
{
    if (!m_image)
        return;
    const TCalibration& c = m_image->Calibration;
    txtDistPixel->clear();
    txtDistReal->clear();
    // Only Y reads the Y values; X and X=Y both read the X values, unlike showDirection.
    const bool y = Direction() == CalibrationDirection::Y;
    txtPhysicalDelta->setText(qs(FormatSevenDigits(y ? c.PhysicalDeltaY : c.PhysicalDeltaX)));
    txtPhysicalUnitsDirection->setCurrentIndex(FindPhysicalUnits(y ? c.PhysicalUnitsY : c.PhysicalUnitsX));
    txtRegionDataType->setCurrentIndex(FindRegionDataType(c.RegionDataType));
    txtRegionSpatialFormat->setCurrentIndex(FindRegionSpatialFormat(c.RegionSpatialFormat));
    // 0 marks values copied from the region; Add then looks for an equal stored row or inserts a
    // new one.
    m_calibrationId = 0;
}

void TCalibrationX::RefreshGrid()
{
    const std::vector<StoredCalibration> rows = store().All();
    // The rows are resized to the store's count, and every cell gets a new item that replaces the
    // old one.
    CalibrationGrid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const StoredCalibration& s = rows[r];
        const QString cells[GridColumns] = {qs(s.spatialFormat), qs(s.dataType), deltaText(s.deltaX), deltaText(s.deltaY),
                                            qs(s.unitsX), qs(s.unitsY), QString::number(s.id)};
        for (int c = 0; c < GridColumns; ++c)
            CalibrationGrid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

void TCalibrationX::CalibrationGridDblClick(int row)
{
    // A row without an id cell, or no bound image, ends the handler.
    const QTableWidgetItem* idCell = CalibrationGrid->item(row, ColId);
    if (!m_image || !idCell)
        return;
    // The row may have been deleted since the grid was filled; then nothing changes.
    const std::optional<StoredCalibration> stored = store().Find(idCell->text().toInt());
    if (!stored)
        return;
    TCalibration& c = m_image->Calibration;
    m_calibrationId = stored->id;
    // An axis the row has no delta for keeps its values.
    if (stored->deltaX) {
        txtPhysicalDelta->setText(qs(FormatSevenDigits(*stored->deltaX)));
        c.PhysicalDeltaX = *stored->deltaX;
        c.PhysicalUnitsX = stored->unitsX;
        txtPhysicalUnitsDirection->setCurrentIndex(FindPhysicalUnits(stored->unitsX));
    }
    c.RegionSpatialFormat = stored->spatialFormat;
    c.RegionDataType = stored->dataType;
    txtRegionSpatialFormat->setCurrentIndex(FindRegionSpatialFormat(stored->spatialFormat));
    txtRegionDataType->setCurrentIndex(FindRegionDataType(stored->dataType));
    // The stored Y values are taken only in X=Y mode; in X or Y mode they are ignored.
    if (btnXY->isChecked() && stored->deltaY) {
        c.PhysicalDeltaY = *stored->deltaY;
        c.PhysicalUnitsY = stored->unitsY;
    }
    // With a stored id above 0, both archive buttons are enabled when an image is bound.
    setDatabaseButtons(m_calibrationId >= 0, m_calibrationId >= 0);
    // Switches back to the first page so the loaded values are shown.
    Pages->setCurrentIndex(0);
}

void TCalibrationX::actAddDbExecute()
{
    if (!m_image)
        return;
    const TCalibration& c = m_image->Calibration;
    // With id -1 or 0, an equal stored row is reused. For example, id 0 with an equal row 12 sets
    // the id to 12 and updates row 12; with no equal row, a new row is inserted.
    if (m_calibrationId <= 0)
        if (const int32_t same = store().FindEqual(c); same > 0)
            m_calibrationId = same;
    if (m_calibrationId <= 0)
        m_calibrationId = store().Insert(c, Direction());
    else
        store().Update(m_calibrationId, c, Direction());
    RefreshGrid();
    // The stored calibration is then linked to ActiveSopInstanceUid.
    StoreImageLink(ActiveSopInstanceUid);
}

void TCalibrationX::StoreImageLink(const std::string& sopInstanceUid)
{
    // Values not stored in the archive (id -1 or 0) are not linked.
    if (m_calibrationId <= 0)
        return;
    store().LinkImage(m_calibrationId, sopInstanceUid);
}

void TCalibrationX::actDelDbExecute()
{
    if (m_calibrationId <= 0)
        return;
    store().Delete(m_calibrationId);
    RefreshGrid();
    // After a deletion the id becomes 0; the button states are left as they were.
    m_calibrationId = 0;
}

bool TCalibrationX::event(QEvent* event)
{
    // Reported before the dock handles the event, and the event is always passed on to
    // QDockWidget.
    ReportFrameActivity(*this, event);
    return QDockWidget::event(event);
}
