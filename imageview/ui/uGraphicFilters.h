#pragma once
// TGraphicFilters: the dockable image-operation window. It applies the image operations (ImageOperations.h) to
// the current frame of the image window it is bound to, records them in that window's operation list, lists
// the records of a chosen frame (newest at the top), replays them when the frame is shown again, and draws the
// red, green, blue and grey histograms of the frame.
//
// The operations themselves, the list and its replays are the image window's (OperationList): the window shows
// them and asks for them; they run with a progress bar, and a new one can be cancelled.
//
// Four pages: 0 the operation list (frame choice, copy, paste, delete, empty), 1 the histograms (linear or
// logarithmic scale, stretch and equalization), 2 the filters (convolutions and rank filters), 3 the
// transformations (rotations, reflections, colour swaps, invert, threshold and the gamma, contrast and
// brightness sliders). A slider previews from the picture as it was when the slider took the focus and
// records one operation with its final value when it loses the focus.
//
// One window at a time: it sets GraphicFiltersOpen while it exists and goes away when the user closes it.
#include "imageview/engine/ImageOperations.h"
#include "imageview/engine/ImagingImage.h"
#include "imageview/engine/OperationList.h"
#include "imageview/engine/uFiltersObject.h"

#include <QDockWidget>
#include <QImage>
#include <QPointer>

#include <array>
#include <optional>

class MessageSink;
class QComboBox;
class QLabel;
class QSlider;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TDicomImage;

class TGraphicFilters : public QDockWidget {
    Q_OBJECT
public:
    // Bound to `image` (none: to no image). Messages go to `messages`.
    TGraphicFilters(MessageSink& messages, TDicomImage* image, QWidget* parent = nullptr);
    ~TGraphicFilters() override;

    // The window being one of a kind: the one made last, none while there is none.
    static TGraphicFilters* Current();

    void initLanguage();

    TDicomImage* Get_dicomImage() const;
    // Binds another image window (none: no image): the list empties and the frame choice lists its frames,
    // the first chosen. From then on the frame choice and the list follow the frame the window shows.
    void Set_dicomImage(TDicomImage* image);

    // Applies one operation to the bound window's current frame; with `record` it is appended to the window's
    // operation list for that frame and listed.
    void ApplyFilterOperation(int code, bool record, double value, int channel);
    // Lists the records of a frame and applies them again, unrecorded, in list order (what an archived image
    // gets when it opens).
    void ReplayFrameOperations(int frame);
    // The frame choice follows the image window's frame, and the list shows the new frame's records.
    void SelectFrame(int frame);
    // Lists the frame's records (the image window applies them whenever it builds the frame).
    void ShowFrameOperations(int frame);
    void DrawHistograms();
    void ClearChronoGrid();
    // The pages can be used only while an image window is open (OpenImageCount > 0, or the window is bound).
    void EnablePages();

    // ---- What the window shows ------------------------------------------------------------------------------
    // Rows of the operation list, the header included (row 0), and a cell's text.
    int RowCount() const;
    QString CellText(int column, int row) const;
    void SetCurrentRow(int row);
    // The frame chosen in the frame choice (0 when none).
    int ChosenFrame() const;
    HistogramScale Scale() const { return m_scale; }
    // The histogram pictures: 0 grey, 1 red, 2 green, 3 blue.
    enum Histogram { hGrey, hRed, hGreen, hBlue, HistogramCount };
    const QImage& HistogramImage(int which) const { return m_histogramImages[which]; }
    QString MeanText(int which) const;
    QString DeviationText(int which) const;
    QString CountText(int which) const;

    // ---- Handlers ---------------------------------------------------------------------------------------------
    void cmbChronoChange();
    void btnChronoCopyClick();
    void btnChronoPasteClick();
    void btnChronoDelRowClick();
    void btnChronoEmptyClick();
    void ToolButtonHistoLinearClick();
    void ToolButtonHistoLogClick();
    void PagesChange(int index);
    // The pointer at x over a histogram picture: the count of bin x - 1.
    void histoMouseMove(int which, int x);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Slider { Contrast, Brightness, Gamma };
    struct SliderState {
        QSlider* bar = nullptr;
        QLabel* label = nullptr;
        int rest = 0;
        int last = 0;
    };

    QWidget* buildListPage();
    QWidget* buildHistogramPage();
    QWidget* buildFiltersPage();
    QWidget* buildTransformationsPage();
    // A button of an operation: its name (text 7000 + code) as caption and hint; a click applies it, recorded.
    QToolButton* operationButton(const char* name, int code, QWidget* parent);
    QSlider* sliderRow(Slider which, const char* barName, int min, int max, int rest, class QGridLayout* grid, int row);

    void insertTopRow(const std::shared_ptr<TFilterObject>& record);
    void spreadColumns();
    // Lists a frame's records, the newest at the top.
    void listFrame(int frame);
    // A refused operation shows the error box.
    void showOutcome(OperationOutcome outcome);
    // The name an operation is listed under, in the language shown.
    static std::string operationName(int code);
    void drawHistogram(int which, const HistogramCounts& counts, int64_t pixels, QRgb colour);

    // Sliders: focus in, position change, focus out.
    void TrackBarEnter(Slider which);
    void TrackBarChange(Slider which);
    void TrackBarExit(Slider which);
    // The value a slider's position stands for: the position, or for gamma a tenth of it.
    double sliderValue(Slider which, int position) const;
    // The code that previews (recorded false) or records a slider's value; 0 for none.
    int sliderCode(Slider which, double value, bool recorded) const;
    void restoreBackup();

    MessageSink& m_messages;
    QPointer<TDicomImage> m_dicom;
    QMetaObject::Connection m_frameShown; // the bound window's frames, followed
    QTabWidget* Pages = nullptr;
    QComboBox* cmbChrono = nullptr;
    QTableWidget* m_grid = nullptr;
    QComboBox* cbHistoColor = nullptr;
    QToolButton* ToolButtonHistoLinear = nullptr;
    QToolButton* ToolButtonHistoLog = nullptr;
    std::array<QLabel*, HistogramCount> m_histogramLabels{};
    std::array<QLabel*, HistogramCount> m_meanLabels{};
    std::array<QLabel*, HistogramCount> m_deviationLabels{};
    std::array<QLabel*, HistogramCount> m_countLabels{};
    std::array<QImage, HistogramCount> m_histogramImages;
    QStatusBar* StatusBar = nullptr;
    std::array<SliderState, 3> m_sliders;

    HistogramScale m_scale = HistogramScale::Linear;
    std::optional<ImagingImage> m_backup; // the imaging copy as the slider found it
    QPointer<TDicomImage> m_copyWindow;   // the copy source: a frame of an image window
    int m_copyFrame = 0;                  // 0: nothing copied
};
