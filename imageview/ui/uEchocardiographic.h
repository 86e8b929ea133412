#pragma once
// TEchocardiographic: the dockable tool window "Misure ecocardiografiche" that guides the echocardiographic
// measurements on an image window and keeps their report. The steps themselves (EchoSteps) select the image's
// tools, read its drawings and write the report; this window holds their controls and shows what they write.
//
// The form: an upper panel with the tool bar (Stop, Print, Save, Trash, Align) and the modality combo box over
// three panels, M-mode ("AO", "VSN", complete M-mode), B-mode ("VTD", "VTS", complete B-mode, biplane, the
// frame slider with its label, the check box that draws the discs) and Doppler; below it the report
// (txtStatusMisure, bold results) and a status bar whose panel 0 names the measurement under way.
//
// The main window makes a new one at every use of its command, for the active image or none, and tells it
// about the image windows: BindImage, ImageActivated, ImageClosed, SetSlice, RedrawSimpsonAxis and
// HandleMouseUp. The discs of the biplane views go to the log file; the report is saved by the user as UTF-8
// text or printed.
#include "imageview/engine/EchoSteps.h"

#include <QDockWidget>

#include <memory>

class MessageSink;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QPagedPaintDevice;
class QPushButton;
class QScrollBar;
class QStackedWidget;
class QStatusBar;
class QTextEdit;
class QToolBar;
class TDicomImage;

class TEchocardiographic final : public QDockWidget, private EchoWindow {
    Q_OBJECT
public:
    // Bound to `image` (none: no image) with its file name as caption; the frame slider ranges over its frames.
    // Sets the Load flag of the window.
    TEchocardiographic(MessageSink& messages, TDicomImage* image, const QString& fileName, QWidget* parent = nullptr);
    ~TEchocardiographic() override;

    // Binds without further change (the caption is the caller's).
    void BindImage(const QString& fileName, TDicomImage* image);
    TDicomImage* BoundImage() const;
    // Another image window became active.
    void ImageActivated(TDicomImage* image);
    // An image window closed: the measurement stops, the caption empties, no image is bound.
    void ImageClosed();
    // The frame slider to a frame (the main window's frame commands).
    void SetSlice(int frame);
    void RedrawSimpsonAxis();
    void HandleMouseUp();
    // The caption: the file name without its folder; empty, the window's name.
    void SetCaption(const QString& fileName);
    // The measurement controls, enabled while images are open.
    void SetMainPanelEnabled(bool enabled);

    void actStopExecute();
    void actTrashExecute();
    void actSaveExecute();
    void actPrintExecute();
    void actAlignExecute();
    // The report as a printed document.
    void PrintReport(QPagedPaintDevice& printer) const;
    // Writes the report's lines into the file as UTF-8 text; false (the user told why) when it cannot.
    bool SaveReport(const QString& fileName);

    const EchoSteps& Steps() const { return *m_steps; }
    QTextEdit* Report() const { return txtStatusMisure; }
    // Whether the upper panel stands at the top (else at the left).
    bool UpperPanelOnTop() const { return m_upperOnTop; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // EchoWindow
    void AddReportLine(const std::string& text, bool bold) override;
    void ClearReport() override;
    void ScrollReportToEnd() override;
    void ShowStatus(const std::string& text) override;
    void ShowCaption(const std::string& text) override;
    void ShowSlider(int value, int maximum, bool enabled) override;
    void LogLines(const std::vector<std::string>& lines) override;
    bool SectionsShown() const override;
    bool ProgramClosing() const override;

    void buildForm();
    void watchBoundImage();
    QPushButton* measurementButton(QWidget* panel, const char* name, int kind);

    MessageSink& m_messages;
    std::unique_ptr<EchoSteps> m_steps;
    QMetaObject::Connection m_imageGone;

    QWidget* PanelUpper = nullptr;
    QBoxLayout* m_layout = nullptr;
    QToolBar* ToolBarCommands = nullptr;
    QToolBar* ToolBarModality = nullptr;
    QComboBox* cmbModality = nullptr;
    QStackedWidget* PanelModality = nullptr;
    QScrollBar* hscrollSlices2 = nullptr;
    QLabel* lblSlices = nullptr;
    QLabel* lblSliceNumber = nullptr;
    QCheckBox* chkSimpson = nullptr;
    QTextEdit* txtStatusMisure = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel0 = nullptr;
    int m_reportLines = 0;
    bool m_showingSlider = false;
    bool m_upperOnTop = true;
};
