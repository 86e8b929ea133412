#pragma once
// The file dialogs of the exports, the video editor, the file organizer and the batch converter: a save dialog
// or an open dialog for one or several files, with a filter list, a preselected filter, a default extension
// and a proposed name, or a dialog that picks a folder. Tests and probes
// answer them instead of a user (SetFileDialogAnswer).
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

struct FileDialogRequest {
    enum class Mode { Save, Open, OpenMany, Folder };
    Mode mode = Mode::Save;
    QStringList filters;   // Qt's form, "AVI file (*.avi *.AVI)"
    int filterIndex = 0;   // the preselected filter
    QString defaultSuffix; // without the dot; follows the filter the user picks
    QString proposedName;  // for a folder: the folder the dialog opens at
};

// "NAME (*.ext *.EXT)": a filter that matches the extension in either case, the pattern as given first.
QString FileFilter(const QString& name, const QString& pattern);

// The chosen files (the chosen folder); none when the user cancelled. A chosen name without an extension gets the default one.
QStringList AskForFiles(QWidget* parent, const FileDialogRequest& request);

// The chosen folder; empty when the user cancelled. The dialog opens at `startFolder` (a Folder request).
QString AskForFolder(QWidget* parent, const QString& startFolder);

// Who answers the dialogs from now on: a function that gets each request (its answer taken as the user's); an
// empty one brings the real dialogs back.
using FileDialogAnswer = std::function<QStringList(const FileDialogRequest&)>;
void SetFileDialogAnswer(FileDialogAnswer answer);
