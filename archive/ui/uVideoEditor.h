#pragma once
// TVideoEditor: the dockable tool window that makes an AVI movie of an ordered list of pictures, with a WAV
// sound track if wanted. The main window's video command fills it with the frames of the active image; the
// user adds, removes and reorders pictures, sets the frame size, frame time, pixel format, codec and quality,
// and saves the movie.
//
// The list (FilesGrid) holds one row per picture: its number, full path, width and height. The movie is
// written by the AVI writer (WriteAviMovie) with the settings of the window's controls, the pixel format and
// quality lists included. The audio page has the WAV file and a small player to listen to it; a machine
// without a sound device simply plays nothing.
#include <QDockWidget>
#include <QStringList>
#include <QUrl>

#include <functional>

class MessageSink;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMediaPlayer;
class QAudioOutput;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QToolBar;
class QTreeWidget;

class TVideoEditor final : public QDockWidget {
    Q_OBJECT
public:
    // Remembers `pictureFolder` for LoadFolder; messages go to `messages`.
    TVideoEditor(MessageSink& messages, QWidget* parent = nullptr, const QString& pictureFolder = {});
    ~TVideoEditor() override;

    // The folder LoadFolder takes when given none.
    void SetPictureFolder(const QString& folder) { m_pictureFolder = folder; }
    // The path whose name, without folder and extension, is the movie's proposed name.
    void SetSourcePath(const QString& path) { m_sourcePath = path; }
    // How a saved movie is opened when [VIDEO] open-video asks for it (the desktop's viewer; tests record).
    void SetUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }

    // Inserts the pictures of the folder (empty: the remembered one), not its subfolders, in name order
    // without regard to case, at the current row; files that are no pictures are left out.
    void LoadFolder(const QString& folder = {});
    // Inserts the files at the current row (at the end when there is none), in their order; files that are no
    // pictures are left out. The first picture of an empty list sets the frame width and height.
    void InsertPictures(const QStringList& files);
    // Empties the list and sets every control to its initial value.
    void ResetSettings();

    // The pictures in movie order, and the current row (from 0; -1 when there is none).
    QStringList Pictures() const;
    int CurrentRow() const;
    void SetCurrentRow(int row);
    // The WAV file the movie takes (the audio page's edit); loading it into the player too.
    void SetWaveFile(const QString& path);

    // Tool-bar commands.
    void actToolBarAddImgExecute();
    void actToolBarDelImgExecute();
    void actToolBarClearListExecute();
    void actToolBarImgUpExecute();
    void actToolBarImgDnExecute();
    void actToolBarSaveExecute();
    void btnBrowseWaveClick();

protected:
    bool event(QEvent* event) override;

private:
    void CreateContents();
    void initLanguageControls();
    void FillCompressionList();
    void Renumber();
    void PreviewCurrent();
    void FitFileColumn();
    void MoveCurrent(int by);
    void LoadWaveIntoPlayer(const QString& path);
    void ClosePlayer();

    MessageSink& m_messages;
    QString m_pictureFolder;
    QString m_sourcePath;
    std::function<bool(const QUrl&)> m_openUrl;

    QToolBar* m_toolBar = nullptr;
    QSplitter* m_splitter = nullptr;
    QTreeWidget* FilesGrid = nullptr;
    QLabel* PreviewImage = nullptr;
    QSpinBox* m_frameWidth = nullptr;
    QSpinBox* m_frameHeight = nullptr;
    QSpinBox* m_frameTime = nullptr;
    QComboBox* m_pixelFormat = nullptr;
    QComboBox* m_compression = nullptr;
    QPushButton* btnOpzioni = nullptr;
    QCheckBox* m_stretch = nullptr;
    QCheckBox* m_onTheFly = nullptr;
    QComboBox* m_quality = nullptr;
    QLineEdit* m_waveFile = nullptr;
    QPushButton* btnBrowseWave = nullptr;
    QWidget* m_playerButtons = nullptr;
    QLabel* m_captions[12] = {};
    QStatusBar* m_statusBar = nullptr;
    QProgressBar* m_progress = nullptr;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
};
