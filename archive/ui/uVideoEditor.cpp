/*
 * A dock window that turns an ordered list of pictures into an AVI movie, with an optional WAV
 * sound track. The tool bar commands and mouse drags edit the rows of FilesGrid. Renumber keeps
 * column 0 in step with the order, and the current row drives the preview. The first picture put
 * into an empty list sets the frame size. Saving gathers every control into AviSettings and writes
 * the frames in grid order through WriteAviMovie, which reports progress through a callback. A
 * QMediaPlayer, made on the first WAV file, plays the sound; it is closed before writing so the
 * file is free.
 */
#include "archive/ui/uVideoEditor.h"
#include "frame/qt/LangText.h"

#include "archive/core/MovieExport.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/ColumnWidths.h"
#include "frame/qt/FileDialogs.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/WaitCursor.h"
#include "imageview/qt/WorkProgress.h"
#include "imageview/engine/PictureFile.h"
#include "imageview/ui/ToolWindowActivity.h"
#include "platform/AviWriter.h"
#include "platform/MessageSink.h"
#include "platform/UiText.h"

#include <QAction>
#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

// Column indexes of FilesGrid: row number, full path, then picture width and height.
enum Column { Number, File, Width, Height };

// Only the index of the selected row is used. At save time it becomes the pixel format through
// AviPixelFormatOf, so the order of this list matters.
const QStringList kPixelFormats = {"  1 Bit ", "  4 Bit  ", "  8 Bit", "24 Bit", "32 Bit"};
// kPixelFormat24 is the index of the "24 Bit" row. kQualityHigh is the quality row that
// ResetSettings selects.
constexpr int kPixelFormat24 = 3;
constexpr int kQualityHigh = 2;

} // namespace

// Openers go through m_openUrl, which by default calls QDesktopServices::openUrl. ResetSettings
// must run last because it sets values on widgets that CreateContents makes.
TVideoEditor::TVideoEditor(MessageSink& messages, QWidget* parent, const QString& pictureFolder)
    : QDockWidget(parent), m_messages(messages), m_pictureFolder(pictureFolder), m_openUrl(&QDesktopServices::openUrl)
{
    setWindowTitle("Editor Video");
    CreateContents();
    FillCompressionList();
    initLanguageControls();
    ResetSettings();
}

TVideoEditor::~TVideoEditor() = default;

void TVideoEditor::CreateContents()
{
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);

    m_toolBar = new QToolBar(body);
    m_toolBar->setObjectName("ToolBar");
    // Actions get no text here. initLanguageControls finds them by these object names and sets
    // their texts, so the two sets of names must match.
    auto command = [this](const char* name, QStyle::StandardPixmap picture, void (TVideoEditor::*handler)()) {
        QAction* a = m_toolBar->addAction(style()->standardIcon(picture), QString());
        a->setObjectName(name);
        connectGuarded(m_messages, a, &QAction::triggered, this, a, handler);
    };
    command("actToolBarAddImg", QStyle::SP_FileDialogNewFolder, &TVideoEditor::actToolBarAddImgExecute);
    command("actToolBarDelImg", QStyle::SP_TrashIcon, &TVideoEditor::actToolBarDelImgExecute);
    command("actToolBarClearList", QStyle::SP_DialogResetButton, &TVideoEditor::actToolBarClearListExecute);
    command("actToolBarImgUp", QStyle::SP_ArrowUp, &TVideoEditor::actToolBarImgUpExecute);
    command("actToolBarImgDn", QStyle::SP_ArrowDown, &TVideoEditor::actToolBarImgDnExecute);
    command("actToolBarSave", QStyle::SP_DialogSaveButton, &TVideoEditor::actToolBarSaveExecute);
    layout->addWidget(m_toolBar);

    m_splitter = new QSplitter(Qt::Horizontal, body);
    FilesGrid = new QTreeWidget(m_splitter);
    FilesGrid->setObjectName("FilesGrid");
    FilesGrid->setColumnCount(4);
    FilesGrid->setHeaderLabels({"", "File", "Width", "Height"});
    FilesGrid->setRootIsDecorated(false);
    FilesGrid->setUniformRowHeights(true);
    FilesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FilesGrid->setDragDropMode(QAbstractItemView::InternalMove);
    // Only the invisible root accepts drops, while each item refuses them (see InsertPictures). An
    // internal move can therefore only reorder top-level rows and never nest one row under
    // another.
    FilesGrid->invisibleRootItem()->setFlags(FilesGrid->invisibleRootItem()->flags() | Qt::ItemIsDropEnabled);
    // The Number column's width of 18 is also assumed by FitFileColumn.
    for (auto [column, width] : {std::pair{Number, 18}, {File, 222}, {Width, 40}, {Height, 40}})
        SetColumnWidth(*FilesGrid->header(), column, width);
    // A row moved with the mouse: the numbers follow.
    connectGuarded(m_messages, FilesGrid->model(), &QAbstractItemModel::rowsInserted, this, this, [this] {
        // A drag emits rowsInserted before the old row is removed. Queuing Renumber lets it run
        // once the move is complete. Inserts made by InsertPictures also trigger it, which only
        // renumbers again.
        QMetaObject::invokeMethod(this, [this] { Renumber(); }, Qt::QueuedConnection);
    });
    connectGuarded(m_messages, FilesGrid, &QTreeWidget::currentItemChanged, this, this, [this] { PreviewCurrent(); });
    connectGuarded(m_messages, m_splitter, &QSplitter::splitterMoved, this, this, [this] { FitFileColumn(); });

    auto* side = new QWidget(m_splitter);
    auto* sideLayout = new QVBoxLayout(side);
    PreviewImage = new QLabel(side);
    PreviewImage->setObjectName("PreviewImage");
    PreviewImage->setAlignment(Qt::AlignCenter);
    PreviewImage->setMinimumSize(160, 120);
    sideLayout->addWidget(PreviewImage, 1);

    auto* pages = new QTabWidget(side);
    pages->setObjectName("Pages");
    auto* video = new QWidget(pages);
    auto* form = new QFormLayout(video);
    // Each spin box runs from 0 up to the given limit; 0 is the value ResetSettings gives width
    // and height.
    auto spin = [video](const char* name, int high) {
        auto* s = new QSpinBox(video);
        s->setObjectName(name);
        s->setRange(0, high);
        return s;
    };
    m_frameWidth = spin("FrameWidth", 32768);
    m_frameHeight = spin("FrameHeight", 32768);
    m_frameTime = spin("FrameTime", 600000);
    m_pixelFormat = new QComboBox(video);
    m_pixelFormat->setObjectName("PixelFormat");
    m_pixelFormat->addItems(kPixelFormats);
    m_compression = new QComboBox(video);
    m_compression->setObjectName("Compression");
    btnOpzioni = new QPushButton(video);
    btnOpzioni->setObjectName("btnOpzioni");
    auto* codecRow = new QHBoxLayout;
    codecRow->addWidget(m_compression, 1);
    codecRow->addWidget(btnOpzioni);
    m_quality = new QComboBox(video);
    m_quality->setObjectName("Quality");
    for (const std::string& name : AviQualityNames())
        m_quality->addItem(QString::fromStdString(name));
    m_onTheFly = new QCheckBox(video);
    m_onTheFly->setObjectName("OnTheFly");
    m_stretch = new QCheckBox(video);
    m_stretch->setObjectName("Stretch");
    // Six captions sit on the video page. The seventh, index 6, is made later on the audio page,
    // in the order initLanguageControls fills them.
    for (int i = 0; i < 7; ++i)
        m_captions[i] = new QLabel(video);
    form->addRow(m_captions[0], m_frameWidth);
    form->addRow(m_captions[1], m_frameHeight);
    form->addRow(m_captions[2], m_frameTime);
    form->addRow(m_captions[3], m_pixelFormat);
    form->addRow(m_captions[4], codecRow);
    form->addRow(m_captions[5], m_quality);
    form->addRow(m_onTheFly);
    form->addRow(m_stretch);
    // The codec's own settings: a codec that has none leaves the button off.
    connectGuarded(m_messages, m_compression, &QComboBox::currentIndexChanged, this, m_captions[4], [this](int index) {
        // Index 0 stands for no compression (see actToolBarSaveExecute). The options button is on
        // only for a real codec whose writer offers a dialog.
        btnOpzioni->setEnabled(index > 0 &&
                               AviWriter::HasCodecDialog(AviCodecOf(m_compression->currentText().toStdString())));
    });
    btnOpzioni->setEnabled(false);
    pages->addTab(video, QString());

    auto* audio = new QWidget(pages);
    auto* audioLayout = new QVBoxLayout(audio);
    m_captions[6] = new QLabel(audio);
    m_waveFile = new QLineEdit(audio);
    m_waveFile->setObjectName("WaveFile");
    btnBrowseWave = new QPushButton("...", audio);
    btnBrowseWave->setObjectName("btnBrowseWave");
    connectGuarded(m_messages, btnBrowseWave, &QPushButton::clicked, this, m_captions[6], &TVideoEditor::btnBrowseWaveClick);
    auto* waveRow = new QHBoxLayout;
    waveRow->addWidget(m_waveFile, 1);
    waveRow->addWidget(btnBrowseWave);
    m_playerButtons = new QWidget(audio);
    m_playerButtons->setObjectName("MediaPlayer");
    auto* playerRow = new QHBoxLayout(m_playerButtons);
    // The buttons do nothing while no player exists. The row is also disabled until
    // LoadWaveIntoPlayer loads a file.
    auto playerButton = [this, playerRow](const char* name, QStyle::StandardPixmap picture, auto action) {
        auto* b = new QToolButton(m_playerButtons);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(picture));
        connectGuarded(m_messages, b, &QToolButton::clicked, this, b, [this, action] {
            if (m_player)
                action(*m_player);
        });
        playerRow->addWidget(b);
    };
    playerButton("Play", QStyle::SP_MediaPlay, [](QMediaPlayer& p) { p.play(); });
    playerButton("Pause", QStyle::SP_MediaPause, [](QMediaPlayer& p) { p.pause(); });
    playerButton("Stop", QStyle::SP_MediaStop, [](QMediaPlayer& p) { p.stop(); });
    playerButton("Previous", QStyle::SP_MediaSkipBackward, [](QMediaPlayer& p) { p.setPosition(0); });
    // Next seeks to the end of the loaded sound.
    playerButton("Next", QStyle::SP_MediaSkipForward, [](QMediaPlayer& p) { p.setPosition(p.duration()); });
    playerRow->addStretch(1);
    m_playerButtons->setEnabled(false);
    audioLayout->addWidget(m_captions[6]);
    audioLayout->addLayout(waveRow);
    audioLayout->addWidget(m_playerButtons);
    audioLayout->addStretch(1);
    pages->addTab(audio, QString());
    sideLayout->addWidget(pages);
    layout->addWidget(m_splitter, 1);

    m_progress = new QProgressBar(body);
    m_progress->setObjectName("ProgressBar");
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    m_statusBar = new QStatusBar(body);
    m_statusBar->setObjectName("StatusBar");
    layout->addWidget(m_statusBar);
    setWidget(body);
}

void TVideoEditor::initLanguageControls()
{
    // Actions are found by the object names set in CreateContents; a name that does not match
    // would give a null action.
    auto action = [this](const char* name) { return findChild<QAction*>(name); };
    SetActionTexts({{action("actToolBarSave"), 244, "Save the AVI movie"}, {action("actToolBarAddImg"), 241, "Add images"},
        {action("actToolBarDelImg"), 242, "Delete the selected image"},
        {action("actToolBarClearList"), 243, "Empty the list"}, {action("actToolBarImgUp"), 257, "Move the image up"},
        {action("actToolBarImgDn"), 258, "Move the image down"}});
    auto* pages = findChild<QTabWidget*>("Pages");
    pages->setTabText(0, LangQText(270, "Video"));
    pages->setTabText(1, LangQText(271, "Audio"));
    // The captions are in the same order as the form rows built in CreateContents, with the WAV
    // caption last at index 6.
    const QString captions[] = {LangQText(272, "Frame width"), LangQText(274, "Frame height"),
        LangQText(273, "Frame duration (ms)"), LangQText(275, "Pixel format"), LangQText(276, "Compression"),
        LangQText(278, "Quality"), LangQText(281, "WAV file")};
    for (int i = 0; i < 7; ++i)
        m_captions[i]->setText(captions[i]);
    btnOpzioni->setText(LangQText(277, "Options..."));
    m_onTheFly->setText(LangQText(279, "On-the-fly compression"));
    m_stretch->setText(LangQText(280, "Fit the pictures to the frame"));
}

// The codecs the writer has; a selection that is still among them stays, else no compression.
void TVideoEditor::FillCompressionList()
{
    // The first call, from the constructor, finds an empty combo, so the selection falls to index
    // 0.
    const QString selected = m_compression->currentText();
    m_compression->clear();
    for (const std::string& codec : AviWriter::CodecList())
        m_compression->addItem(QString::fromStdString(codec));
    // A codec that has gone makes findText return -1, which max turns into 0, meaning no
    // compression. For example, if the selected codec is missing from the new list, index 0 is
    // chosen.
    m_compression->setCurrentIndex(std::max(0, m_compression->findText(selected)));
}

void TVideoEditor::ResetSettings()
{
    // The frame size is reset to 0, but InsertPictures sets it again from the first picture added
    // to the now empty list. The frame time defaults to 100 ms.
    FilesGrid->clear();
    PreviewImage->clear();
    m_frameWidth->setValue(0);
    m_frameHeight->setValue(0);
    m_frameTime->setValue(100);
    m_pixelFormat->setCurrentIndex(kPixelFormat24);
    m_compression->setCurrentIndex(0);
    m_quality->setCurrentIndex(kQualityHigh);
    m_stretch->setChecked(true);
    m_onTheFly->setChecked(true);
    m_progress->setValue(0);
}

bool TVideoEditor::event(QEvent* event)
{
    // Activity is reported before the dock widget's own handling, for every event, whatever the
    // base returns.
    ReportFrameActivity(*this, event);
    return QDockWidget::event(event);
}

// ---- the list ----------------------------------------------------------------------------------------------

QStringList TVideoEditor::Pictures() const
{
    // Grid order is frame order. Save writes exactly these paths, first row first.
    QStringList pictures;
    for (int i = 0; i < FilesGrid->topLevelItemCount(); ++i)
        pictures.push_back(FilesGrid->topLevelItem(i)->text(File));
    return pictures;
}

int TVideoEditor::CurrentRow() const
{
    QTreeWidgetItem* current = FilesGrid->currentItem();
    // -1 means no current row. InsertPictures then appends, and the delete and move commands do
    // nothing.
    return current ? FilesGrid->indexOfTopLevelItem(current) : -1;
}

void TVideoEditor::SetCurrentRow(int row)
{
    // A row out of range clears the current item. This is how deleting the last row ends with
    // nothing selected.
    FilesGrid->setCurrentItem(row >= 0 && row < FilesGrid->topLevelItemCount() ? FilesGrid->topLevelItem(row) : nullptr);
}

void TVideoEditor::LoadFolder(const QString& folder)
{
    // An empty folder means the picture folder given to the constructor.
    const QString from = folder.isEmpty() ? m_pictureFolder : folder;
    const std::string fromPath = QStringToPath(from);
    std::vector<std::string> names;
    ListFolderFiles(fromPath, names);
    QStringList files;
    for (const std::string& name : names)
        files.push_back(PathToQString((std::filesystem::path(fromPath) / name).native()));
    // The order of the frames is the order of their names, whatever order the folder lists them in.
    std::stable_sort(files.begin(), files.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    InsertPictures(files);
}

void TVideoEditor::InsertPictures(const QStringList& files)
{
    // Taken before inserting, so only a list that was empty at the start of this call has its
    // frame size set.
    const bool wasEmpty = FilesGrid->topLevelItemCount() == 0;
    // New pictures go before the current row, or at the end when nothing is current. For example,
    // with 3 rows and row 1 current, two new files land at rows 1 and 2, and the old row 1 becomes
    // row 3.
    int at = CurrentRow() < 0 ? FilesGrid->topLevelItemCount() : CurrentRow();
    const int first = at;
    for (const QString& file : files) {
        RgbImage picture;
        std::string error;
        if (!ReadPictureFile(QStringToPath(file), picture, error))
            continue; // not a picture
        auto* item = new QTreeWidgetItem;
        // See the comment at the root's drop flag: an item must not accept a dropped row as its
        // child.
        item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
        item->setText(File, file);
        item->setText(Width, QString::number(picture.width));
        item->setText(Height, QString::number(picture.height));
        FilesGrid->insertTopLevelItem(at++, item);
        // This holds only right after the first readable file is inserted. For files a
        // (unreadable) and b (640×480), b sets the frame to 640×480.
        if (wasEmpty && at == first + 1) {
            m_frameWidth->setValue(picture.width);
            m_frameHeight->setValue(picture.height);
        }
    }
    Renumber();
    // The first new row is selected only when at least one picture was inserted; otherwise the
    // selection stays.
    if (at > first)
        SetCurrentRow(first);
    PreviewCurrent();
}

void TVideoEditor::Renumber()
{
    for (int i = 0; i < FilesGrid->topLevelItemCount(); ++i)
        FilesGrid->topLevelItem(i)->setText(Number, QString::number(i + 1));
}

void TVideoEditor::PreviewCurrent()
{
    QTreeWidgetItem* current = FilesGrid->currentItem();
    RgbImage picture;
    std::string error;
    if (!current || !ReadPictureFile(QStringToPath(current->text(File)), picture, error)) {
        PreviewImage->clear();
        return;
    }
    // The QImage wraps the picture's buffer without copying. It assumes 3 bytes per pixel with no
    // row padding. scaled makes its own copy before the buffer leaves scope.
    const QImage image(picture.pixels.data(), picture.width, picture.height, picture.width * 3, QImage::Format_RGB888);
    PreviewImage->setPixmap(QPixmap::fromImage(image.scaled(PreviewImage->size(), Qt::KeepAspectRatio)));
}

void TVideoEditor::FitFileColumn()
{
    // The path column takes what the other three leave. For a viewport of 400 with Width and
    // Height at 40, that is 400 - 40 - 40 - 18 - 4 = 298, and never less than 20.
    const int width = FilesGrid->viewport()->width() - FilesGrid->columnWidth(Width) - FilesGrid->columnWidth(Height) - 18 - 4;
    FilesGrid->setColumnWidth(File, std::max(width, 20));
}

void TVideoEditor::MoveCurrent(int by)
{
    const int row = CurrentRow();
    const int to = row + by;
    // Moving up from row 0 or down from the last row does nothing, as does any move with no
    // current row.
    if (row < 0 || to < 0 || to >= FilesGrid->topLevelItemCount())
        return;
    QTreeWidgetItem* item = FilesGrid->takeTopLevelItem(row);
    FilesGrid->insertTopLevelItem(to, item);
    Renumber();
    SetCurrentRow(to);
}

void TVideoEditor::actToolBarAddImgExecute()
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::OpenMany;
    request.filters = {"Pictures (*.jpg *.jpeg *.bmp *.JPG *.JPEG *.BMP)", FileFilter("JPEG file", "*.jpg"),
                       FileFilter("Bitmap file", "*.bmp")};
    request.purpose = "video-pictures";
    const QStringList files = AskForFiles(this, request);
    if (!files.isEmpty())
        InsertPictures(files);
}

void TVideoEditor::actToolBarDelImgExecute()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    // takeTopLevelItem hands the item over, so it is deleted here. Selection stays on the same
    // row, or moves to the new last row; an emptied list gives -1 and clears it.
    delete FilesGrid->takeTopLevelItem(row);
    Renumber();
    SetCurrentRow(std::min(row, FilesGrid->topLevelItemCount() - 1));
    PreviewCurrent();
}

void TVideoEditor::actToolBarClearListExecute()
{
    // The frame size and other settings are kept. Only ResetSettings returns them to their
    // defaults.
    FilesGrid->clear();
    PreviewImage->clear();
}

void TVideoEditor::actToolBarImgUpExecute()
{
    MoveCurrent(-1);
}

void TVideoEditor::actToolBarImgDnExecute()
{
    MoveCurrent(1);
}

// ---- the movie ---------------------------------------------------------------------------------------------

void TVideoEditor::actToolBarSaveExecute()
{
    // Any exception from the dialogs or the writer ends the save with an error message instead of
    // leaving the window.
    try {
        const QStringList pictures = Pictures();
        if (pictures.isEmpty()) {
            m_messages.information(UiText(25, "The list of pictures is empty"));
            return;
        }
        FileDialogRequest request;
        request.filters = {FileFilter("AVI file", "*.avi")};
        request.defaultSuffix = "avi";
        // The proposed name is m_sourcePath's file name without its extension, plus ".avi".
        request.proposedName = PathToQString(FileNameNoExt(QStringToPath(m_sourcePath))) + ".avi";
        request.purpose = "video-avi";
        const QString chosen = AskForSaveFile(this, m_messages, request);
        if (chosen.isEmpty())
            return;
        WaitCursor busy;
        AviSettings settings;
        settings.FileName = QStringToPath(chosen);
        ClosePlayer(); // the sound file is free for the writer
        settings.Width = m_frameWidth->value();
        settings.Height = m_frameHeight->value();
        settings.FrameTime = m_frameTime->value();
        settings.Stretch = m_stretch->isChecked();
        settings.OnTheFlyCompression = m_onTheFly->isChecked();
        settings.WavFileName = QStringToPath(m_waveFile->text().trimmed());
        // The pixel format is passed as the decimal index of the selected row; for example, "24
        // Bit" gives "3".
        settings.PixelFormat = AviPixelFormatOf(std::to_string(m_pixelFormat->currentIndex()));
        settings.Quality = AviQuality(m_quality->currentText().toStdString());
        // An empty codec means no compression, matching index 0 in the list.
        settings.Codec = m_compression->currentIndex() > 0 ? AviCodecOf(m_compression->currentText().toStdString()) : "";
        // The bar's maximum is the number of pictures. The callback sets the number of frames done
        // and repaints, so the bar moves while the write blocks.
        m_progress->setMaximum(static_cast<int>(pictures.size()));
        m_progress->setValue(0);
        m_statusBar->showMessage(LangQText(26, "Making the movie..."));
        std::vector<std::string> files;
        for (const QString& p : pictures)
            files.push_back(QStringToPath(p));
        std::string error;
        const uint32_t result = WriteAviMovie(settings, files, error, [this](int frames) {
            m_progress->setValue(frames);
            WorkProgress::Paint();
        });
        // Only a movie that was written says so.
        m_statusBar->showMessage(result == kAviError ? QString::fromStdString(UiText(9649, "The movie was not written."))
                                                     : LangQText(28, "Movie completed"));
        // A failed write shows the writer's error text. A successful one is opened only when the
        // configuration asks for it, through m_openUrl.
        if (result == kAviError)
            m_messages.warning(UiText(43, "Unable to write the AVI file") + "\n" + error);
        else if (ConfFile->GetVideoOpenVideo())
            m_openUrl(FileUrl(settings.FileName));
    } catch (const std::exception& e) {
        m_messages.error(e.what());
    }
}

// ---- the sound ---------------------------------------------------------------------------------------------

void TVideoEditor::btnBrowseWaveClick()
{
    const QString chosen = AskForFile(this, {FileFilter("Wave Files", "*.wav")}, "video-wave-file");
    if (!chosen.isEmpty())
        SetWaveFile(chosen);
}

void TVideoEditor::SetWaveFile(const QString& path)
{
    // The player is closed first, so a path that is empty or cleared leaves it without a source
    // and its buttons off, while the field still shows the path.
    ClosePlayer();
    LoadWaveIntoPlayer(path);
    m_waveFile->setText(path);
}

void TVideoEditor::LoadWaveIntoPlayer(const QString& path)
{
    if (path.isEmpty())
        return;
    if (!m_player) {
        // Qt's FFmpeg backend plays where the GStreamer one may fail for want of its plugins.
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        // Made once and owned by the editor through Qt parenting. Later files only change its
        // source.
        m_player = new QMediaPlayer(this);
        m_audio = new QAudioOutput(this); // with no sound device it plays to nowhere
        m_player->setAudioOutput(m_audio);
        connectGuarded(m_messages, m_player, &QMediaPlayer::errorOccurred, this, this,
                [this](QMediaPlayer::Error, const QString& text) { m_statusBar->showMessage(text); });
    }
    m_player->setSource(FileUrl(QStringToPath(path)));
    m_playerButtons->setEnabled(true);
}

void TVideoEditor::ClosePlayer()
{
    if (!m_player)
        return;
    m_player->stop();
    // An empty source makes the player let go of the file. ClosePlayer does nothing before a
    // player exists.
    m_player->setSource(QUrl());
    m_playerButtons->setEnabled(false);
}
