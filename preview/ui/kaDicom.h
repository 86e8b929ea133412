#pragma once
// TkaDicom: KX_Preview's image control. It hosts a display engine of its own and shows one image file or
// picture in a scroll box, with window centre and width, colour schemes, zoom, frames, mosaics and the patient
// and study block; it joins the single-frame files of the loaded file's folder into one series when asked.
//
// The picture is drawn on itself: the block, and the drawings of the tools, go onto the picture that the
// picture control shows; the engine's clean copy (CleanPicture) and LayerBackup keep it without them.
// A redraw of the picture holds the control's painting until the picture is whole.
// A quiet try (DCMerrorRead set before a load) says nothing at all: not even the readers' and decoders' messages.
// The picture's mouse goes to the tool controller (ToolController, the image window's) for a host that connects
// it (ConnectImageMouse); KX_Preview connects none. The tools draw on the picture itself: the line tools, the
// polygon and the freehand curve in white, the mask in DCMshapeColor, the lengths in DCMoverlayColor; they keep
// no drawing records and tell no one. Messages go to the sink given at creation. GUI thread only.
#include "imageview/engine/DisplayEngine.h"
#include "imageview/qt/ImageControl.h"
#include "imageview/qt/ImageHostWidget.h"
#include "preview/core/InfoBlock.h"
#include "preview/core/SeriesJoin.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <random>

class QPainter;
class QScrollArea;
class ToolMouse;

class TkaDicom final : public ImageHostWidget<> {
    Q_OBJECT
public:
    explicit TkaDicom(MessageSink& messages, QWidget* parent = nullptr);
    ~TkaDicom() override;

    ImageControl* Image = nullptr;

    // ---- Published properties (the ones that only read or store: ImageHostProperties) ----------------------
    // Writing the file name loads the file.
    QString DCMfilename() const;
    void setDCMfilename(const QString& name);
    // Writing the frame shows it in the window shown; values outside 1 .. DCMimageSlices, and any value while
    // no image is read, are ignored.
    void setDCMslice(int slice);
    // The window in real units; writing redraws.
    void setDCMwinWidth(double width);
    void setDCMwinCenter(double centre);
    // Writing redraws the frame, in the header's window while the flag is set.
    void setDCMuseRecommendedContrast(bool on);
    // 1 grey, 2 colour ramp, negative reversed; writing rebuilds the palette and redraws.
    void setDCMcolorScheme(int scheme);
    void setDCMzoomPct(int percent);
    void setDCMbestFitZoom(bool on);
    void setDCMsmoothOn(bool on);
    // Writing the columns redraws.
    void setDCMmosaicCols(int cols);
    // The block goes onto every redraw while set; writing stores it only.
    void setDCMoverlayOn(bool on) { m_engine.DCMoverlayOn = on; }
    // Colour (0x00BBGGRR) of the block and of the line tools' length labels; stored only.
    void setDCMoverlayColor(ColorValue colour) { m_engine.DCMoverlayColor = colour; }
    QString DCMversionInfo() const { return QStringLiteral("kaDicom Component - Version 01.00.00"); }
    // Put the picture, or the header text, on the clipboard. The header text goes only when there is one (a
    // load builds none for DICOM files): false otherwise.
    bool DCMcopyImage2Clipboard();
    bool DCMcopyHeader2Clipboard();
    // The mask colour (0x00BBGGRR; a negative value is ignored); black after every load.
    void setDCMshapeColor(ColorValue colour);
    // The control's own click and double click (not the picture's).
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

    // ---- The series -------------------------------------------------------------------------------------
    const std::vector<std::string>& SeriesFiles() const { return m_series.SeriesFiles; }
    int SeriesCandidates() const { return m_series.SeriesCandidates; }
    int SeriesCount() const { return m_series.SeriesCount; }
    const std::vector<SeriesRecord>& SeriesRecords() const { return m_series.SeriesRecords; }
    // Adds the loaded file's folder's candidates to SeriesFiles; LoadFiles joins them anew.
    void LoadFileList();
    void LoadFiles();

    // Corner of the patient and study block: 0 top left, 1 bottom left, 2 bottom right, 3 top right; any
    // other value puts it at (0, 0).
    int OverlayPosition = 0;

    // ---- Published methods ------------------------------------------------------------------------------
    // Loads a file (as writing DCMfilename does); false only when the file does not exist.
    bool OpenDicom(const QString& fileName);
    // The next and the previous frame, wrapping around; both show one frame, not a mosaic.
    void NextFrame();
    void PreviousFrame();
    // A random mosaic of 2 to 4 rows and 2 to 3 columns from frame 1, or back to one frame.
    void MosaicShow();
    // Seeds MosaicShow's random source.
    void SeedMosaic(uint32_t seed) { m_random.seed(seed); }
    // Colour scheme 1 grey, 2 colour ramp, 3 reversed colour ramp; anything else grey.
    void Color(int kind);
    // Best fit off, then the zoom percent (only the part of the picture in view is made at it); true.
    bool Zoom(int percent);
    // The tool Code + 1; 1 when that is above 5.
    void Tool(int code);
    void Smooth();
    void Clip() { DCMcopyImage2Clipboard(); }
    // Draws the patient and study block (and a mosaic's frame labels) on the picture as it is now.
    void OverlayData();
    // The block's lines as OverlayData places them on the picture shown.
    std::vector<BlockLine> CurrentBlockLines() const;
    // Redraws the frame shown, in the window shown, even when nothing changed.
    void RedrawSlice();
    // Forgets the file and the series, and shows a 128 x 128 grey ramp.
    void UnloadImages();
    // Whether the last frame asked for could not be shown (its message was given): the picture, DCMslice and the
    // frame's values are still those of the frame shown before.
    bool SliceFailed() const { return m_engine.SliceFailed; }
    // Whether a file is loaded and shown (a medical image accepted, or a picture).
    bool ImageLoaded() const { return m_engine.HeaderOK && !(m_engine.IsMedicalImage && m_engine.NotLoaded); }
    // The name of the file shown, without folder (a mosaic leaves it as it was).
    const QString& Caption() const { return m_caption; }

    // The engine's routines, as the image window's.
    bool LoadData(const std::string& fileName, const LoadDataOptions& options = {});
    void DisplayImage(bool ResetContrast, int Slice, double Width, double Centre);
    void UpdatePalette(bool Refresh, int Width8);
    void RefreshZoom();
    void Scale16to8bit(double Centre, double Width);
    void DICOMImageRefreshAndSize();
    void DetermineZoom() { m_engine.DetermineZoom(); }
    void ShowMagnifier(int x, int y);
    void FreeBackupBitmap();
    void ReleaseDICOMmemory();
    void ColorScheme() { m_engine.ColorScheme(); }
    void RescaleClear() { m_engine.RescaleClear(); }
    void RescaleInit() { m_engine.RescaleInit(); }
    int32_t RescaleToBuffer(float value) const { return m_engine.RescaleToBuffer(value); }
    int32_t RescaleFromBuffer(int32_t stored) const { return m_engine.RescaleFromBuffer(stored); }
    int32_t VxlVal(int col, int row, bool channelOnly) const { return m_engine.VxlVal(col, row, channelOnly); }

    // The picture as shown, block and drawings included.
    const QImage& ShownPicture() const;

    // The tools' objects of the loaded image, in image pixels.
    TiPolygon& Polygon() const { return *m_tools.CurrentPolygon; }
    TiFreehand& Freehand() const { return *m_tools.CurrentFreehand; }
    TiLine& Line() const { return *m_tools.CurrentLine; }

    // Hands the picture's mouse events to the tools, or (the default, KX_Preview's way) to nothing.
    void ConnectImageMouse(bool on);

    // ---- The picture's mouse handlers -------------------------------------------------------------------
    // Positions are in picture-control pixels; the tools work in image pixels and draw on the picture.
    void ImageMouseDown(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p);
    void ImageMouseMove(Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p);
    void ImageMouseUp(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p);
    // A mosaic shows the tile under the pointer alone; the next double click returns to the mosaic.
    void ImageDblClick(QPoint p);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // EngineHost
    void pictureChanged(const Picture& picture, PictureSize control) override;
    void setCaption(const std::string& fileName) override;
    void imageAccepted() override;
    int seriesCount() const override { return m_series.SeriesCount; }
    SeriesFrame seriesFrame(int b) const override;
    ReaderSwitches readerSwitches() const override;
    // The walks through a folder pass over what they cannot show without a word.
    bool quietTriesAreSilent() const override { return true; }

    // ToolHost (kaDicom_tools.cpp): the picture itself is the drawing surface.
    ImageControl* drawingSurface() const override { return Image; }
    int32_t drawingZoom() const override;
    void keepDrawing() override;
    void restoreDrawing() override;
    void clearDrawing() override;
    void invertFrame(const PictureRect& corners) override;
    void magnify(PixelPoint pointer) override;
    void endMagnifier() override;
    void changeWindow(const std::function<void()>& change) override;

    // A pointer position on the picture control: the picture's pixel under it, and the image pixel.
    ToolPointer pointerAt(QPoint control) const;
    // The picture the tools start from follows the engine's LayerBackup: made at a load, refreshed by a frame
    // change, gone with it.
    void followBackup(bool refresh);

    // Runs a rebuild of the picture with the control's painting held until it is done.
    void frozen(const std::function<void()>& rebuild);
    // Makes the part `area` of the picture control: the picture at the zoom, and the block (and a mosaic's frame
    // labels) when on.
    void showArea(const QRect& area);
    // The scroll box's view moved or changed size: the part now in view is made when it is not yet.
    void viewMoved();
    // Draws the block onto `image`, the part at `origin` of the picture control.
    void drawBlock(QImage& image, QPoint origin) const;
    // The picture as shown becomes the one the tools start from.
    void keepShown();
    // The block's lines on a picture `pictureWidth` wide, shown at `control`.
    std::vector<BlockLine> blockLines(int pictureWidth, QSize control) const;

    MessageSink& m_messages;
    // The picture's own mouse (connected or not) and the published handlers (always the tools').
    std::unique_ptr<ToolMouse> m_pictureMouse;
    std::unique_ptr<ToolMouse> m_handlers;
    SeriesList m_series;
    QString m_caption;
    bool m_accepted = false; // the load under way accepted its file as a medical image
    std::mt19937 m_random{std::random_device{}()};
    std::optional<QImage> m_layerBackup; // the picture without what a tool is drawing
    QPoint m_layerBackupOrigin;          // where it lies in the picture control
};
