// The export of the active image: the export menu (the shown frame as a picture, all frames as an AVI or
// Flash movie, the header as XML, the picture to the clipboard) and the video command, which hands all frames
// to the video editor. The movies are made from a frame series that the image window writes as JPEG files into
// the image's work folder.
#include "archive/core/MovieExport.h"
#include "frame/qt/LangText.h"
#include "imageview/qt/ConnectGuarded.h"
#include "platform/UiText.h"
#include "archive/ui/uDicomEditor.h"
#include "archive/ui/uVideoEditor.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uDicomObject.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "frame/qt/OpenWindowList.h"
#include "frame/ui/MAIN.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/WaitCursor.h"
#include "imageview/qt/WorkProgress.h"
#include "imageview/engine/ImageWindowRules.h"
#include "imageview/ui/uDicomImage.h"
#include "platform/MessageSink.h"

#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QUrl>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

bool isFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The frames of an image window: each shown and saved as the window saves a picture; the progress counts them.
class ImageFrames final : public FrameSource {
public:
    ImageFrames(TDicomImage& image, WorkProgress& progress) : m_image(image), m_progress(progress) {}
    int FrameCount() const override { return m_image.DCMimageSlices(); }
    bool SaveFrame(int frame, const std::string& path) override
    {
        m_image.setDCMslice(frame);
        m_image.Set_DCMsaveToFile(PathToQString(path));
        m_progress.Step(frame);
        return isFile(path); // when it is not, the window has said why
    }

private:
    TDicomImage& m_image;
    WorkProgress& m_progress;
};

// The progress bar of the main window's status bar, made at its first use; hidden while no work runs.
QProgressBar* statusProgress(TMainForm& form)
{
    auto* bar = form.statusBar()->findChild<QProgressBar*>("ProgressBar");
    if (!bar) {
        bar = new QProgressBar(form.statusBar());
        bar->setObjectName("ProgressBar");
        bar->setMaximumWidth(200);
        form.statusBar()->addPermanentWidget(bar);
        bar->hide();
    }
    return bar;
}

// The work folder of a movie export, gone again when the export ends however it ends.
struct WorkFolder {
    explicit WorkFolder(std::string path) : path(std::move(path)) {}
    ~WorkFolder()
    {
        if (remove)
            RemoveFolder(path);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    std::string path;
    bool remove = true;
};

// The status line's texts of the work under way (the frames being saved, the movie being made) go when the work
// ends, however it ends; a text that tells how it ended stays.
class WorkStatus {
public:
    explicit WorkStatus(TMainForm& form) : m_form(form) { m_form.SetStatusText(0, LangQText(29, "Saving the frames...")); }
    ~WorkStatus()
    {
        const QString shown = m_form.StatusText(0);
        if (shown == LangQText(29, "Saving the frames...") || shown == LangQText(26, "Making the movie..."))
            m_form.SetStatusText(0, {});
    }
    WorkStatus(const WorkStatus&) = delete;
    WorkStatus& operator=(const WorkStatus&) = delete;

private:
    TMainForm& m_form;
};

// A movie of the image's frames (MakeMovie) in its work folder (made anew, gone again afterwards), under the busy
// cursor with the status texts and the progress bar (`steps` for the whole export, the frames first; an AVI's
// frames count after them); none when the work folder cannot be made (said).
std::optional<MovieResult> makeImageMovie(TMainForm& form, TDicomImage& image, MovieRequest request, int steps)
{
    std::optional<WorkProgress> busy(std::in_place, statusProgress(form), steps, true);
    WorkStatus status(form);
    WorkFolder work(MovieWorkFolder(request.imagePath));
    if (!RecreateFolder(work.path)) {
        busy.reset();
        form.SetStatusText(0, LangQText(30, "Unable to create the work folder"));
        form.Messages().warning(UiText(30, "Unable to create the work folder"));
        return std::nullopt;
    }
    const int frameCount = image.DCMimageSlices();
    ImageFrames frames(image, *busy);
    request.workFolder = work.path;
    request.width = image.DCMimageWid();
    request.height = image.DCMimageHt();
    request.aviProgress = [&](int written) { busy->Step(frameCount + written); };
    request.flashOwner = &form;
    return MakeMovie(frames, request);
}

// The Cine Rate and Frame Time of the image, as its header editor read them when the image was opened: the file
// may have gone since (removed from the archive while its window stays open). A picture file has no header and
// gives none; an image whose header could not be read gives none either, and the user hears that the movie takes
// its timing from the settings when they ask for the header's.
FrameTiming loadedFrameTiming(TMainForm& form, const TDicomImage& image, bool headerAsked)
{
    const TDicomEditor* editor = form.HeaderEditorOf(image);
    if (editor && !editor->Model().Rows().empty())
        return FrameTimingOf([editor](const std::string& group, const std::string& element) {
            return editor->GetTagValue(group, element);
        });
    if (headerAsked && !IsImageFile(QStringToPath(image.windowTitle())))
        form.Messages().warning(UiText(10250,
            "The header of %1 could not be read when the image was opened: the movie takes its frame time from the settings.",
            {QStringToPath(image.windowTitle())}));
    return {};
}

// The file an export writes, asked of the user in a save dialog for `purpose` with the filters (the one at
// `filterIndex` preselected), the default extension and the proposed name; empty when none is to be written.
std::string chosenFile(TMainForm& form, const char* purpose, const QStringList& filters, int filterIndex,
    const QString& defaultSuffix, const QString& proposedName = {}, const WrittenName& writtenName = {})
{
    FileDialogRequest request;
    request.filters = filters;
    request.filterIndex = filterIndex;
    request.defaultSuffix = defaultSuffix;
    request.proposedName = proposedName;
    request.purpose = purpose;
    return QStringToPath(AskForSaveFile(&form, form.Messages(), request, writtenName));
}

} // namespace

void TMainForm::BuildExportMenu()
{
    // The item's text has the number of its export.
    static const struct {
        int tag;
        const char* english;
    } kExports[] = {{50, "Save the frame as a picture..."}, {51, "Save the frames as an AVI movie..."},
        {52, "Save the frames as a Flash movie..."}, {53, "Save the header as XML..."},
        {54, "Copy the picture to the clipboard"}};
    m_exportMenu->clear();
    for (const auto& entry : kExports) {
        const int tag = entry.tag;
        QAction* item = m_exportMenu->addAction(LangQText(tag, entry.english));
        item->setData(tag);
        connectGuarded(item, &QAction::triggered, this, item, [this, tag] { ExportActiveImage(tag); });
    }
}

void TMainForm::ExportActiveImage(int tag)
{
    TDicomImage* image = ActiveImage();
    if (!image)
        return;
    try {
        switch (tag) {
        case 50: ExportPicture(*image); break;
        case 51: ExportAvi(*image); break;
        case 52: ExportFlash(*image); break;
        case 53: ExportHeaderXml(*image); break;
        case 54: image->DCMcopyImage2Clipboard(); break;
        default: break;
        }
    } catch (const std::exception& e) {
        Messages().error(e.what());
    }
}

void TMainForm::ExportPicture(TDicomImage& image)
{
    // The window picks the format by the extension; a name of another kind is written as a bitmap, under the name
    // the user confirms.
    const std::string file = chosenFile(*this, "export-picture",
        {FileFilter("Bitmap file", "*.BMP"), FileFilter("JPEG file", "*.JPG"), FileFilter("JPEG2000 file", "*.jp2")}, 1,
        "JPG", {},
        [](const QString& chosen) { return PathToQString(SavedFileName(QStringToPath(chosen))); });
    if (!file.empty())
        image.Set_DCMsaveToFile(PathToQString(file));
}

void TMainForm::ExportAvi(TDicomImage& image)
{
    const std::string source = QStringToPath(image.windowTitle());
    const std::string movie = chosenFile(*this, "export-avi", {FileFilter("AVI file", "*.avi")}, 0, "avi",
        PathToQString(FileNameNoExt(source) + ".avi"));
    if (movie.empty())
        return;
    MovieRequest request;
    request.kind = MovieKind::Avi;
    request.imagePath = source;
    request.movie = movie;
    request.timing = [&] { return loadedFrameTiming(*this, image, ConfFile->GetVideoFrameTimeDcm()); };
    request.movieStarts = [this] { SetStatusText(0, LangQText(26, "Making the movie...")); };
    const std::optional<MovieResult> made = makeImageMovie(*this, image, request, 2 * image.DCMimageSlices());
    if (!made || made->outcome == MovieResult::Outcome::FramesNotWritten)
        return;
    update();
    // Only a movie that was written says so.
    const bool written = made->outcome == MovieResult::Outcome::Written;
    SetStatusText(0, written ? LangQText(28, "Movie completed") : QString::fromStdString(UiText(9649, "The movie was not written.")));
    if (!written)
        Messages().warning(UiText(43, "Unable to write the AVI file") + "\n" + made->reason);
    else if (ConfFile->GetVideoOpenVideo())
        m_openUrl(FileUrl(movie));
}

void TMainForm::ExportFlash(TDicomImage& image)
{
    const std::string source = QStringToPath(image.windowTitle());
    const std::string movie = chosenFile(*this, "export-flash", {FileFilter("Flash file", "*.swf")}, 0, "swf",
        PathToQString(FileNameNoExt(source) + ".swf"));
    if (movie.empty())
        return;
    MovieRequest request;
    request.kind = MovieKind::Flash;
    request.imagePath = source;
    request.movie = movie;
    request.timing = [&] { return loadedFrameTiming(*this, image, true); }; // asked for with flash-framerate-dcm only
    const std::optional<MovieResult> made = makeImageMovie(*this, image, request, image.DCMimageSlices() + 1);
    if (!made || made->outcome == MovieResult::Outcome::FramesNotWritten)
        return;
    if (made->outcome == MovieResult::Outcome::MovieNotWritten)
        Messages().warning(UiText(9596, "The Flash movie \"%1\" was not written.\n%2", {movie, made->reason}));
    else if (ConfFile->GetVideoFlashOpenMovie())
        m_openUrl(FileUrl(movie));
}

void TMainForm::ExportHeaderXml(TDicomImage& image)
{
    const std::string source = QStringToPath(image.windowTitle());
    const std::string xml = chosenFile(*this, "export-xml", {FileFilter("XML file", "*.xml")}, 0, "xml");
    if (xml.empty())
        return;
    std::optional<WaitCursor> busy(std::in_place);
    TDicomObject header(source, this);
    const uint32_t exitCode = header.ConvertToXml(xml);
    busy.reset();
    if (exitCode != 0 || !isFile(xml)) {
        const std::string why = !header.LastLine().empty()
            ? header.LastLine() : UiText(9598, "%1 ended with exit code %2.", {"dcm2xml", std::to_string(exitCode)});
        Messages().warning(UiText(9597, "The header of \"%1\" was not written to \"%2\".\n%3", {source, xml, why}));
    }
}

// The frames of the active image go to the video editor, which stays with them in the work folder.
void TMainForm::actToolsVideoExecute()
{
    TDicomImage* image = ActiveImage();
    if (!image)
        return;
    try {
        const std::string source = QStringToPath(image->windowTitle());
        std::optional<WorkProgress> busy(std::in_place, statusProgress(*this), image->DCMimageSlices(), true);
        WorkStatus status(*this);
        WorkFolder work(MovieWorkFolder(source));
        if (!RecreateFolder(work.path)) {
            busy.reset();
            SetStatusText(0, LangQText(30, "Unable to create the work folder"));
            Messages().warning(UiText(30, "Unable to create the work folder"));
            SetStatusText(0, {});
            return;
        }
        auto* editor = qobject_cast<TVideoEditor*>(FindToolWindow(ToolWindow::VideoEditor));
        if (editor)
            editor->ResetSettings();
        else
            editor = qobject_cast<TVideoEditor*>(MakeNamedToolWindow(ToolWindow::VideoEditor));
        ImageFrames frames(*image, *busy);
        std::vector<std::string> pictures;
        if (!editor || !WriteFrameSeries(frames, work.path, source, pictures))
            return;
        work.remove = false;
        editor->SetPictureFolder(PathToQString(work.path));
        editor->SetSourcePath(image->windowTitle());
        editor->LoadFolder();
        busy.reset();
        ShowDocked(editor);
    } catch (const std::exception& e) {
        Messages().error(e.what());
    }
}
