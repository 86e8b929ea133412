#pragma once
// TMainForm: KX_Preview's one window. The image control fills it above a black strip of glyph buttons (open
// an image, the previous and the next image of its folder, zoom, the patient and study block and its corner,
// reset, frames and cine), the window width and centre sliders and the zoom and frame displays.
//
// It takes an image file or a folder (the first loadable file of the folder, in name order) from its command
// line. Open next and Open previous step through the folder's entries quietly, passing over what does not load.
// Every load that succeeds sets the frame displays, both sliders and the window that Reset restores. The window
// shows no message of its own: the control's go to the message sink. Everything runs on the GUI thread.
#include "preview/ui/StripControls.h"
#include "preview/ui/kaDicom.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CinePlayer;
class QLabel;
class QTimer;

class TMainForm final : public QWidget {
    Q_OBJECT
public:
    // `argument` is the command line's image file or folder; empty for none.
    TMainForm(MessageSink& messages, const QString& argument, QWidget* parent = nullptr);
    ~TMainForm() override;
    // The program's icon: every window's that has none of its own (the program sets it for all at its start).
    static QIcon ProgramIcon();

    // ---- The form's components --------------------------------------------------------------------------
    TkaDicom* kaDicom = nullptr;
    QWidget* PanelMain = nullptr;
    QWidget* Panel = nullptr;
    QWidget* PanelToolBar = nullptr;
    QToolButton* btnOpenFile = nullptr;
    QToolButton* btnOpenPrevious = nullptr;
    QToolButton* btnOpenNext = nullptr;
    QToolButton* btnZoomIn = nullptr;
    QToolButton* btnZoomNo = nullptr;
    QToolButton* btnZoomOut = nullptr;
    QToolButton* btnOverlay = nullptr;
    QToolButton* btnOverlayPos = nullptr;
    QLabel* JvLabel3 = nullptr;
    DigitDisplay* lblZoom = nullptr;
    QLabel* JvLabel4 = nullptr;
    QWidget* PanelWindowWidth = nullptr;
    TrackBar* TrackBarWindowWidth = nullptr;
    QWidget* PanelWindowCenter = nullptr;
    TrackBar* TrackBarWindowCenter = nullptr;
    QWidget* PanelToolBar2 = nullptr;
    QToolButton* btnReset = nullptr;
    QToolButton* btnFirstFrame = nullptr;
    QToolButton* btnPreviousFrame = nullptr;
    QToolButton* btnPause = nullptr;
    QToolButton* btnPlay = nullptr;
    QToolButton* btnNextFrame = nullptr;
    QToolButton* btnLastFrame = nullptr;
    QLabel* JvLabel1 = nullptr;
    DigitDisplay* lblFrameNo = nullptr;
    QLabel* JvLabel2 = nullptr;
    DigitDisplay* lblFrameCount = nullptr;
    QTimer* Timer = nullptr;

    // ---- The window's state -----------------------------------------------------------------------------
    std::string CurrentFileName;          // the image opened or tried last
    std::string CurrentFolder;            // the folder FilesList lists, without a trailing '/'
    std::vector<std::string> FilesList;   // its entries
    int ZoomPercent = 100;
    int OverlayCorner = 0;
    double OpenWindowWidth = 0;           // what Reset restores
    double OpenWindowCenter = 0;
    // The Information button's step: 0 off, 1 white, 2 yellow, 3 black.
    int OverlayTag() const { return m_overlayTag; }

    // The open dialog: given the folder to start in, the chosen file, or empty when the user cancels.
    std::function<QString(const QString& startFolder)> ChooseImageFile;

    // ---- Operations -------------------------------------------------------------------------------------
    void GetFilesList(const std::string& folder);
    void GetFirstFile(const std::string& folder);
    void FormResize();
    void TimerTimer();
    void TrackBarWindowWidthChange();
    void TrackBarWindowCenterChange();
    void btnOpenFileClick();
    void btnOpenPreviousClick();
    void btnOpenNextClick();
    void btnZoomInClick();
    void btnZoomNoClick();
    void btnZoomOutClick();
    void btnOverlayClick();
    void btnOverlayPosClick();
    void btnResetClick();
    void btnFirstFrameClick();
    void btnPreviousFrameClick();
    void btnPauseClick();
    void btnPlayClick();
    // Whether the cine plays (from Play to Pause, or to a frame that cannot be shown).
    bool Playing() const;
    void btnNextFrameClick();
    void btnLastFrameClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    void FormCreate(const QString& argument);
    // A quiet try of one path; true when it loaded.
    bool tryQuietly(const std::string& path);
    // After a load that succeeded: frame displays, sliders and the window Reset restores.
    void imageOpened();
    // Open next (+1) and Open previous (-1).
    void openNeighbour(int step);
    void showFrameNo();
    void applyZoom();

    MessageSink& m_messages;
    std::unique_ptr<CinePlayer> m_player;
    int m_overlayTag = 0;
    bool m_ticking = false;
    // Where the open dialog starts: the current folder (the disc's root when that is the viewer's own folder), then
    // the last one used.
    QString m_dialogFolder;
};
