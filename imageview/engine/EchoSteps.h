#pragma once
// The steps of the echocardiographic measurements: which tool each step selects on the image window, what it
// reads from the drawing the user made, and what it writes into the report. The echocardiography window
// forwards its buttons, its frame slider and the main window's image messages here and shows what it is
// told through EchoWindow; the image window is reached through EchoImage.
//
// Measurement kinds (EchoKind): 1 "AO" M-mode, 2 "VSN" M-mode, 3 end-diastolic volume, 4 end-systolic volume,
// 5 complete M-mode ("AO" on one image, "VSN" on the next one activated), 6 complete B-mode (diastolic frame,
// then systolic frame of one image), 7 Doppler, 8 biplane method of discs (two frames of one image, then two
// frames of a second image). Each kind runs through numbered steps; mostly a step ends with a mouse release
// on the image, in the B-mode kinds also with a change of frame or of the active image.
//
// The report: a prompt line "label: file name" in normal type, a result in bold followed by empty lines.
// Lengths are in the image's calibration units, Y in the M-mode and the Doppler kinds, X in the B-mode kinds.
// A release without a usable drawing (no contour, area 0, a line of length 0) changes nothing.
#include "imageview/engine/EchoMeasurements.h"

#include <array>
#include <string>
#include <vector>

// The image window as the steps use it: its tools, the M-mode axes, the drawing layer, the measurements of
// the line, the freehand contour and the two-point long axis, the disc volume, the pixel size and zoom, the
// frames, the wheel and the calibration's units. The pointer (DCMgetX, DCMgetY) and the axis positions
// (DCMxAxis, DCMyAxis) are picture-control pixels; the lines drawn and every point read are image pixels.
class EchoImage {
public:
    virtual ~EchoImage() = default;

    virtual int DCMtool() const = 0;
    virtual void setDCMtool(int tool) = 0;
    // The freehand tool as its command selects it (the contour becomes a drawing).
    virtual void SelectFreehandTool() = 0;
    // No fixed M-mode axis positions, and tool 0.
    virtual void ResetMModeAxes() = 0;
    virtual int DCMgetX() const = 0;
    virtual int DCMgetY() const = 0;
    virtual void setDCMxAxis(int y) = 0;
    virtual void setDCMyAxis(int x) = 0;

    virtual void DCMSaveImage() = 0;
    virtual void DCMrestoreImage() = 0;
    virtual void DCMClear() = 0;
    virtual void DCMlineDraw(int x1, int y1, int x2, int y2) = 0;
    virtual double DCMlineMM() const = 0;

    virtual double DCMarea() const = 0;
    virtual int DCMxBetween() const = 0;
    virtual int DCMyBetween() const = 0;
    virtual int DCMxMoreDistant(int x, int y) const = 0;
    virtual int DCMyMoreDistant(int x, int y) const = 0;
    virtual double DCMxFirstPoint() const = 0;
    virtual double DCMxLastPoint() const = 0;
    virtual int DCMyMin() const = 0;
    virtual int DCMyMax() const = 0;
    virtual void DCMline2Draw(int x1, int y1, int x2, int y2) = 0;
    virtual int DCMline2x1() const = 0;
    virtual int DCMline2y1() const = 0;
    virtual int DCMline2x2() const = 0;
    virtual int DCMline2y2() const = 0;

    virtual double DCMvolumeSimpson() = 0;
    virtual void setDCMshowSimpson(bool on) = 0;
    virtual double DCMsegSimpson(int i) const = 0;
    virtual int DCMsegSimpson1(int i, bool y) const = 0;
    virtual int DCMsegSimpson2(int i, bool y) const = 0;

    virtual double DCMmmWid() const = 0;
    virtual double DCMmmHt() const = 0;
    virtual int DCMzoomPct() const = 0;
    virtual int DCMslice() const = 0;
    virtual void setDCMslice(int slice) = 0;
    virtual int DCMimageSlices() const = 0;

    // The image's file, with its folder.
    virtual std::string EchoFileName() const = 0;
    // The units of the image's calibration in X and Y.
    virtual std::string CalibrationUnitsX() const = 0;
    virtual std::string CalibrationUnitsY() const = 0;
    // Whether the mouse wheel changes the frame.
    virtual void SetWheelPaging(bool on) = 0;
    // The window becomes the active one again, in front.
    virtual void BringToFront() = 0;
};

// What the steps show in their window.
class EchoWindow {
public:
    virtual ~EchoWindow() = default;
    virtual void AddReportLine(const std::string& text, bool bold) = 0;
    virtual void ClearReport() = 0;
    // The report's last line comes into view.
    virtual void ScrollReportToEnd() = 0;
    // Status panel 0.
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void ShowCaption(const std::string& text) = 0;
    // The frame slider (1 .. maximum) and its label.
    virtual void ShowSlider(int value, int maximum, bool enabled) = 0;
    // Lines for the log file.
    virtual void LogLines(const std::vector<std::string>& lines) = 0;
    // Whether the discs are drawn with the disc volume (the check box).
    virtual bool SectionsShown() const = 0;
    // The program is shutting down.
    virtual bool ProgramClosing() const = 0;
};

enum EchoKind : int {
    ekNone = 0,
    ekMModeSX = 1,  // "AO"
    ekMModeVSN = 2, // "VSN"
    ekBModeVTD = 3, // "VTD"
    ekBModeVTS = 4, // "VTS"
    ekMMode = 5,
    ekBMode = 6,
    ekDoppler = 7,
    ekSimpson = 8,
};

// The caption of a kind's button: "AO", "VSN", "VTD", "VTS", or texts 305 (complete M-mode), 309 (complete
// B-mode), 313 (Doppler), 310 (biplane).
std::string EchoButtonCaption(int kind, const EchoTexts& texts);

class EchoSteps {
public:
    // Bound to `image` (none: no image) and its file. The frame slider goes from 1 to the frame count of the
    // first image bound.
    EchoSteps(EchoWindow& window, EchoTexts texts, EchoImage* image, const std::string& fileName);

    // Binds without further change.
    void BindImage(const std::string& fileName, EchoImage* image);
    EchoImage* BoundImage() const { return m_image; }
    // Another image window became the active one: between the two frames of one view series the bound image
    // comes back to the front; otherwise the new image is bound and the measurement goes on there.
    void ImageActivated(EchoImage* image);
    // The image window closed: the measurement stops, the caption empties and no image is bound.
    void ImageClosed();
    // The image is going away unannounced: no measurement and no image bound, the image left untouched.
    void ForgetImage(EchoImage* image);

    // A measurement button (EchoKind 1 .. 8).
    void Start(int kind);
    // Stop: no measurement, the slider and the image's wheel free.
    void Stop();
    // Trash: the report emptied and no measurement; with images open, the wheel freed and the drawings gone.
    void Trash(bool imagesOpen);

    // The slider moved by the user (ignored while it is disabled), or set to a frame by the main window.
    void SliderChanged(int value);
    void SetSlice(int frame);
    // A press on the image: the long axis drawn again over the discs.
    void RedrawSimpsonAxis();
    // A release on the image: one step of the measurement.
    void HandleMouseUp();

    int Kind() const { return m_kind; }
    int Step() const { return m_step; }
    int SliderValue() const { return m_sliderValue; }
    int SliderMaximum() const { return m_sliderMax; }
    bool SliderEnabled() const { return m_sliderEnabled; }

    TMModeSX MModeSX;
    TMModeVSN MModeVSN;
    TBModeVTD BModeVTD;
    TBModeVTS BModeVTS;
    TSimpson Simpson;
    TSimpsonBiplane SimpsonBiplane;
    TDoppler Doppler;
    // The disc radii of the biplane views 1 to 4.
    std::array<std::array<double, kEchoDiscCount>, 4> Segments{};

private:
    std::string text(int id) const { return m_texts ? m_texts(id) : std::string(); }
    void prompt(const std::string& label);
    void result(const std::string& line, int emptyLines = 0);
    void ResetMeasurement();
    void setSlider(int value, bool handle);
    void setSliderEnabled(bool on);
    void setWheel(bool on);
    void sliderChange();
    void selectAxisTool();

    // The steps' pieces (terms of the measurement tables).
    bool setAxis();
    bool contourDrawn() const;
    bool lineDrawn() const;
    double length() const;
    struct Contour {
        double A = 0, L = 0, Volume = 0;
    };
    Contour contour();
    double correctAxis(double& volume);
    // The phase's contour, or its corrected long axis, into the area-length measurement `m` and the rounded
    // disc volume into `discVolume` (Vd or Vs).
    template <class M>
    void contourInto(M& m, double& discVolume);
    template <class M>
    void axisInto(M& m, double& discVolume);

    bool mmodeSX(bool roundFirst, bool complete);
    bool mmodeVSN(int step, int offset);
    bool bmodeVTD();
    bool bmodeVTS();
    bool bmode();
    bool doppler();
    bool biplane();
    void writeVTD(int emptyAfter);
    void writeVTS(int emptyAfter);
    void writeView(int view, int emptyAfter);
    void storeSegments(int view);
    void biplaneVolume(int volume, int p, int q);
    void LogSimpsonSegments(int titleId);

    EchoWindow& m_window;
    EchoTexts m_texts;
    EchoImage* m_image = nullptr;
    std::string m_file;
    int m_kind = ekNone;
    int m_step = 0;
    int m_sliderMax = 0; // 0 until an image is bound
    int m_sliderValue = 1;
    bool m_sliderEnabled = true;
    bool m_activating = false;
};
