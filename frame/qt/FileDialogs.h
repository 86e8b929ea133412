#pragma once
// Every file dialog of KX_Viewer: a save dialog, an open dialog for one or several files, or a dialog that picks
// a folder, with a filter list, a preselected filter, a default extension and a proposed name. Tests and probes
// answer them instead of a user (SetFileDialogAnswer).
//
// Each dialog serves a purpose ("open-image", "export-picture" ...) and opens in the folder last used for that
// purpose (kept in conf.ini), else in the folder its caller names first, else in the home folder; never in the
// program folder unless its caller names it. The dialog shows every file
// by its name alone: it opens none of them to find its kind, so listing a folder never opens (and, on closing,
// never unlocks) a database the program holds open there. A save dialog asks nothing itself: AskForSaveFile asks
// before a file is replaced, naming the file that will be written.
#include <QString>
#include <QStringList>

#include <functional>

class MessageSink;
class QWidget;

struct FileDialogRequest {
    enum class Mode { Save, Open, OpenMany, Folder };
    Mode mode = Mode::Save;
    QStringList filters;   // Qt's form, "AVI file (*.avi *.AVI)"
    int filterIndex = 0;   // the preselected filter
    QString defaultSuffix; // without the dot; follows the filter the user picks
    QString proposedName;  // a file name offered in the folder the dialog opens at
    QString purpose;       // what the dialog is for: the key of its last folder
    QString firstFolder;   // where it opens while the purpose has no last folder (none: the home folder)
    QString startFolder;   // where the dialog opens: set from the purpose when it is asked
};

// "NAME (*.ext *.EXT)": a filter that matches the extension in either case, the pattern as given first.
QString FileFilter(const QString& name, const QString& pattern);

// The chosen files (the chosen folder); none when the user cancelled. A name chosen in a save dialog without an
// extension gets the default one. The folder of the choice becomes the purpose's last folder.
QStringList AskForFiles(QWidget* parent, FileDialogRequest request);

// The file chosen in an open dialog with the filters (the first preselected); empty when the user cancelled.
QString AskForFile(QWidget* parent, const QStringList& filters, const QString& purpose);

// The chosen folder; empty when the user cancelled. `firstFolder`: FileDialogRequest::firstFolder.
QString AskForFolder(QWidget* parent, const QString& purpose, const QString& firstFolder = {});

// The file to write after a save dialog; empty when the user cancelled or declined. `writtenName` gives the name
// the caller will actually write for a chosen one (none: the chosen name itself): when the two differ the user
// confirms the written one, and an existing file of that name is replaced only after a confirmation naming it. A
// database the program holds open (the archive) is never replaced: the user is told, and nothing is returned.
using WrittenName = std::function<QString(const QString& chosen)>;
QString AskForSaveFile(QWidget* parent, MessageSink& messages, FileDialogRequest request,
                       const WrittenName& writtenName = {});

// Who answers the dialogs from now on: a function that gets each request (its answer taken as the user's); an
// empty one brings the real dialogs back.
using FileDialogAnswer = std::function<QStringList(const FileDialogRequest&)>;
void SetFileDialogAnswer(FileDialogAnswer answer);
