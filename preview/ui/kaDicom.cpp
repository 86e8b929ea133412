/*
 * Implements the preview's image control, which hosts the engine, shows its picture in a scroll
 * area, writes the patient block over it and joins single-frame files into a series. Engine calls
 * that rebuild the picture run inside frozen, so the control paints nothing half built.
 * pictureChanged resizes the picture control, and showArea renders the visible area, adds the
 * block when the overlay is on and refreshes the tools' kept copy. Scrolling or a viewport resize
 * renders again only when showsTheView finds the shown area no longer covers the view.
 */
#include "preview/ui/kaDicom.h"

#include "imagefiles/HeaderFields.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/QPainterCanvas.h"
#include "imageview/qt/ToolMouse.h"
#include "preview/core/ControlRules.h"
#include "preview/core/ToolGeometry.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <clocale>
#include <filesystem>
#include <limits>

namespace {

QString nameWithoutFolder(const std::string& path)
{
    // Returns the file-name part, its native bytes turned into a QString by PathToQString.
    return PathToQString(std::filesystem::path(path).filename().native());
}

// "MS Sans Serif" where the system has it, else the system's own font, at `points`; drawn without smoothing so
// that a block drawn again in another colour covers the one before exactly.
QFont blockFont(int points)
{
    // The face lookup runs once, on the first call.
    static const bool hasFace = QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"));
    QFont font = hasFace ? QFont(QStringLiteral("MS Sans Serif")) : QApplication::font();
    font.setPointSize(points);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Holds a widget's painting for as long as it lives, and lets it paint again as it was before.
class UpdatesHeld {
public:
    // Remembers whether updates were on, so a hold nested in another does not turn them back on
    // when it ends.
    explicit UpdatesHeld(QWidget* widget) : m_widget(widget), m_was(widget->updatesEnabled())
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~UpdatesHeld() { m_widget->setUpdatesEnabled(m_was); }
    UpdatesHeld(const UpdatesHeld&) = delete;
    UpdatesHeld& operator=(const UpdatesHeld&) = delete;

private:
    QWidget* m_widget;
    bool m_was;
};

} // namespace

namespace {

// KX_Preview's tools keep no records and write the length of a line beside it; the polygon's and the line's
// handles are white, the picked one yellow.
constexpr ToolStyle kPreviewTools{.records = false, .lengthLabels = true, .spotColor = 0xFFFFFF, .activeColor = 0x00FFFF};

} // namespace

TkaDicom::TkaDicom(MessageSink& messages, QWidget* parent)
    : ImageHostWidget(messages, kPreviewTools, parent), m_messages(messages)
{
    // Only the picture's mouse starts disabled. m_handlers is a second ToolMouse over the same
    // tools and pointer mapping.
    m_pictureMouse = std::make_unique<ToolMouse>(m_tools, [this](QPoint p) { return pointerAt(p); });
    m_pictureMouse->OnDoubleClick = [this](QPoint p) { ImageDblClick(p); };
    m_pictureMouse->Enabled = false;
    m_handlers = std::make_unique<ToolMouse>(m_tools, [this](QPoint p) { return pointerAt(p); });
    // Numbers are formatted and parsed with the C locale's decimal point.
    std::setlocale(LC_NUMERIC, "C");
    setObjectName("kaDicom");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName("ScrollBox");
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidgetResizable(false);
    layout->addWidget(ScrollBox);
    ScrollBox->viewport()->installEventFilter(this);
    // A move of either scroll bar calls viewMoved, which renders again once the view leaves the
    // shown area.
    for (QScrollBar* bar : {ScrollBox->horizontalScrollBar(), ScrollBox->verticalScrollBar()})
        connectGuarded(m_messages, bar, &QScrollBar::valueChanged, this, "", [this] { viewMoved(); });
    // The picture control is made without a parent; setWidget hands it to the scroll area, which
    // then owns it.
    Image = new ImageControl(*m_pictureMouse, nullptr);
    Image->setObjectName("Image");
    ScrollBox->setWidget(Image);
    setFocusPolicy(Qt::ClickFocus);

    // The engine's starting settings: multiple-file loading off, recommended contrast, smoothing
    // and overlay on, and zoom at 100 percent. ColorScheme then applies scheme 1.
    m_engine.DCMtool = 1;
    m_engine.DCMlineMM = 0;
    m_engine.DCMloadMultipleFiles = false;
    m_engine.DCMuseRecommendedContrast = true;
    m_engine.DCMbestFitZoom = false;
    m_engine.DCMcolorScheme = 1;
    m_engine.DCMoverlayOn = true;
    m_engine.DCMoverlayColor = 0;
    m_engine.DCMsmoothOn = true;
    m_engine.NotLoaded = false;
    m_engine.DCMzoomPct = 100;
    m_engine.ColorScheme();
    m_tools.CurrentFreehand = MakePreviewFreehand();
    m_tools.DCMshapeColor = 0;
    resize(100, 100);
}

TkaDicom::~TkaDicom()
{
    m_engine.UnloadImages();
    m_engine.ReleaseDICOMmemory();
}

// ---- The engine's host ----------------------------------------------------------------------------------

void TkaDicom::pictureChanged(const Picture&, PictureSize control)
{
    Image->resize(control.width, control.height);
    showArea(areaToShow(control));
}

void TkaDicom::showArea(const QRect& area)
{
    // The block is drawn onto the rendered area before it is handed over, so the copy keepShown
    // takes carries the block too.
    QImage image = RenderedArea(*Image, area);
    if (!image.isNull() && m_engine.DCMoverlayOn)
        drawBlock(image, area.topLeft());
    Image->setPicture(std::move(image), area.topLeft());
    // The picture control gets the same control-to-picture scale that drawBlock uses for the frame
    // labels.
    const QPointF scale = SurfaceScale(m_engine.ControlSize(), m_engine.ZoomedPictureSize());
    Image->setScale(scale.x(), scale.y());
    // The tools start again from the picture as rebuilt (another window, zoom or frame), except from the
    // magnifier's, which its release takes away again.
    if (m_layerBackup && !(m_tools.Dragging() && m_engine.DCMtool == itMagnifier))
        keepShown();
}

void TkaDicom::viewMoved()
{
    // Nothing is rendered while the engine has no picture.
    if (!m_engine.picture().empty() && !showsTheView(Image->area()))
        showArea(areaToShow(m_engine.ControlSize()));
}

void TkaDicom::keepShown()
{
    // The origin is kept with the copy, so the tools know where the shown area starts.
    m_layerBackup = Image->picture();
    m_layerBackupOrigin = Image->origin();
}

void TkaDicom::setCaption(const std::string& fileName)
{
    m_caption = nameWithoutFolder(fileName);
    setWindowTitle(m_caption);
}

void TkaDicom::imageAccepted()
{
    m_accepted = true;
    // Any earlier series is dropped. A new one is looked for only when multiple-file loading is on
    // and the image has one sample, no palette, and one frame by both frame count and depth.
    m_series.clear();
    const DICOMdata& h = m_engine.Header;
    if (m_engine.DCMloadMultipleFiles && h.SamplesPerPixel < 2 && m_engine.Palettes.Red.empty() &&
        m_engine.FrameCount < 2 && h.ZDim < 2)
        LoadFiles();
}

SeriesFrame TkaDicom::seriesFrame(int b) const
{
    // Frames are numbered from 1. A number beyond the files or the records gives an empty frame,
    // so a list made without a join yields nothing.
    if (b < 1 || b > static_cast<int>(m_series.SeriesFiles.size()) || b > static_cast<int>(m_series.SeriesRecords.size()))
        return {};
    const SeriesRecord& r = m_series.SeriesRecords[static_cast<size_t>(b - 1)];
    // The path joins the engine's folder and the stored name, and comes with the record's pixel
    // start and window width.
    return {m_engine.FileFolder + m_series.SeriesFiles[static_cast<size_t>(b - 1)], r.ImageStart, r.WindowWidth};
}

ReaderSwitches TkaDicom::readerSwitches() const
{
    return {.ReportInterfileNumbers = true, .KeepPictureOnJpegSize = true};
}

void TkaDicom::frozen(const std::function<void()>& rebuild)
{
    // Updates stay off through the whole rebuild and return to their earlier state even if rebuild
    // throws.
    const UpdatesHeld held(this);
    rebuild();
}

// ---- The block -------------------------------------------------------------------------------------------

std::vector<BlockLine> TkaDicom::blockLines(int pictureWidth, QSize control) const
{
    // The font follows the zoomed picture's tile width: 512 pixels in 5 columns is 102 per tile,
    // so 8 points.
    const int points = BlockFontSize(pictureWidth, m_engine.DCMmosaicCols);
    const QFontMetrics metrics(blockFont(points));
    return BlockLines(m_engine.Header, OverlayPosition, control.width(), control.height(), points,
                      [&metrics](std::string_view text) {
                          // Widths are measured in the same unsmoothed font that drawBlock writes
                          // with, so the right corners' inset matches the drawn text.
                          return metrics.horizontalAdvance(
                              QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
                      });
}

std::vector<BlockLine> TkaDicom::CurrentBlockLines() const
{
    return blockLines(m_engine.ZoomedPictureSize().width, Image->size());
}

// The frame labels lie on the picture as drawn on at the zoom, the block's lines on the picture control.
void TkaDicom::drawBlock(QImage& image, QPoint origin) const
{
    const int pictureWidth = m_engine.ZoomedPictureSize().width;
    const int points = BlockFontSize(pictureWidth, m_engine.DCMmosaicCols);
    const QFont font = blockFont(points);
    const QFontMetrics metrics(font);
    QPainter painter(&image);
    // The translation maps picture-control coordinates onto an image whose top-left is `origin`;
    // the clipboard copy passes (0, 0).
    painter.translate(-origin);
    painter.setFont(font);
    painter.setPen(ToQColor(m_engine.DCMoverlayColor));
    auto write = [&](int x, int y, const std::string& text) {
        // Positions are each line's top-left corner, so the baseline sits one ascent below.
        painter.drawText(QPoint(x, y + metrics.ascent()), QString::fromStdString(text));
    };
    // A file of several frames labels its tiles with its depth; a single-frame file uses the
    // number of series candidates.
    const int total = BlockFrameTotal(m_engine.Header.ZDim, m_series.SeriesCandidates);
    // The labels are drawn under the control-to-picture scale inside save and restore, so the
    // block's lines after them stay unscaled.
    painter.save();
    const QPointF scale = SurfaceScale(m_engine.ControlSize(), m_engine.ZoomedPictureSize());
    painter.scale(scale.x(), scale.y());
    for (const OverlayText& label : m_engine.MosaicLabels(total))
        write(label.x, label.y, label.text);
    painter.restore();
    for (const BlockLine& line : blockLines(pictureWidth, Image->size()))
        write(line.x, line.y, line.text);
}

void TkaDicom::OverlayData()
{
    // Draws in place on the picture already shown, on top of what is there, then repaints.
    QImage& image = Image->picture();
    if (image.isNull())
        return;
    drawBlock(image, Image->origin());
    Image->update();
}

const QImage& TkaDicom::ShownPicture() const
{
    return Image->picture();
}

// ---- Properties -----------------------------------------------------------------------------------------

QString TkaDicom::DCMfilename() const
{
    return PathToQString(m_engine.FileName);
}

void TkaDicom::setDCMfilename(const QString& name)
{
    LoadData(QStringToPath(name));
}

bool TkaDicom::OpenDicom(const QString& fileName)
{
    return LoadData(QStringToPath(fileName));
}

bool TkaDicom::LoadData(const std::string& fileName, const LoadDataOptions& options)
{
    bool found = false;
    m_accepted = false;
    // m_accepted is cleared first and set by imageAccepted during the engine's load, which tells
    // an accepted medical image from other files that load.
    frozen([&] { found = m_engine.LoadData(fileName, options); });
    // A file that was read but not accepted as a medical image (a picture, a failure) has no series.
    if (found && !m_accepted)
        m_series.clear();
    followBackup(found);
    return found;
}

void TkaDicom::setDCMslice(int slice)
{
    // A header not read, or a slice outside 1 to ImageSlices, leaves the view as it is.
    if (!m_engine.HeaderOK || slice < 1 || slice > m_engine.ImageSlices())
        return;
    frozen([&] { m_engine.DisplayImage(false, slice, m_engine.DCMwinWidth, m_engine.DCMwinCenter); });
    m_engine.KeepCleanCopies(false);
    followBackup(true);
}

void TkaDicom::setDCMwinWidth(double width)
{
    frozen([&] { m_engine.SetWinWidth(width); });
}

void TkaDicom::setDCMwinCenter(double centre)
{
    frozen([&] { m_engine.SetWinCenter(centre); });
}

void TkaDicom::setDCMuseRecommendedContrast(bool on)
{
    m_engine.DCMuseRecommendedContrast = on;
    // The shown slice is kept in `shown` and DCMslice zeroed before DisplayImage is given it
    // again, the same order NextFrame and PreviousFrame use.
    const int shown = m_engine.DCMslice;
    m_engine.DCMslice = 0;
    frozen([&] { m_engine.DisplayImage(false, shown, -1, 0); });
}

void TkaDicom::setDCMcolorScheme(int scheme)
{
    m_engine.DCMcolorScheme = scheme;
    m_engine.ColorScheme();
    RedrawSlice();
}

void TkaDicom::setDCMzoomPct(int percent)
{
    frozen([&] { m_engine.SetZoomPct(percent); });
}

void TkaDicom::setDCMbestFitZoom(bool on)
{
    frozen([&] { m_engine.SetBestFitZoom(on); });
}

void TkaDicom::setDCMsmoothOn(bool on)
{
    frozen([&] { m_engine.SetSmoothOn(on); });
}

void TkaDicom::setDCMmosaicCols(int cols)
{
    m_engine.DCMmosaicCols = cols;
    RedrawSlice();
}

// The whole picture as shown; one zoomed too far to make at once is not copied (the engine says so).
bool TkaDicom::DCMcopyImage2Clipboard()
{
    const QImage shown = WholeShown(*Image, [this](QImage& image) {
        if (m_engine.DCMoverlayOn)
            drawBlock(image, {});
    });
    // Returns true even when nothing was copied.
    if (!shown.isNull())
        QApplication::clipboard()->setImage(shown);
    return true;
}

bool TkaDicom::DCMcopyHeader2Clipboard()
{
    // An empty header text copies nothing and returns false.
    if (m_engine.HeaderText.empty())
        return false;
    QApplication::clipboard()->setText(QString::fromStdString(m_engine.HeaderText));
    return true;
}

void TkaDicom::setDCMshapeColor(ColorValue colour)
{
    // A negative colour is ignored.
    if (colour >= 0)
        m_tools.DCMshapeColor = colour;
}

// ---- The series -----------------------------------------------------------------------------------------

void TkaDicom::LoadFileList()
{
    ::LoadFileList(m_series, m_engine.Header, m_engine.FileFolder);
}

// The opened name goes without its folder, since LoadFiles compares it with the listed names.
void TkaDicom::LoadFiles()
{
    ::LoadFiles(m_series, m_engine.Header, m_engine.FileFolder,
                std::filesystem::path(m_engine.FileName).filename().string());
}

// ---- Frames and views -----------------------------------------------------------------------------------

void TkaDicom::NextFrame()
{
    // Stepping first leaves any mosaic for a single tile from slice 1 to 1.
    m_engine.DCMmosaicRows = m_engine.DCMmosaicCols = 1;
    m_engine.DCMmosaicFirstSlice = m_engine.DCMmosaicLastSlice = 1;
    const int next = NextFrameOf(m_engine.DCMslice, m_engine.ImageSlices());
    m_engine.DCMslice = 0;
    frozen([&] { m_engine.DisplayImage(false, next, m_engine.DCMwinWidth, m_engine.DCMwinCenter); });
}

void TkaDicom::PreviousFrame()
{
    m_engine.DCMmosaicRows = m_engine.DCMmosaicCols = 1;
    m_engine.DCMmosaicFirstSlice = m_engine.DCMmosaicLastSlice = 1;
    const int previous = PreviousFrameOf(m_engine.DCMslice, m_engine.ImageSlices());
    m_engine.DCMslice = 0;
    frozen([&] { m_engine.DisplayImage(false, previous, m_engine.DCMwinWidth, m_engine.DCMwinCenter); });
}

void TkaDicom::MosaicShow()
{
    // NextMosaicLayout picks from the current rows and columns using m_random. The mosaic then
    // spans from slice 1 up to the largest int32.
    const MosaicLayout next = NextMosaicLayout({m_engine.DCMmosaicRows, m_engine.DCMmosaicCols}, m_random);
    m_engine.DCMmosaicRows = next.rows;
    m_engine.DCMmosaicCols = next.cols;
    m_engine.DCMmosaicFirstSlice = 1;
    m_engine.DCMmosaicLastSlice = std::numeric_limits<int32_t>::max();
    RedrawSlice();
}

void TkaDicom::Color(int kind)
{
    setDCMcolorScheme(ColorSchemeOfKind(kind));
}

bool TkaDicom::Zoom(int percent)
{
    bool zoomed = false;
    frozen([&] { zoomed = m_engine.Zoom(percent); });
    return zoomed;
}

void TkaDicom::Tool(int code)
{
    m_engine.DCMtool = ToolOfCode(code);
}

void TkaDicom::Smooth()
{
    setDCMsmoothOn(!m_engine.DCMsmoothOn);
}

void TkaDicom::RedrawSlice()
{
    frozen([&] { m_engine.Redisplay(); });
}

void TkaDicom::UnloadImages()
{
    m_series.clear();
    frozen([&] { m_engine.UnloadImages(); });
    followBackup(false);
}

void TkaDicom::FreeBackupBitmap()
{
    m_engine.FreeBackupBitmap();
    followBackup(false);
}

void TkaDicom::ReleaseDICOMmemory()
{
    m_engine.ReleaseDICOMmemory();
    followBackup(false);
}

// ---- The engine's routines ------------------------------------------------------------------------------

void TkaDicom::DisplayImage(bool ResetContrast, int Slice, double Width, double Centre)
{
    frozen([&] { m_engine.DisplayImage(ResetContrast, Slice, Width, Centre); });
}

void TkaDicom::UpdatePalette(bool Refresh, int Width8)
{
    frozen([&] { m_engine.UpdatePalette(Refresh, Width8); });
}

void TkaDicom::RefreshZoom()
{
    frozen([&] { m_engine.RefreshZoom(); });
}

void TkaDicom::Scale16to8bit(double Centre, double Width)
{
    frozen([&] { m_engine.Scale16to8bit(Centre, Width); });
}

void TkaDicom::DICOMImageRefreshAndSize()
{
    frozen([&] { m_engine.DICOMImageRefreshAndSize(); });
}

void TkaDicom::ShowMagnifier(int x, int y)
{
    frozen([&] { m_engine.ShowMagnifier(x, y); });
}

// ---- The control's own events ---------------------------------------------------------------------------

bool TkaDicom::eventFilter(QObject* watched, QEvent* event)
{
    // Only the viewport's resizes are handled, and every event still goes on to the base filter.
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize)
        runGuarded(&m_messages, {}, [this] { viewMoved(); });
    return QWidget::eventFilter(watched, event);
}

void TkaDicom::mouseReleaseEvent(QMouseEvent* event)
{
    // A click counts only when the left button is released inside the control.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}

void TkaDicom::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Any left double-click raises OnDblClick, with no test of position.
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick();
}
