/*
 * A modal, always-on-top dialog that asks where a backed-up file now is. It shows the file name
 * and medium number read-only, beside a tree of folders and drives only. OK checks the selected
 * folder for a file of exactly that name. A match sets the result to 1, keeps the folder and
 * closes the dialog. No match sets it to 0, warns and leaves the dialog open. Cancel, Escape or
 * closing the window all go through reject and set 2. Owners read Result() and Folder() after the
 * dialog ends.
 */
#include "archive/ui/uRetrieveFromBackup.h"

#include "frame/core/uFunctions.h"
#include "frame/qt/LangText.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "platform/MessageSink.h"
#include "platform/UiText.h"

#include <QDir>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <filesystem>

namespace fs = std::filesystem;

TRetrieveFromBackup::TRetrieveFromBackup(QWidget* owner, MessageSink& messages, const std::string& startFolder,
    const std::string& fileName, int32_t mediaId, int result)
    : QDialog(owner), m_messages(messages), m_fileName(fileName), m_folder(startFolder), m_result(result)
{
    setObjectName("RetrieveFromBackup");
    setWindowTitle("Recupera immagini da Backup");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    txt_filename = new QLineEdit(PathToQString(fileName), this);
    txt_filename->setObjectName("txt_filename");
    txt_filename->setReadOnly(true);
    txt_media_id = new QLineEdit(QString::number(mediaId), this);
    txt_media_id->setObjectName("txt_media_id");
    txt_media_id->setReadOnly(true);
    fields->addRow("File", txt_filename);
    fields->addRow("Backup", txt_media_id);
    layout->addLayout(fields);

    m_folders = new QFileSystemModel(this);
    // Files are filtered out of the model, so the tree can only select folders and drives.
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folders->setRootPath(QDir::rootPath());
    folderTree = new QTreeView(this);
    folderTree->setObjectName("folderTree");
    folderTree->setModel(m_folders);
    // Only the name column stays visible; the size, type and date columns are hidden.
    for (int c = 1; c < m_folders->columnCount(); ++c)
        folderTree->hideColumn(c);
    folderTree->header()->hide();
    layout->addWidget(folderTree, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connectGuarded(m_messages, btnOK, &QPushButton::clicked, this, btnOK, &TRetrieveFromBackup::btnOKClick);
    connectGuarded(m_messages, btnCancel, &QPushButton::clicked, this, btnCancel, &TRetrieveFromBackup::btnCancelClick);
    resize(420, 460);

    // An empty start folder leaves nothing selected. SelectedFolder then returns empty, and OK can
    // only fail until the user picks one.
    if (!startFolder.empty())
        SelectFolder(startFolder);
}

std::string TRetrieveFromBackup::SelectedFolder() const
{
    QModelIndex index = folderTree->currentIndex();
    if (!index.isValid())
        return {};
    // The path gets a trailing separator added by AddTrailingBackslash. This is the form stored in
    // m_folder on success.
    return AddTrailingBackslash(QStringToPath(m_folders->filePath(index)));
}

void TRetrieveFromBackup::SelectFolder(const std::string& folder)
{
    // A path the model does not know gives an invalid index. The selection is then left as it was.
    QModelIndex index = m_folders->index(PathToQString(folder));
    if (!index.isValid())
        return;
    folderTree->setCurrentIndex(index);
    folderTree->scrollTo(index);
}

bool TRetrieveFromBackup::FileFound() const
{
    std::string folder = SelectedFolder();
    if (folder.empty() || m_fileName.empty())
        return false;
    // The folder's files, compared with the name exactly.
    std::error_code ec;
    // The error_code forms never throw. An unreadable or missing folder simply ends the loop and
    // gives false.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string() == m_fileName && !it->is_directory(ec))
            return true;
    return false;
}

void TRetrieveFromBackup::btnOKClick()
{
    if (FileFound()) {
        m_result = 1;
        m_folder = SelectedFolder();
        accept();
        return;
    }
    // The dialog stays open here and m_folder keeps its earlier value, so the user can pick
    // another folder and press OK again.
    m_result = 0;
    m_messages.warning(FillTextArgs(UiText(1031, "The file %1 of backup medium %2 is not in the chosen folder (%3)."), {m_fileName, txt_media_id->text().toStdString(),
        SelectedFolder()}));
}

void TRetrieveFromBackup::btnCancelClick()
{
    reject();
}

void TRetrieveFromBackup::reject()
{
    // Escape and the window's close button also reach this override, so every way of giving up
    // reports 2.
    m_result = 2;
    QDialog::reject();
}
