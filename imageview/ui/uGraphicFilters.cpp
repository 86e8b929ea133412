/*
 * Runs the image-operations tool window over one bound TDicomImage. Four tabbed pages list the
 * recorded operations of the chosen frame newest first, show its histograms, and offer filter and
 * transformation buttons and three sliders. Each operation goes through ApplyFilterOperation into
 * the image's OperationList, and a record it appends is shown in a row holding a weak reference to
 * it. Set_dicomImage rebinds the image's FrameShown signal, the frame combo and the list. Sliders
 * preview unrecorded operations over a backup taken on focus-in and record one operation on
 * focus-out.
 */
#include "imageview/ui/uGraphicFilters.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/WaitCursor.h"
#include "imageview/ui/NewestFirstGrid.h"
#include "imageview/ui/ToolWindowActivity.h"
#include "imageview/ui/uDicomImage.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "frame/qt/FormPanel.h"
#include "frame/qt/LangText.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// ColumnCount sizes the width table and is also added into spreadColumns' sum.
enum Column { ColNumber, ColText, ColumnCount };
constexpr int kColumnWidths[ColumnCount] = {30, 245};
// Tab index of the histogram page, fixed by the order in which the constructor adds the pages.
constexpr int kHistogramPage = 1;
// Shown whenever the operation list refuses an operation or a replay.
const char* const kRefusedFormat = "Image is in format that is not supported by TImagingCanvas.";

// A QPointer, so Current() reads null once the last-made window is destroyed.
QPointer<TGraphicFilters> g_current;

// A list cell that also refers (without owning) to the operation record its row shows.
class FilterGridCell : public QTableWidgetItem {
public:
    // The weak reference lets a removed record read as gone; a clone copies the text only.
    explicit FilterGridCell(const QString& text = {}) : QTableWidgetItem(text, UserType) {}
    QTableWidgetItem* clone() const override { return new FilterGridCell(text()); }
    std::weak_ptr<TFilterObject> Record;
};

// A button's object name and the operation code it applies.
struct OperationButton {
    const char* name;
    int code;
};

} // namespace

TGraphicFilters* TGraphicFilters::Current()
{
    return g_current;
}

TGraphicFilters::TGraphicFilters(MessageSink& messages, TDicomImage* image, QWidget* parent)
    : QDockWidget(parent), m_messages(messages)
{
    g_current = this;
    // The flag stays true while a window exists; closeEvent clears it, and the destructor only
    // when this is still the current window, so destroying an older window leaves a newer one's
    // flag set.
    GraphicFiltersOpen = true;
    setObjectName("GraphicFilters");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Modifica Immagine");

    auto* panel = new FormPanel(QSize(288, 608), this);
    panel->setObjectName("PanelContent");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Pages = new QTabWidget(panel);
    Pages->setObjectName("Pages");
    // Each page scrolls, so that the window fits a small frame.
    for (QWidget* page : {buildListPage(), buildHistogramPage(), buildFiltersPage(), buildTransformationsPage()}) {
        // The list page goes in as it is, its grid scrolling by itself; each other page is wrapped
        // in a scroll area named after it plus "Scroll".
        if (page->objectName() == "TabSheetList") {
            Pages->addTab(page, QString());
            continue;
        }
        auto* scroll = new QScrollArea;
        scroll->setObjectName(page->objectName() + "Scroll");
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // No horizontal scrolling: the operation buttons ignore their caption widths, so the pages
        // keep the window's width.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(page);
        Pages->addTab(scroll, QString());
    }
    layout->addWidget(Pages);
    StatusBar = new QStatusBar(panel);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);
    setWidget(panel);

    // The histogram labels exist only once buildHistogramPage has run, so their black starting
    // pictures are made here.
    for (int i = 0; i < HistogramCount; ++i) {
        m_histogramImages[i] = QImage(kHistogramWidth, kHistogramHeight, QImage::Format_RGB32);
        m_histogramImages[i].fill(Qt::black);
        m_histogramLabels[i]->setPixmap(QPixmap::fromImage(m_histogramImages[i]));
    }
    // Connected after the tabs exist, so adding them never reaches PagesChange.
    connectGuarded(m_messages, Pages, &QTabWidget::currentChanged, this, this, [this](int index) { PagesChange(index); });
    initLanguage();
    // Last, since binding fills the frame combo and the list built above.
    Set_dicomImage(image);
}

TGraphicFilters::~TGraphicFilters()
{
    if (g_current == this)
        GraphicFiltersOpen = false;
}

// ---- The pages ----------------------------------------------------------------------------------------------

QWidget* TGraphicFilters::buildListPage()
{
    auto* page = new QWidget;
    page->setObjectName("TabSheetList");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QToolBar(page);
    bar->setObjectName("ToolBarChrono");
    cmbChrono = new QComboBox(bar);
    cmbChrono->setObjectName("cmbChrono");
    cmbChrono->setMinimumWidth(60);
    bar->addWidget(cmbChrono);
    const struct {
        const char* name;
        QStyle::StandardPixmap icon;
        void (TGraphicFilters::*handler)();
    } buttons[] = {
        {"btnChronoCopy", QStyle::SP_FileDialogContentsView, &TGraphicFilters::btnChronoCopyClick},
        {"btnChronoPaste", QStyle::SP_DialogSaveButton, &TGraphicFilters::btnChronoPasteClick},
        {"btnChronoDelRow", QStyle::SP_DialogDiscardButton, &TGraphicFilters::btnChronoDelRowClick},
        {"btnChronoEmpty", QStyle::SP_TrashIcon, &TGraphicFilters::btnChronoEmptyClick},
    };
    for (const auto& b : buttons) {
        auto* button = new QToolButton(bar);
        button->setObjectName(b.name);
        button->setIcon(style()->standardIcon(b.icon));
        bar->addWidget(button);
        connectGuarded(m_messages, button, &QToolButton::clicked, this, button, b.handler);
    }
    layout->addWidget(bar);
    // activated fires only on the user's choice, so the programmatic index changes in SelectFrame
    // and Set_dicomImage neither move the image's slice nor relist here.
    connectGuarded(m_messages, cmbChrono, &QComboBox::activated, this, this, [this] { cmbChronoChange(); });

    m_grid = NewRecordGrid(page, "GridChrono", new FilterGridCell, kColumnWidths);
    // Resizes of the grid's viewport reach spreadColumns through eventFilter.
    m_grid->viewport()->installEventFilter(this);
    layout->addWidget(m_grid);
    return page;
}

QWidget* TGraphicFilters::buildHistogramPage()
{
    auto* page = new QWidget;
    page->setObjectName("TabSheetHistograms");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QToolBar(page);
    bar->setObjectName("ToolBarHisto");
    auto tool = [&](const char* name, const QString& text, bool checkable) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        b->setCheckable(checkable);
        bar->addWidget(b);
        return b;
    };
    ToolButtonHistoLinear = tool("ToolButtonHistoLinear", "lin", true);
    ToolButtonHistoLog = tool("ToolButtonHistoLog", "log", true);
    // Linear starts pressed and log not, and each click handler keeps exactly one of them pressed.
    ToolButtonHistoLinear->setChecked(true);
    // Each click toggles both; the button that ends up pressed gives the scale.
    connectGuarded(m_messages, ToolButtonHistoLinear, &QToolButton::clicked, this, ToolButtonHistoLinear,
        [this] { ToolButtonHistoLinearClick(); });
    connectGuarded(m_messages, ToolButtonHistoLog, &QToolButton::clicked, this, ToolButtonHistoLog,
        [this] { ToolButtonHistoLogClick(); });
    bar->addSeparator();
    // The three histogram operations; only colour equalisation passes a channel, the current index
    // of cbHistoColor (0 RGB, then red, green, blue), which is added to the bar after these
    // buttons.
    for (auto [name, text, code] : {std::tuple{"ToolButtonStretchHisto", "S", int(foStretchHisto)},
             std::tuple{"ToolButtonEqualizeLuminance", "L", int(foEqualizeLuminance)},
             std::tuple{"ToolButtonEqualizeColor", "C", int(foEqualizeColor)}}) {
        QToolButton* b = tool(name, text, false);
        connectGuarded(m_messages, b, &QToolButton::clicked, this, b, [this, code] {
            ApplyFilterOperation(code, true, 0, code == foEqualizeColor ? cbHistoColor->currentIndex() : 0);
        });
    }
    cbHistoColor = new QComboBox(bar);
    cbHistoColor->setObjectName("cbHistoColor");
    cbHistoColor->addItems({"RGB", "Red", "Green", "Blue"});
    bar->addWidget(cbHistoColor);
    layout->addWidget(bar);

    // Histogram i names its picture with these and, with suffixes, its mean, deviation and count
    // labels.
    const char* names[HistogramCount] = {"histoGray", "histoRed", "histoGreen", "histoBlue"};
    for (int i = 0; i < HistogramCount; ++i) {
        auto* picture = new QLabel(page);
        picture->setObjectName(names[i]);
        picture->setFixedSize(kHistogramWidth, kHistogramHeight);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Tracking lets moves without a pressed button reach eventFilter and update the count
        // label.
        picture->setMouseTracking(true);
        picture->installEventFilter(this);
        m_histogramLabels[i] = picture;
        layout->addWidget(picture);
        auto* row = new QHBoxLayout;
        // Adds a caption and an empty value label to the row, storing the label at index i of the
        // given array.
        auto figure = [&](const char* caption, std::array<QLabel*, HistogramCount>& labels, const QString& name) {
            row->addWidget(new QLabel(caption, page));
            labels[i] = new QLabel(page);
            labels[i]->setObjectName(name);
            labels[i]->setMinimumWidth(40);
            row->addWidget(labels[i]);
        };
        figure("x\u0304:", m_meanLabels, QString(names[i]) + "Mean");
        figure("\u03c3:", m_deviationLabels, QString(names[i]) + "Deviation");
        m_countLabels[i] = new QLabel(page);
        m_countLabels[i]->setObjectName(QString(names[i]) + "Count");
        row->addWidget(m_countLabels[i], 1);
        layout->addLayout(row);
    }
    layout->addStretch(1);
    return page;
}

QToolButton* TGraphicFilters::operationButton(const char* name, int code, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    // The property marks operation buttons; initLanguage finds them by it and names them by the
    // code.
    b->setProperty("operation", code);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed); // the page's width, not the caption's
    b->setMinimumWidth(60);
    connectGuarded(m_messages, b, &QToolButton::clicked, this, b, [this, code] { ApplyFilterOperation(code, true, 0, 0); });
    return b;
}

QWidget* TGraphicFilters::buildFiltersPage()
{
    auto* page = new QWidget;
    page->setObjectName("TabSheetFilters");
    auto* layout = new QVBoxLayout(page);
    // One group box per call, its buttons in a single column in list order.
    auto group = [&](const char* name, std::initializer_list<OperationButton> buttons) {
        auto* box = new QGroupBox(page);
        box->setObjectName(name);
        auto* grid = new QGridLayout(box);
        int i = 0;
        for (const OperationButton& b : buttons) {
            grid->addWidget(operationButton(b.name, b.code, box), i, 0);
            ++i;
        }
        layout->addWidget(box);
    };
    group("GroupBoxLinear", {{"btnGaussianBlur", foGaussianBlur}, {"btnGaussianBlurMore", foGaussianBlurMore},
        {"btnSharpen", foSharpen}, {"btnSharpenMore", foSharpenMore}, {"btnEdgeDetectLoG", foEdgeDetectLoG},
        {"btnEdgeDetectHorSobel", foEdgeDetectHorSobel}, {"btnEdgeDetectHorPrewitt", foEdgeDetectHorPrewitt},
        {"btnEdgeDetectHorKirsh", foEdgeDetectHorKirsh}, {"btnEdgeDetectVerSobel", foEdgeDetectVerSobel},
        {"btnEdgeDetectVerPrewitt", foEdgeDetectVerPrewitt}, {"btnEdgeDetectVerKirsh", foEdgeDetectVerKirsh},
        {"btnEdgeEnhance", foEdgeEnhance}, {"btnEmboss", foEmboss}, {"btnGlow", foGlow}});
    group("GroupBoxNonLinear", {{"btnMedia3x3", foMedian3x3}, {"btnMedia5x5", foMedian5x5}, {"btnMin3x3", foMin3x3},
        {"btnMin5x5", foMin5x5}, {"btnMax3x3", foMax3x3}, {"btnMax5x5", foMax5x5}});
    layout->addStretch(1);
    return page;
}

QSlider* TGraphicFilters::sliderRow(Slider which, const char* barName, int min, int max, int rest, QGridLayout* grid,
                                    int row)
{
    // Each Slider value owns one entry of m_sliders: the bar, its value label, the rest position
    // and the last position previewed.
    SliderState& s = m_sliders[static_cast<size_t>(which)];
    auto* caption = new QLabel;
    caption->setObjectName(QString(barName) + "Caption");
    s.bar = new QSlider(Qt::Horizontal);
    s.bar->setObjectName(barName);
    s.bar->setRange(min, max);
    s.bar->setPageStep(10);
    s.bar->setValue(rest);
    s.bar->setFocusPolicy(Qt::StrongFocus);
    // Focus changes on the bar reach eventFilter, which turns them into TrackBarEnter and
    // TrackBarExit.
    s.bar->installEventFilter(this);
    // The label starts with the value at rest: gamma rests at 10, shown as 1.0.
    s.label = new QLabel(which == Slider::Gamma ? "1.0" : "0");
    s.label->setObjectName(QString(barName) + "Label");
    s.label->setMinimumWidth(30);
    s.rest = s.last = rest;
    grid->addWidget(caption, row, 0);
    grid->addWidget(s.bar, row, 1);
    grid->addWidget(s.label, row, 2);
    // Every move of the bar runs TrackBarChange for this slider.
    connectGuarded(m_messages, s.bar, &QSlider::valueChanged, this, caption, [this, which] { TrackBarChange(which); });
    return s.bar;
}

QWidget* TGraphicFilters::buildTransformationsPage()
{
    auto* page = new QWidget;
    page->setObjectName("TabSheetTransformations");
    auto* layout = new QVBoxLayout(page);

    auto* box = new QGroupBox(page);
    box->setObjectName("GroupBoxTransformations");
    auto* grid = new QGridLayout(box);
    // The label spans both columns of row r and the buttons fill two columns from the row below:
    // button c goes to row r + 1 + c / 2, column c % 2. The six rotations thus take rows 1 to 3,
    // so the reflections can start at 4 and the swaps at 6 without overlap.
    auto row = [&](int r, const char* labelName, std::initializer_list<OperationButton> buttons) {
        auto* label = new QLabel(box);
        label->setObjectName(labelName);
        grid->addWidget(label, r, 0, 1, 2);
        int c = 0;
        for (const OperationButton& b : buttons) {
            grid->addWidget(operationButton(b.name, b.code, box), r + 1 + c / 2, c % 2);
            ++c;
        }
    };
    row(0, "LabelRotations", {{"btnClock90", foClock90}, {"btnClock180", foClock180}, {"btnClock270", foClock270},
        {"btnClockwise90", foClockwise90}, {"btnClockwise180", foClockwise180}, {"btnClockwise270", foClockwise270}});
    row(4, "LabelReflections", {{"btnFlip", foFlip}, {"btnMirror", foMirror}});
    row(6, "LabelSwaps", {{"btnRedBlue", foRedBlue}, {"btnRedGreen", foRedGreen}, {"btnGreenBlue", foGreenBlue}});
    layout->addWidget(box);

    auto* points = new QGroupBox(page);
    points->setObjectName("GroupBoxPoint");
    auto* pointGrid = new QGridLayout(points);
    auto* pointButtons = new QHBoxLayout;
    pointButtons->addWidget(operationButton("btnInvertColor", foInvertColor, points));
    pointButtons->addWidget(operationButton("btnTresholding", foThresholding, points));
    pointGrid->addLayout(pointButtons, 0, 0, 1, 3);
    // Gamma positions 1 to 100 stand for 0.1 to 10.0 (see sliderValue); contrast and brightness
    // run from -100 to 100 and rest at 0.
    sliderRow(Slider::Gamma, "TrackBarGamma", 1, 100, 10, pointGrid, 1);
    sliderRow(Slider::Contrast, "TrackBarContrast", -100, 100, 0, pointGrid, 2);
    sliderRow(Slider::Brightness, "TrackBarBrightness", -100, 100, 0, pointGrid, 3);
    layout->addWidget(points);
    layout->addStretch(1);
    return page;
}

void TGraphicFilters::initLanguage()
{
    setWindowTitle(LangQText(7000, "Image operations"));
    Pages->setTabText(0, LangQText(7201, "List"));
    Pages->setTabText(1, LangQText(7202, "Histograms"));
    Pages->setTabText(2, LangQText(7203, "Filters"));
    Pages->setTabText(3, LangQText(7204, "Transformations"));
    struct Caption {
        const char* name;
        int id;
        const char* english;
        bool hint;
    };
    // A missing widget is skipped; a hint entry sets the tooltip, otherwise a group box takes the
    // text as title and a label as its text.
    for (const Caption& c : std::initializer_list<Caption>{
             {"GroupBoxLinear", 7205, "Linear filters", false},
             {"GroupBoxNonLinear", 7206, "Non-linear filters", false},
             {"GroupBoxTransformations", 7207, "Transformations", false},
             {"GroupBoxPoint", 7211, "Point transformations", false},
             {"LabelRotations", 7208, "Rotations", false},
             {"LabelReflections", 7209, "Reflections", false},
             {"LabelSwaps", 7210, "Colour swaps", false},
             {"TrackBarGammaCaption", 7213, "Gamma", false},
             {"TrackBarContrastCaption", 7214, "Contrast", false},
             {"TrackBarBrightnessCaption", 7215, "Brightness", false},
             {"btnChronoCopy", 7216, "Copy the frame's operations", true},
             {"btnChronoPaste", 7217, "Paste the copied operations", true},
             {"btnChronoDelRow", 7218, "Delete the operation", true},
             {"btnChronoEmpty", 7219, "Delete all the operations", true},
             {"ToolButtonHistoLinear", 7220, "Linear scale", true},
             {"ToolButtonHistoLog", 7221, "Logarithmic scale", true}}) {
        QWidget* w = findChild<QWidget*>(c.name);
        const QString text = LangQText(c.id, c.english);
        if (!w)
            continue;
        if (c.hint)
            w->setToolTip(text);
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            box->setTitle(text);
        else if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(text);
    }
    // The histogram page's operations are named in their hints.
    for (auto [name, code] : {std::pair{"ToolButtonStretchHisto", int(foStretchHisto)},
             std::pair{"ToolButtonEqualizeLuminance", int(foEqualizeLuminance)},
             std::pair{"ToolButtonEqualizeColor", int(foEqualizeColor)}})
        if (QWidget* w = findChild<QWidget*>(name))
            w->setToolTip(QString::fromStdString(operationName(code)));
    // Each operation button is captioned and hinted with its operation's name.
    for (QToolButton* b : findChildren<QToolButton*>()) {
        const QVariant code = b->property("operation");
        if (code.isValid()) {
            b->setText(QString::fromStdString(operationName(code.toInt())));
            b->setToolTip(b->text());
        }
    }
    // After the loop, so this caption replaces the operation name just set.
    if (auto* invert = findChild<QToolButton*>("btnInvertColor"))
        invert->setText(LangQText(7212, "Invert"));
    m_grid->setHorizontalHeaderLabels({QString(), LangQText(7200, "Operation")});
}

// ---- Binding and frames ---------------------------------------------------------------------------------------

TDicomImage* TGraphicFilters::Get_dicomImage() const
{
    return m_dicom;
}

void TGraphicFilters::Set_dicomImage(TDicomImage* image)
{
    // Only the current image's FrameShown is connected: each frame it shows selects that frame
    // here.
    disconnect(m_frameShown);
    m_dicom = image;
    if (image)
        m_frameShown = connectGuarded(m_messages, image, &TDicomImage::FrameShown, this, cmbChrono,
                                      [this](int frame) { SelectFrame(frame); });
    // The slider backup belongs to the previous image and is dropped.
    m_backup.reset();
    ClearChronoGrid();
    cmbChrono->clear();
    EnablePages();
    if (!image)
        return;
    // One combo item per frame, numbered from 1; an image without frames leaves the combo empty
    // and ChosenFrame at 0.
    for (int frame = 1; frame <= image->DCMimageSlices(); ++frame)
        cmbChrono->addItem(QString::number(frame));
    cmbChrono->setCurrentIndex(0);
}

int TGraphicFilters::ChosenFrame() const
{
    // The frame is the number the item shows, 0 when the combo has no current item.
    return cmbChrono->currentIndex() < 0 ? 0 : cmbChrono->currentText().toInt();
}

void TGraphicFilters::EnablePages()
{
    // Enabled while any image window is open or one is bound.
    Pages->setEnabled(OpenImageCount > 0 || m_dicom);
}

void TGraphicFilters::ReplayFrameOperations(int frame)
{
    EnablePages();
    ClearChronoGrid();
    if (!m_dicom)
        return;
    // The frame's stored operations are replayed on the image, then listed.
    showOutcome(m_dicom->Operations().Replay(frame));
    listFrame(frame);
}

// A stored record with an unknown code or channel is listed but not applied.
void TGraphicFilters::listFrame(int frame)
{
    // Inserted at the top one by one, so the frame's last record ends up first.
    for (const auto& record : FilterObjectsOfFrame(m_dicom->Operations().Records, frame))
        insertTopRow(record);
}

void TGraphicFilters::showOutcome(OperationOutcome outcome)
{
    if (outcome == OperationOutcome::Refused)
        m_messages.error(kRefusedFormat);
}

void TGraphicFilters::SelectFrame(int frame)
{
    // Frame n is item n - 1.
    cmbChrono->setCurrentIndex(frame - 1);
    ShowFrameOperations(frame);
}

void TGraphicFilters::ShowFrameOperations(int frame)
{
    ClearChronoGrid();
    if (!m_dicom)
        return;
    listFrame(frame);
}

void TGraphicFilters::cmbChronoChange()
{
    if (!m_dicom)
        return;
    const int chosen = ChosenFrame();
    // The image shows the chosen frame before its operations are listed.
    m_dicom->setDCMslice(chosen);
    ShowFrameOperations(chosen);
}

// ---- Operations -----------------------------------------------------------------------------------------------

void TGraphicFilters::ApplyFilterOperation(int code, bool record, double value, int channel)
{
    if (!m_dicom)
        return;
    OperationList& operations = m_dicom->Operations();
    const std::string name = record ? operationName(code) : std::string(); // a slider's preview is not named
    // Comparing the count before and after tells whether Apply appended a record.
    const size_t before = operations.Records.size();
    const OperationOutcome outcome = operations.Apply({code, value, channel}, record ? &name : nullptr);
    showOutcome(outcome);
    if (outcome == OperationOutcome::Cancelled)
        m_dicom->ImagingToPicture(); // the picture as it was before (a slider's preview goes too)
    // Codes from foStretchHisto on redraw the histograms after a successful apply.
    if (outcome == OperationOutcome::Applied && code >= foStretchHisto)
        DrawHistograms();
    // The record belongs to the frame chosen when the operation was: listed when the list still shows that frame.
    if (operations.Records.size() > before && operations.Records.back()->Frame == ChosenFrame())
        insertTopRow(operations.Records.back());
}

std::string TGraphicFilters::operationName(int code)
{
    // The language text for the code, with its English fallback.
    return LangQText(FilterOperationTextId(code), FilterOperationEnglish(code)).toStdString();
}

// ---- The operation list -------------------------------------------------------------------------------------

int TGraphicFilters::RowCount() const
{
    return GridRowCount(*m_grid);
}

QString TGraphicFilters::CellText(int column, int row) const
{
    return GridCellText(*m_grid, column, row);
}

void TGraphicFilters::SetCurrentRow(int row)
{
    SetGridCurrentRow(*m_grid, row, ColNumber);
}

void TGraphicFilters::insertTopRow(const std::shared_ptr<TFilterObject>& record)
{
    m_grid->insertRow(0);
    // Numbered with the row count after the insert: 1 for the first row, and the newest row at the
    // top has the highest number.
    auto* number = new FilterGridCell(QString::number(m_grid->rowCount()));
    number->Record = record;
    m_grid->setItem(0, ColNumber, number);
    m_grid->setItem(0, ColText, new FilterGridCell(QString::fromStdString(record->Text)));
}

void TGraphicFilters::ClearChronoGrid()
{
    m_grid->setRowCount(0);
}

void TGraphicFilters::btnChronoCopyClick()
{
    // An empty list or no image leaves nothing copied, and a later paste then does nothing.
    if (m_grid->rowCount() == 0 || !m_dicom) {
        m_copyWindow = nullptr;
        m_copyFrame = 0;
        return;
    }
    // Only the window and the frame are kept; the operations themselves are read at paste time.
    m_copyWindow = m_dicom;
    m_copyFrame = ChosenFrame();
}

void TGraphicFilters::btnChronoPasteClick()
{
    // A source window that has closed since the copy gives nothing.
    if (m_copyFrame == 0 || !m_copyWindow || !m_dicom)
        return;
    // Copied first because applying to the source window itself can append to the very Records
    // list being read.
    std::vector<TFilterObject> snapshot;
    for (const auto& record : FilterObjectsOfFrame(m_copyWindow->Operations().Records, m_copyFrame))
        snapshot.push_back(*record);
    // Each copied operation is applied afresh and recorded, on this window's chosen frame.
    for (const TFilterObject& record : snapshot)
        ApplyFilterOperation(record.Code, true, record.Value, record.Channel);
}

void TGraphicFilters::btnChronoDelRowClick()
{
    // Grid rows here are 0-based, -1 when no row is current.
    const int row = m_grid->currentRow();
    if (row < 0 || !m_dicom)
        return;
    WaitCursor wait;
    auto* cell = static_cast<FilterGridCell*>(m_grid->item(row, ColNumber));
    // Locked before removeRow, which deletes the cell holding the reference.
    const std::shared_ptr<TFilterObject> record = cell->Record.lock();
    m_grid->removeRow(row);
    RenumberGrid(*m_grid, ColNumber);
    // A record that has already gone only loses its row.
    if (record)
        m_dicom->Operations().Remove(record);
}

void TGraphicFilters::btnChronoEmptyClick()
{
    ClearChronoGrid();
    if (m_dicom)
        m_dicom->Operations().Clear();
}

void TGraphicFilters::spreadColumns()
{
    // Half of what the two columns leave of the grid's width goes to the text column.
    const int used = m_grid->columnWidth(ColNumber) + m_grid->columnWidth(ColText) + ColumnCount;
    // Example: 30 + 245 + 2 = 277 against a viewport 300 wide gives a share of 11 and a text
    // column of 256; the column never drops below 122, half its starting width.
    const int share = (m_grid->viewport()->width() - used) / 2;
    m_grid->setColumnWidth(ColText, std::max(kColumnWidths[ColText] / 2, m_grid->columnWidth(ColText) + share));
}

// ---- Histograms ---------------------------------------------------------------------------------------------

void TGraphicFilters::PagesChange(int index)
{
    if (!m_dicom)
        return;
    // The image computes histograms only while their page is shown.
    m_dicom->setDCMCalculateHistogram(index == kHistogramPage);
    if (index == kHistogramPage) {
        m_dicom->CalculateHistogram();
        DrawHistograms();
    }
}

void TGraphicFilters::drawHistogram(int which, const HistogramCounts& counts, int64_t pixels, QRgb colour)
{
    QImage& image = m_histogramImages[which];
    image.fill(Qt::black);
    const std::array<int32_t, 256> bars = HistogramBarHeights(counts, pixels, m_scale);
    // Bin i fills column i + 1 from the bottom edge up to its bar height, so column 0 stays black.
    for (int i = 0; i < 256; ++i)
        for (int y = kHistogramHeight - bars[i]; y < kHistogramHeight; ++y)
            image.setPixel(i + 1, y, colour);
    m_histogramLabels[which]->setPixmap(QPixmap::fromImage(image));
    // Without statistics the mean and deviation labels go blank.
    const std::optional<HistogramStatistics> s = HistogramStatisticsOf(counts);
    m_meanLabels[which]->setText(s ? QString::fromStdString(FormatHistogramFigure(s->mean)) : QString());
    m_deviationLabels[which]->setText(s ? QString::fromStdString(FormatHistogramFigure(s->deviation)) : QString());
}

void TGraphicFilters::DrawHistograms()
{
    if (!m_dicom)
        return;
    const auto& counts = m_dicom->Histograms().counts;
    // Widened before the product so that the pixel count of a large frame does not overflow int.
    const int64_t pixels = int64_t(m_dicom->DCMimageWid()) * m_dicom->DCMimageHt();
    // Counts 4, 0, 1 and 2 hold grey, red, green and blue, the same mapping histoMouseMove uses.
    drawHistogram(hGrey, counts[4], pixels, qRgb(0x80, 0x80, 0x80));
    drawHistogram(hRed, counts[0], pixels, qRgb(0xFF, 0, 0));
    drawHistogram(hGreen, counts[1], pixels, qRgb(0, 0x80, 0));
    drawHistogram(hBlue, counts[2], pixels, qRgb(0, 0, 0xFF));
}

void TGraphicFilters::ToolButtonHistoLinearClick()
{
    // The click has toggled this one; the other follows, and the pressed one gives the scale.
    ToolButtonHistoLog->setChecked(!ToolButtonHistoLinear->isChecked());
    // Example: clicking the pressed lin button releases it, log is then pressed and the scale
    // becomes logarithmic.
    m_scale = ToolButtonHistoLinear->isChecked() ? HistogramScale::Linear : HistogramScale::Logarithmic;
    DrawHistograms();
}

void TGraphicFilters::ToolButtonHistoLogClick()
{
    ToolButtonHistoLinear->setChecked(!ToolButtonHistoLog->isChecked());
    m_scale = ToolButtonHistoLog->isChecked() ? HistogramScale::Logarithmic : HistogramScale::Linear;
    DrawHistograms();
}

void TGraphicFilters::histoMouseMove(int which, int x)
{
    // Column x shows bin x - 1, matching the one-pixel offset in drawHistogram; positions outside
    // 1 to 256 are ignored.
    if (x < 1 || x > 256 || !m_dicom)
        return;
    static constexpr int kChannel[HistogramCount] = {4, 0, 1, 2};
    const int32_t count = m_dicom->Histograms().counts[kChannel[which]][x - 1];
    m_countLabels[which]->setText(LangQText(7222, "Count") + "(" + QString::number(x - 1) + "): " + QString::number(count));
}

QString TGraphicFilters::MeanText(int which) const
{
    return m_meanLabels[which]->text();
}

QString TGraphicFilters::DeviationText(int which) const
{
    return m_deviationLabels[which]->text();
}

QString TGraphicFilters::CountText(int which) const
{
    return m_countLabels[which]->text();
}

// ---- Sliders --------------------------------------------------------------------------------------------------

double TGraphicFilters::sliderValue(Slider which, int position) const
{
    // Gamma position 15 gives 1.5; contrast and brightness use the position itself.
    return which == Slider::Gamma ? position / 10.0 : position;
}

// 0 means no operation. A gamma preview is always foGammaUp with the value; the recorded choice
// compares with 1, so a gamma of 1.0 records nothing.
int TGraphicFilters::sliderCode(Slider which, double v, bool recorded) const
{
    switch (which) {
    case Slider::Contrast: return v > 0 ? foContrastUp : v < 0 ? foContrastDown : 0;
    case Slider::Brightness: return v > 0 ? foBrightnessUp : v < 0 ? foBrightnessDown : 0;
    case Slider::Gamma:
        if (!recorded)
            return foGammaUp;
        return v > 1 ? foGammaUp : v < 1 ? foGammaDown : 0;
    }
    return 0;
}

void TGraphicFilters::TrackBarEnter(Slider)
{
    // The image's state when the slider takes focus, the base every preview starts from.
    if (m_dicom)
        m_backup = m_dicom->ImagingCopy();
}

void TGraphicFilters::restoreBackup()
{
    // A move without a prior focus-in takes the backup from the current state.
    if (!m_backup)
        m_backup = m_dicom->ImagingCopy();
    // Writing the backup back before each step keeps previews from piling up: moving 0, then 20,
    // then 30 shows one step of 30, not 30 on top of 20.
    m_dicom->ImagingCopy() = *m_backup;
}

void TGraphicFilters::TrackBarChange(Slider which)
{
    SliderState& s = m_sliders[static_cast<size_t>(which)];
    const int position = s.bar->value();
    // A move to the position already previewed, or with no image, does nothing.
    if (position == s.last || !m_dicom)
        return;
    restoreBackup();
    const double v = sliderValue(which, position);
    if (const int code = sliderCode(which, v, false))
        ApplyFilterOperation(code, false, v, 0);
    else
        m_dicom->ImagingToPicture(); // back to the picture as the slider found it
    // last holds the position now previewed, so a repeated value is ignored.
    s.last = position;
    s.label->setText(which == Slider::Gamma ? QString::fromStdString(FormatGeneral(v, 15)) : QString::number(position));
}

void TGraphicFilters::TrackBarExit(Slider which)
{
    SliderState& s = m_sliders[static_cast<size_t>(which)];
    // Blocks valueChanged so the return to rest below runs no further preview.
    const QSignalBlocker quiet(s.bar);
    if (m_dicom) {
        restoreBackup();
        const double v = sliderValue(which, s.bar->value());
        // One operation with the final value is recorded; at the neutral value the picture goes
        // back as it was.
        if (const int code = sliderCode(which, v, true))
            ApplyFilterOperation(code, true, v, 0);
        else
            m_dicom->ImagingToPicture();
    }
    m_backup.reset();
    // The bar and its label return to rest for the next use.
    s.bar->setValue(s.rest);
    s.last = s.rest;
    s.label->setText(which == Slider::Gamma ? "1.0" : "0");
}

// ---- Events -----------------------------------------------------------------------------------------------------

bool TGraphicFilters::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        spreadColumns();
    // Focus entering or leaving a slider runs TrackBarEnter or TrackBarExit under runGuarded.
    for (size_t i = 0; i < m_sliders.size(); ++i)
        if (watched == m_sliders[i].bar) {
            if (event->type() == QEvent::FocusIn)
                runGuarded(m_messages, {}, [&] { TrackBarEnter(static_cast<Slider>(i)); });
            else if (event->type() == QEvent::FocusOut)
                runGuarded(m_messages, {}, [&] { TrackBarExit(static_cast<Slider>(i)); });
        }
    // The pointer's x over a histogram picture picks the bin whose count is shown.
    if (event->type() == QEvent::MouseMove)
        for (int i = 0; i < HistogramCount; ++i)
            if (watched == m_histogramLabels[i])
                histoMouseMove(i, static_cast<QMouseEvent*>(event)->position().toPoint().x());
    return QDockWidget::eventFilter(watched, event);
}

bool TGraphicFilters::event(QEvent* event)
{
    // The pages follow whether images are open each time the window is shown or activated.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        EnablePages();
    ReportFrameActivity(*this, event);
    return QDockWidget::event(event);
}

void TGraphicFilters::closeEvent(QCloseEvent* event)
{
    // Closed by the user: the window goes, and is not reopened at the next start.
    if (m_dicom)
        m_dicom->setDCMCalculateHistogram(false);
    // Cleared whichever window this is, after the bound image has stopped computing histograms.
    GraphicFiltersOpen = false;
    if (ConfFile)
        ConfFile->SetLoadGraphicFilters(false);
    QDockWidget::closeEvent(event);
}
