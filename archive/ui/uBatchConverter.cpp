/*
 * Builds the batch converter on top of TBatchWindow: a subfolder box in the source row, and a
 * format list and an organize box above the middle layout, with the organize panel hidden until
 * that box is checked. The format list keeps m_exportFormat, which ConvertOneFile turns back into
 * an ExportFormat for every file. Checking the organize box, or choosing a destination while it is
 * checked, loads the destination's template into the panel. Each file goes to ConvertFile through
 * BasketEngine, which wraps the preview basket or a hidden engine made for that file alone,
 * together with the panel's naming template and, when organizing, OrganizeDB(). The constructor
 * registers the window as the one BatchConverter returns.
 */
#include "archive/ui/uBatchConverter.h"

#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/WorkProgress.h"
#include "archive/core/uOrganizeDB.h"
#include "archive/core/EditorHeader.h"
#include "archive/ui/OrganizePanel.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/ui/uPreview.h"
#include "frame/qt/LangText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <clocale>
#include <stdexcept>

namespace {

// A function-local static, made on first use. QPointer clears itself when its converter is
// destroyed, so BatchConverter gives null both before any converter is built and after the last
// one is gone, never a dangling pointer.
QPointer<TBatchConverter>& converterInstance()
{
    static QPointer<TBatchConverter> converter;
    return converter;
}

// The frames of a file through a basket's engine, read quietly: a file it cannot read or show is skipped and
// listed, never told in a box that would stop the run.
class BasketEngine final : public ConversionEngine {
public:
    // Quiet messages are switched on here and off in the destructor, so they last exactly as long
    // as the engine. Copying is deleted because a copy's destructor would turn them off while the
    // first engine was still working.
    explicit BasketEngine(TPreview& basket) : m_basket(basket) { m_basket.setQuietMessages(true); }
    ~BasketEngine() override { m_basket.setQuietMessages(false); }
    BasketEngine(const BasketEngine&) = delete;
    BasketEngine& operator=(const BasketEngine&) = delete;
    bool Load(const std::string& path) override
    {
        const bool loaded = m_basket.LoadQuietly(PathToQString(path));
        // A successful load clears the cause, so a failed frame or load is never reported with the
        // refusal left over from an earlier file.
        m_failure = loaded ? std::string() : m_basket.LoadRefusalCause();
        return loaded;
    }
    std::string Failure() const override { return m_failure; }
    int FrameCount() const override { return m_basket.DCMimageSlices(); }
    bool SaveFrame(int frame, const std::string& path) override
    {
        // The frame is selected first; SliceShown then tells whether that selection actually
        // reached the screen.
        m_basket.setDCMslice(frame);
        // A frame that cannot be shown is not saved: the picture would still be the frame before.
        if (!m_basket.SliceShown()) {
            m_failure = UiText(9791, "frame %1 cannot be shown.", {std::to_string(frame)});
            return false;
        }
        const bool saved = m_basket.Set_DCMsaveToFile(PathToQString(path));
        if (!saved)
            m_failure = UiText(9792, "frame %1 was not saved as %2.", {std::to_string(frame), path});
        WorkProgress::Paint(); // the windows keep painting through a file of many frames
        return saved;
    }
    int ImageWidth() const override { return m_basket.DCMimageWid(); }
    int ImageHeight() const override { return m_basket.DCMimageHt(); }

private:
    TPreview& m_basket;
    std::string m_failure;
};

} // namespace

TBatchConverter* BatchConverter()
{
    return converterInstance();
}

TBatchConverter::TBatchConverter(MessageSink& messages, QWidget* parent) : TBatchWindow(messages, {5541, "Converted:"}, parent)
{
    setObjectName("BatchConverter");
    // This sets the numeric locale of the whole process, not only of this window.
    std::setlocale(LC_NUMERIC, "C"); // numbers are written with '.'
    chkSubdirectory = new QCheckBox(this);
    chkSubdirectory->setObjectName("chkSubdirectory");
    chkSubdirectory->setChecked(true);
    SourceRow()->addWidget(chkSubdirectory);

    auto* options = new QHBoxLayout;
    m_formatLabel = new QLabel(this);
    m_formatLabel->setObjectName("lblExportFormat");
    cmbExportFormat = new QComboBox(this);
    cmbExportFormat->setObjectName("cmbExportFormat");
    for (const std::string& name : ExportFormatNames())
        cmbExportFormat->addItem(QString::fromStdString(name));
    // This runs before the connect below, so it does not call cmbExportFormatChange;
    // m_exportFormat keeps its initial value until the user picks another entry.
    cmbExportFormat->setCurrentIndex(0);
    chkOrganizeFiles = new QCheckBox(this);
    chkOrganizeFiles->setObjectName("chkOrganizeFiles");
    options->addWidget(m_formatLabel);
    options->addWidget(cmbExportFormat);
    options->addWidget(chkOrganizeFiles);
    options->addStretch();
    MiddleLayout()->insertLayout(0, options);
    // The panel stays hidden until chkOrganizeFilesClick shows it.
    Panel->setVisible(false);

    connectGuarded(Messages(), cmbExportFormat, &QComboBox::currentTextChanged, this, this,
        &TBatchConverter::cmbExportFormatChange);
    // The clicked signal fires only on a user click, not when code calls setChecked, so setting
    // the box from code loads no template.
    connectGuarded(Messages(), chkOrganizeFiles, &QCheckBox::clicked, this, chkOrganizeFiles,
        &TBatchConverter::chkOrganizeFilesClick);
    connectGuarded(Messages(), chkSubdirectory, &QCheckBox::toggled, this, chkSubdirectory, [this] { ListSourceFiles(); });
    initLanguageControls();
    // This is set last, once every control exists.
    converterInstance() = this;
}

TBatchConverter::~TBatchConverter() = default;

void TBatchConverter::initLanguageControls()
{
    setWindowTitle(LangQText(5546, "Batch conversion"));
    initSharedCaptions({5540, "Converted files"});
    chkSubdirectory->setText(LangQText(5543, "Include subfolders"));
    m_formatLabel->setText(LangQText(5544, "Export format"));
    chkOrganizeFiles->setText(LangQText(5545, "Organize the files"));
}

void TBatchConverter::cmbExportFormatChange()
{
    m_exportFormat = cmbExportFormat->currentText().toStdString();
}

void TBatchConverter::chkOrganizeFilesClick()
{
    const bool organize = chkOrganizeFiles->isChecked();
    Panel->setVisible(organize);
    // The window is resized to fit, so it grows when the panel appears and shrinks when the panel
    // is hidden.
    adjustSize();
    if (organize)
        LoadDestinationTemplate();
}

void TBatchConverter::ChooseDestination(const std::string& folder)
{
    // The base class runs first, so the new folder is already chosen when the template is loaded.
    TBatchWindow::ChooseDestination(folder);
    if (Organizing())
        LoadDestinationTemplate();
}

bool TBatchConverter::Organizing() const
{
    return chkOrganizeFiles->isChecked();
}

bool TBatchConverter::IncludeSubfolders() const
{
    return chkSubdirectory->isChecked();
}

void TBatchConverter::PrepareRun()
{
    // The catalogue is prepared once per run, and only when organizing.
    if (Organizing())
        PrepareCatalogue();
}

BatchFileResult TBatchConverter::ConvertOneFile(const std::string& path)
{
    // The name comes from the list, so an unknown name can only be a program error, not a user
    // error.
    const std::optional<ExportFormat> format = ExportFormatOf(m_exportFormat);
    if (!format) // the list holds no other
        throw std::logic_error("Unknown export format " + m_exportFormat);
    // The basket's engine, or a hidden one for this file alone.
    std::unique_ptr<TPreview> hidden;
    // hidden is declared before engine, so it is destroyed after it; the engine's destructor still
    // calls setQuietMessages on a live basket.
    TPreview* basket = PreviewBasket();
    if (!basket) {
        hidden = TPreview::MakeHiddenEngine(Messages());
        basket = hidden.get();
    }
    BasketEngine engine(*basket);
    EditorHeader header(Messages());
    ConversionRun run;
    run.format = *format;
    run.destination = DestinationFolder();
    run.organize = Organizing();
    run.naming = Panel->Template();
    // When not organizing, keepExisting stays false whatever radio button is checked.
    run.keepExisting = run.organize && Panel->KeepExisting(); // the choice is on the organize panel
    // The catalogue is passed only when organizing; otherwise ConvertFile gets null.
    return ConvertFile(path, engine, header, run, run.organize ? OrganizeDB() : nullptr);
}
