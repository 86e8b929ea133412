/*
 * Hosts the controls of the echocardiographic measurement steps and serves as their EchoWindow.
 * The EchoSteps object made in the constructor writes the report, status text, caption and frame
 * slider through the private overrides at the end. Buttons, commands and the main window's calls
 * are forwarded to it. Every change of the bound image ends in watchBoundImage, which keeps a
 * single connection to that image's destruction so the steps can forget it. The report is saved as
 * UTF-8 text or printed from the text edit, and the controls' panel moves between top and left.
 */
#include "imageview/ui/uEchocardiographic.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "platform/FileIo.h"
#include "platform/UiText.h"

#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uMessages.h"
#include "frame/qt/FileDialogs.h"
#include "frame/qt/FormPanel.h"
#include "frame/qt/LangText.h"
#include "imageview/ui/ToolWindowActivity.h"
#include "imageview/ui/uDicomImage.h"
#include "platform/MessageSink.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QWheelEvent>

namespace {

// The texts the measurement steps ask for by the numbers they name (EchoSteps, EchoMeasurements).
std::string stepText(int id)
{
    // Without a settings object the steps get empty texts.
    return ConfFile ? ConfFile->LangText(id) : std::string();
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// The upper panel's size across the report, at the top and at the left; the window is twice that.
constexpr int kUpperHeight = 133;
// Used when actAlignExecute puts the panel at the left, as kUpperHeight is when it stands on top.
constexpr int kUpperWidth = 253;

} // namespace

TEchocardiographic::TEchocardiographic(MessageSink& messages, TDicomImage* image, const QString& fileName,
                                       QWidget* parent)
    : QDockWidget(parent), m_messages(messages)
{
    setObjectName("Echocardiographic");
    setAttribute(Qt::WA_DeleteOnClose); // every use of the command makes a new one
    // The form comes first so that every callback the steps make into this window finds its
    // widgets built.
    buildForm();
    // The cast reaches the private EchoWindow base, which is accessible inside the class; stepText
    // gives the steps their language texts.
    m_steps = std::make_unique<EchoSteps>(static_cast<EchoWindow&>(*this), &stepText, image, QStringToPath(fileName));
    watchBoundImage();
    // Without an image the caption is empty, and SetCaption then shows the window's own translated
    // name.
    SetCaption(image ? fileName : QString());
    SetMainPanelEnabled(OpenImageCount > 0);
    // Marks the window to be reopened at the next start; closeEvent clears the mark when the user
    // closes it.
    if (ConfFile)
        ConfFile->SetLoadEchocardiographic(true);
}

TEchocardiographic::~TEchocardiographic() = default;

void TEchocardiographic::buildForm()
{
    // The panel starts 253 wide and twice the upper height, 266, tall, which fits the on-top
    // layout.
    auto* content = new FormPanel(QSize(kUpperWidth, 2 * kUpperHeight), this);
    content->setObjectName("PanelContent");
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Holds the upper panel and the report; actAlignExecute switches its direction.
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom);
    m_layout->setSpacing(2);
    outer->addLayout(m_layout, 1);

    PanelUpper = new QWidget(content);
    PanelUpper->setObjectName("PanelUpper");
    // A fixed height fits the on-top layout; actAlignExecute swaps it for a fixed width when the
    // panel moves left.
    PanelUpper->setFixedHeight(kUpperHeight);
    auto* upper = new QVBoxLayout(PanelUpper);
    upper->setContentsMargins(2, 2, 2, 2);
    upper->setSpacing(2);

    ToolBarCommands = new QToolBar(PanelUpper);
    ToolBarCommands->setObjectName("ToolBarCommands");
    struct Command {
        const char* name;
        QStyle::StandardPixmap icon;
        int hint;
        const char* english;
        void (TEchocardiographic::*run)();
    };
    // Each entry gives the action's object name, icon, hint text id with its English fallback, and
    // the handler the action runs.
    const Command commands[] = {
        {"actStop", QStyle::SP_MediaStop, 2400, "Stop the measurement", &TEchocardiographic::actStopExecute},
        {"actPrint", QStyle::SP_FileDialogDetailedView, 2401, "Print the report", &TEchocardiographic::actPrintExecute},
        {"actSave", QStyle::SP_DialogSaveButton, 2402, "Save the report", &TEchocardiographic::actSaveExecute},
        {"actTrash", QStyle::SP_TrashIcon, 2404, "Clear the report and the drawings",
         &TEchocardiographic::actTrashExecute},
        {"actAlign", QStyle::SP_ArrowLeft, 2403, "Move the panel", &TEchocardiographic::actAlignExecute},
    };
    for (const Command& c : commands) {
        auto* action = new QAction(style()->standardIcon(c.icon), QString(), this);
        action->setObjectName(c.name);
        action->setToolTip(LangQText(c.hint, c.english));
        connectGuarded(m_messages, action, &QAction::triggered, this, action, c.run);
        ToolBarCommands->addAction(action);
    }
    upper->addWidget(ToolBarCommands);

    ToolBarModality = new QToolBar(PanelUpper);
    ToolBarModality->setObjectName("ToolBarModality");
    cmbModality = new QComboBox(ToolBarModality);
    cmbModality->setObjectName("cmbModality");
    // The items' order, 0 to 2, matches the order in which the three panels are added to
    // PanelModality below.
    cmbModality->addItems({LangQText(302, "M-mode"), LangQText(306, "B-mode"), LangQText(312, "Doppler")});
    ToolBarModality->addWidget(cmbModality);
    upper->addWidget(ToolBarModality);

    PanelModality = new QStackedWidget(PanelUpper);
    PanelModality->setObjectName("PanelModality");
    auto* mmode = new QWidget(PanelModality);
    mmode->setObjectName("PanelMMode");
    auto* mmodeRow = new QHBoxLayout(mmode);
    mmodeRow->setContentsMargins(0, 0, 0, 0);
    mmodeRow->addWidget(measurementButton(mmode, "btnMModeSX", ekMModeSX));
    mmodeRow->addWidget(measurementButton(mmode, "btnMModeVSN", ekMModeVSN));
    mmodeRow->addWidget(measurementButton(mmode, "btnMMode", ekMMode));
    mmodeRow->addStretch();

    auto* bmode = new QWidget(PanelModality);
    bmode->setObjectName("PanelBMode");
    auto* bmodeRows = new QVBoxLayout(bmode);
    bmodeRows->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(measurementButton(bmode, "btnBModeVTD", ekBModeVTD));
    buttons->addWidget(measurementButton(bmode, "btnMModeVTS", ekBModeVTS));
    buttons->addWidget(measurementButton(bmode, "btnBMode", ekBMode));
    buttons->addWidget(measurementButton(bmode, "btnSimpson", ekSimpson));
    buttons->addStretch();
    bmodeRows->addLayout(buttons);
    auto* frames = new QHBoxLayout;
    lblSlices = new QLabel(LangQText(322, "Frame"), bmode);
    lblSlices->setObjectName("lblSlices");
    hscrollSlices2 = new QScrollBar(Qt::Horizontal, bmode);
    hscrollSlices2->setObjectName("hscrollSlices2");
    // A one-frame range until the steps call ShowSlider with the image's frame count.
    hscrollSlices2->setRange(1, 1);
    lblSliceNumber = new QLabel("1", bmode);
    lblSliceNumber->setObjectName("lblSliceNumber");
    lblSliceNumber->setMinimumWidth(24);
    frames->addWidget(lblSlices);
    frames->addWidget(hscrollSlices2, 1);
    frames->addWidget(lblSliceNumber);
    bmodeRows->addLayout(frames);
    chkSimpson = new QCheckBox(LangQText(311, "Show the Simpson discs"), bmode);
    chkSimpson->setObjectName("chkSimpson");
    bmodeRows->addWidget(chkSimpson);

    auto* doppler = new QWidget(PanelModality);
    doppler->setObjectName("PanelDoppler");
    auto* dopplerRow = new QHBoxLayout(doppler);
    dopplerRow->setContentsMargins(0, 0, 0, 0);
    dopplerRow->addWidget(measurementButton(doppler, "btnDoppler", ekDoppler));
    dopplerRow->addStretch();

    PanelModality->addWidget(mmode);
    PanelModality->addWidget(bmode);
    PanelModality->addWidget(doppler);
    upper->addWidget(PanelModality, 1);
    // Item 0 the M-mode panel, item 1 the B-mode panel, any other the Doppler panel.
    connectGuarded(m_messages, cmbModality, &QComboBox::currentIndexChanged, this, this,
            [this](int item) { PanelModality->setCurrentIndex(item == 0 ? 0 : item == 1 ? 1 : 2); });
    cmbModality->setCurrentIndex(0);
    // Moves made by ShowSlider happen with m_showingSlider set, so only the user's moves reach the
    // steps; without the guard each programmatic update would come back as a new frame choice.
    connectGuarded(m_messages, hscrollSlices2, &QScrollBar::valueChanged, this, {9958, "Frame"}, [this](int value) {
        if (!m_showingSlider)
            m_steps->SliderChanged(value);
    });
    m_layout->addWidget(PanelUpper);

    // Read-only: lines come only from AddReportLine, and its plain text is what SaveReport writes.
    txtStatusMisure = new QTextEdit(content);
    txtStatusMisure->setObjectName("txtStatusMisure");
    txtStatusMisure->setReadOnly(true);
    m_layout->addWidget(txtStatusMisure, 1);

    StatusBar = new QStatusBar(content);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar);
    StatusPanel0->setObjectName("StatusPanel0");
    StatusBar->addWidget(StatusPanel0, 1);
    outer->addWidget(StatusBar);

    // Docked beside other tool windows the form may get less room than its controls need: it scrolls then,
    // rather than making the main window grow.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("ScrollContent");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget the content follows the scroll area's size until it reaches its own
    // minimum, after which it scrolls.
    scroll->setWidget(content);
    setWidget(scroll);
}

QPushButton* TEchocardiographic::measurementButton(QWidget* panel, const char* name, int kind)
{
    // The button's caption and the measurement it starts both come from the same kind.
    auto* button = new QPushButton(qs(EchoButtonCaption(kind, &stepText)), panel);
    button->setObjectName(name);
    connectGuarded(m_messages, button, &QPushButton::clicked, this, button, [this, kind] { m_steps->Start(kind); });
    return button;
}

// ---- The main window's calls ------------------------------------------------------------------------------

void TEchocardiographic::BindImage(const QString& fileName, TDicomImage* image)
{
    m_steps->BindImage(QStringToPath(fileName), image);
    // The binding may have changed, so the destruction watch is renewed.
    watchBoundImage();
}

TDicomImage* TEchocardiographic::BoundImage() const
{
    // A bound image that is not a TDicomImage, or no bound image, yields null.
    return dynamic_cast<TDicomImage*>(m_steps->BoundImage());
}

// An image window that goes without its closing being told is forgotten before it is gone.
void TEchocardiographic::watchBoundImage()
{
    // Only the current binding is watched: the previous connection goes first, and with no bound
    // image no new one is made.
    disconnect(m_imageGone);
    TDicomImage* image = BoundImage();
    if (!image)
        return;
    // The EchoImage pointer is taken now because destroyed is emitted from QObject's destructor,
    // after the TDicomImage part is gone; the lambda hands this captured pointer to ForgetImage.
    EchoImage* bound = image;
    m_imageGone = connectGuarded(m_messages, image, &QObject::destroyed, this, this, [this, bound] { m_steps->ForgetImage(bound); });
}

void TEchocardiographic::ImageActivated(TDicomImage* image)
{
    m_steps->ImageActivated(image);
    // Activation can change the binding, hence the renewed watch; ImageClosed below does the same.
    watchBoundImage();
}

void TEchocardiographic::ImageClosed()
{
    m_steps->ImageClosed();
    watchBoundImage();
}

void TEchocardiographic::SetSlice(int frame)
{
    m_steps->SetSlice(frame);
}

void TEchocardiographic::RedrawSimpsonAxis()
{
    m_steps->RedrawSimpsonAxis();
}

void TEchocardiographic::HandleMouseUp()
{
    m_steps->HandleMouseUp();
}

void TEchocardiographic::SetCaption(const QString& fileName)
{
    // Only the last path component is kept, so "scans/heart.dcm" gives "heart.dcm"; an empty name
    // gives an empty result and the translated default title.
    const QString name = QFileInfo(fileName).fileName();
    setWindowTitle(name.isEmpty() ? LangQText(2405, "Echocardiographic measurements") : name);
}

void TEchocardiographic::SetMainPanelEnabled(bool enabled)
{
    // Only the measurement controls are disabled; the report and its commands stay usable.
    PanelUpper->setEnabled(enabled);
}

// ---- Commands -------------------------------------------------------------------------------------------

void TEchocardiographic::actStopExecute()
{
    m_steps->Stop();
}

void TEchocardiographic::actTrashExecute()
{
    // The steps are told whether any image window is open.
    m_steps->Trash(OpenImageCount > 0);
}

void TEchocardiographic::actSaveExecute()
{
    FileDialogRequest request;
    request.filters = {FileFilter("Text file", "*.txt")};
    request.defaultSuffix = "txt";
    request.purpose = "echo-report";
    const QString chosen = AskForSaveFile(this, m_messages, request);
    // An empty answer writes nothing.
    if (!chosen.isEmpty())
        SaveReport(chosen);
}

bool TEchocardiographic::SaveReport(const QString& fileName)
{
    QString text = txtStatusMisure->toPlainText();
    // A trailing line break is added only to a non-empty report, so an empty report writes a
    // zero-byte file.
    if (!text.isEmpty())
        text += '\n';
    const QByteArray bytes = text.toUtf8();
    std::string error;
    if (!WriteFileAtomically(QStringToPath(fileName),
            std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())), error)) {
        // The user sees the path and the writer's error text, and the caller gets false.
        m_messages.error(UiText(9612, "The report cannot be written: %1\n\n%2", {QStringToPath(fileName), error}));
        return false;
    }
    return true;
}

void TEchocardiographic::actPrintExecute()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // Printing happens only when the user accepts the dialog.
    if (dialog.exec() == QDialog::Accepted)
        PrintReport(printer);
}

void TEchocardiographic::PrintReport(QPagedPaintDevice& printer) const
{
    // QTextDocument::print lays the report out over the printer's pages, bold lines included.
    txtStatusMisure->document()->print(&printer);
}

void TEchocardiographic::actAlignExecute()
{
    // Each call flips the panel. On top the layout stacks, the width limits left by setFixedWidth
    // are lifted, the height is fixed at 133 and the window resized to 266 tall. At the left the
    // layout runs left to right, the height limits are lifted, the width is fixed at 253 and the
    // window made 506 wide. The limits must be lifted first because setFixedWidth and
    // setFixedHeight set both the minimum and the maximum.
    m_upperOnTop = !m_upperOnTop;
    if (m_upperOnTop) {
        m_layout->setDirection(QBoxLayout::TopToBottom);
        PanelUpper->setMinimumWidth(0);
        PanelUpper->setMaximumWidth(QWIDGETSIZE_MAX);
        PanelUpper->setFixedHeight(kUpperHeight);
        resize(width(), 2 * kUpperHeight);
    } else {
        m_layout->setDirection(QBoxLayout::LeftToRight);
        PanelUpper->setMinimumHeight(0);
        PanelUpper->setMaximumHeight(QWIDGETSIZE_MAX);
        PanelUpper->setFixedWidth(kUpperWidth);
        resize(2 * kUpperWidth, height());
    }
}

// ---- The window -----------------------------------------------------------------------------------------

bool TEchocardiographic::event(QEvent* event)
{
    ReportFrameActivity(*this, event);
    return QDockWidget::event(event);
}

void TEchocardiographic::closeEvent(QCloseEvent* event)
{
    // Closed by the user: not reopened at the next start.
    if (ConfFile)
        ConfFile->SetLoadEchocardiographic(false);
    QDockWidget::closeEvent(event);
}

// The wheel over the window turns the bound image's frames, as the wheel over the image does.
void TEchocardiographic::wheelEvent(QWheelEvent* event)
{
    // The same event object goes synchronously to the bound image; with no bound image the wheel
    // does nothing.
    if (TDicomImage* image = BoundImage())
        QApplication::sendEvent(image, event);
    // Accepted whether or not an image took it, so the wheel does not go on to this window's
    // parent.
    event->accept();
}

// ---- What the steps show ------------------------------------------------------------------------------------

void TEchocardiographic::AddReportLine(const std::string& text, bool bold)
{
    // A cursor at the document's end, where each new line goes.
    QTextCursor cursor(txtStatusMisure->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    // A fresh document already holds one empty block, so the first line goes into it with its
    // format set; each later line opens a new block. Without this count the report would begin
    // with an empty line.
    if (m_reportLines > 0)
        cursor.insertBlock(QTextBlockFormat(), format);
    else
        cursor.setBlockCharFormat(format);
    cursor.insertText(qs(text), format);
    ++m_reportLines;
}

void TEchocardiographic::ClearReport()
{
    txtStatusMisure->clear();
    // With the count back at 0 the next line reuses the document's first block.
    m_reportLines = 0;
}

void TEchocardiographic::ScrollReportToEnd()
{
    QScrollBar* bar = txtStatusMisure->verticalScrollBar();
    // Keeps the newest lines in view.
    bar->setValue(bar->maximum());
}

void TEchocardiographic::ShowStatus(const std::string& text)
{
    StatusPanel0->setText(qs(text));
}

void TEchocardiographic::ShowCaption(const std::string& text)
{
    SetCaption(qs(text));
}

void TEchocardiographic::ShowSlider(int value, int maximum, bool enabled)
{
    // setRange can clamp the value, and both calls can emit valueChanged; the flag makes the
    // slider's handler ignore them.
    m_showingSlider = true;
    hscrollSlices2->setRange(1, maximum);
    hscrollSlices2->setValue(value);
    hscrollSlices2->setEnabled(enabled);
    m_showingSlider = false;
    lblSliceNumber->setText(QString::number(value));
}

void TEchocardiographic::LogLines(const std::vector<std::string>& lines)
{
    // The lines go straight to the program's log file.
    LogFile::instance().addLines(lines);
}

bool TEchocardiographic::SectionsShown() const
{
    // The steps read the disc check box through this.
    return chkSimpson->isChecked();
}

bool TEchocardiographic::ProgramClosing() const
{
    // The program-wide closing flag, read by the steps.
    return AppClosing;
}
