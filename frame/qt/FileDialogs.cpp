#include "frame/qt/FileDialogs.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "platform/MessageSink.h"
#include "platform/OpenDatabases.h"
#include "platform/UiText.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

FileDialogAnswer& answerer()
{
    static FileDialogAnswer answer;
    return answer;
}

// Icons and kinds by the name alone. The standard provider reads the first bytes of a file whose name does not
// tell its kind, and closing that read would release the locks SQLite holds on a database of the folder.
class NameOnlyIconProvider final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override
    {
        return QFileIconProvider::icon(info.isDir() ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::type(info);
        return m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
    }

private:
    QMimeDatabase m_types;
};

// The extension of a filter's first pattern ("JPEG file (*.JPG *.jpg)" gives "JPG").
QString suffixOf(const QString& filter)
{
    static const QRegularExpression pattern(R"(\(\*\.([^ )]+))");
    const QRegularExpressionMatch m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// A name without an extension gets the default one, in lower case as files are named here.
QString withSuffix(const QString& file, const QString& suffix)
{
    return file.isEmpty() || suffix.isEmpty() || !QFileInfo(file).suffix().isEmpty() ? file : file + "." + suffix.toLower();
}

// Folders by their bytes (a name may be no UTF-8): absolute, without "." and "..", without a trailing '/'.
fs::path cleanFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::path clean = fs::absolute(folder, ec).lexically_normal();
    if (!clean.has_filename() && clean != clean.root_path())
        clean = clean.parent_path();
    return clean;
}

bool isProgramFolder(const fs::path& folder)
{
    std::error_code ec;
    return !AppFolder.empty() && fs::equivalent(folder, AppFolder, ec);
}

// The purpose's last folder while it exists, else the request's first folder, else the home folder; the program
// folder only as the request's first folder.
QString startFolderFor(const FileDialogRequest& request)
{
    std::vector<std::pair<std::string, bool>> candidates; // a folder, and whether it may be the program folder
    if (ConfFile && !request.purpose.isEmpty())
        candidates.emplace_back(ConfFile->GetLastFolder(request.purpose.toStdString()), false);
    if (!request.firstFolder.isEmpty())
        candidates.emplace_back(QStringToPath(request.firstFolder), true);
    if (const char* home = std::getenv("HOME")) // its bytes, as the system gives them
        candidates.emplace_back(home, false);
    candidates.emplace_back("/", false);
    for (const auto& [folder, programFolder] : candidates) {
        std::error_code ec;
        if (!folder.empty() && fs::path(folder).is_absolute() && fs::is_directory(folder, ec) &&
            (programFolder || !isProgramFolder(folder)))
            return PathToQString(cleanFolder(folder).native());
    }
    return QDir::rootPath();
}

void rememberFolder(const FileDialogRequest& request, const QStringList& chosen)
{
    if (!ConfFile || request.purpose.isEmpty() || chosen.isEmpty())
        return;
    const fs::path first = cleanFolder(QStringToPath(chosen.front()));
    const fs::path folder = request.mode == FileDialogRequest::Mode::Folder ? first : first.parent_path();
    ConfFile->SetLastFolder(request.purpose.toStdString(), folder.native());
}

QStringList runDialog(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent);
    // Qt's own dialog, so that the icon provider below is the one in use.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    NameOnlyIconProvider icons;
    dialog.setIconProvider(&icons);
    dialog.setDirectory(request.startFolder);
    if (request.mode != FileDialogRequest::Mode::Folder) {
        dialog.setNameFilters(request.filters.isEmpty() ? QStringList{"All files (*)"} : request.filters);
        if (request.filterIndex >= 0 && request.filterIndex < request.filters.size())
            dialog.selectNameFilter(request.filters[request.filterIndex]);
        dialog.setDefaultSuffix(request.defaultSuffix.toLower());
    }
    switch (request.mode) {
    case FileDialogRequest::Mode::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite); // AskForSaveFile asks about the file it will write
        // The extension follows the kind of file chosen in the filter list.
        connectGuarded(&dialog, &QFileDialog::filterSelected, &dialog, &dialog, [&dialog, &request](const QString& filter) {
            const QString suffix = suffixOf(filter);
            dialog.setDefaultSuffix(suffix.isEmpty() ? request.defaultSuffix.toLower() : suffix);
        });
        break;
    case FileDialogRequest::Mode::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case FileDialogRequest::Mode::Open:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogRequest::Mode::OpenMany:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    }
    if (request.mode != FileDialogRequest::Mode::Folder && !request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace

QString FileFilter(const QString& name, const QString& pattern)
{
    const QString other = pattern == pattern.toLower() ? pattern.toUpper() : pattern.toLower();
    return name + " (" + (other == pattern ? pattern : pattern + " " + other) + ")";
}

QStringList AskForFiles(QWidget* parent, FileDialogRequest request)
{
    request.startFolder = startFolderFor(request);
    QStringList files = answerer() ? answerer()(request) : runDialog(parent, request);
    if (request.mode == FileDialogRequest::Mode::Save && !files.isEmpty())
        files = {withSuffix(files.front(), request.defaultSuffix)};
    rememberFolder(request, files);
    return files;
}

QString AskForFile(QWidget* parent, const QStringList& filters, const QString& purpose)
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.filters = filters;
    request.purpose = purpose;
    const QStringList chosen = AskForFiles(parent, request);
    return chosen.isEmpty() ? QString() : chosen.front();
}

QString AskForFolder(QWidget* parent, const QString& purpose, const QString& firstFolder)
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Folder;
    request.purpose = purpose;
    request.firstFolder = firstFolder;
    const QStringList chosen = AskForFiles(parent, request);
    return chosen.isEmpty() ? QString() : chosen.front();
}

QString AskForSaveFile(QWidget* parent, MessageSink& messages, FileDialogRequest request, const WrittenName& writtenName)
{
    request.mode = FileDialogRequest::Mode::Save;
    const QStringList chosen = AskForFiles(parent, request);
    if (chosen.isEmpty())
        return {};
    const QString written = writtenName ? writtenName(chosen.front()) : chosen.front();
    const std::string path = QStringToPath(written);
    if (written != chosen.front() &&
        !messages.confirm(UiText(9204, "%1 is not of a kind that can be written here: the file will be saved as %2. Go on?", {QStringToPath(chosen.front()), path})))
        return {};
    if (IsOpenDatabaseFile(path)) { // the archive, or a file SQLite keeps beside it
        messages.warning(UiText(9211, "The file %1 belongs to the archive KX_Viewer has open: it cannot be replaced. Choose another name.", {path}));
        return {};
    }
    std::error_code ec;
    if (fs::exists(path, ec) && !messages.confirm(UiText(9205, "The file %1 exists already. Replace it?", {path})))
        return {};
    return written;
}

void SetFileDialogAnswer(FileDialogAnswer answer)
{
    answerer() = std::move(answer);
}
