#pragma once
// The header editor: a dockable tool window showing the header of one DICOM file as a grid of its elements.
// The user changes values (the Value column only), inserts elements picked from the data dictionary, deletes
// elements, saves the changes into the file, saves the header as text and empties identifying elements
// (anonymize). The work is the model's (DicomEditorModel); the window shows its rows and forwards the input.
//
// The main window keeps one hidden editor per opened file (captioned with the file's path, listed with a
// popup item in its list of open editors); the batch tools make hidden editors of their own without a list.
// Either way the other tools read the header from it (GetTagValue, the grid's cells).
//
// The grid: one title row, then one row per element; columns 0 number, 1 Group, 2 Element, 3 Name, 4 Value,
// 5 VR, 6 VM, 7 Length, 8 state (hidden). Deleted rows are hidden. Rows of the groups 0000 and 0002 cannot be
// edited. The grid is a view of the model's rows: it holds no copy of them, so a header of a hundred thousand
// elements costs the window no more than the model.
#include "archive/core/DicomEditorModel.h"
#include "imagefiles/DicomTags.h"

#include <QDockWidget>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <string>

class MessageSink;
class OpenWindowList;
class QAction;
class QLabel;
class QMenu;
class QTableView;
class QToolBar;
class QToolButton;
class DictionaryPicks;
class EditorGridModel;
class TDicomDictionary;

class TDicomEditor : public QDockWidget {
    Q_OBJECT
public:
    // `editors`: the main window's list of open editors (none for the batch tools' editors). Throws
    // std::runtime_error when the file cannot be opened.
    TDicomEditor(const std::string& filePath, MessageSink& messages, OpenWindowList* editors = nullptr,
        QWidget* parent = nullptr);
    ~TDicomEditor() override;

    // Reads the header into the grid: every element with `full`, else those outside sequence items. False,
    // the grid kept, when the conversion gave no XML; the user is told why with `tell`.
    bool LoadFile(bool full, bool tell = true);
    // The value of the first top-level row of that group and element (upper-case hexadecimal); empty when none.
    std::string GetTagValue(std::string_view group, std::string_view element) const;
    std::string GetTagValue(DicomTag tag) const { return GetTagValue(GroupText(tag), ElementText(tag)); }
    // WM_HEADER_MODALITY and WM_HEADER_US_REGION to the main window for the rows that call for them. Throws
    // ConversionError for an ultrasound region whose format is no integer.
    void ScanHeaderTags() const;
    // Closes the window and takes it out of the main window's list, whose last editor becomes the current one.
    void CloseEditor();

    DicomEditorModel& Model() { return *m_model; }
    const DicomEditorModel& Model() const { return *m_model; }

    // The grid: rows with the title row (row 0), a cell's text, whether a row is hidden (deleted).
    int RowCount() const;
    QString Cells(int column, int row) const;
    bool RowHidden(int row) const;
    // The data row the user is on (from 0); -1 when none.
    int CurrentRow() const;
    void SetCurrentRow(int row);
    // Status-bar panels 0 to 2.
    QString StatusText(int panel) const;

    // Hints from the language's text table.
    void SetHints();
    // Name and Value take up the width the grid has left (at every change of the grid's width), never narrower than
    // their titles; with less room the grid scrolls.
    void FitColumns();
    // Waits for an element from the dictionary window (see DictionaryPicks).
    bool InsertPending() const;
    // Takes the dictionary's pick, if any, as a new row; closes the dictionary when the pick was made with its OK.
    void InsertFromDictionary();
    // Writes the header as text into the file (the Save-header command after its dialog).
    void SaveHeaderTo(const QString& textFile);
    // A value typed into row `row`'s Value cell (as the grid's editor ends).
    void SetValueText(int row, const QString& value);

    // How a dictionary window is made for the insert command, docked (the main window's way); none: the
    // editor makes a floating one itself.
    std::function<TDicomDictionary*(QWidget* owner)> MakeDictionary;

    QTableView* EditorGrid = nullptr;
    QToolBar* ToolBar = nullptr;
    QAction* actToolBarReload = nullptr;
    QAction* actToolBarSave = nullptr;
    QAction* actToolBarSaveHeader = nullptr;
    QAction* actToolBarInsRow = nullptr;
    QAction* actToolBarDelRow = nullptr;
    QToolButton* ToolButtonAnonymize = nullptr;
    QMenu* PopupMenuAnonymize = nullptr;

    // Commands.
    void actToolBarReloadExecute();
    void actToolBarSaveExecute();
    void actToolBarSaveHeaderExecute();
    void actToolBarInsRowExecute();
    void actToolBarDelRowExecute();
    // The anonymize item at `position` (0 to 2).
    void AnonymizeClick(int position);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void FormCreate();
    // A pick of the dictionary as an inserted row.
    void insertPick(const DictionaryPick& pick);
    void fillGrid();
    // The grid shows the model's rows again (after rows came or went), deleted ones hidden.
    void refreshRows();
    // Row `row` shows the model's row anew.
    void setGridRow(int row);
    void showStatus();
    void jobStarted(bool started);
    void jobFinished();

    MessageSink& m_messages;
    std::unique_ptr<DicomEditorModel> m_model;
    QPointer<OpenWindowList> m_editors;
    std::array<QLabel*, 3> m_statusPanels{};
    DictionaryPicks* m_picks = nullptr;
    EditorGridModel* m_grid = nullptr;
};
