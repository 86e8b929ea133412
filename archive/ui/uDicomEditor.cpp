/*
 * Shows one file's DICOM header as a grid of elements and edits it through DicomEditorModel, which
 * holds the rows and does the reading, saving and anonymizing. EditorGridModel reads the model's
 * rows for each view request, so after rows come or go the window resets it (refreshRows) and
 * applies each row's hidden flag again. Edits of a Value cell go through the grid model to
 * SetValueText and on to the model. Save and anonymize start jobs: the commands are disabled until
 * the model's JobFinished callback runs, which refills the grid. Inserts come from the data
 * dictionary through DictionaryPicks.
 */
#include "archive/ui/uDicomEditor.h"

#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/RowWheel.h"
#include "archive/ui/uDicomDictionary.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/BusyWaiter.h"
#include "frame/qt/FileDialogs.h"
#include "frame/qt/ColumnWidths.h"
#include "frame/qt/OpenWindowList.h"
#include "frame/qt/LangText.h"
#include "imageview/qt/WaitCursor.h"
#include "imageview/ui/ToolWindowActivity.h"
#include "platform/MessageSink.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QAbstractTableModel>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The columns: number, Group, Element, Name, Value, VR, VM, Length and a hidden state column.
constexpr int kColumns = 9;
constexpr int kValueColumn = 4;
constexpr int kStateColumn = 8;
// The state column starts at width 0 and is also hidden in buildForm.
constexpr int kColumnWidths[kColumns] = {30, 50, 50, 128, 210, 28, 28, 44, 0};
const char* const kColumnTitles[kColumns] = {"", "Group", "Element", "Name", "Value", "VR", "VM", "Length", ""};
// Any key press starts editing too, so typing over a Value cell replaces it without a double click
// first.
constexpr QAbstractItemView::EditTriggers kEditTriggers = QAbstractItemView::DoubleClicked |
    QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;
// The anonymize items' texts, in menu order.
constexpr struct {
    int id;
    const char* english;
} kAnonymizeTexts[] = {{1505, "Clear the patient's name"}, {1506, "Clear the study's description and ID"},
    {1507, "Clear the referring physician"}};

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// The grid's rows, read from the model's rows as the view asks for them. A Value typed into a cell goes to the
// window (SetValueText), which hands it to the model.
class EditorGridModel final : public QAbstractTableModel {
public:
    EditorGridModel(TDicomEditor& editor, MessageSink& messages) : QAbstractTableModel(&editor), m_editor(editor), m_messages(messages) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The rows are read from the editor's model each time, so the count follows it only after
        // Reset or RowChanged tells the view.
        return parent.isValid() ? 0 : static_cast<int>(rows().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return qs(Text(rows()[index.row()], index.column()));
        // Odd grid rows (counting the title row as 0) on cream, even ones in the window's colour.
        if (role == Qt::BackgroundRole && index.row() % 2 == 0)
            return QBrush(QColor(255, 251, 240));
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Only the Value column is editable, and only for rows whose Locked() is false.
        if (index.column() == kValueColumn && !rows()[index.row()].Locked())
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    // The end of a cell's editing: the model takes the value or refuses it (and says why).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Non-edit roles, other columns and locked rows are turned down before reaching the model.
        if (role != Qt::EditRole || index.column() != kValueColumn || !(flags(index) & Qt::ItemIsEditable))
            return false;
        // A failure inside SetValueText is reported to the user rather than thrown out into the
        // view.
        runGuarded(&m_messages, CommandName(),
            [&] { m_editor.SetValueText(index.row(), value.toString()); });
        // True even when the model refuses the value, since SetValueText has already shown the row
        // again with whatever the model kept.
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
            return QString(kColumnTitles[section]);
        return {};
    }

    // The text of a column of a row.
    static std::string Text(const DicomEditorRow& row, int column)
    {
        switch (column) {
        case 0: return row.number;
        case 1: return row.group;
        case 2: return row.element;
        case 3: return row.name;
        case 4: return row.value;
        case 5: return row.vr;
        case 6: return row.vm;
        case 7: return row.length;
        // Column 8 is hidden in the grid but still reachable through Cells.
        case 8: return row.StateText();
        default: return {};
        }
    }

    // The rows went or came: the view reads them all again.
    void Reset()
    {
        // An empty reset is enough because the model holds no copy of the rows.
        beginResetModel();
        endResetModel();
    }
    void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, kColumns - 1)); }

private:
    const std::vector<DicomEditorRow>& rows() const { return m_editor.Model().Rows(); }

    TDicomEditor& m_editor;
    MessageSink& m_messages;
};

TDicomEditor::TDicomEditor(const std::string& filePath, MessageSink& messages, OpenWindowList* editors, QWidget* parent)
    : QDockWidget(parent), m_messages(messages), m_model(std::make_unique<DicomEditorModel>(filePath, messages)),
      m_editors(editors)
{
    // Set before anything can start a job, so the end of every job reaches the window.
    m_model->JobFinished = [this] { jobFinished(); };
    m_model->SetWaiter(std::make_unique<BusyWaiter>(this)); // a long read shows its busy box, and can be cancelled
    buildForm();
    // FormCreate fills the anonymize menu and the status panels, which buildForm has to make
    // first.
    FormCreate();
}

TDicomEditor::~TDicomEditor() = default;

void TDicomEditor::buildForm()
{
    setObjectName("DicomEditor");
    setWindowTitle(PathToQString(m_model->FilePath()));
    setProperty("dockArea", static_cast<int>(Qt::BottomDockWidgetArea));

    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar = new QToolBar(panel);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setIconSize(QSize(16, 16));
    auto addAction = [this](QAction*& action, const char* name, QStyle::StandardPixmap icon,
                         void (TDicomEditor::*handler)()) {
        action = new QAction(style()->standardIcon(icon), QString(), this);
        action->setObjectName(name);
        ToolBar->addAction(action);
        connectGuarded(m_messages, action, &QAction::triggered, this, action, handler);
    };
    addAction(actToolBarReload, "actToolBarReload", QStyle::SP_BrowserReload, &TDicomEditor::actToolBarReloadExecute);
    addAction(actToolBarSave, "actToolBarSave", QStyle::SP_DialogSaveButton, &TDicomEditor::actToolBarSaveExecute);
    addAction(actToolBarSaveHeader, "actToolBarSaveHeader", QStyle::SP_FileIcon,
              &TDicomEditor::actToolBarSaveHeaderExecute);
    addAction(actToolBarInsRow, "actToolBarInsRow", QStyle::SP_FileDialogNewFolder,
              &TDicomEditor::actToolBarInsRowExecute);
    addAction(actToolBarDelRow, "actToolBarDelRow", QStyle::SP_TrashIcon, &TDicomEditor::actToolBarDelRowExecute);
    PopupMenuAnonymize = new QMenu(this);
    PopupMenuAnonymize->setObjectName("PopupMenuAnonymize");
    ToolButtonAnonymize = new QToolButton(ToolBar);
    ToolButtonAnonymize->setObjectName("ToolButtonAnonymize");
    ToolButtonAnonymize->setText("Anon.");
    ToolButtonAnonymize->setPopupMode(QToolButton::InstantPopup);
    ToolButtonAnonymize->setMenu(PopupMenuAnonymize);
    ToolBar->addWidget(ToolButtonAnonymize);
    layout->addWidget(ToolBar);

    EditorGrid = new QTableView(panel);
    EditorGrid->setObjectName("EditorGrid");
    m_grid = new EditorGridModel(*this, m_messages);
    EditorGrid->setModel(m_grid);
    EditorGrid->verticalHeader()->hide();
    EditorGrid->verticalHeader()->setDefaultSectionSize(18);
    EditorGrid->verticalHeader()->setMinimumSectionSize(1);
    EditorGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    EditorGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    EditorGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    EditorGrid->setEditTriggers(kEditTriggers);
    // SetColumnWidth is given every preset width, the hidden state column's 0 included.
    for (int c = 0; c < kColumns; ++c)
        SetColumnWidth(*EditorGrid->horizontalHeader(), c, kColumnWidths[c]);
    // The viewport's resizes drive FitColumns (see eventFilter).
    EditorGrid->viewport()->installEventFilter(this); // FitColumns
    EditorGrid->setColumnHidden(kStateColumn, true);
    RowWheel::InstallOn(EditorGrid);
    layout->addWidget(EditorGrid, 1);
    // Focusing the window puts the focus in the grid.
    setFocusProxy(EditorGrid);

    auto* status = new QWidget(panel);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 1, 2, 1);
    const int panelWidths[] = {100, 70, 50};
    for (int i = 0; i < 3; ++i) {
        m_statusPanels[i] = new QLabel(status);
        m_statusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        m_statusPanels[i]->setMinimumWidth(panelWidths[i]);
        // The last panel takes the spare width of the status bar.
        statusLayout->addWidget(m_statusPanels[i], i == 2 ? 1 : 0);
    }
    layout->addWidget(status);

    setWidget(panel);
    panel->resize(620, 400);

    // Owned by the editor as its parent, so the wait for picks ends with the window. Failures of
    // an insert are reported under the insert command.
    m_picks = new DictionaryPicks(this, m_messages, actToolBarInsRow, [this](const DictionaryPick& pick) { insertPick(pick); });
}

void TDicomEditor::FormCreate()
{
    for (size_t i = 0; i < std::size(kAnonymizeTexts); ++i) {
        QAction* item = PopupMenuAnonymize->addAction(LangQText(kAnonymizeTexts[i].id, kAnonymizeTexts[i].english));
        // Items are told apart by their index i, not by this data.
        item->setData(kAnonymizeTexts[i].id);
        connectGuarded(m_messages, item, &QAction::triggered, this, item, [this, i] { AnonymizeClick(static_cast<int>(i)); });
    }
    SetHints();
    showStatus();
}

void TDicomEditor::SetHints()
{
    SetActionTexts({{actToolBarReload, 1504, "Reload the header"}, {actToolBarSave, 1503, "Save the changes in the file"},
        {actToolBarSaveHeader, 1510, "Save the header as text"},
        {actToolBarInsRow, 1502, "Insert an element from the dictionary"},
        {actToolBarDelRow, 1501, "Delete the element"}});
    ToolButtonAnonymize->setToolTip(LangQText(1508, "Anonymize"));
}

// ---- The grid -----------------------------------------------------------------------------------------------

void TDicomEditor::setGridRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_model->Rows().size()))
        return;
    m_grid->RowChanged(row);
    // A row the model marks hidden, for example one deleted but kept until saved, stays out of
    // sight after it changes.
    EditorGrid->setRowHidden(row, m_model->Rows()[row].hidden);
}

void TDicomEditor::refreshRows()
{
    // The view loses its current index on a reset, so the row is remembered and put back when it
    // still exists.
    const int current = CurrentRow();
    m_grid->Reset();
    const auto& rows = m_model->Rows();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) // the view keeps what it hid through a reset
        EditorGrid->setRowHidden(row, rows[row].hidden);
    if (current >= 0 && current < static_cast<int>(rows.size()))
        SetCurrentRow(current);
}

void TDicomEditor::fillGrid()
{
    refreshRows();
    showStatus();
}

void TDicomEditor::showStatus()
{
    for (int i = 0; i < 3; ++i)
        m_statusPanels[i]->setText(qs(m_model->StatusText(i)));
}

int TDicomEditor::RowCount() const
{
    // Counts the title row too, as Cells does: 3 elements give 4.
    return m_grid->rowCount() + 1;
}

QString TDicomEditor::Cells(int column, int row) const
{
    if (column < 0 || column >= kColumns)
        return {};
    // Row 0 is the title row and rows from 1 on are elements, so Cells(4, 1) is the Value of the
    // first element.
    if (row == 0)
        return kColumnTitles[column];
    return m_grid->data(m_grid->index(row - 1, column), Qt::DisplayRole).toString();
}

bool TDicomEditor::RowHidden(int row) const
{
    // The title row is never hidden.
    return row > 0 && EditorGrid->isRowHidden(row - 1);
}

int TDicomEditor::CurrentRow() const
{
    const QModelIndex current = EditorGrid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TDicomEditor::SetCurrentRow(int row)
{
    // The Value column is made current, so a key press starts editing the value.
    EditorGrid->setCurrentIndex(m_grid->index(row, kValueColumn));
}

QString TDicomEditor::StatusText(int panel) const
{
    return panel >= 0 && panel < 3 ? m_statusPanels[panel]->text() : QString();
}

void TDicomEditor::FitColumns()
{
    std::vector<int> widths;
    for (int c = 0; c < kColumns; ++c)
        widths.push_back(EditorGrid->isColumnHidden(c) ? 0 : EditorGrid->columnWidth(c));
    // The growth comes from EditorColumnGrowth, given the viewport width and the widths now used.
    const int growth = EditorColumnGrowth(EditorGrid->viewport()->width(), widths);
    // The Name and Value columns both get the same growth.
    for (int c : {3, kValueColumn})
        SetColumnWidth(*EditorGrid->horizontalHeader(), c, EditorGrid->columnWidth(c) + growth);
}

// The grid's own width, not the window's: when the window is resized the grid has not always been yet.
bool TDicomEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditorGrid->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    return QDockWidget::eventFilter(watched, event);
}

// ---- Loading and reading ------------------------------------------------------------------------------------

bool TDicomEditor::LoadFile(bool full, bool tell)
{
    WaitCursor wait;
    // With `tell` the model's LoadFile runs, otherwise ReadHeader; on failure the grid keeps what
    // it showed.
    if (!(tell ? m_model->LoadFile(full) : m_model->ReadHeader(full)))
        return false;
    fillGrid();
    return true;
}

std::string TDicomEditor::GetTagValue(std::string_view group, std::string_view element) const
{
    return m_model->GetTagValue(group, element);
}

void TDicomEditor::ScanHeaderTags() const
{
    m_model->ScanHeaderTags();
}

void TDicomEditor::CloseEditor()
{
    // Leaves the list of open editors before closing, so the list never holds a closed one.
    if (m_editors)
        m_editors->Remove(this);
    close();
    // Deleted later, once the events now being handled are done with it.
    deleteLater();
}

// ---- Commands -----------------------------------------------------------------------------------------------

void TDicomEditor::actToolBarReloadExecute()
{
    WaitCursor wait;
    m_model->Reload();
    fillGrid();
}

void TDicomEditor::SetValueText(int row, const QString& value)
{
    m_model->SetValue(row, value.toStdString());
    setGridRow(row); // the new length and state, or the old value when refused
}

void TDicomEditor::actToolBarDelRowExecute()
{
    const int row = CurrentRow();
    const size_t before = m_model->Rows().size();
    // A refused delete leaves the grid as it was; a current row of -1 is passed on as it is.
    if (!m_model->DeleteRow(row))
        return;
    // A row the model removed shifts the rows below it, so all of them are read again; a row it
    // only marked is hidden in place.
    if (m_model->Rows().size() < before)
        refreshRows();
    else
        EditorGrid->setRowHidden(row, true);
}

void TDicomEditor::actToolBarInsRowExecute()
{
    // MakeDictionary is passed to OpenForPicks; when it is empty the shared dictionary window is
    // used or made.
    m_picks->Open(MakeDictionary);
}

bool TDicomEditor::InsertPending() const
{
    return m_picks->Pending();
}

void TDicomEditor::InsertFromDictionary()
{
    m_picks->Take();
}

void TDicomEditor::insertPick(const DictionaryPick& pick)
{
    const int row = m_model->InsertFromDictionary(pick);
    // A negative row means the model did not insert the pick.
    if (row < 0)
        return;
    refreshRows();
    // After the refresh, so the new row is selected and not the one current before it.
    SetCurrentRow(row);
}

// While the file's changes run, nothing else changes it.
void TDicomEditor::jobStarted(bool started)
{
    // A job that did not start leaves every control as it was.
    if (!started)
        return;
    for (QAction* a : {actToolBarSave, actToolBarReload, actToolBarInsRow, actToolBarDelRow})
        a->setEnabled(false);
    ToolButtonAnonymize->setEnabled(false);
    // Editing is also blocked while the job runs.
    EditorGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCursor(Qt::BusyCursor);
}

// The model has read the file again: the grid shows what it holds.
void TDicomEditor::jobFinished()
{
    for (QAction* a : {actToolBarSave, actToolBarReload, actToolBarInsRow, actToolBarDelRow})
        a->setEnabled(true);
    ToolButtonAnonymize->setEnabled(true);
    EditorGrid->setEditTriggers(kEditTriggers);
    unsetCursor();
    // The grid is refilled after the controls are enabled again.
    fillGrid();
}

void TDicomEditor::actToolBarSaveExecute()
{
    WaitCursor wait;
    // Save returns whether a job started; only then are the controls locked until jobFinished.
    jobStarted(m_model->Save());
}

void TDicomEditor::AnonymizeClick(int position)
{
    // The menu position counts from 0 and the model's option from 1: the first item, clearing the
    // patient's name, is option 1.
    jobStarted(m_model->Anonymize(position + 1));
}

void TDicomEditor::actToolBarSaveHeaderExecute()
{
    FileDialogRequest request;
    request.filters = {"Text file (*.txt)"};
    request.defaultSuffix = "txt";
    // The proposed file name is the image's name without its extension.
    request.proposedName = PathToQString(FileNameNoExt(m_model->FilePath()));
    request.purpose = "header-text";
    const QString file = AskForSaveFile(this, m_messages, request);
    if (!file.isEmpty())
        SaveHeaderTo(file);
}

void TDicomEditor::SaveHeaderTo(const QString& textFile)
{
    m_model->SaveHeader(QStringToPath(textFile));
    // The status panels are refilled from the model once it has saved.
    showStatus();
}

bool TDicomEditor::event(QEvent* event)
{
    // Each event is reported to ReportFrameActivity before the dock widget handles it.
    ReportFrameActivity(*this, event);
    return QDockWidget::event(event);
}
