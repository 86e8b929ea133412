/*
 * Holds the loaded image and turns it into the picture the host shows. LoadData drops the last
 * image, then either decodes a JPEG or BMP straight into a picture or reads a medical header and
 * frame table. DisplayImage decodes a slice, or a mosaic of slices, into scratch buffers, takes
 * their statistics and swaps them into Pixels8, Pixels16 or PixelsRGB. SetDimension or window16
 * then builds the picture through buildPicture, which also renews the copies, histograms and host.
 * Zoom, magnifier, overlay and voxel reads all work from that picture and those buffers.
 */
#include "imageview/engine/DisplayEngine.h"
#include "platform/UiText.h"

#include "imagefiles/HeaderFields.h"
#include "imagefiles/JPEG_IO.h"
#include "imageview/engine/BmpPicture.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <utility>

namespace fs = std::filesystem;

namespace {

// More fragments or slices than this and an image is refused.
constexpr int32_t kMaxFrames = 5120;
// The bytes of the largest picture at the zoom made whole (to save or copy it): 128 MB.
constexpr int64_t kMaxZoomedPictureBytes = int64_t(1) << 27;
// A mosaic buffer larger than this many samples is not built.
constexpr int64_t kMaxMosaicSamples = int64_t(1) << 28;
// One step of the angle form of a window, in degrees.
constexpr double kAngleStep = 0.352059;

bool fileExists(const std::string& path)
{
    // An empty path, a directory, or a path whose status cannot be read all give false. The
    // error_code overloads keep filesystem errors from throwing.
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec) && !fs::is_directory(path, ec);
}

int32_t saturate32(int64_t v)
{
    // Clamps to the int32 range. For example, 3,000,000,000 becomes 2,147,483,647.
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

uint8_t clampByte(double v)
{
    // Rounds first, then clamps: 255.6 gives 255, and -0.4 rounds to 0.
    return static_cast<uint8_t>(std::clamp<int64_t>(RoundToInt64(v), 0, 255));
}

// The raw words of the smallest and the largest sample read as Stored (uint16_t or int16_t).
template <typename Stored>
std::pair<uint16_t, uint16_t> storedRange(std::span<const uint16_t> samples)
{
    // Starting from the type's extremes lets the first sample set both ends; an empty span gives
    // back (max, min). Read as int16_t, the word 0xFFFF is -1, so it ranks below 0x0001.
    Stored low = std::numeric_limits<Stored>::max(), high = std::numeric_limits<Stored>::min();
    for (uint16_t s : samples) {
        low = std::min(low, static_cast<Stored>(s));
        high = std::max(high, static_cast<Stored>(s));
    }
    return {static_cast<uint16_t>(low), static_cast<uint16_t>(high)};
}

// Copies a slice of cols x rows samples into tile `k` (from 0) of a mosaic of `mosaicCols` tiles across, each
// tile framed by two samples.
template <typename T>
void placeTile(std::vector<T>& mosaic, int64_t mosaicWidth, const std::vector<T>& slice, int64_t cols, int64_t rows,
               int k, int tilesAcross)
{
    // The offsets leave a two-sample border and a two-sample gap between tiles. For example, with
    // 64 x 64 slices and 4 tiles across, k = 5 lands at row 1, column 1, so top = left = 66 + 2 =
    // 68.
    const int64_t top = (k / tilesAcross) * (rows + 2) + 2;
    const int64_t left = (k % tilesAcross) * (cols + 2) + 2;
    for (int64_t y = 0; y < rows; ++y)
        std::copy_n(slice.begin() + y * cols, cols, mosaic.begin() + (top + y) * mosaicWidth + left);
}

} // namespace

DisplayEngine::DisplayEngine(EngineHost& host, MessageSink& messages) : m_host(host), m_sink(messages)
{
    // The display palette follows DCMcolorScheme from the start, before any load.
    ColorScheme();
}

DisplayEngine::~DisplayEngine() = default;

// --- Loading.

bool DisplayEngine::LoadData(const std::string& fileName, const LoadDataOptions& options)
{
    // This return comes before any state is reset, so a missing file leaves the current image
    // loaded.
    if (!fileExists(fileName)) {
        messages().information("Unable to find the file: " + fileName);
        return false;
    }
    // A host whose quiet tries say nothing at all hears of this load only whether it succeeded. Whatever else is
    // said is held until the load ends (endLoad).
    RefusalCause.clear();
    m_refusal = Refusal::None;
    m_loading = true;
    // Ending's destructor runs endLoad on every exit path. If endLoad throws, the loading and
    // refusal state is still cleared, and m_silent is always cleared afterwards.
    struct Ending {
        DisplayEngine& engine;
        // It runs on every way out of the load, an exception's too: a message that cannot be shown (the sink
        // throws) must not end the program here.
        ~Ending()
        {
            try {
                engine.endLoad();
            } catch (...) {
                engine.m_loading = false;
                engine.m_refusal = Refusal::None;
            }
            engine.m_silent = false;
        }
    } ending{*this};
    // Silence holds only for a quiet try (DCMerrorRead set) on a host that wants quiet tries
    // silent.
    m_silent = DCMerrorRead && m_host.quietTriesAreSilent();
    // The previous image's buffers, palettes, frames and file are dropped before the new file is
    // looked at.
    ReleaseDICOMmemory();
    RescaleClear();
    m_readerTables.Switches = m_host.readerSwitches();
    FileFolder = FolderOf(fileName);
    DCMslice = 1;
    HeaderOK = false;
    SliceFailed = false;
    FileName = fileName;
    NotLoaded = true;
    const std::string ext = UpperExtension(fileName);
    // The extension alone picks the path. For example, "scan.jpeg" is decoded as a picture, and
    // any other extension is read as a medical image.
    const bool picture = ext == ".JPG" || ext == ".JPEG" || ext == ".BMP";
    if (!(picture ? loadPicture() : loadMedical(options)))
        return true;
    // Width -1 asks DisplayImage for an automatic window: either the recommended contrast or the
    // slice's own range.
    DisplayImage(true, 1, -1, 0);
    if (SliceFailed) { // the file cannot be shown: it is not kept loaded
        HeaderOK = false;
        NotLoaded = true;
        refuse();
        return true;
    }
    // Tools are prepared and clean copies made only once a slice has been shown.
    m_host.prepareTools();
    KeepCleanCopies(true);
    return true;
}

bool DisplayEngine::loadMedical(const LoadDataOptions& options)
{
    IsMedicalImage = true;
    bool headerRead = false;
    // A header the caller has already read is trusted as read and valid.
    if (options.HeaderAlreadyRead) {
        headerRead = true;
        HeaderOK = true;
    } else {
        ReadImageHeader(FileName, {.ForceAnalyze = options.ForceAnalyze, .ForceEcat = options.ForceEcat}, Header,
                        headerRead, HeaderOK, HeaderText, m_readerTables, messages());
    }
    // The rescale is set up from the header just read, before any slice is turned into values.
    RescaleInit();
    if (Header.ElscintCompressed) {
        messages().information("Unable to decode Elscint compressed images. You may want to convert these images with Voxora.");
        HeaderOK = false;
    }
    const int32_t frames = m_readerTables.Frames.FrameCount();
    // Too many frames marks the header bad, so the check below refuses the file. The reader's
    // frame table is cleared either way.
    if (frames > kMaxFrames) {
        HeaderOK = false;
        messages().information("This ECAT file has too many slices (" + std::to_string(frames) + ").");
    } else if (frames > 0) {
        Frames = std::exchange(m_readerTables.Frames, {});
        FrameCount = frames;
    }
    m_readerTables.Frames.clear();
    FilePaletteEntries = 0;
    Palettes = std::exchange(m_readerTables.Palettes, {});
    // Without a palette from the file, the colour scheme is chosen from Photometric and the
    // display palette is rebuilt to match.
    if (Palettes.Red.empty()) {
        DCMcolorScheme = Header.Photometric == 1 ? -1 : 1;
        ColorScheme();
    }
    DCMwinCenter = 0;
    DCMwinWidth = 0;
    // The file is opened only when the header passed, so a refused file is never left open.
    if (Header.YDim < 1 || Header.XDim < 1 || !headerRead || !HeaderOK || !m_file.open(FileName)) {
        refuse();
        return false;
    }
    NotLoaded = false;
    // The colour palette is built after the open because it is given the open file.
    FilePalette = MakeColourPalette(Header, Palettes, m_file, messages());
    m_host.imageAccepted();
    // Slice 0 differs from any slice DisplayImage will be asked for, so the first display is never
    // skipped as unchanged.
    DCMslice = 0;
    // Headers whose maximum value exceeds 32767 have their 16-bit samples read as unsigned, and
    // all others as signed.
    UnsignedSamples = Header.MaxValue > 32767;
    // Colour images get a fixed full-range window over 0..255.
    if (ColourImage()) {
        Header.WindowCenter = 127;
        Header.WindowWidth = 255;
        SliceMin = 0;
        SliceMax = 255;
        DCMwinCenter = 127;
        DCMwinWidth = 0;
        ContrastCentre = 128;
        ContrastAngle = 128;
    }
    return true;
}

bool DisplayEngine::loadPicture()
{
    IsMedicalImage = false;
    const RandomAccessFile file(FileName);
    // The whole file is read into memory for the decoder.
    const std::vector<uint8_t> bytes = file.readRange(0, file.size());
    Picture p;
    bool ok;
    if (UpperExtension(FileName) == ".BMP") {
        ok = DecodeBmpPicture(bytes, p);
    } else {
        JpegBitmap bitmap;
        std::string error;
        ok = DecodeJpegToBitmap(bitmap, bytes, 3, 0, 0, error);
        // The bitmap's fields are copied even when decoding failed. The empty check below then
        // refuses the result.
        p.width = bitmap.width;
        p.height = bitmap.height;
        p.rgb = true;
        p.pixels = std::move(bitmap.pixels);
    }
    if (!ok || p.empty()) {
        refuse();
        return false;
    }
    // The header is reset and describes the picture as a single slice of its own size.
    ResetDicomData(Header);
    Header.XDim = p.width;
    Header.YDim = p.height;
    Header.ZDim = 1;
    BufferCols = p.width;
    BufferRows = p.height;
    HeaderOK = true;
    m_picture = std::move(p);
    // m_fromSamples false keeps View from ever resampling this picture.
    m_fromSamples = false;
    m_magnifier = {};
    // The picture is shown at the current zoom as it stands, with no DetermineZoom and no
    // buildPicture.
    showPicture(zoomed());
    return true;
}

// A file that cannot be shown: reported when the load ends (a quiet try clears DCMerrorRead instead of saying
// "Error reading image."), and forgotten.
void DisplayEngine::refuse()
{
    // A quiet try is recorded as Quiet and its DCMerrorRead flag is consumed. Any other refusal is
    // Told and reported as "Error reading image." by endLoad.
    m_refusal = DCMerrorRead ? Refusal::Quiet : Refusal::Told;
    DCMerrorRead = false;
    ReleaseDICOMmemory();
}

void DisplayEngine::endLoad()
{
    // Loading is cleared first, and the held messages are taken out, before anything is shown.
    m_loading = false;
    const std::vector<HeldMessages::Message> held = std::exchange(m_held.messages, {});
    std::string cause;
    MessageKind kind = MessageKind::Information;
    // The joined text keeps the held order, and the kind becomes the most severe seen. For
    // example, Information then Warning gives Warning, and any Error wins.
    for (const HeldMessages::Message& m : held) {
        cause += (cause.empty() ? "" : "\n") + m.text;
        if (m.kind == MessageKind::Error || (m.kind == MessageKind::Warning && kind == MessageKind::Information))
            kind = m.kind;
    }
    // A told refusal shows one combined message. A quiet refusal on a host that keeps the cause
    // stores the text in RefusalCause. Otherwise each held message is shown on its own.
    if (m_refusal == Refusal::Told) {
        messages().show(kind, "Error reading image." + (cause.empty() ? std::string() : "\n\n" + cause));
    } else if (m_refusal == Refusal::Quiet && m_host.quietTriesKeepTheCause()) {
        RefusalCause = cause;
    } else {
        for (const HeldMessages::Message& m : held)
            messages().show(m.kind, m.text, m.caption);
    }
    m_refusal = Refusal::None;
}

MessageAnswer DisplayEngine::HeldMessages::show(MessageKind kind, std::string_view text, std::string_view caption)
{
    // Questions need an answer at once, so they pass straight through. Other kinds are queued and
    // answered Ok.
    if (kind == MessageKind::Question)
        return m_engine.heard().show(kind, text, caption);
    messages.push_back({kind, std::string(text), std::string(caption)});
    return MessageAnswer::Ok;
}

void DisplayEngine::ReleaseDICOMmemory()
{
    FreeBackupBitmap();
    Pixels8 = {};
    Pixels16 = {};
    PixelsRGB = {};
    m_scratch = {};
    Palettes.clear();
    FilePalette = {};
    FilePaletteEntries = 0;
    Frames.clear();
    FrameCount = 0;
    m_mosaicShown = false;
    m_shown = {};
    m_file.close();
}

void DisplayEngine::FreeBackupBitmap()
{
    LayerBackup.reset();
    MagnifierRect = {};
}

void DisplayEngine::UnloadImages()
{
    ReleaseDICOMmemory();
    RescaleClear();
    FileFolder.clear();
    FileName.clear();
    DCMslice = 1;
    HeaderOK = false;
    NotLoaded = true;
    ColorScheme();
    // The placeholder is a 128 x 128 ramp in which row r holds the value r.
    std::vector<uint8_t> ramp(128 * 128);
    for (int r = 0; r < 128; ++r)
        std::fill_n(ramp.begin() + r * 128, 128, static_cast<uint8_t>(r));
    SetDimension(128, 128, 8, ramp, false);
    DICOMImageRefreshAndSize();
}

void DisplayEngine::KeepCleanCopies(bool create)
{
    // With create true, both copies are taken from the current picture. Otherwise only copies that
    // already exist are renewed.
    if (create || LayerBackup)
        LayerBackup = m_picture;
    if (create || CleanPicture)
        CleanPicture = m_picture;
}

int DisplayEngine::ImageSlices() const
{
    // A multi-slice header gives its own count. Otherwise a joined series of more than one file
    // gives the series count, and anything else counts as one slice.
    if (Header.ZDim > 1)
        return Header.ZDim;
    const int series = m_host.seriesCount();
    return series > 1 ? series : 1;
}

// --- Rescale.

void DisplayEngine::RescaleClear()
{
    IntSlope = 1;
    IntIntercept = 0;
    IntRescale = true;
}

void DisplayEngine::RescaleInit()
{
    RescaleClear();
    // A zero slope becomes 1, so RescaleToBuffer never divides by zero.
    if (Header.Slope == 0)
        Header.Slope = 1.0f;
    const double slope = Header.Slope, intercept = Header.Intercept;
    // The integer path is used only when slope and intercept are both whole and within int32. For
    // example, slope 1 with intercept -1024 uses it, while slope 0.5 falls to the double path.
    IntRescale = RoundHalfEven(slope) == slope && RoundHalfEven(intercept) == intercept &&
                 std::abs(slope) <= std::numeric_limits<int32_t>::max() &&
                 std::abs(intercept) <= std::numeric_limits<int32_t>::max();
    if (IntRescale) {
        IntSlope = RoundToInt32(slope);
        IntIntercept = RoundToInt32(intercept);
    }
}

int32_t DisplayEngine::RescaleFromBuffer(int32_t stored) const
{
    // The product is taken in 64 bits and then saturated, so a large slope cannot wrap.
    if (IntRescale)
        return saturate32(int64_t(stored) * IntSlope + IntIntercept);
    return RoundToInt32(stored * double(Header.Slope) + double(Header.Intercept));
}

int32_t DisplayEngine::RescaleToBuffer(float value) const
{
    // This is the inverse of RescaleFromBuffer. For example, with slope 2 and intercept -1000, the
    // value 0 maps to stored 500.
    return RoundToInt32((double(value) - double(Header.Intercept)) / double(Header.Slope));
}

// --- Pixel pipeline.

DisplayEngine::Branch DisplayEngine::branchOf() const
{
    const DICOMdata& h = Header;
    // Segment palettes, a palette shown through, and three-sample 8- or 16-bit images all go the
    // colour way. Grey images go by sample size, and 12-bit samples share the 16-bit path.
    if (h.RedSegmentPos != 0 || ShownThroughPalette(h, FilePalette) ||
        (h.SamplesPerPixel == 3 && (h.BitsAllocated == 8 || h.BitsAllocated == 16)))
        return Branch::Colour;
    switch (h.BitsAllocated) {
    case 8:
        return Branch::Grey8;
    case 12:
    case 16:
        return Branch::Grey16;
    default:
        return Branch::None;
    }
}

void DisplayEngine::DisplayImage(bool ResetContrast, int Slice, double Width, double Centre)
{
    // With an automatic width, the recommended contrast takes the first series frame's width when
    // a series is joined, and always the header's centre.
    if (Width < 0 && DCMuseRecommendedContrast && Header.WindowWidth != 0) {
        Width = m_host.seriesCount() > 0 ? m_host.seriesFrame(1).windowWidth : Header.WindowWidth;
        Centre = Header.WindowCenter;
    }
    // UpdatePalette runs with the 128 settings before they are raised to 512 for samples over 8
    // bits.
    if (ResetContrast) {
        ContrastCentre = 128;
        ContrastAngle = 128;
        UpdatePalette(false, 0);
        if (Header.BitsAllocated > 8) {
            ContrastCentre = 512;
            ContrastAngle = 512;
        }
    }
    // An unchanged slice and window with no reset shows nothing new.
    if (!ResetContrast && Slice == DCMslice && Centre == DCMwinCenter && Width == DCMwinWidth)
        return;
    SliceMin = 0;
    SliceMax = ColourImage() ? 255 : 0;
    SliceMid = 0;
    SliceRange = 0;
    WindowLow = SliceMin;
    WindowHigh = SliceMax;
    DCMwinCenter = Centre;
    DCMwinWidth = Width;
    // The requested window is stored even when no image is loaded.
    if (!HeaderOK || NotLoaded)
        return;
    DCMslice = std::max(Slice, 1);
    m_keptSlice = false;
    // A kept slice means the decoder left the old frame in place. Either way, the values below go
    // back to those of the last slice actually shown.
    SliceFailed = !showSlices(DCMslice, Width);
    if (!SliceFailed && !m_keptSlice) {
        // m_shown records what the picture now stands for, so a later failure can restore it.
        m_shown = {DCMslice, SliceMin, SliceMax, SliceMid, SliceRange, WindowLow, WindowHigh};
        DICOMImageRefreshAndSize();
    } else if (m_shown.slice > 0) { // the picture still shows the last slice that could be shown: so do the values
        if (SliceFailed)
            DCMslice = m_shown.slice;
        SliceMin = m_shown.min;
        SliceMax = m_shown.max;
        SliceMid = m_shown.mid;
        SliceRange = m_shown.range;
        WindowLow = m_shown.windowLow;
        WindowHigh = m_shown.windowHigh;
    }
}

void DisplayEngine::Redisplay()
{
    const int shown = DCMslice;
    // Clearing the slice forces DisplayImage past its unchanged check.
    DCMslice = 0;
    DisplayImage(false, shown, DCMwinWidth, DCMwinCenter);
}

bool DisplayEngine::ShowSlice(int Slice)
{
    // Slices beyond the count are refused here; slices below 1 are raised to 1 by DisplayImage.
    if (!HeaderOK || Slice > ImageSlices())
        return false;
    DisplayImage(false, Slice, DCMwinWidth, DCMwinCenter);
    return true;
}

bool DisplayEngine::mosaicRequested() const
{
    // For example, 1 x 3 asks for a mosaic, while 1 x 1 and 0 x 4 do not.
    return (DCMmosaicRows > 1 || DCMmosaicCols > 1) && DCMmosaicRows > 0 && DCMmosaicCols > 0;
}

double DisplayEngine::mosaicStep(int64_t tiles) const
{
    // For example, slices 1 to 20 over 4 tiles give 19 / 3 = 6.33. A range shorter than the tile
    // count gives a step of 1.
    const float step =
        static_cast<float>(int64_t(DCMmosaicLastSlice) - DCMmosaicFirstSlice) / static_cast<float>(tiles - 1);
    return std::max(step, 1.0f);
}

// Reads the slice, or the slices of a mosaic, into the pixel buffers and builds the picture. False, with the
// buffers and the picture as they were, when nothing can be shown.
bool DisplayEngine::showSlices(int slice, double width)
{
    const Branch branch = branchOf();
    if (branch == Branch::None) {
        messages().information(Header.FloatData
            ? UiText(9557, "Unable to show images of %1-bit floating-point samples.", {std::to_string(Header.BitsAllocated)})
            : UiText(9556, "Unable to show images of %1 bits per sample.", {std::to_string(Header.BitsAllocated)}));
        return false;
    }
    const int64_t X = Header.XDim, Y = Header.YDim;
    const int Z = ImageSlices();
    const int across = std::max(DCMmosaicCols, 1), down = std::max(DCMmosaicRows, 1);
    int64_t tiles = int64_t(across) * down;
    // A mosaic never has more tiles than there are slices, and a single-slice image gets none.
    if (tiles > 1)
        tiles = Z > 1 ? std::min<int64_t>(tiles, Z) : 1;
    if (branch == Branch::Colour)
        tiles = 1; // a colour image is never laid out as a mosaic
    int64_t cols = X, rows = Y;
    std::vector<int> slices;
    if (tiles <= 1) {
        m_host.setCaption(FileName);
        slices.push_back(slice);
    } else {
        // For example, 4 tiles across of 64-sample slices make 4 * 66 + 2 = 266 samples.
        cols = across * (X + 2) + 2;
        rows = down * (Y + 2) + 2;
        if (cols * rows > kMaxMosaicSamples) {
            messages().information(UiText(9300, "Unable to show the mosaic: it would be %1 x %2 pixels, more than this "
                                                 "program can show.",
                                          {std::to_string(cols), std::to_string(rows)}));
            return false;
        }
        // A first or last slice outside the image, or a last slice before the first, is reset to
        // span from there to the end.
        if (Z < DCMmosaicFirstSlice)
            DCMmosaicFirstSlice = 1;
        if (Z < DCMmosaicLastSlice || DCMmosaicLastSlice < DCMmosaicFirstSlice)
            DCMmosaicLastSlice = Z;
        const double step = mosaicStep(tiles);
        for (int k = 1; k <= tiles; ++k) {
            // With step 6.33 from slice 1, the tiles show slices 1, 7, 14 and 20. A slice past the
            // last one ends the list early.
            const int b = DCMmosaicFirstSlice + RoundToInt32((k - 1) * step);
            if (b > DCMmosaicLastSlice)
                break;
            slices.push_back(b);
        }
    }

    std::vector<uint8_t> mosaic8;
    std::vector<uint16_t> mosaic16;
    // A mosaic starts as the first slice's brightest sample all over; each slice then goes into its tile.
    auto tile = [&](size_t k, auto& mosaic, auto brightest, const auto& slice) {
        if (tiles <= 1)
            return;
        if (k == 0)
            mosaic.assign(static_cast<size_t>(cols * rows), brightest);
        placeTile(mosaic, cols, slice, X, Y, static_cast<int>(k), across);
    };
    for (size_t k = 0; k < slices.size(); ++k) {
        if (!decodeSlice(slices[k], branch)) // the picture shown may stand for a frame that kept it
            return m_keptSlice && tiles <= 1 && m_shown.slice > 0;
        m_keptSlice = false;
        // Statistics are taken for every slice, so in a mosaic the last slice's minimum, maximum
        // and automatic window stand.
        if (branch == Branch::Grey8)
            tile(k, mosaic8, sliceStatistics8(m_scratch.Pixels8, width), m_scratch.Pixels8);
        else if (branch == Branch::Grey16)
            tile(k, mosaic16, sliceStatistics16(m_scratch.Pixels16, width), m_scratch.Pixels16);
    }

    // The shown buffers change only from here on, after every slice has decoded.
    BufferCols = static_cast<int32_t>(cols);
    BufferRows = static_cast<int32_t>(rows);
    m_mosaicShown = tiles > 1;
    switch (branch) {
    case Branch::Colour:
        // The swaps leave the old buffers in m_scratch for reuse by the next decode.
        std::swap(PixelsRGB, m_scratch.PixelsRGB);
        SetDimension(BufferRows, BufferCols, 24, PixelsRGB, false);
        break;
    case Branch::Grey8:
        if (m_mosaicShown)
            Pixels8 = std::move(mosaic8);
        else
            std::swap(Pixels8, m_scratch.Pixels8);
        SetDimension(BufferRows, BufferCols, 8, Pixels8, true);
        break;
    default:
        if (m_mosaicShown)
            Pixels16 = std::move(mosaic16);
        else
            std::swap(Pixels16, m_scratch.Pixels16);
        // The 16-bit path builds its picture through the window table rather than SetDimension.
        window16(DCMwinCenter, DCMwinWidth);
    }
    return true;
}

// Decodes slice b into m_scratch: from the loaded file, or from a joined series' file. False when the file is
// short, the decoder fails, or the frame is not the size and kind the header promises.
bool DisplayEngine::decodeSlice(int b, Branch branch)
{
    const DICOMdata* header = &Header;
    const RandomAccessFile* file = &m_file;
    const FrameTable* frames = &Frames;
    int frame = b;
    DICOMdata seriesHeader;
    RandomAccessFile seriesFile;
    const FrameTable noFrames;
    // A single-slice image in a joined series reads slice b from the series' own file, as frame 1
    // with no frame table. It uses a copy of the header with that file's image start.
    if (Header.ZDim < 2 && b <= m_host.seriesCount()) {
        const SeriesFrame s = m_host.seriesFrame(b);
        seriesHeader = Header;
        seriesHeader.ImageStart = s.imageStart;
        if (!seriesFile.open(s.path))
            return false;
        header = &seriesHeader;
        file = &seriesFile;
        frames = &noFrames;
        frame = 1;
    }
    // The size check runs before decoding so that a short uncompressed file is reported rather
    // than decoded.
    if (!sizeCheck(*header, *file, frame))
        return false;
    const DecodedFrame decoded =
        DecodeFrame(*header, *frames, frame, *file, m_scratch, messages(), m_readerTables.Switches, &FilePalette);
    // The kept flag is recorded even when decoding fails, because showSlices reads it on failure.
    m_keptSlice = decoded.kept;
    if (!decoded.ok)
        return false;
    // Sizes are checked against the loaded header's dimensions, for series files too.
    const size_t n = static_cast<size_t>(Header.XDim) * static_cast<size_t>(Header.YDim);
    switch (branch) {
    case Branch::Colour:
        if (decoded.samples != 3)
            return false;
        // For example, the 16-bit sample 0x1234 becomes the byte 0x12.
        if (decoded.bits == 16) { // 16-bit colour is shown by the high byte of each sample
            if (m_scratch.Pixels16.size() != 3 * n)
                return false;
            m_scratch.PixelsRGB.resize(3 * n);
            std::transform(m_scratch.Pixels16.begin(), m_scratch.Pixels16.end(), m_scratch.PixelsRGB.begin(),
                           [](uint16_t s) { return static_cast<uint8_t>(s >> 8); });
        }
        if (m_scratch.PixelsRGB.size() != 3 * n)
            return false;
        // Conversion runs only after the size checks, so it always sees whole triples.
        convertYbr(m_scratch.PixelsRGB);
        return true;
    case Branch::Grey8:
        if (decoded.samples != 1 || decoded.bits != 8 || m_scratch.Pixels8.size() != n)
            return false;
        // The file palette is taken on the first 8-bit slice that decodes.
        takeFilePalette();
        return true;
    default:
        return decoded.samples == 1 && decoded.bits == 16 && m_scratch.Pixels16.size() == n;
    }
}

// Uncompressed data must be in the file: a short file is reported and nothing is shown.
bool DisplayEngine::sizeCheck(const DICOMdata& h, const RandomAccessFile& file, int slice)
{
    // For example, 512 x 512 at 12 bits gives (3,145,728 + 7) / 8 = 393,216 bytes.
    const int64_t frameBytes = (int64_t(h.XDim) * h.YDim * h.BitsAllocated + 7) / 8;
    if (frameBytes < 1)
        return false;
    const bool jpeg2000 = h.Jpeg2000 || h.Jpeg2000Lossless;
    // Compressed data has no fixed frame size, so it passes unchecked. JPEG 2000 is checked only
    // if the host asks for it.
    if (h.ElscintCompressed || h.GenesisCompressed || h.CompressedSize > 0 || h.RLE ||
        (jpeg2000 && !m_host.checksUnfragmentedJpeg2000()))
        return true;
    // Stored YBR 4:2:2 takes two bytes per pixel, whatever the sample settings say.
    const int64_t bytes = IsStoredYbr422(h) ? 2 * int64_t(h.XDim) * h.YDim : frameBytes * h.SamplesPerPixel;
    // For example, image start 1000 and 393,216 bytes per frame put slice 3 at 787,432, so the
    // file needs at least 1,180,648 bytes.
    const int64_t start = h.ImageStart + (slice - 1) * bytes;
    if (file.size() >= start + bytes)
        return true;
    messages().information("This file does not have enough data for the image size:" + file.path() +
                           "\nImage start: " + std::to_string(start) + "\nImage size: " + std::to_string(bytes) +
                           "\nSlice: " + std::to_string(slice) + "\nFile size: " + std::to_string(file.size()));
    return false;
}

// The file's palette colours become the display palette's: level i shows the colour of stored value i. Once per
// load.
void DisplayEngine::takeFilePalette()
{
    // Once set, a non-zero entry count blocks any second take within the same load.
    if (FilePaletteEntries != 0 || FilePalette.empty())
        return;
    // A 256-entry palette gives 255, and a single-entry palette gives 1, so the count is never 0
    // after a take.
    FilePaletteEntries = std::max(static_cast<int32_t>(FilePalette.size()) - 1, 1);
    for (size_t i = 0; i < 256; ++i) {
        const size_t entry = FilePalette.entryOf(static_cast<int64_t>(i));
        DisplayPalette.Red[i] = FilePalette.Red[entry];
        DisplayPalette.Green[i] = FilePalette.Green[entry];
        DisplayPalette.Blue[i] = FilePalette.Blue[entry];
    }
    // The source palettes are no longer needed once copied into the display palette.
    Palettes.clear();
}

uint8_t DisplayEngine::sliceStatistics8(std::span<const uint8_t> samples, double width)
{
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    SliceMin = WindowLow = *low;
    SliceMax = WindowHigh = *high;
    SliceRange = SliceMax - SliceMin;
    // For example, min 10 and max 201 give range 191 and mid 10 + 95 = 105.
    SliceMid = SliceMin + SliceRange / 2;
    if (width < 0) {
        DCMwinWidth = SliceRange;
        DCMwinCenter = SliceMid;
    }
    // The brightest value is returned as the fill for the mosaic's background.
    return *high;
}

uint16_t DisplayEngine::sliceStatistics16(std::span<const uint16_t> samples, double width)
{
    // The order of the samples depends on their signedness, so signed words are compared as
    // int16_t.
    const auto [low, high] = UnsignedSamples ? storedRange<uint16_t>(samples) : storedRange<int16_t>(samples);
    SliceMin = RescaleFromBuffer(static_cast<int32_t>(storedOf(low)));
    SliceMax = RescaleFromBuffer(static_cast<int32_t>(storedOf(high)));
    // Range and mid are computed in 64 bits and saturated, because rescaled values can span more
    // than int32.
    SliceRange = saturate32(int64_t(SliceMax) - SliceMin);
    SliceMid = saturate32(SliceMin + (int64_t(SliceMax) - SliceMin) / 2);
    if (width < 0) {
        WindowLow = SliceMin;
        WindowHigh = SliceMax;
        DCMwinCenter = SliceMid;
        DCMwinWidth = SliceRange;
        ContrastCentre = SliceMid;
    }
    // The raw brightest word is returned, not its rescaled value, because it fills the raw mosaic
    // buffer.
    return high;
}

// Colour stored as luminance and chrominance is shown as red, green and blue. Lossy JPEG frames come from the
// JPEG decoder already converted, and JPEG 2000 frames from their codec.
void DisplayEngine::convertYbr(std::vector<uint8_t>& rgb) const
{
    const DICOMdata& h = Header;
    const bool ybr = h.Photometric == 4 || (h.Photometric == 2 && h.SamplesPerPixel == 3);
    // JPEG-coded frames are skipped because their codecs have already converted them.
    if (!ybr || h.LossyJpeg || h.Jpeg2000 || h.Jpeg2000Lossless)
        return;
    // The loop condition skips any trailing incomplete triple. A pixel with cb = cr = 128 keeps y
    // in all three channels.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int y = rgb[i];
        const double cb = rgb[i + 1] - 128.0, cr = rgb[i + 2] - 128.0;
        rgb[i] = clampByte(y + 1.4022 * cr);
        rgb[i + 1] = static_cast<uint8_t>(std::clamp<int64_t>(y + RoundToInt64(-0.3456 * cb - 0.7145 * cr), 0, 255));
        rgb[i + 2] = clampByte(y + 1.771 * cb);
    }
}

void DisplayEngine::Scale16to8bit(double Centre, double Width)
{
    if (Pixels16.empty())
        return;
    window16(Centre, Width);
    DICOMImageRefreshAndSize();
}

// The 16-bit window as a table over every stored value, so that a new window costs one look-up per sample.
void DisplayEngine::window16(double centre, double width)
{
    if (Pixels16.empty())
        return;
    DCMwinCenter = centre;
    DCMwinWidth = width;
    Window16 w;
    // The centre is moved into stored units, so the table can be indexed by raw words.
    w.Centre = RescaleToBuffer(static_cast<float>(centre));
    // The half width is in stored units and taken as a magnitude, so a negative slope still works.
    // For example, width 400 with slope 1 gives half 200, giving Low = centre - 200. It is capped
    // at 2^40.
    const int64_t half = std::min<int64_t>(std::llabs(TruncToInt64(width / Header.Slope / 2)), int64_t(1) << 40);
    w.Low = w.Centre - half;
    w.High = w.Centre + half;
    // For example, half 200 gives 1024 / 400 * 255 = 652.8, truncated to 652. A zero half gives 0.
    w.Factor = half != 0 ? TruncToInt64(1024.0 / double(2 * half) * 255) : 0;
    w.Flat = width > 1024;
    WindowLow = saturate32(w.Low);
    WindowHigh = saturate32(w.High);
    // The table is allocated once and rebuilt in place for each new window.
    if (!m_lut)
        m_lut = std::make_unique<WindowLut16>();
    BuildWindowLut16(w, UnsignedSamples, *m_lut);
    std::vector<uint8_t> out = spareBytes(Pixels16.size());
    ApplyWindowLut16(*m_lut, Pixels16, out);
    // The source buffer is left untouched, so each later window starts again from the same
    // samples.
    buildPicture(BufferRows, BufferCols, 8, std::move(out), false);
}

void DisplayEngine::SetDimension(int Rows, int Cols, int Bits, std::span<const uint8_t> Buffer, bool ApplyWindow)
{
    // The buffer is copied because the caller's buffer stays the source for later rebuilds.
    std::vector<uint8_t> copy = spareBytes(Buffer.size());
    std::copy(Buffer.begin(), Buffer.end(), copy.begin());
    buildPicture(Rows, Cols, Bits, std::move(copy), ApplyWindow);
}

std::vector<uint8_t> DisplayEngine::spareBytes(size_t size)
{
    // The spare vector is taken out, so two pictures never share it. The resize reuses its
    // capacity.
    std::vector<uint8_t> bytes = std::exchange(m_spare, {});
    bytes.resize(size);
    return bytes;
}

// The pixels of the picture before, kept for the next one when they are few: a large picture's are given back
// rather than held beside it.
void DisplayEngine::keepSpare(std::vector<uint8_t>&& pixels)
{
    // The limit is 4,194,304 bytes. For example, a 1024 x 1024 grey picture (1 MiB) is kept, while
    // a 2048 x 2048 RGB picture (12 MiB) is released.
    constexpr size_t kSpareBytes = size_t(1) << 22;
    m_spare = pixels.capacity() <= kSpareBytes ? std::move(pixels) : std::vector<uint8_t>{};
}

void DisplayEngine::buildPicture(int rows, int cols, int bits, std::vector<uint8_t>&& pixels, bool applyWindow)
{
    LiveRect.Left = -666;
    DCMlineMM = 0;
    // The best-fit zoom is worked out before the picture is made, even when the buffer turns out
    // too short.
    DetermineZoom();
    const int channels = bits == 24 ? 3 : 1;
    const size_t count = static_cast<size_t>(std::max(rows, 0)) * static_cast<size_t>(std::max(cols, 0));
    // An empty or short buffer leaves the current picture unchanged. Extra bytes are cut off
    // below.
    if (count == 0 || pixels.size() < count * channels)
        return;
    pixels.resize(count * channels);
    Picture p;
    p.width = cols;
    p.height = rows;
    p.rgb = bits == 24;
    if (p.rgb) {
        const int64_t w = RoundToInt64(DCMwinWidth), c = RoundToInt64(DCMwinCenter);
        const bool colour = ColourImage() || FilePaletteEntries > 0;
        // The default 127/255 window and a zero width leave the colours as stored. Any other
        // window maps every byte through one 256-entry table.
        if (colour && !(c == 127 && w == 255) && w != 0) {
            const int64_t factor = ColourWindowFactor(w);
            std::array<uint8_t, 256> table;
            for (int v = 0; v < 256; ++v)
                table[v] = ColourWindowByte(v, c, factor);
            for (uint8_t& v : pixels)
                v = table[v];
        }
    } else {
        // Grey pixels stay as indices into a colour table built from the display palette and
        // window.
        p.table = GreyColourTable(DisplayPalette, FilePaletteEntries != 0, applyWindow, DCMwinCenter, DCMwinWidth);
    }
    p.pixels = std::move(pixels);
    // The old pixels become the spare for the next build.
    keepSpare(std::move(m_picture.pixels));
    m_picture = std::move(p);
    m_fromSamples = true;
    m_magnifier = {};
    // A new window or frame is the picture the image operations and the magnifier start from.
    if (CleanPicture)
        CleanPicture = m_picture;
    // The imaging copy is rebuilt only for hosts that keep one, and the histograms only when asked
    // for.
    if (m_host.keepsImagingCopy())
        ImagingCopy = ImagingFromPicture(m_picture);
    if (DCMCalculateHistogram)
        Histograms = HistogramsOf(m_picture);
    m_host.pictureRebuilt();
}

void DisplayEngine::UpdatePalette(bool Refresh, int Width8)
{
    // The 16-bit window is handled by window16, so this only re-renders at the current settings
    // when asked to.
    if (IsGrey16()) {
        if (Refresh)
            RefreshZoom();
        return;
    }
    int64_t m = 0, t = 0;
    if (Width8 != 0) {
        // With an explicit width, the angle follows from it and the window spans it around the
        // centre. For example, centre 128 and width 100 give 78 to 178.
        ContrastAngle = RoundToInt32(std::atan(255.0 / Width8) * 180 / std::numbers::pi / kAngleStep);
        m = ContrastCentre - Width8 / 2;
        t = m + Width8;
    } else if (const double g = std::tan(ContrastAngle * kAngleStep * std::numbers::pi / 180); g != 0) {
        const int64_t k = std::clamp<int64_t>(RoundToInt64(128 / g), -(int64_t(1) << 40), int64_t(1) << 40);
        m = ContrastCentre - k;
        t = ContrastCentre + k;
    }
    // Only 8-bit and colour images take this window. Deeper samples keep theirs.
    if (Header.BitsAllocated < 9 || ColourImage()) {
        DCMwinCenter = ContrastCentre;
        // A window too wide for int32, or no window at all, is given the int32 maximum as its
        // width.
        DCMwinWidth = t - m >= std::numeric_limits<int32_t>::max() || (m == 0 && t == 0)
                          ? std::numeric_limits<int32_t>::max()
                          : static_cast<double>(t - m);
    }
    // The 8-bit buffer is rebuilt first, else the RGB one. With neither, nothing is refreshed.
    if (!Pixels8.empty())
        SetDimension(BufferRows, BufferCols, 8, Pixels8, true);
    else if (!PixelsRGB.empty())
        SetDimension(BufferRows, BufferCols, 24, PixelsRGB, true);
    else
        return;
    DICOMImageRefreshAndSize();
}

void DisplayEngine::ColorScheme()
{
    DisplayPalette = ColorSchemePalette(DCMcolorScheme);
}

// --- Zoom, sizing, overlay, magnifier, values.

void DisplayEngine::DetermineZoom()
{
    // Only best fit sets the zoom, and never before a buffer size is known.
    if (!DCMbestFitZoom || BufferRows == 0 || BufferCols == 0)
        return;
    const PictureSize client = m_host.clientSize();
    const float f = std::min(static_cast<float>(client.width) / static_cast<float>(BufferCols),
                             static_cast<float>(client.height) / static_cast<float>(BufferRows));
    const int64_t z = TruncToInt64(f * 100.0f);
    // For example, an 800 x 600 client and a 512 x 512 buffer give min(1.5625, 1.171875), so the
    // zoom is 117%. The result stays within 10 to 500.
    DCMzoomPct = z <= 10 ? 10 : z > 500 ? 500 : static_cast<int32_t>(z);
}

bool DisplayEngine::Zoom(int percent)
{
    DCMbestFitZoom = false;
    return SetZoomPct(percent);
}

bool DisplayEngine::SetZoomPct(int percent)
{
    // The percentage is taken as given. Only the view is refreshed, and the picture is not
    // rebuilt.
    DCMzoomPct = percent;
    // The picture stays as it is; what a rebuild at the zoom forgot, the zoom forgets.
    LiveRect.Left = -666;
    DCMlineMM = 0;
    m_magnifier = {};
    DICOMImageRefreshAndSize();
    return true;
}

ZoomView DisplayEngine::View() const
{
    ZoomView view;
    // Resampling happens only for pictures built from samples, with smoothing on and a zoom other
    // than 100%.
    view.resampled = m_fromSamples && DCMsmoothOn && DCMzoomPct != 100;
    view.coloursInterpolated = !m_picture.rgb && FilePaletteEntries >= 1;
    if (view.resampled) {
        const double zoom = DCMzoomPct / 100.0;
        // For example, 512 pixels at 117% give 599.04, rounded to 599. Each side is at least 1.
        view.size = {std::max(1, RoundToInt32(m_picture.width * zoom)), std::max(1, RoundToInt32(m_picture.height * zoom))};
    } else {
        view.size = zoomed();
    }
    return view;
}

PictureSize DisplayEngine::ZoomedPictureSize() const
{
    // Without smoothing, the zoomed size is the picture's own size.
    return DCMsmoothOn && m_fromSamples ? View().size : PictureSize{m_picture.width, m_picture.height};
}

void DisplayEngine::RenderShownArea(PictureRect area, uint32_t* out, size_t stride) const
{
    RenderZoomed(m_picture, View(), area, out, stride);
    const Magnifier& m = m_magnifier;
    if (MagnifierRect.empty() || m.clean.empty())
        return;
    // The square: each of its pixels shows the clean picture's pixel under the same place of the source square.
    const int64_t sw = m.source.Right - m.source.Left, sh = m.source.Bottom - m.source.Top;
    const int64_t tw = m.target.Right - m.target.Left, th = m.target.Bottom - m.target.Top;
    // Only rows and columns inside both the square and the requested area are written.
    for (int y = std::max(m.target.Top, area.Top); y < std::min(m.target.Bottom, area.Bottom); ++y) {
        // Each target pixel maps back proportionally into the source square, then into the clean
        // area's own coordinates. Points outside the clean picture are skipped.
        const int64_t sy = m.source.Top + (y - m.target.Top) * sh / th - m.cleanArea.Top;
        if (sy < 0 || sy >= m.clean.height)
            continue;
        for (int x = std::max(m.target.Left, area.Left); x < std::min(m.target.Right, area.Right); ++x) {
            const int64_t sx = m.source.Left + (x - m.target.Left) * sw / tw - m.cleanArea.Left;
            if (sx >= 0 && sx < m.clean.width)
                out[static_cast<size_t>(y - area.Top) * stride + static_cast<size_t>(x - area.Left)] =
                    0xFF000000u | m.clean.colourAt(static_cast<int>(sx), static_cast<int>(sy));
        }
    }
}

Picture DisplayEngine::ShownArea(PictureRect area) const
{
    // A reversed or empty area gives a zero-sized picture.
    const int width = std::max(area.Right - area.Left, 0), height = std::max(area.Bottom - area.Top, 0);
    std::vector<uint32_t> colours(static_cast<size_t>(width) * height);
    RenderShownArea(area, colours.data(), static_cast<size_t>(width));
    return PictureOfColours(colours, width, height);
}

bool DisplayEngine::WholeShownPictureFits()
{
    const PictureSize size = m_control;
    // At 4 bytes per pixel, 8192 x 4096 is exactly the 128 MiB limit and still fits.
    if (int64_t(size.width) * size.height * 4 <= kMaxZoomedPictureBytes)
        return true;
    messages().information(UiText(9361, "Unable to make the whole picture at %1 %: it would be %2 x %3 pixels, more "
                                        "than this program can make at once.",
                                  {std::to_string(DCMzoomPct), std::to_string(size.width), std::to_string(size.height)}));
    return false;
}

void DisplayEngine::SetBestFitZoom(bool on)
{
    // Each of these setters stores its value and re-renders through RefreshZoom.
    DCMbestFitZoom = on;
    RefreshZoom();
}

void DisplayEngine::SetSmoothOn(bool on)
{
    DCMsmoothOn = on;
    RefreshZoom();
}

void DisplayEngine::SetWinCenter(double centre)
{
    DCMwinCenter = centre;
    RefreshZoom();
}

void DisplayEngine::SetWinWidth(double width)
{
    DCMwinWidth = width;
    RefreshZoom();
}

void DisplayEngine::RefreshZoom()
{
    // Only one buffer is rebuilt: RGB first, then 16-bit, then 8-bit.
    if (!PixelsRGB.empty())
        SetDimension(BufferRows, BufferCols, 24, PixelsRGB, false);
    else if (!Pixels16.empty())
        window16(DCMwinCenter, DCMwinWidth);
    else if (!Pixels8.empty())
        SetDimension(BufferRows, BufferCols, 8, Pixels8, true);
    DICOMImageRefreshAndSize();
}

PictureSize DisplayEngine::zoomed() const
{
    const int64_t z = DCMzoomPct;
    // Truncates and keeps each side at least 1. For example, 3 pixels at 10% gives 0, which
    // becomes 1.
    return {static_cast<int>(std::clamp<int64_t>(m_picture.width * z / 100, 1, std::numeric_limits<int32_t>::max())),
            static_cast<int>(std::clamp<int64_t>(m_picture.height * z / 100, 1, std::numeric_limits<int32_t>::max()))};
}

void DisplayEngine::showPicture(PictureSize control)
{
    // The control size is kept for the magnifier and for the whole-picture size check.
    m_control = control;
    m_host.pictureChanged(m_picture, control);
}

void DisplayEngine::SetPicture(Picture picture)
{
    // The buffers and m_fromSamples are left as they are, and the old pixels become the spare.
    keepSpare(std::move(m_picture.pixels));
    m_picture = std::move(picture);
    m_magnifier = {};
    DICOMImageRefreshAndSize();
}

void DisplayEngine::DICOMImageRefreshAndSize()
{
    // An empty picture is shown at zero size.
    showPicture(m_picture.empty() ? PictureSize{} : View().size);
}

std::vector<OverlayText> DisplayEngine::MosaicLabels(int total) const
{
    std::vector<OverlayText> labels;
    // Labels are made only while a mosaic is shown and still requested.
    if (!m_mosaicShown || !mosaicRequested())
        return labels;
    const PictureSize picture = ZoomedPictureSize();
    const int64_t scale = DCMsmoothOn ? DCMzoomPct : 100;
    // This scale matches ZoomedPictureSize. For example, 64-sample slices at 150% with smoothing
    // give tiles 66 * 150 / 100 = 99 wide.
    const int64_t tileWidth = (int64_t(Header.XDim) + 2) * scale / 100;
    const int64_t tileHeight = (int64_t(Header.YDim) + 2) * scale / 100;
    const double step = mosaicStep(int64_t(DCMmosaicRows) * DCMmosaicCols);
    // Labels that would fall outside the picture are not made.
    for (int64_t r = 0; r < DCMmosaicRows && tileHeight * r + 6 < picture.height; ++r)
        for (int64_t k = 0; k < DCMmosaicCols && tileWidth * k + 6 < picture.width; ++k) {
            const int64_t c = r * DCMmosaicCols + k;
            // Each label is the slice number and the total. With step 6.33 from slice 1, tile 2
            // reads 1 + round(12.67), giving "14:20".
            labels.push_back({static_cast<int>(tileWidth * k + 6), static_cast<int>(tileHeight * r + 6),
                              std::to_string(RoundToInt64(double(c) * step) + DCMmosaicFirstSlice) + ":" +
                                  std::to_string(total)});
        }
    return labels;
}

OverlayLabels DisplayEngine::Overlay() const
{
    OverlayLabels overlay;
    if (!DCMoverlayOn)
        return overlay;
    const int tileWidth = ZoomedPictureSize().width / std::max(DCMmosaicCols, 1);
    overlay.font.Name = "MS Sans Serif";
    // The font size follows the tile width. For example, a 300-pixel tile gets size 10.
    overlay.font.Size = tileWidth < 128 ? 8 : tileWidth < 256 ? 9 : tileWidth < 512 ? 10 : tileWidth < 768 ? 12 : 14;
    // An overlay colour of 1 gives black text, and anything else gives white.
    overlay.font.Color = DCMoverlayColor == 1 ? 0x000000 : 0xFFFFFF;
    overlay.texts = MosaicLabels(Header.ZDim > 1 ? Header.ZDim : 1);
    return overlay;
}

void DisplayEngine::OverlayData(DrawingCanvas& canvas) const
{
    const OverlayLabels overlay = Overlay();
    if (overlay.texts.empty())
        return;
    // The brush is cleared so the labels are drawn without a background box.
    canvas.setBrushClear();
    canvas.setFont(overlay.font);
    for (const OverlayText& t : overlay.texts)
        canvas.textOut(t.x, t.y, t.text);
}

void DisplayEngine::ShowMagnifier(int x, int y)
{
    // The magnifier needs a clean copy, taken when the image was loaded.
    if (!CleanPicture)
        return;
    const PictureSize control = m_control, picture = ZoomedPictureSize();
    if (control.width < 1 || control.height < 1)
        return;
    const int64_t px = RoundToInt64(double(x) * picture.height / control.height);
    const int64_t py = RoundToInt64(double(y) * picture.width / control.width);
    if (px < 0 || py < 0 || px > picture.width || py > picture.height)
        return;
    // f is half the source square's side. Without smoothing it is 5000 / zoom, so 200% gives 25.
    // With smoothing it is 50. The square is twice as wide as its source, so it shows the source
    // at twice the size.
    const int f = !DCMsmoothOn && DCMzoomPct != 0 ? 5000 / DCMzoomPct : 50;
    const int cx = static_cast<int>(px), cy = static_cast<int>(py);
    MagnifierRect = {cx - 2 * f, cy - 2 * f, cx + 2 * f, cy + 2 * f};
    // The square and its source in control pixels; the clean picture there as the control shows it.
    auto toControl = [&](PictureRect r) {
        auto scale = [](int v, int to, int from) { return static_cast<int>(int64_t(v) * to / std::max(from, 1)); };
        return PictureRect{scale(r.Left, control.width, picture.width), scale(r.Top, control.height, picture.height),
                           scale(r.Right, control.width, picture.width), scale(r.Bottom, control.height, picture.height)};
    };
    Magnifier& m = m_magnifier;
    m.target = toControl(MagnifierRect);
    m.source = toControl({cx - f, cy - f, cx + f, cy + f});
    // The source is clipped to the control, and only that part of the clean picture is rendered.
    m.cleanArea = {std::max(m.source.Left, 0), std::max(m.source.Top, 0), std::min(m.source.Right, control.width),
                   std::min(m.source.Bottom, control.height)};
    // The clean picture is rendered through the same View as the shown one, so the two line up.
    m.clean = m.cleanArea.empty() ? Picture{} : ZoomedArea(*CleanPicture, View(), m.cleanArea);
    DICOMImageRefreshAndSize();
}

void DisplayEngine::EndMagnifier()
{
    m_magnifier = {};
    MagnifierRect = {};
    DICOMImageRefreshAndSize();
}

int32_t DisplayEngine::VxlVal(int col, int row, bool channelOnly) const
{
    // The index assumes a row width of BufferCols. The 16-bit, 8-bit and RGB buffers are tried in
    // that order, and an out-of-range index gives 0.
    const int64_t i = int64_t(col) + int64_t(row) * BufferCols;
    if (!Pixels16.empty() && i >= 0 && i < static_cast<int64_t>(Pixels16.size()))
        return RescaleFromBuffer(static_cast<int32_t>(storedOf(Pixels16[static_cast<size_t>(i)])));
    if (!Pixels8.empty() && i >= 0 && i < static_cast<int64_t>(Pixels8.size()))
        return Pixels8[static_cast<size_t>(i)];
    if (!PixelsRGB.empty() && i >= 0 && 3 * i < static_cast<int64_t>(PixelsRGB.size())) {
        const uint8_t* p = &PixelsRGB[static_cast<size_t>(3 * i)];
        // An RGB pixel (10, 20, 30) packs to 10 * 65536 + 20 * 256 + 30 = 660,510. With
        // channelOnly, only the middle byte, 20, is returned.
        return channelOnly ? p[1] : p[0] * 65536 + p[1] * 256 + p[2];
    }
    return 0;
}

void DisplayEngine::ClampIndex(int& v, int n)
{
    // For example, -3 becomes 0 and 12 becomes 9 for n = 10. With n = 0 the result is -1.
    if (v < 0)
        v = 0;
    if (v >= n)
        v = n - 1;
}

void DisplayEngine::ImageDblClick(int px, int py)
{
    int b = 1;
    // A double click on a mosaic saves it and shows the clicked tile's slice alone. A double click
    // on a single slice brings back the saved mosaic.
    if (mosaicRequested()) {
        SavedMosaic = {DCMmosaicRows, DCMmosaicCols, DCMmosaicFirstSlice, DCMmosaicLastSlice};
        const float s = static_cast<float>(DCMzoomPct) / 100.0f;
        const int64_t tileWidth = std::max<int64_t>(1, RoundToInt64((Header.XDim + 2) * double(s)));
        const int64_t tileHeight = std::max<int64_t>(1, RoundToInt64(double(s) * (Header.YDim + 2)));
        // For example, 64-sample slices at 100% make tiles 66 wide. A click at x 140 falls in
        // column 2; on row 1 of 4 columns that is tile 6, so step 1 from slice 1 shows slice 7.
        const int64_t tc = px / tileWidth, tr = py / tileHeight;
        const double step = mosaicStep(int64_t(DCMmosaicRows) * DCMmosaicCols);
        b = saturate32(RoundToInt64(double(tc + tr * DCMmosaicCols) * step) + DCMmosaicFirstSlice);
        // A tile past the last slice is ignored, and the mosaic stays.
        if (b > ImageSlices())
            return;
        DCMmosaicRows = 1;
        DCMmosaicCols = 1;
    } else {
        DCMmosaicRows = SavedMosaic.rows;
        DCMmosaicCols = SavedMosaic.cols;
        DCMmosaicFirstSlice = SavedMosaic.first;
        DCMmosaicLastSlice = SavedMosaic.last;
    }
    // Clearing the slice forces the display past its unchanged check.
    DCMslice = 0;
    DisplayImage(false, b, DCMwinWidth, DCMwinCenter);
}
