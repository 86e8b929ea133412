/*
 * Runs the step-by-step echocardiography measurements on the bound image. Start picks a kind,
 * clears its completion flags, prompts the first label and selects the freehand or axis tool. Each
 * mouse release goes through HandleMouseUp to that kind's step handler, which reads the image's
 * measurements into the measurement objects, writes report lines and advances m_step. A change of
 * frame (sliderChange) or of image (ImageActivated) also advances the multi-view kinds between
 * their steps, and the slider and wheel are disabled while a frame has to stay fixed.
 * ResetMeasurement ends a kind.
 */
#include "imageview/engine/EchoSteps.h"

#include "imageview/engine/uDrawingObject.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string withoutFolder(const std::string& path)
{
    // Only "/" counts as a separator. A path without one comes back whole.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Text ids of the results.
enum : int {
    tAorta = 3101,
    tAtrium = 3102,
    tVSNFirst = 3103, // 3103 .. 3108 the six VSN lengths
    tShortening = 3109,
    tBiplaneFraction = 3112,
    tDopplerArea = 3113,
    tPeak = 3114,
    tMean = 3115,
    tPeakGradient = 3116,
    tMeanGradient = 3117,
    tVTDAreaLength = 3118,
    tVTDDiscs = 3119,
    tArea = 3120,
    tLength = 3121,
    tVTSAreaLength = 3122,
    tVTSDiscs = 3123,
    tFractionAreaLength = 3124,
    tFractionDiscs = 3125,
    tBiplaneDiastole = 3126,
    tBiplaneSystole = 3127,
    // The two axis-difference labels lie with the prompt ids (3006, 3007), not in the 31xx run of
    // the other results.
    tAxisDifference1 = 3006,
    tAxisDifference2 = 3007,
    tLongAxis = 320,
};

} // namespace

std::string EchoButtonCaption(int kind, const EchoTexts& texts)
{
    // Without a text source, every looked-up caption is empty. Kinds that are not listed also get
    // an empty caption.
    auto t = [&texts](int id) { return texts ? texts(id) : std::string(); };
    switch (kind) {
    case ekMModeSX: return "AO";
    case ekMModeVSN: return "VSN";
    case ekBModeVTD: return "VTD";
    case ekBModeVTS: return "VTS";
    case ekMMode: return t(305);
    case ekBMode: return t(309);
    case ekDoppler: return t(313);
    case ekSimpson: return t(310);
    default: return {};
    }
}

EchoSteps::EchoSteps(EchoWindow& window, EchoTexts texts, EchoImage* image, const std::string& fileName)
    : MModeSX(texts), m_window(window), m_texts(std::move(texts))
{
    // MModeSX has already loaded its labels in its own constructor. The other objects load theirs
    // here from m_texts.
    MModeVSN.LoadLabels(m_texts, kMModeVSNLabelIds);
    BModeVTD.LoadLabels(m_texts, kBModeVTDLabelIds);
    BModeVTS.LoadLabels(m_texts, kBModeVTSLabelIds);
    Simpson.LoadLabels(m_texts, kSimpsonLabelIds);
    Doppler.LoadLabels(m_texts, kDopplerLabelIds);
    BindImage(fileName, image);
    // The slider is shown even without an image, with a range of at least 1.
    m_window.ShowSlider(m_sliderValue, std::max(m_sliderMax, 1), m_sliderEnabled);
}

void EchoSteps::BindImage(const std::string& fileName, EchoImage* image)
{
    m_image = image;
    m_file = fileName;
    // The range is taken only while m_sliderMax is still 0. After that, binding another image
    // leaves the range and value as they are. Example: an image of 0 slices gives a maximum of 1,
    // and slice 5 of a 3-slice image is clamped to 3.
    if (image && m_sliderMax == 0) {
        m_sliderMax = std::max(image->DCMimageSlices(), 1);
        m_sliderValue = std::clamp(image->DCMslice(), 1, m_sliderMax);
        m_window.ShowSlider(m_sliderValue, m_sliderMax, m_sliderEnabled);
    }
}

// ---- Report and controls ----------------------------------------------------------------------------------

void EchoSteps::prompt(const std::string& label)
{
    // A prompt is passed false, unlike result lines, and names the file without its folder.
    m_window.AddReportLine(label + ": " + withoutFolder(m_file), false);
}

void EchoSteps::result(const std::string& line, int emptyLines)
{
    m_window.AddReportLine(line, true);
    // Zero or a negative count adds no empty lines.
    for (int i = 0; i < emptyLines; ++i)
        m_window.AddReportLine({}, false);
}

void EchoSteps::ResetMeasurement()
{
    // Slider and wheel are left as they are; Stop and the other callers set them.
    m_kind = ekNone;
    m_step = 0;
    m_window.ShowStatus({});
    if (m_image)
        m_image->setDCMtool(itDefault);
}

void EchoSteps::setSliderEnabled(bool on)
{
    m_sliderEnabled = on;
    m_window.ShowSlider(m_sliderValue, std::max(m_sliderMax, 1), m_sliderEnabled);
}

void EchoSteps::setWheel(bool on)
{
    if (m_image)
        m_image->SetWheelPaging(on);
}

// The value is kept in range; a new value is handled as a change of frame.
void EchoSteps::setSlider(int value, bool handle)
{
    // Example: with a maximum of 30, the value 42 becomes 30 and 0 becomes 1.
    value = std::clamp(value, 1, std::max(m_sliderMax, 1));
    const bool changed = value != m_sliderValue;
    m_sliderValue = value;
    m_window.ShowSlider(m_sliderValue, std::max(m_sliderMax, 1), m_sliderEnabled);
    // Setting the frame already shown does not restore the image or advance a step.
    if (changed && handle)
        sliderChange();
}

void EchoSteps::SliderChanged(int value)
{
    // The user's moves are ignored while the slider is disabled. SetSlice sets the frame
    // regardless.
    if (m_sliderEnabled)
        setSlider(value, true);
}

void EchoSteps::SetSlice(int frame)
{
    setSlider(frame, true);
}

// The image shows the slider's frame on a fresh layer; between the frames of a view series the next view
// begins.
void EchoSteps::sliderChange()
{
    if (!m_image)
        return;
    m_image->DCMrestoreImage();
    m_image->setDCMslice(m_sliderValue);
    // The diastolic contour is done: a new frame saves the image and starts the systolic contour
    // at step 3.
    if (m_kind == ekBMode && m_step == 2) {
        m_image->DCMSaveImage();
        prompt(BModeVTS.GetLabel(1));
        m_image->SelectFreehandTool();
        m_step = 3;
    } else if (m_kind == ekSimpson && m_step == 2) {
        prompt(Simpson.GetLabel(2));
        m_image->SelectFreehandTool();
        m_step = 3;
    } else if (m_kind == ekSimpson && m_step == 6) {
        prompt(Simpson.GetLabel(5));
        m_image->SelectFreehandTool();
        setSliderEnabled(false);
        m_step = 7;
    }
}

void EchoSteps::selectAxisTool()
{
    // The axes of an earlier measurement are unpinned before the vertical axis tool is chosen.
    m_image->ResetMModeAxes();
    m_image->setDCMtool(itLineVerAxis);
}

// ---- Buttons -------------------------------------------------------------------------------------------

void EchoSteps::Start(int kind)
{
    // Without a bound image, or for a kind outside ekMModeSX .. ekSimpson, nothing starts.
    if (!m_image || kind < ekMModeSX || kind > ekSimpson)
        return;
    // The combined M-mode shows the AO caption because it begins with the AO steps.
    m_window.ShowStatus(EchoButtonCaption(kind == ekMMode ? ekMModeSX : kind, m_texts));
    const bool freehand = kind == ekBModeVTD || kind == ekBModeVTS || kind == ekBMode || kind == ekSimpson ||
                          kind == ekDoppler;
    switch (kind) {
    case ekMModeSX:
        MModeSX.Complete = false;
        prompt(MModeSX.GetLabel(1));
        break;
    case ekMModeVSN:
        MModeVSN.Complete = false;
        prompt(MModeVSN.GetLabel(1));
        break;
    // A combined kind clears the flags of every part it will fill again.
    case ekMMode:
        MModeSX.Complete = MModeVSN.Complete = false;
        prompt(MModeSX.GetLabel(1));
        break;
    case ekBModeVTD:
        BModeVTD.Complete = Simpson.Complete = false;
        prompt(BModeVTD.GetLabel(1));
        break;
    case ekBModeVTS:
        BModeVTS.Complete = Simpson.Complete = false;
        prompt(BModeVTS.GetLabel(1));
        break;
    case ekBMode:
        Simpson.Complete = BModeVTD.Complete = BModeVTS.Complete = false;
        prompt(BModeVTD.GetLabel(1));
        break;
    case ekSimpson:
        SimpsonBiplane.Complete = false;
        prompt(Simpson.GetLabel(1));
        break;
    case ekDoppler:
        Doppler.Complete = false;
        prompt(Doppler.GetLabel(1));
        break;
    }
    m_kind = kind;
    // VTS starts at 3 because bmodeVTS uses steps 3 and 4, the numbering of the systolic half of
    // ekBMode.
    m_step = kind == ekBModeVTS ? 3 : 1;
    // AO and the combined M-mode keep what is drawn on the image. Every other kind clears it.
    if (kind != ekMModeSX && kind != ekMMode)
        m_image->DCMClear();
    if (freehand)
        m_image->SelectFreehandTool();
    else
        selectAxisTool();
    // A single-volume kind measures on one frame, so the slider and wheel stay off until Stop or
    // Trash.
    if (kind == ekBModeVTD || kind == ekBModeVTS) {
        setSliderEnabled(false);
        setWheel(false);
    }
}

void EchoSteps::Stop()
{
    ResetMeasurement();
    setSliderEnabled(true);
    setWheel(true);
}

void EchoSteps::Trash(bool imagesOpen)
{
    // The wheel is turned back on only when images are open. The slider is turned back on
    // regardless.
    if (imagesOpen)
        setWheel(true);
    setSliderEnabled(true);
    m_window.ClearReport();
    ResetMeasurement();
    if (imagesOpen && m_image)
        m_image->DCMClear();
}

void EchoSteps::ImageClosed()
{
    // Stop runs while m_image is still set, so the closing image's wheel is turned back on before
    // it is unbound.
    Stop();
    m_window.ShowCaption({});
    m_image = nullptr;
    m_file.clear();
}

void EchoSteps::ForgetImage(EchoImage* image)
{
    // Only the bound image is forgotten. Unlike ImageClosed, this leaves the caption and the
    // image's wheel as they are.
    if (!image || image != m_image)
        return;
    m_image = nullptr;
    m_file.clear();
    ResetMeasurement();
    setSliderEnabled(true);
}

// ---- Image activation ----------------------------------------------------------------------------------

void EchoSteps::ImageActivated(EchoImage* image)
{
    // Bringing the bound image back activates a window from inside this handling: that call returns here.
    if (m_activating || !image || image == m_image || m_window.ProgramClosing())
        return;
    // The flag is reset on every way out of this method.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(m_activating);
    // Between the frames of one image (steps 2 and 3), the measurement stays on the bound image:
    // it is brought back to the front and the new one is not bound.
    if ((m_kind == ekBMode || m_kind == ekSimpson) && (m_step == 2 || m_step == 3)) {
        if (m_image)
            m_image->BringToFront();
        return;
    }
    const std::string file = image->EchoFileName();
    m_window.ShowCaption(withoutFolder(file));
    if (m_image) {
        // The image left behind returns to the default tool.
        m_image->setDCMtool(itDefault);
        m_image->SetWheelPaging(true); // the wheel of an image left behind turns its frames again
    }
    BindImage(file, image);
    // With no measurement running, the new image gets a free slider and wheel.
    if (m_kind == ekNone) {
        setSliderEnabled(true);
        setWheel(true);
    } else if (m_kind == ekMMode && m_step == 5) {
        prompt(MModeVSN.GetLabel(1));
        selectAxisTool();
        m_step = 6;
    } else if ((m_kind == ekBMode || m_kind == ekSimpson) && (m_step == 1 || m_step == 4)) {
        // An ekBMode pair is done: the new image begins a fresh diastolic contour at step 1.
        if (m_kind == ekBMode && m_step == 4) { // the next measurement, on the new image
            m_step = 1;
            prompt(BModeVTD.GetLabel(1));
            setSliderEnabled(true);
            setWheel(true);
        } else if (m_kind == ekSimpson && m_step == 4) {
            prompt(Simpson.GetLabel(4));
            setSliderEnabled(true);
            setWheel(true);
            m_step = 5;
        }
        // Only a fresh start at step 1 clears the new image.
        if (m_step == 1)
            m_image->DCMClear();
        m_image->SelectFreehandTool();
    }
    // A frame different from the slider's is handled as a change of frame, through sliderChange.
    setSlider(image->DCMslice(), true);
}

// ---- Releases ------------------------------------------------------------------------------------------

void EchoSteps::RedrawSimpsonAxis()
{
    const bool bmodeKind = m_kind == ekBModeVTD || m_kind == ekBModeVTS || m_kind == ekBMode || m_kind == ekSimpson;
    // Nothing is redrawn unless a B-mode kind is running, sections are shown and a long axis
    // exists (its x1 above 0).
    if (!m_image || !bmodeKind || !m_window.SectionsShown() || m_image->DCMline2x1() <= 0)
        return;
    m_image->DCMrestoreImage();
    m_image->DCMlineDraw(m_image->DCMline2x1(), m_image->DCMline2y1(), m_image->DCMline2x2(), m_image->DCMline2y2());
}

void EchoSteps::HandleMouseUp()
{
    if (!m_image)
        return;
    // handled only decides whether the report scrolls to its end.
    bool handled = false;
    switch (m_kind) {
    case ekNone:
        // With no measurement running, a release still pins the chosen axis and switches to its
        // line tool.
        if (m_image->DCMtool() == itLineVerAxis) {
            handled = setAxis();
        } else if (m_image->DCMtool() == itLineHorAxis) {
            m_image->setDCMxAxis(m_image->DCMgetY());
            m_image->DCMSaveImage();
            m_image->setDCMtool(itLineHor);
            handled = true;
        }
        break;
    case ekMModeSX:
        // The M-mode and Doppler kinds save the image before their step is read.
        m_image->DCMSaveImage();
        handled = mmodeSX(false, false);
        break;
    case ekMModeVSN:
        m_image->DCMSaveImage();
        handled = mmodeVSN(m_step, 0);
        break;
    case ekMMode:
        m_image->DCMSaveImage();
        // Combined kind: steps 1 to 5 are the AO part, with the first length rounded and a stop at
        // step 5. From step 6 the VSN steps run shifted by 5, so step 6 is VSN step 1.
        handled = m_step <= 5 ? mmodeSX(true, true) : mmodeVSN(m_step - 5, 5);
        break;
    case ekBModeVTD:
        // The B-mode kinds pass on whether sections are shown before the contour is measured.
        m_image->setDCMshowSimpson(m_window.SectionsShown());
        handled = bmodeVTD();
        break;
    case ekBModeVTS:
        m_image->setDCMshowSimpson(m_window.SectionsShown());
        handled = bmodeVTS();
        break;
    case ekBMode:
        m_image->setDCMshowSimpson(m_window.SectionsShown());
        handled = bmode();
        break;
    case ekDoppler:
        m_image->DCMSaveImage();
        handled = doppler();
        break;
    case ekSimpson:
        m_image->setDCMshowSimpson(m_window.SectionsShown());
        handled = biplane();
        break;
    }
    if (handled)
        m_window.ScrollReportToEnd();
}

// The vertical M-mode axis at the release, then the measuring line along it.
bool EchoSteps::setAxis()
{
    // The axis is pinned at the release's x, and the vertical line tool then measures along it.
    m_image->setDCMyAxis(m_image->DCMgetX());
    m_image->DCMSaveImage();
    m_image->setDCMtool(itLineVer);
    return true;
}

// A freehand contour with an area.
bool EchoSteps::contourDrawn() const
{
    // A contour counts only with a non-negative base-midpoint x and a non-zero area.
    return m_image->DCMxBetween() >= 0 && m_image->DCMarea() != 0;
}

bool EchoSteps::lineDrawn() const
{
    // A zero length counts as no line.
    return m_image->DCMlineMM() != 0;
}

double EchoSteps::length() const
{
    return RoundTwoDecimals(m_image->DCMlineMM());
}

// The contour's area, its long axis from the base midpoint to the farthest point (drawn as the two-point
// line) and the disc volume along it.
EchoSteps::Contour EchoSteps::contour()
{
    Contour c;
    m_image->DCMSaveImage();
    // The area is stored as a magnitude, rounded to two decimals.
    c.A = RoundTwoDecimals(std::abs(m_image->DCMarea()));
    const int x1 = m_image->DCMxBetween(), y1 = m_image->DCMyBetween();
    // The far end is the contour point the image finds farthest from (x1, y1).
    const int x2 = m_image->DCMxMoreDistant(x1, y1), y2 = m_image->DCMyMoreDistant(x1, y1);
    // The axis is drawn first; the length and the volume are read after it.
    m_image->DCMline2Draw(x1, y1, x2, y2);
    c.L = length();
    // The volume is kept unrounded; contourInto rounds it, while biplane does not use it.
    c.Volume = m_image->DCMvolumeSimpson();
    return c;
}

// The long axis as the user drew it again: its length, and the disc volume along it.
double EchoSteps::correctAxis(double& volume)
{
    const double l = length();
    volume = m_image->DCMvolumeSimpson();
    return l;
}

template <class M>
void EchoSteps::contourInto(M& m, double& discVolume)
{
    const Contour c = contour();
    m.A = c.A;
    // Simpson.L follows the latest long axis, whichever measurement set it.
    m.L = Simpson.L = c.L;
    // The disc volume is rounded to a whole number.
    discVolume = RoundHalfEven(c.Volume);
}

template <class M>
void EchoSteps::axisInto(M& m, double& discVolume)
{
    double volume = 0;
    m.L = Simpson.L = correctAxis(volume);
    discVolume = RoundHalfEven(volume);
}

// Kind 1, and steps 1 to 5 of kind 5.
bool EchoSteps::mmodeSX(bool roundFirst, bool complete)
{
    // M-mode lengths use the Y calibration. Step 1 pins an axis, step 2 measures m1, step 3 pins a
    // second axis, and step 4 measures m2.
    const std::string unit = m_image->CalibrationUnitsY();
    switch (m_step) {
    case 1:
        setAxis();
        prompt(MModeSX.GetLabel(2));
        m_step = 2;
        return true;
    case 2:
        if (!lineDrawn())
            return false;
        // Only the combined kind rounds m1. The AO kind alone keeps the raw value, while m2 is
        // always rounded.
        MModeSX.m1 = roundFirst ? length() : m_image->DCMlineMM();
        result(EchoLengthLine(text(tAorta), MModeSX.m1, unit), 1);
        prompt(MModeSX.GetLabel(3));
        // Back to the axis tool, so step 3 can pin a new axis.
        m_image->setDCMtool(itLineVerAxis);
        m_step = 3;
        return true;
    case 3:
        setAxis();
        prompt(MModeSX.GetLabel(4));
        m_step = 4;
        return true;
    case 4:
        if (!lineDrawn())
            return false;
        MModeSX.m2 = length();
        result(EchoLengthLine(text(tAtrium), MModeSX.m2, unit), 1);
        MModeSX.Complete = true;
        // The combined kind waits at step 5 for the next image (see ImageActivated). AO alone ends
        // here.
        if (complete) {
            prompt(MModeSX.GetLabel(5));
            m_step = 5;
        } else {
            ResetMeasurement();
        }
        return true;
    default: // step 5 of kind 5 waits for the next image
        return false;
    }
}

// Kind 2 (offset 0), and steps 6 to 13 of kind 5 (offset 5): `step` counts as in kind 2.
bool EchoSteps::mmodeVSN(int step, int offset)
{
    const std::string unit = m_image->CalibrationUnitsY();
    double* values[] = {&MModeVSN.m1, &MModeVSN.m2, &MModeVSN.m3, &MModeVSN.m4, &MModeVSN.m5, &MModeVSN.m6};
    // Steps 1 and 5 pin the diastolic and systolic axes. Example: in the combined kind, m_step 6
    // is step 1 and becomes 7.
    if (step == 1 || step == 5) {
        setAxis();
        prompt(MModeVSN.GetLabel(step + 1));
        m_step = step + 1 + offset;
        return true;
    }
    if (step < 2 || step > 8 || !lineDrawn())
        return false;
    // Steps 2, 3 and 4 give values 1 to 3; steps 6, 7 and 8 give values 4 to 6.
    const int n = step <= 4 ? step - 1 : step - 2; // the value's number, 1 .. 6
    *values[n - 1] = length();
    if (step < 8) {
        result(EchoLengthLine(text(tVSNFirst + n - 1), *values[n - 1], unit), 1);
        prompt(MModeVSN.GetLabel(step + 1));
        // After the third diastolic value, the axis tool returns, so step 5 can pin the systolic
        // axis.
        if (step == 4)
            m_image->setDCMtool(itLineVerAxis);
        m_step = step + 1 + offset;
        return true;
    }
    // The last length has no empty line after it, so the shortening follows directly.
    result(EchoLengthLine(text(tVSNFirst + 5), MModeVSN.m6, unit));
    result(EchoShorteningLine(text(tShortening), MModeVSN.ShorteningPercent()), 1);
    MModeVSN.Complete = true;
    ResetMeasurement();
    return true;
}

void EchoSteps::writeVTD(int emptyAfter)
{
    // The B-mode block: area (unit²), length, area-length volume and disc volume (unit³), with
    // emptyAfter empty lines after the last.
    const std::string unit = m_image->CalibrationUnitsX();
    result(EchoLengthLine(text(tArea), BModeVTD.A, unit + "²"));
    result(EchoLengthLine(text(tLength), BModeVTD.L, unit));
    result(EchoLengthLine(text(tVTDAreaLength), BModeVTD.AreaLengthVolume(), unit + "³"));
    result(EchoLengthLine(text(tVTDDiscs), Simpson.Vd, unit + "³"), emptyAfter);
}

void EchoSteps::writeVTS(int emptyAfter)
{
    const std::string unit = m_image->CalibrationUnitsX();
    result(EchoLengthLine(text(tArea), BModeVTS.A, unit + "²"));
    result(EchoLengthLine(text(tLength), BModeVTS.L, unit));
    result(EchoLengthLine(text(tVTSAreaLength), BModeVTS.AreaLengthVolume(), unit + "³"));
    result(EchoLengthLine(text(tVTSDiscs), Simpson.Vs, unit + "³"), emptyAfter);
}

// Kind 3: the contour at step 1, corrections of its long axis at step 2.
bool EchoSteps::bmodeVTD()
{
    // Step 1 takes the contour. Every later line at step 2 corrects the axis and rewrites the
    // whole block, because the step stays 2.
    if (m_step == 1 && contourDrawn()) {
        contourInto(BModeVTD, Simpson.Vd);
    } else if (m_step == 2 && lineDrawn()) {
        axisInto(BModeVTD, Simpson.Vd);
    } else {
        return false;
    }
    writeVTD(1);
    prompt(BModeVTD.GetLabel(2));
    BModeVTD.Complete = true;
    m_step = 2;
    return true;
}

// Kind 4: the contour at step 3, corrections of its long axis at step 4.
bool EchoSteps::bmodeVTS()
{
    // A correction is followed by two empty lines, the first contour by one.
    int emptyAfter = 1;
    if (m_step == 3 && contourDrawn()) {
        contourInto(BModeVTS, Simpson.Vs);
    } else if (m_step == 4 && lineDrawn()) {
        axisInto(BModeVTS, Simpson.Vs);
        emptyAfter = 2;
    } else {
        return false;
    }
    writeVTS(emptyAfter);
    prompt(BModeVTS.GetLabel(2));
    BModeVTS.Complete = true;
    m_step = 4;
    return true;
}

// Kind 6: the diastolic contour and its corrections (steps 1, 2), a change of frame, the systolic contour and
// its corrections with the ejection fractions (steps 3, 4).
bool EchoSteps::bmode()
{
    // Example: Vd 120 and Vs 50 give (70 / 120) × 100, about 58.3, rounded to 58. A zero or empty
    // diastolic volume leaves the fraction empty.
    auto fractions = [this](int emptyAfterAreaLength) {
        result(EchoPercentLine(text(tFractionAreaLength),
                               PercentChange(BModeVTD.AreaLengthVolume(), BModeVTS.AreaLengthVolume())),
               emptyAfterAreaLength);
        result(EchoPercentLine(text(tFractionDiscs), PercentChange(Simpson.Vd, Simpson.Vs)), 1);
    };
    switch (m_step) {
    case 1:
        if (!contourDrawn())
            return false;
        contourInto(BModeVTD, Simpson.Vd);
        writeVTD(1);
        // Corrections stay at step 2. Step 3 comes from sliderChange on a change of frame.
        m_step = 2;
        return true;
    case 2:
        if (!lineDrawn())
            return false;
        axisInto(BModeVTD, Simpson.Vd);
        writeVTD(1);
        // Complete is set only once the axis has been corrected.
        BModeVTD.Complete = true;
        return true;
    case 3:
        if (!contourDrawn())
            return false;
        contourInto(BModeVTS, Simpson.Vs);
        writeVTS(0);
        fractions(0);
        m_step = 4;
        // Once the systolic contour is taken, the frame is locked for its corrections.
        setSliderEnabled(false);
        setWheel(false);
        return true;
    case 4:
        if (!lineDrawn())
            return false;
        axisInto(BModeVTS, Simpson.Vs);
        writeVTS(0);
        fractions(2);
        BModeVTS.Complete = true;
        return true;
    default:
        return false;
    }
}

// Kind 7: the envelope's area, the peak and mean velocities and their gradients.
bool EchoSteps::doppler()
{
    // Only step 1 with a non-zero area counts, so one release completes the Doppler trace.
    if (m_step != 1 || m_image->DCMarea() == 0)
        return false;
    const std::string unit = m_image->CalibrationUnitsY();
    // The same rounded magnitude is reported and passed to MeasureDoppler.
    Doppler.A = RoundTwoDecimals(std::abs(m_image->DCMarea()));
    const DopplerNumbers n = MeasureDoppler(Doppler.A, m_image->DCMmmWid(), m_image->DCMxFirstPoint(),
                                            m_image->DCMxLastPoint(), m_image->DCMmmHt(), m_image->DCMyMax(),
                                            m_image->DCMyMin());
    Doppler.Peak = n.Peak;
    Doppler.Mean = n.Mean;
    // An empty mean stays empty; a present one is rounded to a whole number.
    auto rounded = [](std::optional<double> v) { return v ? std::optional(RoundHalfEven(*v)) : std::nullopt; };
    // The area takes the numerator of the velocity unit, for example "cm" of "cm/sec".
    result(EchoLengthLine(text(tDopplerArea), Doppler.A, EchoUnitNumerator(unit)));
    result(EchoLengthLine(text(tPeak), Doppler.Peak, unit));
    result(EchoLengthLine(text(tMean), Doppler.Mean, unit));
    result(EchoGradientLine(text(tPeakGradient), RoundHalfEven(Doppler.GradientFromPeak())));
    result(EchoGradientLine(text(tMeanGradient), rounded(Doppler.GradientFromMean())));
    Doppler.Complete = true;
    ResetMeasurement();
    return true;
}

void EchoSteps::writeView(int view, int emptyAfter)
{
    const std::string unit = m_image->CalibrationUnitsX();
    result(EchoLengthLine(text(tLength), SimpsonBiplane.GetLength(view), unit));
    result(EchoLengthLine(text(tArea), SimpsonBiplane.GetArea(view), unit + "²"), emptyAfter);
}

void EchoSteps::storeSegments(int view)
{
    // The twenty disc values are copied after each contour or correction, so biplaneVolume works
    // with the latest ones.
    for (int i = 0; i < kEchoDiscCount; ++i)
        Segments[size_t(view - 1)][size_t(i)] = m_image->DCMsegSimpson(i);
}

// Volume 1 of views 1 and 3, volume 2 of views 2 and 4, rounded, with the difference of their axes.
void EchoSteps::biplaneVolume(int volume, int p, int q)
{
    const BiplaneResult r = BiplaneVolume(SimpsonBiplane.GetLength(p), SimpsonBiplane.GetLength(q),
                                          Segments[size_t(p - 1)], Segments[size_t(q - 1)]);
    SimpsonBiplane.SetVolume(volume, RoundHalfEven(r.Volume));
    // An empty difference is stored as -1.0, the value the getter gives out of range.
    SimpsonBiplane.SetAxisDifference(volume, r.AxisDifference.value_or(-1.0));
    const std::string unit = m_image->CalibrationUnitsX();
    result(EchoLengthLine(text(volume == 1 ? tBiplaneDiastole : tBiplaneSystole), SimpsonBiplane.GetVolume(volume),
                          unit + "³"));
    // The report gets the optional itself, so an empty difference prints as "-".
    const std::string difference = EchoAxisDifferenceLine(
        text(volume == 1 ? tAxisDifference1 : tAxisDifference2), r.AxisDifference);
    // Volume 1 ends with one empty line. Volume 2 is followed by the fraction from volume 1 to
    // volume 2. Example: 120 and 48 give 60.
    if (volume == 1) {
        result(difference, 1);
    } else {
        result(difference);
        const double first = SimpsonBiplane.GetVolume(1);
        result(EchoPercentLine(text(tBiplaneFraction), PercentChange(first, SimpsonBiplane.GetVolume(2))), 2);
    }
}

// Kind 8: views 1 and 2 on two frames of one image, views 3 and 4 on two frames of another one; a view's
// contour at the odd steps, corrections of its long axis at the even ones.
bool EchoSteps::biplane()
{
    if (m_step < 1 || m_step > 8)
        return false;
    // Steps 1 and 2 are view 1, 3 and 4 view 2, 5 and 6 view 3, and 7 and 8 view 4.
    const int view = (m_step + 1) / 2;
    const bool first = m_step % 2 == 1;
    if (first) {
        if (!contourDrawn())
            return false;
        const Contour c = contour();
        SimpsonBiplane.SetArea(view, c.A);
        SimpsonBiplane.SetLength(view, c.L);
    } else {
        if (!lineDrawn())
            return false;
        double volume = 0;
        // The correction's volume is not used; biplaneVolume works from the disc values that
        // storeSegments copies.
        SimpsonBiplane.SetLength(view, correctAxis(volume));
    }
    storeSegments(view);
    if (view <= 2) {
        writeView(view, 1);
    } else {
        writeView(view, 0);
        // View 3 gives volume 1 from views 1 and 3, and view 4 gives volume 2 from views 2 and 4.
        // Each correction computes it again.
        biplaneVolume(view - 2, view - 2, view);
    }
    LogSimpsonSegments(kSimpsonLabelIds[0] + view - 1); // the view's title, 3001 .. 3004
    // After view 2 the frame stays locked until ImageActivated at step 4 frees it for the next
    // image.
    if (view == 2) {
        setSliderEnabled(false);
        setWheel(false);
    }
    // A contour moves on to its correction step. Even steps stay put so corrections can repeat;
    // sliderChange (2 to 3, 6 to 7) and ImageActivated (4 to 5) cross to the next view.
    if (first)
        ++m_step;
    else if (view == 4) {
        SimpsonBiplane.Complete = true;
        setSliderEnabled(false);
        setWheel(false);
    }
    return true;
}

void EchoSteps::LogSimpsonSegments(int titleId)
{
    auto point = [](const char* x, int vx, const char* y, int vy) {
        return std::string("(") + x + "=" + std::to_string(vx) + "," + y + "=" + std::to_string(vy) + ")";
    };
    std::vector<std::string> lines;
    // Empty lines frame the axis line and the disc list.
    lines.emplace_back();
    lines.push_back(text(tLongAxis) + " " + point("x1", m_image->DCMline2x1(), "y1", m_image->DCMline2y1()) +
                    " -> " + point("x2", m_image->DCMline2x2(), "y2", m_image->DCMline2y2()));
    lines.emplace_back();
    lines.push_back(text(titleId));
    for (int i = 1; i <= kEchoDiscCount; ++i) {
        char number[16];
        // "%.2d" pads to two digits: 1 becomes "01", 20 stays "20".
        std::snprintf(number, sizeof number, "%.2d", i);
        // Disc i is read at index i - 1. The bool argument selects y (true) or x (false), as the
        // labels show.
        lines.push_back(std::string(number) + ": " + FormatGeneral(m_image->DCMsegSimpson(i - 1)) + " " +
                        point("x1", m_image->DCMsegSimpson1(i - 1, false), "y1", m_image->DCMsegSimpson1(i - 1, true)) +
                        " -> " +
                        point("x2", m_image->DCMsegSimpson2(i - 1, false), "y2", m_image->DCMsegSimpson2(i - 1, true)));
    }
    lines.emplace_back();
    m_window.LogLines(lines);
}
