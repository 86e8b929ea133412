#pragma once
// The data dictionary window: a dockable tool window that lists the DICOM data dictionary of KX_Viewer.s3db,
// narrows it to a group or to names containing a text, moves to a tag as the user types its group and element,
// and lets the user pick an entry, with a value, for the window that opened it (its owner: the header editor
// or the archive search).
//
// A pick: the Copy command takes the current row without a value; a double click on the grid and the OK command
// take it with the typed value and give the focus back to the owner, which takes the pick when the focus
// returns to it (TakePick). After OK the owner closes this window once it has taken the pick.
//
// The window keeps a connection of its own to the database. It sets the LoadDataDictionary setting when made and
// clears it when closed (then it frees itself). Database errors are told to the user.
#include "archive/core/DicomDictionaryTable.h"
#include "imageview/qt/ConnectGuarded.h"

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QPointer>

#include <functional>
#include <memory>

class MessageSink;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolBar;

// The listed rows of the dictionary as the grid shows them: Group, Element, Tag, VR (centred), Description.
class DictionaryGridModel : public QAbstractTableModel {
public:
    explicit DictionaryGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void SetRows(const std::vector<DictionaryEntry>* rows);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::vector<DictionaryEntry>* m_rows = nullptr;
};

// How an owner notices that the focus came back to it from another window (its activation): `activated` runs
// each time the focus enters `window` or a widget inside it from outside, for as long as `window` lives.
void WhenFocusReturns(QWidget* window, std::function<void()> activated);

class TDicomDictionary;

// The dictionary's picks as a window that inserts them takes them (the header editor's elements, the archive
// search's filters). Its insert command opens the dictionary for it (Open) and waits: a pick made with OK or a
// double click is inserted at once, wherever the focus is; a pick made with Copy when the window gets the focus
// back. After an OK pick the dictionary closes. The wait ends when the dictionary closes.
class DictionaryPicks final : public QObject {
    Q_OBJECT
public:
    // `insert` adds a pick to the window's rows; a failure is reported as the window's insert command `what`.
    DictionaryPicks(QWidget* owner, MessageSink& messages, CommandName what,
        std::function<void(const DictionaryPick&)> insert);

    // The insert command: the dictionary for the owner (TDicomDictionary::OpenForPicks with `make`); false when
    // none could be had.
    bool Open(const std::function<TDicomDictionary*(QWidget*)>& make);
    bool Pending() const { return m_pending; }
    // Inserts the dictionary's pick, when it made one for this window, and closes the dictionary after an OK pick.
    void Take();

private:
    QWidget* m_owner;
    MessageSink& m_messages;
    CommandName m_what;
    std::function<void(const DictionaryPick&)> m_insert;
    bool m_pending = false;
};

class TDicomDictionary : public QDockWidget {
    Q_OBJECT
public:
    // `owner`: the window the picks are for; none when the main window opens the dictionary by itself.
    TDicomDictionary(MessageSink& messages, QWidget* owner = nullptr, QWidget* parent = nullptr);
    ~TDicomDictionary() override;

    // The dictionary window made last, while it is open; none otherwise.
    static TDicomDictionary* Current();
    // The dictionary a window inserts from, handed to `owner` with its pick cleared: the one `make` gives when
    // given (the host's own, reused or new, shown in front); else the current one, brought to the front, or a
    // new floating one. None when `make` gives none.
    static TDicomDictionary* OpenForPicks(QWidget* owner, MessageSink& messages,
        const std::function<TDicomDictionary*(QWidget*)>& make);

    QWidget* Owner() const { return m_owner; }
    void SetOwner(QWidget* owner) { m_owner = owner; }
    // The pick so far (empty: none). TakePick hands it over and clears it, so each pick is taken once.
    const DictionaryPick& Pick() const { return m_pick; }
    DictionaryPick TakePick();
    void ClearPick() { m_pick = {}; }
    // The pick was made with OK: the owner closes the window after taking it.
    bool CloseAfterPick() const { return m_closeAfterPick; }

    // Hints from the language's text table.
    void SetHints();
    // The grid's current row among the listed ones; -1 when none.
    int CurrentRow() const;
    void SetCurrentRow(int row);
    const std::vector<DictionaryEntry>& ListedRows() const;
    // Status panel 0: the name of the entry found by the typed group and element.
    QString StatusText() const;
    bool Collapsed() const { return m_collapsed; }

    // Commands.
    void actToolBarCopyExecute();
    void actToolBarOkExecute();
    void DcmDicGridDblClick();
    void actToolBarPanelGridExecute();
    void actToolBarFilterExecute();
    void actToolBarLoadDictExecute();
    // Loads a dictionary text file into the table and lists every row again.
    void ImportDictionaryFile(const std::string& path);

    QTableView* DcmDicGrid = nullptr;
    QComboBox* cmbGroups = nullptr;
    QLineEdit* txtFind = nullptr;
    QLineEdit* txtGroup = nullptr;
    QLineEdit* txtElement = nullptr;
    QLineEdit* txtVR = nullptr;
    QLineEdit* txtValue = nullptr;
    QToolBar* ToolBar = nullptr;
    QToolBar* ToolBarAdmin = nullptr; // holds the load command; never shown
    QAction* actToolBarOk = nullptr;
    QAction* actToolBarCopy = nullptr;
    QAction* actToolBarPanelGrid = nullptr;
    QAction* actToolBarFilter = nullptr;
    QAction* actToolBarLoadDict = nullptr;

signals:
    // The window is closing: its owner stops waiting for picks.
    void closing();
    // A pick was made with OK or a double click: the owner takes it.
    void picked();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildForm();
    void FormCreate();
    void cmbGroupsChange();
    void txtGroupChange();
    void txtElementChange();
    void listed();
    // The pick from the current row, with or without the typed value; false when no row is current.
    bool pickCurrent(bool withValue);
    void focusOwner();
    void setHeight(int height);

    MessageSink& m_messages;
    std::unique_ptr<DicomDictionaryTable> m_table;
    DictionaryGridModel* m_gridModel = nullptr;
    QLabel* m_status = nullptr;
    QPointer<QWidget> m_owner;
    DictionaryPick m_pick;
    bool m_closeAfterPick = false;
    bool m_collapsed = false;
    int m_heightBeforeCollapse = 0;
};
