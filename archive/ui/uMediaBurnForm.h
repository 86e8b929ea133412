#pragma once
// The disc authoring window ("CD/DVD Authoring"): the basket's files onto CD or DVD, or into ISO images, with
// the project's options (label, DICOMDIR, disc viewer, ISO level, character set, Joliet, UDF, volume texts) and
// the recorder's (drive, speed, write mode, eject, simulation, buffer protection, padding, fixation, FIFO).
// The run itself is TMediaBurn (archive/core/uMediaBurn.h); this window fills its options from the controls
// and shows what it reports.
//
// The main window opens it modally over the basket. An automatic run (the archive backup at start, the network
// window after a receiving session) makes it without showing it and calls StartAutomaticRun:
//     TMediaBurnForm* w = mainForm.NewMediaBurnWindow();        // none while another exists
//     w->Run().MediumBackedUp = [&](int k) { archive.MarkBackupDone(k); };   // the backup only
//     w->StartAutomaticRun(TMediaBurn::BackupRunSettings(*ConfFile), imagesFolder, names);
// Either way the main window closes it on WM_BURN_FINISHED.
#include "archive/core/uMediaBurn.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class MessageSink;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class TPreview;

class TMediaBurnForm final : public QDialog, private TMediaBurnHost {
    Q_OBJECT
public:
    // Scans the recorders (the window's warnings go to `messages`). `basket` gives the files of the two commands
    // and the project size; none for an automatic run. `devices` runs the recorder (tests); empty: cdrecord.
    TMediaBurnForm(MessageSink& messages, const TPreview* basket, QWidget* parent = nullptr,
        TRecorderRunner devices = {});
    ~TMediaBurnForm() override;

    TMediaBurn& Run() { return *m_run; }

    // The options as the controls hold them, and the controls set from options.
    TMediaBurnOptions ProjectOptions() const;
    TWriteOptions WriteOptions() const;
    void SetProjectOptions(const TMediaBurnOptions& options);

    // An automatic run: takes the run's options into the controls and starts it over `names` in `baseFolder`.
    // False when it could not start (the run has then ended and WM_BURN_FINISHED was sent).
    bool StartAutomaticRun(const TAutomaticRun& run, const std::string& baseFolder,
        const std::vector<std::string>& names);

    // The two commands; the ISO command asks for a folder first (CreateIsoImagesIn skips the question).
    void actBurnDiskExecute();
    void actCreateIsoExecute();
    void CreateIsoImagesIn(const std::string& folder);

    void initLanguageControls();
    void CalculateSize();

    // The controls, named as the window's parts are.
    QComboBox* m_MediaSupport = nullptr;
    QComboBox* m_RecorderCombo = nullptr;
    QComboBox* m_WriteSpeedCombo = nullptr;
    QComboBox* m_WriteMethodCombo = nullptr;
    QCheckBox* m_bEject = nullptr;
    QCheckBox* m_bSimulate = nullptr;
    QCheckBox* m_bBUP = nullptr;
    QCheckBox* m_bPadTracks = nullptr;
    QCheckBox* m_bFixate = nullptr;
    QCheckBox* chkIncludeDicomdir = nullptr;
    QCheckBox* chkAutorun = nullptr;
    QLineEdit* m_iFIFOSize = nullptr;
    QLineEdit* m_szLabel = nullptr;
    QComboBox* m_iISOLevel = nullptr;
    QComboBox* m_iISOCharSet = nullptr;
    QComboBox* m_iISOFormat = nullptr;
    QCheckBox* m_bJoliet = nullptr;
    QCheckBox* m_bJolietLongNames = nullptr;
    QCheckBox* m_bUDF = nullptr;
    QLineEdit* m_szPublisher = nullptr;
    QLineEdit* m_szPreparer = nullptr;
    QLineEdit* m_szSystem = nullptr;
    QLineEdit* m_szVolumeSet = nullptr;
    QLineEdit* m_szCopyright = nullptr;
    QLineEdit* m_szAbstract = nullptr;
    QLineEdit* m_szBibliographic = nullptr;
    QLabel* lblProjectSizeValue = nullptr;
    QLabel* lblProjectContentValue = nullptr;
    QLabel* lbl_MediaRequired = nullptr;
    QLabel* lblMediaRequiredCaption = nullptr;
    QTableWidget* grdDevicesList = nullptr;
    QPlainTextEdit* txtOutput = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QToolButton* btnActions = nullptr;
    QPushButton* btnCancel = nullptr;
    QAction* actBurnDisk = nullptr;
    QAction* actCreateIso = nullptr;

signals:
    // A run ended: `message` is why it failed, or what the user was warned of at the end of one that did not (the
    // files on no medium, Run().LeftOff(), and those not in a DICOMDIR; empty when nothing). Comes before the main
    // window hears WM_BURN_FINISHED.
    void runFinished(bool succeeded, const QString& message);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // TMediaBurnHost
    void memoLine(const std::string& text) override;
    void progress(int position) override;
    void writeTimer(bool on, int intervalMs) override;
    void runEnded(bool succeeded, const std::string& message) override;

    void buildControls();
    void ScanDevices();
    void FillDeviceGrid();
    void FillRecorders();
    void m_RecorderComboChange();
    void FillWriteModes(int device);
    void SetRunning(bool running);
    std::vector<std::string> BasketFiles() const;
    int64_t SelectedCapacityMiB() const;

    MessageSink& m_messages;
    const TPreview* m_basket;
    TDeviceManager m_devices;
    std::unique_ptr<TMediaBurn> m_run;
    QTimer* Timer = nullptr;
    QTabWidget* tabConf = nullptr;
    QTabWidget* tabProject = nullptr;
    std::vector<int64_t> m_capacities; // MiB per medium type
    int m_scanWarning = 0;             // the text of a failed recorder scan, told once the window is shown
    QTimer* m_scanNotice = nullptr;    // tells it, once the showing is done
    // What each caption shows, by text id: labels, check boxes, group boxes, buttons, actions and tab pages.
    struct Caption {
        QObject* control;
        int id;
        int page = -1; // a page of the tab widget `control`
    };
    std::vector<Caption> m_captions;
};
