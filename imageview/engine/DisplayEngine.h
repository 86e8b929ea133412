#pragma once
// The display engine: one medical image file, or one plain JPEG or BMP picture, turned into the picture a host
// shows, with its window centre and width, rescale, palettes and colour schemes, mosaics, zoom, magnifier,
// pixel values and overlay labels. The image window, the preview basket and KX_Preview each own one engine
// and tell it, through EngineHost, what differs between them.
//
// The state below keeps the names of the image window's published properties (DCM...) and of the engine's
// fields; hosts read it freely and write the fields that their properties "store only". Writes that redraw go
// through the methods (SetWinCenter, SetZoomPct, ...). Everything runs on the GUI thread.
#include "imagefiles/FrameDecoder.h"
#include "imagefiles/RandomAccessFile.h"
#include "imagefiles/define_types.h"
#include "imagefiles/dicom.h"
#include "imageview/engine/DrawingCanvas.h"
#include "imageview/engine/ImagingImage.h"
#include "imageview/engine/Picture.h"
#include "imageview/engine/PixelPipeline.h"
#include "imageview/engine/ZoomedPicture.h"
#include "platform/MessageSink.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Frame b of a series of single-frame files that a host joined into one image (KX_Preview).
struct SeriesFrame {
    std::string path;        // the file
    int64_t imageStart = 0;  // where its pixels begin
    int32_t windowWidth = 0; // its header's window width
};

class EngineHost {
public:
    virtual ~EngineHost() = default;
    // The client area of the scroll box holding the picture, for best-fit zoom.
    virtual PictureSize clientSize() const = 0;
    // The picture was rebuilt, or is to be shown at another size: the host sizes its image control to
    // `control`, draws the overlay onto the picture when DCMoverlayOn is set (the image window through
    // DisplayEngine::OverlayData, KX_Preview its patient and study block) and repaints.
    virtual void pictureChanged(const Picture& picture, PictureSize control) = 0;
    // One image, not a mosaic, is about to be shown: the image window takes the file name as caption,
    // KX_Preview the name without folder, the basket nothing.
    virtual void setCaption(const std::string& fileName) {}
    // A medical file was accepted, before its first display (KX_Preview joins its series here).
    virtual void imageAccepted() {}
    // The first display of a loaded file is done: the host readies its tools.
    virtual void prepareTools() {}
    // Whether the engine keeps an imaging copy of every picture it builds (the image window's operations).
    virtual bool keepsImagingCopy() const { return false; }
    // The picture was built again from the image's samples (another frame, window, zoom or palette), and its
    // clean copy and imaging copy with it, before it is shown: the image window puts the frame's operations
    // back on it.
    virtual void pictureRebuilt() {}
    // Whether a quiet try (DCMerrorRead set) says nothing at all, the readers' and decoders' messages included
    // (KX_Preview's walks through a folder), or only leaves out the engine's "Error reading image.".
    virtual bool quietTriesAreSilent() const { return false; }
    // Whether a quiet try that fails keeps what was said of the cause in RefusalCause, for the caller to tell in
    // its own message (the image window, whose main window says why the file is not shown), rather than saying it.
    // A host whose quiet tries are silent too (a batch's) gets the cause all the same, and hears nothing else.
    virtual bool quietTriesKeepTheCause() const { return false; }
    // Whether uncompressed-size checks also cover JPEG 2000 data outside fragments (the basket's check).
    virtual bool checksUnfragmentedJpeg2000() const { return false; }
    // How the readers and decoders behave for this host (KX_Preview's build differs from KX_Viewer's).
    virtual ReaderSwitches readerSwitches() const { return {}; }
    // Files joined into a series (KX_Preview): their number (0 without a series) and frame b (1-based).
    virtual int seriesCount() const { return 0; }
    virtual SeriesFrame seriesFrame(int b) const { return {}; }
};

// A text the image window writes onto the picture.
struct OverlayText {
    int x = 0;
    int y = 0;
    std::string text;
};
struct OverlayLabels {
    FontAttributes font; // "MS Sans Serif" of 8 to 14 points, black or white
    std::vector<OverlayText> texts;
};

// LoadData's switches; `{}` loads a file as the image window opens it.
struct LoadDataOptions {
    bool ForceAnalyze = false;      // read the file as Analyze
    bool ForceEcat = false;         // read the file as ECAT
    bool HeaderAlreadyRead = false; // read nothing: Header is already filled
};

class DisplayEngine {
public:
    DisplayEngine(EngineHost& host, MessageSink& messages);
    ~DisplayEngine();
    DisplayEngine(const DisplayEngine&) = delete;
    DisplayEngine& operator=(const DisplayEngine&) = delete;

    // --- Loading.
    // Loads one file and shows its slice 1. False only when the file does not exist; every other failure (a
    // slice 1 that cannot be shown among them) is reported (or, with DCMerrorRead set, clears DCMerrorRead),
    // leaves no image loaded and gives true. A failure is told in one message: "Error reading image." with what
    // the readers and decoders said of its cause beneath; a quiet try tells the cause alone (or, as the host
    // asks, nothing at all, or keeps it in RefusalCause). What is said of a file that loads is told as it is.
    bool LoadData(const std::string& fileName, const LoadDataOptions& options = {});
    // Frees the pixel buffers, the file's palette and frame tables and the layer backup.
    void ReleaseDICOMmemory();
    void FreeBackupBitmap();
    // Forgets the file and shows a 128 x 128 grey ramp.
    void UnloadImages();

    // --- Pixel pipeline.
    // Shows slice Slice (from 1) with the given window; Width below 0 means none is given. A slice whose data
    // cannot be read or decoded (the reason was shown) leaves the picture as it was and sets SliceFailed; DCMslice
    // and the slice's values then stay those of the slice the picture shows.
    void DisplayImage(bool ResetContrast, int Slice, double Width, double Centre);
    // DCMslice <- 0 and DisplayImage(false, the slice shown, DCMwinWidth, DCMwinCenter).
    void Redisplay();
    // Shows slice Slice in the window shown (DisplayImage(false, Slice, DCMwinWidth, DCMwinCenter)); one below 1
    // shows slice 1. False, and nothing changes, when no image was read or Slice is above ImageSlices().
    bool ShowSlice(int Slice);
    void RescaleClear();
    void RescaleInit();
    int32_t RescaleFromBuffer(int32_t stored) const;
    int32_t RescaleToBuffer(float value) const;
    // Windows Pixels16 into an 8-bit picture.
    void Scale16to8bit(double Centre, double Width);
    // Builds the picture from Rows x Cols pixels of 8 bits (Bits 8) or red, green, blue (Bits 24).
    void SetDimension(int Rows, int Cols, int Bits, std::span<const uint8_t> Buffer, bool ApplyWindow);
    // Redisplays an 8-bit grey or colour image with the window in angle form (ContrastCentre, ContrastAngle).
    void UpdatePalette(bool Refresh, int Width8);
    // Whether the image has more than 8 bits and no colour buffer: its window is set in real units
    // (Scale16to8bit) rather than in angle form, and its imaging copy is 16-bit grey.
    bool IsGrey16() const { return Header.BitsAllocated > 8 && PixelsRGB.empty(); }
    // Whether the image is shown in colour from the file: several samples, or a palette of segments, or of
    // 16-bit samples (its window is the colour window, its values 0 to 255).
    bool ColourImage() const
    {
        return Header.RedSegmentSize > 0 || Header.SamplesPerPixel > 1 || ShownThroughPalette(Header, FilePalette);
    }
    // Rebuilds DisplayPalette from DCMcolorScheme.
    void ColorScheme();

    // --- Zoom, sizing, overlay, magnifier, values.
    void DetermineZoom();
    // Best fit off, then SetZoomPct.
    bool Zoom(int percent);
    // Store and show the picture at the new zoom (the picture itself stays as it is: only the part in view is
    // made at the zoom, as the host shows it). True.
    bool SetZoomPct(int percent);
    void SetBestFitZoom(bool on);  // store, RefreshZoom
    void SetSmoothOn(bool on);     // store, RefreshZoom
    void SetWinCenter(double centre); // store, RefreshZoom
    void SetWinWidth(double width);   // store, RefreshZoom
    void RefreshZoom();
    void DICOMImageRefreshAndSize();
    // The image control's size, as last given to the host: the picture at the zoom (Round(size x zoom) resampled
    // with smoothing, size x percent div 100 stretched without smoothing and for a plain picture).
    PictureSize ControlSize() const { return m_control; }
    // How the control shows the picture: its size and whether it is resampled (smoothing, a zoom other than
    // 100 %, a picture made from the image's samples) or stretched.
    ZoomView View() const;
    // The picture's size as drawn on at the zoom (the tools' surface, the overlay's places): the control's when
    // resampled, the picture's own when the control stretches it.
    PictureSize ZoomedPictureSize() const;
    // The part `area` (control pixels) of what the control shows: the picture at the zoom, the magnifier's square
    // over it; rendered into `out`, area.width x area.height pixels of 0xFFRRGGBB, rows `stride` pixels apart.
    void RenderShownArea(PictureRect area, uint32_t* out, size_t stride) const;
    Picture ShownArea(PictureRect area) const;
    // Whether all of the control's picture can be made at once (to save or copy it): false, with a message, when
    // it would take more memory than the program gives one picture.
    bool WholeShownPictureFits();
    // The image window's overlay: mosaic labels "slice:total" in their font, none while DCMoverlayOn is clear.
    OverlayLabels Overlay() const;
    // Draws that overlay, on a clear brush.
    void OverlayData(DrawingCanvas& canvas) const;
    // The labels of a shown mosaic, each tile's slice followed by ":" and `total`.
    std::vector<OverlayText> MosaicLabels(int total) const;
    // Magnifies around a pointer position in control pixels: the square shows over the picture (not in it) until
    // EndMagnifier, a new picture or an empty MagnifierRect.
    void ShowMagnifier(int x, int y);
    void EndMagnifier();
    // The value at a buffer position: the real value of a 16-bit sample, an 8-bit sample, or a colour
    // (red * 65536 + green * 256 + blue, or green alone with channelOnly); 0 outside the buffer.
    int32_t VxlVal(int col, int row, bool channelOnly) const;
    static void ClampIndex(int& v, int n);
    // Double click at a pointer position in control pixels: a mosaic shows the tile under it alone, a single
    // tile goes back to the saved mosaic.
    void ImageDblClick(int px, int py);
    // LayerBackup and CleanPicture receive a copy of the picture; `create` makes them when absent, otherwise
    // only present ones are refreshed.
    void KeepCleanCopies(bool create);
    // The header's slice count when above 1, else the joined series' length when above 1, else 1.
    int ImageSlices() const;

    const Picture& picture() const { return m_picture; }
    // Whether the picture shows a mosaic of several slices rather than one.
    bool MosaicShown() const { return m_mosaicShown; }
    // Shows another picture in place of the one built (the clean copy once the magnifier is done, an
    // operated copy); the host is told as after a refresh.
    void SetPicture(Picture picture);

    // --- Engine state.
    bool IsMedicalImage = false;  // the file went through a medical reader
    bool HeaderOK = false;        // the image was read and can be shown
    DICOMdata Header;             // of the loaded file; hosts set Header.YBRflag (DCMYBRflag)
    int32_t IntSlope = 1;
    int32_t IntIntercept = 0;
    bool IntRescale = true;       // the rescale is whole numbers
    int32_t WindowLow = 0;        // the window in stored units (16 bits) or grey levels (8 bits)
    int32_t WindowHigh = 0;
    int32_t BufferRows = 0;       // size of the buffer shown: the image, or the whole mosaic
    int32_t BufferCols = 0;
    int32_t ContrastAngle = 0;    // the window of 8-bit and colour images in angle form
    int32_t ContrastCentre = 0;
    double DCMwinWidth = 0;       // the window in real (rescaled) units
    double DCMwinCenter = 0;
    std::optional<Picture> LayerBackup; // copy of the drawing layer (after loading: of the picture)
    PictureRect MagnifierRect;    // the area the magnifier covered last
    PictureRect LiveRect{-666, 0, 0, 0}; // line being drawn by the line tools, Left -666 for none
    std::vector<uint8_t> Pixels8;   // grey bytes
    std::vector<uint8_t> PixelsRGB; // red, green, blue bytes
    std::vector<uint16_t> Pixels16; // stored 16-bit samples: two's complement, or unsigned (UnsignedSamples)
    bool UnsignedSamples = false;   // the header's Largest Pixel Value is above 32767
    FrameTable Frames;              // file position and byte size of each fragment or slice
    int32_t FrameCount = 0;         // entries of Frames
    PaletteTables Palettes;         // the file's palette colour tables, until the first display uses them
    ColourPalette FilePalette;      // the file's palette colours, for as long as it is loaded
    int32_t DCMzoomPct = 100;
    int32_t FilePaletteEntries = 0; // 0, or the entries less one of the palette taken from the file
    int32_t DCMslice = 0;
    int32_t SliceMin = 0;           // of the slice shown, rescaled for 16-bit images
    int32_t SliceMax = 0;
    int32_t SliceMid = 0;
    int32_t SliceRange = 0;
    int32_t DCMmosaicRows = 1;
    int32_t DCMmosaicCols = 1;
    int32_t DCMmosaicFirstSlice = 1;
    int32_t DCMmosaicLastSlice = 1;
    struct Mosaic {
        int32_t rows = 1, cols = 1, first = 1, last = 1;
    } SavedMosaic;                  // kept while a double click shows one tile
    int32_t DCMtool = 0;
    int32_t DCMcolorScheme = 1;     // 1 grey, 2 colour ramp, negative reversed
    int32_t DCMoverlayColor = 0;    // 1 black, else white
    double DCMlineMM = 0;
    bool DCMuseRecommendedContrast = true;
    bool DCMloadMultipleFiles = false;
    bool DCMbestFitZoom = false;
    bool NotLoaded = false;
    bool DCMsmoothOn = true;
    bool DCMoverlayOn = true;
    bool DCMerrorRead = false;      // set by a caller for a quiet try; a failed read clears it
    bool SliceFailed = false;       // the last slice DisplayImage tried could not be shown
    bool DCMCalculateHistogram = false;
    PictureHistograms Histograms;   // of every picture built while DCMCalculateHistogram is on
    ImagingImage ImagingCopy;       // of every picture built, when the host keeps one
    std::string HeaderText;
    std::string RefusalCause;       // what was said of the cause of the last load's failure (a quiet try of a host
                                    // that keeps it), one message a line; empty otherwise
    std::string FileName;
    std::string FileFolder;         // with a trailing '/'
    DisplayPaletteTables DisplayPalette;
    std::optional<Picture> CleanPicture; // the picture as last built (any window or frame), without magnifier,
                                         // drawings or image operations; made at load

private:
    enum class Branch { None, Colour, Grey8, Grey16 };
    Branch branchOf() const;
    bool loadMedical(const LoadDataOptions& options);
    bool loadPicture();
    void refuse();
    bool showSlices(int slice, double width);
    bool sizeCheck(const DICOMdata& header, const RandomAccessFile& file, int slice);
    bool decodeSlice(int b, Branch branch);
    void takeFilePalette();
    // The slice's range (and, with no width given, the window); each gives the slice's brightest sample.
    uint8_t sliceStatistics8(std::span<const uint8_t> samples, double width);
    uint16_t sliceStatistics16(std::span<const uint16_t> samples, double width);
    int64_t storedOf(uint16_t raw) const { return UnsignedSamples ? raw : static_cast<int16_t>(raw); }
    void convertYbr(std::vector<uint8_t>& rgb) const;
    void window16(double centre, double width);
    void buildPicture(int rows, int cols, int bits, std::vector<uint8_t>&& pixels, bool applyWindow);
    std::vector<uint8_t> spareBytes(size_t size);
    void keepSpare(std::vector<uint8_t>&& pixels);
    double mosaicStep(int64_t tiles) const;
    bool mosaicRequested() const;
    PictureSize zoomed() const;
    void showPicture(PictureSize control);
    // What the load said goes out once it has ended, as its outcome wants it told.
    void endLoad();
    // Where messages go: held while a file loads, otherwise to whoever hears them now.
    MessageSink& messages() { return m_loading ? m_held : heard(); }
    // Who hears a message that is not held: the host's sink, or no one during a silent quiet try (a question then
    // gets the answer that gives the file up).
    MessageSink& heard() { return m_silent ? m_silentSink : m_sink; }

    // The messages of a load, kept until it ends; a question cannot wait and is asked at once.
    class HeldMessages final : public MessageSink {
    public:
        explicit HeldMessages(DisplayEngine& engine) : m_engine(engine) {}
        MessageAnswer show(MessageKind kind, std::string_view text, std::string_view caption = {}) override;
        struct Message {
            MessageKind kind;
            std::string text, caption;
        };
        std::vector<Message> messages;

    private:
        DisplayEngine& m_engine;
    };

    EngineHost& m_host;
    MessageSink& m_sink;
    SilentMessageSink m_silentSink;
    HeldMessages m_held{*this};
    bool m_silent = false;
    bool m_loading = false;
    enum class Refusal { None, Told, Quiet } m_refusal = Refusal::None; // of the load under way
    bool m_keptSlice = false;        // the slice decoded last left the picture shown before to stand for it
    // The slice the picture shows, with its values.
    struct ShownSlice {
        int32_t slice = 0, min = 0, max = 0, mid = 0, range = 0, windowLow = 0, windowHigh = 0;
    } m_shown;
    ReaderTables m_readerTables;     // what the reader leaves, taken over right after each read
    RandomAccessFile m_file;         // the loaded file, open while it is loaded
    FramePixels m_scratch;           // a slice being decoded; swapped in when it succeeds
    std::unique_ptr<WindowLut16> m_lut;
    std::vector<uint8_t> m_spare;    // the previous picture's pixels, reused for the next one
    Picture m_picture;
    bool m_fromSamples = false;      // the picture was made from the image's samples (not a plain picture)
    PictureSize m_control;           // the image control's size
    // The magnifier's square: where it shows (control pixels), where it magnifies from, and the clean picture
    // there at the zoom.
    struct Magnifier {
        PictureRect target, source, cleanArea;
        Picture clean;
    } m_magnifier;
    bool m_mosaicShown = false;      // the buffer shown is a mosaic of several slices
};
