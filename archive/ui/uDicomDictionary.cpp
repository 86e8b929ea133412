/*
 * Lists the dictionary table in a grid and hands the entry the user picks to the window that asked
 * for it. DictionaryGridModel shows the table's listed rows by pointer, so each listing change
 * (group, name filter, import) goes through listed(), which resets the model. A pick is stored in
 * the window; DictionaryPicks, owned by the inserting window, takes it on the picked signal or
 * when the focus returns to its owner, and stops waiting on closing. One window at a time is
 * "current": the one made last, until it closes.
 */
#include "archive/ui/uDicomDictionary.h"

#include "archive/core/DictionaryWords.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "frame/qt/FormPanel.h"
#include "frame/qt/LangText.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/WaitCursor.h"
#include "imageview/ui/ToolWindowActivity.h"
#include "platform/MessageSink.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The height of the collapsed window: its tool bar and fields without the grid.
constexpr int kCollapsedHeight = 135;

// The last dictionary window made. The QPointer turns null by itself once that window is deleted,
// and closeEvent clears it earlier, when the window closes.
QPointer<TDicomDictionary>& currentDictionary()
{
    static QPointer<TDicomDictionary> dictionary;
    return dictionary;
}

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// ---- The grid's rows ----------------------------------------------------------------------------------------

void DictionaryGridModel::SetRows(const std::vector<DictionaryEntry>* rows)
{
    // The model keeps a pointer to the table's vector rather than a copy, so every change of the
    // listing must pass through here for the view to read the rows again.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int DictionaryGridModel::rowCount(const QModelIndex& parent) const
{
    // No table means no rows; being a flat table, no cell has children.
    return parent.isValid() || !m_rows ? 0 : static_cast<int>(m_rows->size());
}

int DictionaryGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant DictionaryGridModel::data(const QModelIndex& index, int role) const
{
    if (!m_rows || !index.isValid() || index.row() >= static_cast<int>(m_rows->size()))
        return {};
    // Only the VR column is centred; every other cell keeps the view's default alignment.
    if (role == Qt::TextAlignmentRole && index.column() == 3)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    const DictionaryEntry& e = (*m_rows)[index.row()];
    switch (index.column()) {
    case 0: return qs(e.group);
    case 1: return qs(e.element);
    case 2: return qs(e.tag);
    case 3: return qs(e.vr);
    // An entry without a description shows the text KeywordAsWords makes of its tag instead of an
    // empty cell.
    case 4: return qs(e.description.empty() ? KeywordAsWords(e.tag) : e.description);
    default: return {};
    }
}

QVariant DictionaryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5) {
        switch (section) { // "Tag" and "VR" as they stand
        case 0: return LangQText(9540, "Group");
        case 1: return LangQText(9541, "Element");
        case 4: return LangQText(9542, "Description");
        // Section 2 is "Tag" and section 3 is "VR"; neither goes through the language table.
        default: return QString(section == 2 ? "Tag" : "VR");
        }
    }
    // Vertical headers and other roles fall back to the base class.
    return QAbstractTableModel::headerData(section, orientation, role);
}

void WhenFocusReturns(QWidget* window, std::function<void()> activated)
{
    // The connection lives as long as `window`, which is both the guard and the receiver, so the
    // lambda never runs after the window is gone.
    connectGuarded(qApp, &QApplication::focusChanged, window, window,
        [window, activated = std::move(activated)](QWidget* old, QWidget* now) {
            auto inside = [window](QWidget* w) { return w && (w == window || window->isAncestorOf(w)); };
            // Runs only when the focus crosses in from outside. Moving from the dictionary's value
            // field to the owner's grid runs it; moving between two widgets of the owner does not.
            if (inside(now) && !inside(old))
                activated();
        });
}

// ---- The picks of an owner ----------------------------------------------------------------------------------

DictionaryPicks::DictionaryPicks(QWidget* owner, MessageSink& messages, CommandName what,
    std::function<void(const DictionaryPick&)> insert)
    : QObject(owner), m_owner(owner), m_messages(messages), m_what(std::move(what)), m_insert(std::move(insert))
{
    // A pick made with Copy raises no signal, so it is taken here, on the owner's next activation,
    // and only while a wait opened by Open is still running.
    WhenFocusReturns(owner, [this] {
        if (m_pending)
            Take();
    });
}

bool DictionaryPicks::Open(const std::function<TDicomDictionary*(QWidget*)>& make)
{
    // Null only when a host maker was given and made no window.
    TDicomDictionary* dictionary = TDicomDictionary::OpenForPicks(m_owner, m_messages, make);
    if (!dictionary)
        return false;
    disconnect(dictionary, nullptr, this, nullptr); // one connection of each however often it is asked
    // Closing ends the wait, so a later return of the focus takes nothing.
    connectGuarded(m_messages, dictionary, &TDicomDictionary::closing, this, m_what, [this] { m_pending = false; });
    connectGuarded(m_messages, dictionary, &TDicomDictionary::picked, this, m_what, [this] { Take(); });
    // The wait starts only after the connections exist, so a pick cannot arrive unheard.
    m_pending = true;
    return true;
}

void DictionaryPicks::Take()
{
    runGuarded(m_messages, m_what, [&] {
        // The current window is checked against the owner: a dictionary that was handed to another
        // window since then keeps its pick for that window.
        TDicomDictionary* dictionary = TDicomDictionary::Current();
        if (!dictionary || dictionary->Owner() != m_owner)
            return;
        // Read before TakePick, which leaves the pick empty; a Copy pick never sets it, so the
        // dictionary stays open after it.
        const bool closeAfter = dictionary->CloseAfterPick();
        const DictionaryPick pick = dictionary->TakePick();
        // Nothing was picked, for example when the focus came back without a Copy or OK.
        if (pick.Empty())
            return;
        m_insert(pick);
        if (closeAfter)
            dictionary->close();
    });
}

// ---- The window ---------------------------------------------------------------------------------------------


TDicomDictionary::TDicomDictionary(MessageSink& messages, QWidget* owner, QWidget* parent)
    : QDockWidget(parent), m_messages(messages), m_owner(owner)
{
    // Closing frees the window, so the pointer in currentDictionary must not be used after close;
    // closeEvent clears it first.
    setAttribute(Qt::WA_DeleteOnClose);
    buildForm();
    FormCreate();
    currentDictionary() = this;
}

TDicomDictionary::~TDicomDictionary() = default;

TDicomDictionary* TDicomDictionary::Current()
{
    return currentDictionary();
}

TDicomDictionary* TDicomDictionary::OpenForPicks(QWidget* owner, MessageSink& messages,
    const std::function<TDicomDictionary*(QWidget*)>& make)
{
    // With a host maker the host decides which window is used; otherwise the open one is reused.
    TDicomDictionary* dictionary = make ? make(owner) : Current();
    if (dictionary) {
        // A pick left over from an earlier owner must not be handed to the new one.
        dictionary->ClearPick();
        dictionary->SetOwner(owner);
        // Showing and raising is left to the maker when one is given.
        if (!make) {
            dictionary->show();
            dictionary->raise();
        }
        return dictionary;
    }
    // A host maker that gave nothing ends the request; no window of our own is made in its place.
    if (make)
        return nullptr;
    // Parented to the owner's top-level window and floating, so it can be moved beside the owner
    // without docking into it.
    dictionary = new TDicomDictionary(messages, owner, owner->window());
    dictionary->setFloating(true);
    dictionary->show();
    return dictionary;
}

void TDicomDictionary::buildForm()
{
    setObjectName("DataDictionary");
    setWindowTitle("Dicom Dictionary");

    auto* panel = new FormPanel(QSize(460, 420), this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    ToolBar = new QToolBar(panel);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setIconSize(QSize(16, 16));
    // Each command is reported under its own action's name when it fails.
    auto addAction = [this](QToolBar* bar, QAction*& action, const char* name, QStyle::StandardPixmap icon,
                         void (TDicomDictionary::*handler)()) {
        action = new QAction(style()->standardIcon(icon), QString(), this);
        action->setObjectName(name);
        bar->addAction(action);
        connectGuarded(m_messages, action, &QAction::triggered, this, action, handler);
    };
    addAction(ToolBar, actToolBarOk, "actToolBarOk", QStyle::SP_DialogOkButton, &TDicomDictionary::actToolBarOkExecute);
    addAction(ToolBar, actToolBarCopy, "actToolBarCopy", QStyle::SP_DialogApplyButton,
              &TDicomDictionary::actToolBarCopyExecute);
    addAction(ToolBar, actToolBarPanelGrid, "actToolBarPanelGrid", QStyle::SP_TitleBarShadeButton,
              &TDicomDictionary::actToolBarPanelGridExecute);
    ToolBar->addSeparator();
    // The first, empty entry stands for all groups (see FormCreate and cmbGroupsChange).
    cmbGroups = new QComboBox(ToolBar);
    cmbGroups->setObjectName("cmbGroups");
    cmbGroups->setMinimumWidth(70);
    ToolBar->addWidget(cmbGroups);
    txtFind = new QLineEdit(ToolBar);
    txtFind->setObjectName("txtFind");
    ToolBar->addWidget(txtFind);
    addAction(ToolBar, actToolBarFilter, "actToolBarFilter", QStyle::SP_FileDialogContentsView,
              &TDicomDictionary::actToolBarFilterExecute);
    layout->addWidget(ToolBar);

    ToolBarAdmin = new QToolBar(panel);
    ToolBarAdmin->setObjectName("ToolBarAdmin");
    addAction(ToolBarAdmin, actToolBarLoadDict, "actToolBarLoadDict", QStyle::SP_DialogOpenButton,
              &TDicomDictionary::actToolBarLoadDictExecute);
    // The load command exists but its bar is kept hidden.
    ToolBarAdmin->hide();
    layout->addWidget(ToolBarAdmin);

    DcmDicGrid = new QTableView(panel);
    DcmDicGrid->setObjectName("DcmDicGrid");
    m_gridModel = new DictionaryGridModel(DcmDicGrid);
    DcmDicGrid->setModel(m_gridModel);
    DcmDicGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DcmDicGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DcmDicGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DcmDicGrid->verticalHeader()->hide();
    DcmDicGrid->verticalHeader()->setDefaultSectionSize(18);
    DcmDicGrid->setAlternatingRowColors(true);
    QPalette cream = DcmDicGrid->palette();
    cream.setColor(QPalette::AlternateBase, QColor(255, 251, 240));
    DcmDicGrid->setPalette(cream);
    const int widths[] = {45, 45, 149, 45, 150};
    // A column gets its preset width or its title's text width plus 16 pixels of margin, whichever
    // is larger.
    for (int c = 0; c < 5; ++c) // a column is never narrower than its title
        DcmDicGrid->setColumnWidth(c, std::max(widths[c], DcmDicGrid->horizontalHeader()->fontMetrics().horizontalAdvance(DcmDicGrid->model()->headerData(c, Qt::Horizontal).toString()) + 16));
    // A double click is the OK pick without the close, and it is reported under the OK command's
    // name.
    connectGuarded(m_messages, DcmDicGrid, &QTableView::doubleClicked, this, actToolBarOk, [this] { DcmDicGridDblClick(); });
    layout->addWidget(DcmDicGrid, 1);

    auto* fields = new QHBoxLayout;
    auto addField = [&](QLineEdit*& edit, const char* name, const QString& label, int width) {
        fields->addWidget(new QLabel(label, panel));
        edit = new QLineEdit(panel);
        edit->setObjectName(name);
        if (width)
            edit->setMaximumWidth(width);
        // A width of 0 gives the field no cap and lets it take the row's spare room; only Value is
        // made that way.
        fields->addWidget(edit, width ? 0 : 1);
    };
    addField(txtGroup, "txtGroup", LangQText(9540, "Group"), 50);
    addField(txtElement, "txtElement", LangQText(9541, "Element"), 50);
    addField(txtVR, "txtVR", "VR", 40);
    addField(txtValue, "txtValue", LangQText(9543, "Value"), 0);
    layout->addLayout(fields);

    m_status = new QLabel(panel);
    m_status->setObjectName("StatusPanel0");
    layout->addWidget(m_status);

    connectGuarded(m_messages, cmbGroups, &QComboBox::currentTextChanged, this, this, [this] { cmbGroupsChange(); });
    connectGuarded(m_messages, txtGroup, &QLineEdit::textChanged, this, this, [this] { txtGroupChange(); });
    connectGuarded(m_messages, txtElement, &QLineEdit::textChanged, this, this, [this] { txtElementChange(); });
    // Return in the find field runs the same filter command as the tool button.
    connectGuarded(m_messages, txtFind, &QLineEdit::returnPressed, actToolBarFilter, actToolBarFilter, &QAction::trigger);

    setWidget(panel);
}

void TDicomDictionary::FormCreate()
{
    runGuarded(m_messages, {}, [&] {
        // When the database cannot be opened the failure is told to the user and m_table stays
        // null; every later command checks for that and does nothing.
        m_table = std::make_unique<DicomDictionaryTable>();
        // Blocks currentTextChanged while the combo is filled, so the first item added does not
        // start a listing of its own.
        const QSignalBlocker quiet(cmbGroups);
        cmbGroups->addItem(QString());
        for (const std::string& group : m_table->Groups())
            cmbGroups->addItem(qs(group));
        m_table->ListAll();
    });
    // Runs outside the guard, so even with no table the grid is reset to empty.
    listed();
    if (ConfFile)
        ConfFile->SetLoadDataDictionary(true);
    SetHints();
}

void TDicomDictionary::SetHints()
{
    SetActionTexts({{actToolBarOk, 1402, "Insert the chosen element and close the dictionary"},
        {actToolBarCopy, 1403, "Choose the element without its value"},
        {actToolBarPanelGrid, 1404, "Collapse or restore the window"},
        {actToolBarFilter, 1405, "Show the elements whose name holds the text"}});
}

void TDicomDictionary::listed()
{
    m_gridModel->SetRows(m_table ? &m_table->Rows() : nullptr);
    // The first row becomes current, so a pick works right after any listing.
    if (m_gridModel->rowCount() > 0)
        SetCurrentRow(0);
}

const std::vector<DictionaryEntry>& TDicomDictionary::ListedRows() const
{
    // Without a table, callers get a reference to this empty list instead of one that points
    // nowhere.
    static const std::vector<DictionaryEntry> none;
    return m_table ? m_table->Rows() : none;
}

int TDicomDictionary::CurrentRow() const
{
    QModelIndex current = DcmDicGrid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TDicomDictionary::SetCurrentRow(int row)
{
    QModelIndex index = m_gridModel->index(row, 0);
    DcmDicGrid->setCurrentIndex(index);
    DcmDicGrid->scrollTo(index);
}

QString TDicomDictionary::StatusText() const
{
    return m_status->text();
}

DictionaryPick TDicomDictionary::TakePick()
{
    // Moved out and then reset, because the moved-from state is not relied on; the next Pick()
    // reads empty.
    DictionaryPick pick = std::move(m_pick);
    m_pick = {};
    return pick;
}

bool TDicomDictionary::pickCurrent(bool withValue)
{
    const int row = CurrentRow();
    // The bounds check uses the listed rows, the same rows the grid shows.
    if (row < 0 || row >= static_cast<int>(ListedRows().size()))
        return false;
    const DictionaryEntry& e = ListedRows()[row];
    m_pick = {e.group, e.element, e.tag, e.vr, e.vm, e.description,
              withValue ? txtValue->text().toStdString() : std::string()};
    return true;
}

void TDicomDictionary::focusOwner()
{
    // m_owner is a QPointer, so it reads null once the owner is destroyed.
    if (!m_owner)
        return;
    m_owner->activateWindow();
    m_owner->setFocus(Qt::OtherFocusReason);
}

void TDicomDictionary::actToolBarCopyExecute()
{
    // Stores the pick without signalling; the owner takes it when the focus goes back to it.
    pickCurrent(false);
}

void TDicomDictionary::DcmDicGridDblClick()
{
    if (!pickCurrent(true))
        return;
    emit picked();
    focusOwner();
}

void TDicomDictionary::actToolBarOkExecute()
{
    if (!pickCurrent(true))
        return;
    // Set before the signal so that a Take run by it reads true and closes the window after
    // inserting.
    m_closeAfterPick = true;
    emit picked();
    focusOwner();
}

void TDicomDictionary::setHeight(int height)
{
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    // Docked in a main window, the height has to be asked of the main window's dock layout;
    // floating, the window resizes itself.
    if (frame && !isFloating())
        frame->resizeDocks({this}, {height}, Qt::Vertical);
    else
        resize(width(), height);
}

// Collapsed, the grid gives its room up and the window keeps its tool bar and fields.
void TDicomDictionary::actToolBarPanelGridExecute()
{
    m_collapsed = !m_collapsed;
    if (!m_collapsed) {
        DcmDicGrid->show();
        setHeight(m_heightBeforeCollapse);
        return;
    }
    // Kept so that a restore returns to the height the user had, not to a fixed one.
    m_heightBeforeCollapse = height();
    DcmDicGrid->hide();
    // Never lower than the layout needs for the tool bar and fields.
    setHeight(std::max(kCollapsedHeight, minimumSizeHint().height()));
}

void TDicomDictionary::cmbGroupsChange()
{
    if (!m_table)
        return;
    const std::string group = cmbGroups->currentText().toStdString();
    // The empty entry lists the whole table.
    if (group.empty())
        m_table->ListAll();
    else
        m_table->ListGroup(group);
    listed();
}

void TDicomDictionary::actToolBarFilterExecute()
{
    if (!m_table)
        return;
    m_table->ListFilter(txtFind->text().toStdString());
    listed();
}

void TDicomDictionary::txtGroupChange()
{
    if (!m_table)
        return;
    // Moves to the first row of the typed group while the element is still being typed; the VR and
    // status are left alone.
    int row = m_table->FindRow(txtGroup->text().toStdString());
    if (row >= 0)
        SetCurrentRow(row);
}

void TDicomDictionary::txtElementChange()
{
    if (!m_table)
        return;
    int row = m_table->FindRow(txtGroup->text().toStdString(), txtElement->text().toStdString());
    if (row < 0)
        return;
    SetCurrentRow(row);
    // FindRow returns an index into the table's current rows, the same ones the grid shows.
    const DictionaryEntry& e = m_table->Rows()[row];
    txtVR->setText(qs(e.vr));
    m_status->setText(qs(e.tag));
}

void TDicomDictionary::actToolBarLoadDictExecute()
{
    const QString file = AskForFile(this, {"text files (*.txt)"}, "dictionary-file");
    if (!file.isEmpty())
        ImportDictionaryFile(QStringToPath(file));
}

void TDicomDictionary::ImportDictionaryFile(const std::string& path)
{
    if (!m_table)
        return;
    {
        // The busy cursor is scoped to the import alone; it is restored before the relisting.
        WaitCursor wait;
        runGuarded(m_messages, {}, [&] { m_table->ImportDictionaryFile(path); });
    }
    runGuarded(m_messages, {}, [&] { m_table->ListAll(); });
    const QSignalBlocker quiet(cmbGroups);
    // Back to the empty "all" entry with signals blocked, since ListAll has already run and a
    // second listing would repeat it.
    cmbGroups->setCurrentIndex(0);
    listed();
}

bool TDicomDictionary::event(QEvent* event)
{
    // Every event is reported to ReportFrameActivity before the dock widget handles it.
    ReportFrameActivity(*this, event);
    return QDockWidget::event(event);
}

void TDicomDictionary::closeEvent(QCloseEvent* event)
{
    // Only the current window clears the pointer; an older window closing must not drop a newer
    // one.
    if (currentDictionary() == this)
        currentDictionary() = nullptr;
    // Owners waiting in DictionaryPicks end their wait here.
    emit closing();
    m_closeAfterPick = false;
    if (ConfFile)
        ConfFile->SetLoadDataDictionary(false);
    // The base class accepts the close, and WA_DeleteOnClose then frees the window.
    QDockWidget::closeEvent(event);
}
