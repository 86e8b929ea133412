#pragma once
// TDatabase ("Archivio"): the archive search window. A grid of tag filters (group, element, name, operator,
// value) searches the local archive (TLocalDB::Search); the images found open in the preview basket or in a
// DICOMDIR built over them, and the patient's name and ID can be passed on to the DICOM network window for a
// search on the remote node. Filters are added from the data dictionary, deleted, reset to the default rows,
// and saved to and loaded from ".filter" files.
//
// It sets the LoadDatabase setting when made and clears it when closed. Errors reach the user as messages;
// nothing is thrown out of a command. GUI thread only; ConfFile must be set.
#include "archive/core/DicomDictionaryTable.h"
#include "archive/core/uLocalDB.h"

#include <QDockWidget>

#include <functional>
#include <string>

class DictionaryPicks;
class MessageSink;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QToolBar;
class TDicomDictionary;
class TFilterGrid;
class TPreview;

class TDatabase final : public QDockWidget {
    Q_OBJECT
public:
    // What the window asks of the program.
    struct Hooks {
        // The archive searched; none: a search tells the user that there is no archive.
        std::function<TLocalDB*()> archive;
        // The preview basket, made when absent and shown docked; none when it cannot be made.
        std::function<TPreview*()> basket;
        // A data dictionary window for the insert command, its picks for `owner`; none: one of the window's own.
        std::function<TDicomDictionary*(QWidget* owner)> makeDictionary;
        // After WM_SHOW_NET_DICOM: the network window searches the node for the patient.
        std::function<void(const std::string& patientName, const std::string& patientId)> remoteSearch;
        // Asks for the backup medium of an image the search found there; none: TRetrieveFromBackup.
        TBackupRetriever retrieve;
    };

    TDatabase(MessageSink& messages, Hooks hooks, QWidget* parent = nullptr);
    ~TDatabase() override;

    // ---- Commands --------------------------------------------------------------------------------------
    QAction* actToolBarSearch = nullptr;
    QAction* actToolBarReload = nullptr;
    QAction* actToolBarLoadFilter = nullptr;
    QAction* actToolBarSaveFilter = nullptr;
    QAction* actToolBarInsRow = nullptr;
    QAction* actToolBarDelRow = nullptr;

    void actToolBarSearchExecute();
    void actToolBarReloadExecute() { ResetFilters(); }
    void actToolBarLoadFilterExecute();
    void actToolBarSaveFilterExecute();
    void actToolBarInsRowExecute();
    void actToolBarDelRowExecute();
    // Loads the grid from a filter file (refused with a message when it is not one); saves it.
    bool LoadFilter(const std::string& path);
    bool SaveFilter(const std::string& path);

    // The column titles and widths and the eight default rows (their values stay).
    void ResetFilters();
    // The Value column takes the width the other columns leave.
    void FitValueColumn();
    void SetCaptions();
    // The value of the first row of that group and element (case ignored); empty when none.
    std::string GetFilterValue(const std::string& group, const std::string& element) const;
    // Waits for a pick of the dictionary window (see DictionaryPicks); takes it as a new row.
    bool InsertPending() const;
    void InsertFromDictionary();

    // ---- Controls --------------------------------------------------------------------------------------
    TFilterGrid* StdFilterGrid = nullptr;
    QToolBar* ToolBar = nullptr;
    QGroupBox* grpOptions = nullptr;
    QRadioButton* rbRetrieveImages = nullptr;
    QRadioButton* rbRebuildDicomdir = nullptr;
    QCheckBox* chkLocalDBRetrieveRemote = nullptr;
    QCheckBox* chkTagComplete = nullptr;
    QString StatusText(int panel) const;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    void ApplyColumns();
    // A pick as a new row: before the first row whose group and element sort above it, operator "=".
    void insertPick(const DictionaryPick& pick);
    void ShowResults(TLocalDB& archive);
    void BuildDicomdir(TLocalDB& archive);
    void RemoteSearch();
    void SetStatus(int panel, const QString& text);
    // The number of images found, in the status bar; nothing for none.
    void ShowHitCount(int32_t hits);
    // After a change of the archive (an image imported or removed): the count of the last search follows it,
    // counted again once the change has ended.
    void ArchiveChanged();
    void CountAgain();

    MessageSink& m_messages;
    Hooks m_hooks;
    QLabel* m_status[2] = {nullptr, nullptr};
    DictionaryPicks* m_picks = nullptr;
    bool m_searched = false; // the last search was made: the archive holds its filters
    TLocalDB* m_watched = nullptr;   // the archive whose changes the count follows
    TLocalDB::ChangeHandle m_watch;
    bool m_countPending = false;
};
