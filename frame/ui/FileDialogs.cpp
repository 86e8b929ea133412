/*
 * Asks the user for files, a save name or a folder through one entry point: a QFileDialog is built
 * from the request's mode, filters and proposed name, unless an answer function has been set,
 * which then answers instead. In save mode the default extension follows the chosen filter, and a
 * name that still has no extension gets the request's default. FileFilter builds filter text that
 * matches either letter case.
 */
#include "frame/ui/FileDialogs.h"

#include "imageview/qt/ConnectGuarded.h"
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A function-local static, made on first use; it stays empty until SetFileDialogAnswer sets an
// answer.
FileDialogAnswer& answerer()
{
    static FileDialogAnswer answer;
    return answer;
}

// The extension of a filter's first pattern, in lower case ("JPEG file (*.JPG *.jpg)" gives "jpg").
QString suffixOf(const QString& filter)
{
    // Captures what follows "(*." up to a space or ')': "(*.JPG *.jpg)" captures "JPG".
    static const QRegularExpression pattern(R"(\(\*\.([^ )]+))");
    const QRegularExpressionMatch m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// A name without an extension gets the default one, in lower case as files are named here.
QString withSuffix(const QString& file, const QString& suffix)
{
    // "scan" with "JPG" gives "scan.jpg"; "scan.png", an empty name and an empty suffix leave the
    // name unchanged.
    return file.isEmpty() || suffix.isEmpty() || !QFileInfo(file).suffix().isEmpty() ? file : file + "." + suffix.toLower();
}

} // namespace

QString FileFilter(const QString& name, const QString& pattern)
{
    // "*.jpg" gives "JPEG (*.jpg *.JPG)"; a pattern without letters, such as "*", equals its other
    // case and appears only once.
    const QString other = pattern == pattern.toLower() ? pattern.toUpper() : pattern.toLower();
    return name + " (" + (other == pattern ? pattern : pattern + " " + other) + ")";
}

QStringList AskForFiles(QWidget* parent, const FileDialogRequest& request)
{
    QStringList files;
    if (const FileDialogAnswer& answer = answerer()) {
        files = answer(request);
    } else {
        QFileDialog dialog(parent);
        dialog.setNameFilters(request.filters);
        // An index outside the list leaves the dialog's own first filter selected.
        if (request.filterIndex >= 0 && request.filterIndex < request.filters.size())
            dialog.selectNameFilter(request.filters[request.filterIndex]);
        dialog.setDefaultSuffix(request.defaultSuffix.toLower());
        if (request.mode == FileDialogRequest::Mode::Save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // The extension follows the kind of file chosen in the filter list.
            connectGuarded(&dialog, &QFileDialog::filterSelected, &dialog, &dialog, [&dialog, &request](const QString& filter) {
                const QString suffix = suffixOf(filter);
                // A filter without a "(*." pattern falls back to the request's default extension.
                dialog.setDefaultSuffix(suffix.isEmpty() ? request.defaultSuffix.toLower() : suffix);
            });
        } else if (request.mode == FileDialogRequest::Mode::Folder) {
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
        } else {
            dialog.setFileMode(request.mode == FileDialogRequest::Mode::OpenMany ? QFileDialog::ExistingFiles
                                                                                 : QFileDialog::ExistingFile);
        }
        // Folder mode uses the proposed name as the starting directory instead of preselecting a
        // file.
        if (request.mode == FileDialogRequest::Mode::Folder)
            dialog.setDirectory(request.proposedName);
        else if (!request.proposedName.isEmpty())
            dialog.selectFile(request.proposedName);
        if (dialog.exec() == QDialog::Accepted)
            files = dialog.selectedFiles();
    }
    // Runs after either path, so a set answer's save name also gets the extension; only the first
    // name is kept.
    if (request.mode == FileDialogRequest::Mode::Save && !files.isEmpty())
        files = {withSuffix(files.front(), request.defaultSuffix)};
    return files;
}

QString AskForFolder(QWidget* parent, const QString& startFolder)
{
    const QStringList chosen = AskForFiles(parent, {FileDialogRequest::Mode::Folder, {}, 0, {}, startFolder});
    // An empty string when nothing was chosen.
    return chosen.isEmpty() ? QString() : chosen.front();
}

void SetFileDialogAnswer(FileDialogAnswer answer)
{
    answerer() = std::move(answer);
}
