#include "archive/ui/uDicomEditor.h"

#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/RowWheel.h"
#include "archive/ui/uDicomDictionary.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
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
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kColumns = 9;
constexpr int kValueColumn = 4;
constexpr int kStateColumn = 8;
constexpr int kColumnWidths[kColumns] = {30, 50, 50, 128, 210, 28, 28, 44, 0};
const char* const kColumnTitles[kColumns] = {"", "Group", "Element", "Name", "Value", "VR", "VM", "Length", ""};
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

TDicomEditor::TDicomEditor(const std::string& filePath, MessageSink& messages, OpenWindowList* editors, QWidget* parent)
    : QDockWidget(parent), m_messages(messages), m_model(std::make_unique<DicomEditorModel>(filePath, messages)),
      m_editors(editors)
{
    m_model->JobFinished = [this] { jobFinished(); };
    buildForm();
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

    EditorGrid = new QTableWidget(0, kColumns, panel);
    EditorGrid->setObjectName("EditorGrid");
    EditorGrid->verticalHeader()->hide();
    EditorGrid->verticalHeader()->setDefaultSectionSize(18);
    EditorGrid->verticalHeader()->setMinimumSectionSize(1);
    EditorGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    EditorGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    EditorGrid->setEditTriggers(kEditTriggers);
    for (int c = 0; c < kColumns; ++c) {
        EditorGrid->setHorizontalHeaderItem(c, new QTableWidgetItem(kColumnTitles[c]));
        SetColumnWidth(*EditorGrid->horizontalHeader(), c, kColumnWidths[c]);
    }
    EditorGrid->viewport()->installEventFilter(this); // FitColumns
    EditorGrid->setColumnHidden(kStateColumn, true);
    connectGuarded(m_messages, EditorGrid, &QTableWidget::itemChanged, this, this,
        [this](QTableWidgetItem* item) { EditorGridSetEditText(item); });
    RowWheel::InstallOn(EditorGrid);
    layout->addWidget(EditorGrid, 1);
    setFocusProxy(EditorGrid);

    auto* status = new QWidget(panel);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 1, 2, 1);
    const int panelWidths[] = {100, 70, 50};
    for (int i = 0; i < 3; ++i) {
        m_statusPanels[i] = new QLabel(status);
        m_statusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        m_statusPanels[i]->setMinimumWidth(panelWidths[i]);
        statusLayout->addWidget(m_statusPanels[i], i == 2 ? 1 : 0);
    }
    layout->addWidget(status);

    setWidget(panel);
    panel->resize(620, 400);

    m_picks = new DictionaryPicks(this, m_messages, actToolBarInsRow, [this](const DictionaryPick& pick) { insertPick(pick); });
}

void TDicomEditor::FormCreate()
{
    for (size_t i = 0; i < std::size(kAnonymizeTexts); ++i) {
        QAction* item = PopupMenuAnonymize->addAction(LangQText(kAnonymizeTexts[i].id, kAnonymizeTexts[i].english));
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

void TDicomEditor::setGridRow(int row, const DicomEditorRow& data)
{
    const std::string texts[kColumns] = {data.number, data.group, data.element, data.name, data.value, data.vr,
        data.vm, data.length, data.StateText()};
    const bool wasFilling = m_filling;
    m_filling = true;
    for (int c = 0; c < kColumns; ++c) {
        QTableWidgetItem* item = EditorGrid->item(row, c);
        if (!item) {
            item = new QTableWidgetItem;
            EditorGrid->setItem(row, c, item);
        }
        item->setText(qs(texts[c]));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (c == kValueColumn && !data.Locked())
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
    }
    EditorGrid->setRowHidden(row, data.hidden);
    m_filling = wasFilling;
}

// Odd grid rows (counting the title row as 0) on cream, even ones in the window's colour.
void TDicomEditor::colourRows()
{
    const bool wasFilling = m_filling;
    m_filling = true;
    const QBrush cream(QColor(255, 251, 240));
    for (int row = 0; row < EditorGrid->rowCount(); ++row)
        for (int c = 0; c < kColumns; ++c)
            if (QTableWidgetItem* item = EditorGrid->item(row, c))
                item->setBackground(row % 2 == 0 ? cream : QBrush());
    m_filling = wasFilling;
}

void TDicomEditor::fillGrid()
{
    m_filling = true;
    const auto& rows = m_model->Rows();
    EditorGrid->clearContents();
    EditorGrid->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
        setGridRow(row, rows[row]);
    colourRows();
    m_filling = false;
    showStatus();
}

void TDicomEditor::showStatus()
{
    for (int i = 0; i < 3; ++i)
        m_statusPanels[i]->setText(qs(m_model->StatusText(i)));
}

int TDicomEditor::RowCount() const
{
    return EditorGrid->rowCount() + 1;
}

QString TDicomEditor::Cells(int column, int row) const
{
    if (column < 0 || column >= kColumns)
        return {};
    if (row == 0)
        return kColumnTitles[column];
    const QTableWidgetItem* item = EditorGrid->item(row - 1, column);
    return item ? item->text() : QString();
}

bool TDicomEditor::RowHidden(int row) const
{
    return row > 0 && EditorGrid->isRowHidden(row - 1);
}

int TDicomEditor::CurrentRow() const
{
    return EditorGrid->currentRow();
}

void TDicomEditor::SetCurrentRow(int row)
{
    EditorGrid->setCurrentCell(row, kValueColumn);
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
    const int growth = EditorColumnGrowth(EditorGrid->viewport()->width(), widths);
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
    if (m_editors)
        m_editors->Remove(this);
    close();
    deleteLater();
}

// ---- Commands -----------------------------------------------------------------------------------------------

void TDicomEditor::actToolBarReloadExecute()
{
    WaitCursor wait;
    m_model->Reload();
    fillGrid();
}

void TDicomEditor::EditorGridSetEditText(QTableWidgetItem* item)
{
    if (m_filling || !item || item->column() != kValueColumn)
        return;
    SetValueText(item->row(), item->text());
}

void TDicomEditor::SetValueText(int row, const QString& value)
{
    m_model->SetValue(row, value.toStdString());
    if (row >= 0 && row < static_cast<int>(m_model->Rows().size()))
        setGridRow(row, m_model->Rows()[row]); // the new length and state, or the old value when refused
}

void TDicomEditor::actToolBarDelRowExecute()
{
    const int row = CurrentRow();
    const size_t before = m_model->Rows().size();
    if (!m_model->DeleteRow(row))
        return;
    if (m_model->Rows().size() < before) {
        EditorGrid->removeRow(row);
        colourRows();
    } else {
        EditorGrid->setRowHidden(row, true);
    }
}

void TDicomEditor::actToolBarInsRowExecute()
{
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
    if (row < 0)
        return;
    EditorGrid->insertRow(row);
    setGridRow(row, m_model->Rows()[row]);
    colourRows();
    SetCurrentRow(row);
}

// While the file's changes run, nothing else changes it.
void TDicomEditor::jobStarted(bool started)
{
    if (!started)
        return;
    for (QAction* a : {actToolBarSave, actToolBarReload, actToolBarInsRow, actToolBarDelRow})
        a->setEnabled(false);
    ToolButtonAnonymize->setEnabled(false);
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
    fillGrid();
}

void TDicomEditor::actToolBarSaveExecute()
{
    WaitCursor wait;
    jobStarted(m_model->Save());
}

void TDicomEditor::AnonymizeClick(int position)
{
    jobStarted(m_model->Anonymize(position + 1));
}

void TDicomEditor::actToolBarSaveHeaderExecute()
{
    FileDialogRequest request;
    request.filters = {"Text file (*.txt)"};
    request.defaultSuffix = "txt";
    request.proposedName = PathToQString(FileNameNoExt(m_model->FilePath()));
    request.purpose = "header-text";
    const QString file = AskForSaveFile(this, m_messages, request);
    if (!file.isEmpty())
        SaveHeaderTo(file);
}

void TDicomEditor::SaveHeaderTo(const QString& textFile)
{
    m_model->SaveHeader(QStringToPath(textFile));
    showStatus();
}

bool TDicomEditor::event(QEvent* event)
{
    ReportFrameActivity(*this, event);
    return QDockWidget::event(event);
}
