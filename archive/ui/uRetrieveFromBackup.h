#pragma once
// TRetrieveFromBackup ("Recupera immagini da Backup"): asks the user for the backup medium that holds an archived
// image. It shows the file's name and the medium's number and a folder tree; OK takes the chosen folder when it
// holds a file of exactly that name, otherwise it says so, naming the file, the medium and the folder (text
// 1031), and stays open; Cancel gives up.
// Shown modally and stays on top.
#include <QDialog>

#include <cstdint>
#include <string>

class MessageSink;
class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

class TRetrieveFromBackup final : public QDialog {
    Q_OBJECT
public:
    // `startFolder`: where the tree starts (empty: the file system's root); `result` the initial result.
    TRetrieveFromBackup(QWidget* owner, MessageSink& messages, const std::string& startFolder,
        const std::string& fileName, int32_t mediaId, int result = 2);

    // 1 the file was found, 0 it was not, 2 Cancel (or not answered yet).
    int Result() const { return m_result; }
    // The chosen folder, ending in '/' (the start folder until a file was found).
    const std::string& Folder() const { return m_folder; }

    // The folder the tree has selected; selecting one by path (tests, the start folder).
    std::string SelectedFolder() const;
    void SelectFolder(const std::string& folder);
    // The selected folder holds a file whose name is exactly the file's name.
    bool FileFound() const;

    void btnOKClick();
    void btnCancelClick();

    QLineEdit* txt_filename = nullptr;
    QLineEdit* txt_media_id = nullptr;
    QTreeView* folderTree = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void reject() override;

private:
    MessageSink& m_messages;
    QFileSystemModel* m_folders = nullptr;
    std::string m_fileName;
    std::string m_folder;
    int m_result;
};
