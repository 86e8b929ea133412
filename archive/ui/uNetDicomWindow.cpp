// The network window's form: its lights, tool bars, filter grid, result tree and detail grid, its texts, the
// height toggles, the filter files, and what all its operations share (lights, status, memo, basket,
// archive). The operations themselves are in uNetDicomWindow_jobs.cpp and uNetDicomWindow_query.cpp.
#include "archive/ui/uNetDicomWindow.h"

#include "archive/core/ImportReport.h"

#include "archive/core/uLocalDB.h"
#include "archive/ui/FilterGrid.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/DrawnIcon.h"
#include "imageview/qt/WaitCursor.h"
#include "imageview/ui/ToolWindowActivity.h"
#include "imageview/ui/uPreview.h"
#include "platform/MessageSink.h"
#include "platform/UiText.h"
#include "frame/qt/LangText.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// The single window pointer is held as a QPointer, which becomes null when the window is
// destroyed. NetDicomWindow() therefore returns null after a close, not a dangling pointer.
QPointer<TNetDicomWindow>& windowInstance()
{
    static QPointer<TNetDicomWindow> window;
    return window;
}

// The status panel has a fixed width. The collapsed and expanded heights are the two values that
// actQRExecute and actPanelOutputExecute switch between.
constexpr int kStatusPanelWidth = 180;
constexpr int kCollapsedHeight = 160;
constexpr int kExpandedHeight = 600;

} // namespace

// One circular light of a group: silver when off, its own colour when lit.
class TStatusLight final : public QWidget {
public:
    // Each light is a fixed 14 by 14 square.
    TStatusLight(QColor colour, QWidget* parent) : QWidget(parent), m_colour(colour) { setFixedSize(14, 14); }
    // The light repaints only when its state actually changes.
    void setLit(bool lit)
    {
        if (lit != m_lit) {
            m_lit = lit;
            update();
        }
    }
    // An unlit light shows grey 192,192,192 whatever its own colour.
    QColor colour() const { return m_lit ? m_colour : QColor(192, 192, 192); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(96, 96, 96));
        p.setBrush(colour());
        // The ellipse is inset by one pixel on each side, so its outline is not clipped at the
        // widget's edge.
        p.drawEllipse(QRectF(1, 1, width() - 2, height() - 2));
    }

private:
    QColor m_colour;
    bool m_lit = false;
};

// Returns null while no network window exists.
TNetDicomWindow* NetDicomWindow()
{
    return windowInstance();
}

// The chain gets two callbacks: one that starts each of its jobs through StartChainJob, and one
// for text lookups through UiText.
TNetDicomWindow::TNetDicomWindow(MessageSink& messages, Hooks hooks, QWidget* parent)
    : QDockWidget(parent)
    , m_messages(messages)
    , m_hooks(std::move(hooks))
    , m_chain([this](const TChainJob& job) { return StartChainJob(job); },
          [](int id, std::string_view english) { return UiText(id, english); })
{
    // Closing destroys the window, and its QPointer in windowInstance then clears itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("NetDicom");
    buildForm();
    FormCreate();
    // The instance is published last, so NetDicomWindow() never returns a window whose form is
    // still being built.
    windowInstance() = this;
}

// The services are reset first, and then the window is passed to ForgetJobWindow.
TNetDicomWindow::~TNetDicomWindow()
{
    // The services forget their jobs: what still runs reports to nobody, and neither does the log sink.
    EchoService.reset();
    StoreService.reset();
    ReceiveService.reset();
    QueryService.reset();
    MoveService.reset();
    ForgetJobWindow(this);
}

void TNetDicomWindow::buildForm()
{
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // Each bar is added to the vertical layout when it is made, so the order of the makeBar calls
    // is the top-to-bottom order.
    auto makeBar = [&](const char* name) {
        auto* bar = new QToolBar(panel);
        bar->setObjectName(name);
        bar->setIconSize(QSize(16, 16));
        layout->addWidget(bar);
        return bar;
    };
    // `action` is a reference to the member pointer, so makeActions stores each new action
    // directly in its field.
    struct ActionRow {
        QAction*& action;
        const char* name;
        std::string_view picture;
        void (TNetDicomWindow::*handler)();
    };
    // Adds the commands to the bar (none: to the window only).
    auto makeActions = [this](QToolBar* bar, std::initializer_list<ActionRow> rows) {
        for (const ActionRow& row : rows) {
            // Each action gets its icon from DrawnIcon using the row's picture string as given,
            // and each action is parented to the window.
            row.action = new QAction(DrawnIcon(row.picture), QString(), this);
            row.action->setObjectName(row.name);
            // With no bar, the action is added to the window itself and gets no button.
            if (bar)
                bar->addAction(row.action);
            else
                addAction(row.action);
            connectGuarded(m_messages, row.action, &QAction::triggered, this, row.action, row.handler);
        }
    };

    ToolBar = makeBar("ToolBar");
    makeActions(ToolBar, {
        {actEchoscu, "actEchoscu", "e 8 8 6 6; l 8 8 12 4", &TNetDicomWindow::actEchoscuExecute},
        {actStorescu, "actStorescu", "r 1 5 8 8; l 9 9 15 9; l 12 6 15 9 12 12", &TNetDicomWindow::actStorescuExecute},
        {actStorescp, "actStorescp", "r 7 5 8 8; l 1 9 7 9; l 4 6 7 9 4 12", &TNetDicomWindow::actStorescpExecute},
        {actQR, "actQR", "e 6 6 4 4; l 9 9 14 14", &TNetDicomWindow::actQRExecute},
        {actReset, "actReset", "l 3 3 13 13; l 13 3 3 13", &TNetDicomWindow::actResetExecute},
    });
    // The Receive action is checkable, so its button shows whether it is pressed.
    actStorescp->setCheckable(true);
    makeActions(nullptr, {{actPanelOutput, "actPanelOutput", "", &TNetDicomWindow::actPanelOutputExecute}});

    // The lights of the four operations, two groups a row: the window keeps the width of a tool window's dock.
    auto* lights = new QWidget(panel);
    auto* lightsLayout = new QGridLayout(lights);
    lightsLayout->setContentsMargins(2, 0, 2, 0);
    const char* boxNames[] = {"gbEchoscu", "gbStorescu", "gbStorescp", "gbQueryRetrieve"};
    const char* lightNames[][3] = {{"lightEchoscuSuccess", "lightEchoscuRunning", "lightEchoscuFailure"},
                                   {"lightStorescuSuccess", "lightStorescuRunning", "lightStorescuFailure"},
                                   {"lightStorescpSuccess", "lightStorescpRunning", "lightStorescpFailure"},
                                   {"lightMovescuSuccess", "lightMovescuRunning", "lightMovescuFailure"}};
    const QColor colours[] = {QColor(0, 128, 0), QColor(255, 255, 0), QColor(255, 0, 0)};
    const QString labels[] = {LangQText(9536, "succeeded"), LangQText(9537, "running"), LangQText(9538, "failed")};
    for (int g = 0; g < 4; ++g) {
        auto* box = new QGroupBox(lights);
        box->setObjectName(boxNames[g]);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(4, 2, 4, 2);
        for (int l = 0; l < 3; ++l) {
            auto* light = new TStatusLight(colours[l], box);
            light->setObjectName(lightNames[g][l]);
            // The index l is 0 for success, 1 for running and 2 for failure, in the same order
            // that SetLights writes them.
            m_lightWidgets[g][l] = light;
            grid->addWidget(light, 0, l, Qt::AlignHCenter);
            grid->addWidget(new QLabel(labels[l], box), 1, l, Qt::AlignHCenter);
        }
        lightsLayout->addWidget(box, g / 2, g % 2);
    }
    lightsLayout->setColumnStretch(2, 1);
    layout->addWidget(lights);

    ToolBarQR = makeBar("ToolBarQR");
    makeActions(ToolBarQR, {
        {actToolBarQRAuto, "actToolBarQRAuto", "t A", &TNetDicomWindow::actToolBarQRAutoExecute},
        {actToolBarQRSearch, "actToolBarQRSearch", "e 6 6 4 4; l 9 9 14 14", &TNetDicomWindow::actToolBarQRSearchExecute},
        {actToolBarQRPatient, "actToolBarQRPatient", "l 3 3 3 13 13 13; l 10 10 13 13 10 16",
         &TNetDicomWindow::actToolBarQRPatientExecute},
        {actToolBarQRImages, "actToolBarQRImages", "r 2 2 12 12; l 8 4 8 11; l 5 8 8 11 11 8",
         &TNetDicomWindow::actToolBarQRImagesExecute},
        {actToolBarQRReload, "actToolBarQRReload", "e 8 8 5 5; l 13 4 13 8 9 8", &TNetDicomWindow::actToolBarQRReloadExecute},
        {actToolBarQRLoadFilter, "actToolBarQRLoadFilter", "p 1 4 6 4 7 6 15 6 15 13 1 13",
         &TNetDicomWindow::actToolBarQRLoadFilterExecute},
        {actToolBarQRSaveFilter, "actToolBarQRSaveFilter", "r 2 2 12 12; r 5 2 6 4; r 4 9 8 5",
         &TNetDicomWindow::actToolBarQRSaveFilterExecute},
    });
    actToolBarQRPatient->setEnabled(false);

    auto* split = new QSplitter(Qt::Horizontal, panel);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    // The grid has one row per default filter row. Row r gets the operators of
    // NetFilterOperators(r + 1), so row 2 asks for 3. Rows 0 to 3 use the combo name
    // "cmbStdFilterAction2" and the other rows "cmbStdFilterAction".
    StdFilterGrid = new TFilterGrid(static_cast<int>(NetFilterDefaultRows().size()), [](int row) {
        QStringList items;
        for (std::string_view op : NetFilterOperators(static_cast<size_t>(row) + 1))
            items.push_back(QString::fromUtf8(op.data(), static_cast<int>(op.size())));
        return TOperatorList{row < 4 ? "cmbStdFilterAction2" : "cmbStdFilterAction", items};
    }, left);
    leftLayout->addWidget(StdFilterGrid, 1);
    // There is one row per kDicomdirInfoLabels entry. Both cells of each row are created here, so
    // SetHints can call item(row, 0) directly.
    StringGrid = new QTableWidget(static_cast<int>(kDicomdirInfoLabels.size()), 2, left);
    StringGrid->setObjectName("StringGrid");
    StringGrid->horizontalHeader()->hide();
    StringGrid->verticalHeader()->hide();
    StringGrid->horizontalHeader()->setStretchLastSection(true);
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid->setColumnWidth(0, 110);
    for (int row = 0; row < StringGrid->rowCount(); ++row) {
        StringGrid->setItem(row, 0, new QTableWidgetItem);
        StringGrid->setItem(row, 1, new QTableWidgetItem);
    }
    leftLayout->addWidget(StringGrid, 1);

    TreePatientLevel = new QTreeWidget(split);
    TreePatientLevel->setObjectName("TreePatientLevel");
    TreePatientLevel->setHeaderHidden(true);
    TreePatientLevel->setColumnCount(1);
    // Changing the current tree item shows that node's details, and any edit of an item goes to
    // TreeItemChanged.
    connectGuarded(m_messages, TreePatientLevel, &QTreeWidget::currentItemChanged, this, this,
            [this](QTreeWidgetItem* item) { ShowNodeInfo(NodeOf(item)); });
    connectGuarded(m_messages, TreePatientLevel, &QTreeWidget::itemChanged, this, this,
            [this](QTreeWidgetItem* item) { TreeItemChanged(item); });
    split->addWidget(left);
    split->addWidget(TreePatientLevel);
    // The tree, at index 1, takes the spare width.
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    StatusBar = new QStatusBar(panel);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    // The status bar holds one fixed-width label, which SetStatus and StatusText write and read.
    m_statusPanel = new QLabel(StatusBar);
    m_statusPanel->setFixedWidth(kStatusPanelWidth);
    StatusBar->addWidget(m_statusPanel);
    layout->addWidget(StatusBar);

    setWidget(panel);
}

void TNetDicomWindow::FormCreate()
{
    // Texts are set after buildForm, because they go into widgets it created.
    setWindowTitle(LangQText(1600, "DICOM network services"));
    SetHints();
    // The output panel starts marked open with a saved height of 320, and the window then
    // collapses to the short height.
    m_outputPanelOpen = true;
    m_savedHeight = 320;
    SetWindowHeight(kCollapsedHeight);
    if (ConfFile)
        ConfFile->SetLoadNetDicomService(true);
    // The filter grid is filled with its defaults and the chain starts in manual mode, before the
    // buttons are updated.
    actToolBarQRReloadExecute();
    m_chain.SetAutoMode(false);
    UpdateButtons();
}

void TNetDicomWindow::SetHints()
{
    SetActionTexts({{actEchoscu, 641, "Check the connection with the DICOM node"},
        {actStorescu, 642, "Send the images of the preview basket"},
        {actStorescp, 621, "Start or stop receiving images"},
        {actQR, 653, "Query and retrieve"},
        {actReset, 657, "Clear the lights and the list of events"},
        {actToolBarQRAuto, 658, "Search patients, studies, series and images automatically"},
        {actToolBarQRSearch, 654, "Search the patients"},
        {actToolBarQRPatient, 655, "Search the next level of the selected nodes"},
        {actToolBarQRImages, 656, "Retrieve the selected images"},
        {actToolBarQRReload, 668, "Restore the default filters"},
        {actToolBarQRLoadFilter, 672, "Load a filter"},
        {actToolBarQRSaveFilter, 669, "Save the filter"}});
    const struct {
        const char* name;
        int id;
        const char* english;
    } boxes[] = {{"gbEchoscu", 1609, "Verification"}, {"gbStorescu", 1610, "Send"}, {"gbStorescp", 1611, "Receive"},
        {"gbQueryRetrieve", 1612, "Query and retrieve"}};
    // The group boxes are found by the object names given in buildForm. A box whose name is not
    // found is skipped and keeps no title.
    for (const auto& [name, id, english] : boxes)
        if (auto* box = findChild<QGroupBox*>(name))
            box->setTitle(LangQText(id, english));
    for (int row = 0; row < StringGrid->rowCount(); ++row)
        StringGrid->item(row, 0)->setText(LangQText(kDicomdirInfoLabels[row].id, kDicomdirInfoLabels[row].english));
}

// ---- Heights ---------------------------------------------------------------------------------------------------

void TNetDicomWindow::SetWindowHeight(int height)
{
    // The requested height is recorded first. A window docked in a QMainWindow is resized through
    // resizeDocks, and a floating or undocked one is resized directly with its width kept.
    m_height = height;
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    if (frame && frame->dockWidgetArea(this) != Qt::NoDockWidgetArea && !isFloating())
        frame->resizeDocks({this}, {height}, Qt::Vertical);
    else
        resize(width(), height);
}

void TNetDicomWindow::ExpandForRemoteSearch()
{
    // The current height is saved before expanding.
    m_savedHeight = m_height;
    SetWindowHeight(kExpandedHeight);
}

void TNetDicomWindow::actQRExecute()
{
    m_savedHeight = m_height;
    // This toggles between the two heights. From 160 it goes to 600, and from 600 or from 320 it
    // goes to 160.
    SetWindowHeight(m_height <= kCollapsedHeight ? kExpandedHeight : kCollapsedHeight);
}

void TNetDicomWindow::actPanelOutputExecute()
{
    // Closing the panel saves the current height and collapses the window. Opening it restores the
    // saved height, and the flag flips after either branch.
    if (m_outputPanelOpen) {
        m_savedHeight = m_height;
        SetWindowHeight(kCollapsedHeight);
    } else {
        SetWindowHeight(m_savedHeight);
    }
    m_outputPanelOpen = !m_outputPanelOpen;
}

// ---- Lights, status, memo ----------------------------------------------------------------------------------

void TNetDicomWindow::SetLights(LightGroup group, LightState state)
{
    // The group's enum value is the row index into the lights. Success, Running and Failure each
    // light one lamp, and any other state leaves all three dark.
    size_t g = static_cast<size_t>(group);
    m_lights[g] = state;
    m_lightWidgets[g][0]->setLit(state == LightState::Success);
    m_lightWidgets[g][1]->setLit(state == LightState::Running);
    m_lightWidgets[g][2]->setLit(state == LightState::Failure);
}

void TNetDicomWindow::SetStatus(const QString& text)
{
    m_statusPanel->setText(text);
}

QString TNetDicomWindow::StatusText() const
{
    return m_statusPanel->text();
}

void TNetDicomWindow::AddMemo(const QString& line)
{
    m_memo.push_back(line);
}

void TNetDicomWindow::AddArrivalToMemo(const std::string& path, const std::string& folder)
{
    // A plain prefix test strips the receiving folder from the path. For example, "/in/a/b.dcm"
    // with folder "/in/" gives "a/b.dcm", and a path outside the folder is kept whole.
    std::string name = path.starts_with(folder) ? path.substr(folder.size()) : path;
    AddMemo(LangQText(647, "File") + " " + QString::fromStdString(name) + ", " + LangQText(652, "received"));
    // An empty line follows each arrival in the memo.
    AddMemo({});
}

// A light whose operation still runs stays lit: the receiver listens until Receive is pressed again.
void TNetDicomWindow::actResetExecute()
{
    if (!EchoService)
        SetLights(LightGroup::Echoscu, LightState::Idle);
    if (!StoreService)
        SetLights(LightGroup::Storescu, LightState::Idle);
    if (!ReceiveService)
        SetLights(LightGroup::Storescp, LightState::Idle);
    // The memo is cleared even when some lights stay lit.
    m_memo.clear();
}

// ---- Basket and archive --------------------------------------------------------------------------------------

void TNetDicomWindow::AddToBasket(const std::string& path)
{
    // Without a basket hook, or when the hook returns null, the file is not added anywhere.
    if (TPreview* basket = m_hooks.basket ? m_hooks.basket() : nullptr)
        basket->AddFile(path);
}

// Each file is converted with dcm2xml and imported unless its SOP Instance UID is archived already (the memo
// says so). Every file not archived is listed in the memo and told, with its reason, in one message; the others
// go on. The results, in the files' order; none without an archive.
std::vector<TImportResult> TNetDicomWindow::ImportIntoArchive(const std::vector<std::string>& files)
{
    // Without an archive hook, with a null archive or with no files, nothing is imported and the
    // result list is empty.
    TLocalDB* archive = m_hooks.archive ? m_hooks.archive() : nullptr;
    if (!archive || files.empty())
        return {};
    std::vector<TImportResult> results;
    // The import runs under runGuarded with a wait cursor. If it throws, results stays empty. The
    // callback's index i points into `files`, which is how the memo names the file.
    runGuarded(m_messages, {}, [&] {
        WaitCursor wait;
        results = archive->ImportFiles(files, true, [&](size_t i, const TImportResult& result) {
            if (result.Kind == TImportResult::AlreadyArchived)
                AddMemo(QString::fromStdString(UiText(9210, "The file %1 is in the archive already: it was not copied.", {files[i]})));
            else if (result.Kind == TImportResult::NotArchived)
                AddMemo(QString::fromStdString(result.Reason));
        });
    });
    // All files not archived are reported in a single error once the whole batch is done.
    if (const std::string report = NotArchivedReport(results); !report.empty())
        m_messages.error(report);
    return results;
}

// ---- Filter grid ---------------------------------------------------------------------------------------------

void TNetDicomWindow::actToolBarQRReloadExecute()
{
    // The column and row counts are reset before the titles, widths and default rows go in, so a
    // grid changed by a loaded filter returns to the default layout.
    QStringList titles;
    for (std::string_view t : kNetFilterTitles)
        titles.push_back(QString::fromUtf8(t.data(), static_cast<int>(t.size())));
    StdFilterGrid->setColumnCount(static_cast<int>(kNetFilterTitles.size()));
    StdFilterGrid->setRowCount(static_cast<int>(NetFilterDefaultRows().size()));
    StdFilterGrid->SetColumns(titles, {kNetFilterColumnWidths.begin(), kNetFilterColumnWidths.end()});
    std::vector<TFilterGrid::DefaultRow> rows;
    for (const TNetFilterRow& r : NetFilterDefaultRows())
        rows.push_back({QString::fromStdString(GroupText(r.tag)), QString::fromStdString(ElementText(r.tag)),
                        QString::fromUtf8(r.name.data(), static_cast<int>(r.name.size())),
                        QString::fromUtf8(r.op.data(), static_cast<int>(r.op.size()))});
    StdFilterGrid->SetDefaultRows(rows, true);
    // The VR cell of every row is emptied after the defaults are set.
    for (int r = 0; r < StdFilterGrid->rowCount(); ++r)
        StdFilterGrid->SetCell(r, TFilterGrid::ColVR, {});
}

void TNetDicomWindow::ResetQueryFilters()
{
    // Auto mode is switched off before the defaults are reloaded.
    m_chain.SetAutoMode(false);
    actToolBarQRReloadExecute();
}

void TNetDicomWindow::SetPatientFilter(const std::string& patientName, const std::string& patientId)
{
    // The name goes into row 0 and the ID into row 1 of the value column.
    StdFilterGrid->SetCell(0, TFilterGrid::ColValue, QString::fromStdString(patientName));
    StdFilterGrid->SetCell(1, TFilterGrid::ColValue, QString::fromStdString(patientId));
}

bool TNetDicomWindow::LoadFilter(const std::string& path)
{
    // The current cell moves to row 0 before loading. The column is kept, or 0 is used when no
    // column is current.
    StdFilterGrid->setCurrentCell(0, StdFilterGrid->currentColumn() < 0 ? 0 : StdFilterGrid->currentColumn());
    std::string error;
    // A failed load is reported through m_messages and returns false. The same holds for
    // SaveFilter.
    if (!StdFilterGrid->LoadFromFile(path, error)) {
        m_messages.error(error);
        return false;
    }
    return true;
}

bool TNetDicomWindow::SaveFilter(const std::string& path)
{
    std::string error;
    if (!StdFilterGrid->SaveToFile(path, error)) {
        m_messages.error(error);
        return false;
    }
    return true;
}

void TNetDicomWindow::actToolBarQRLoadFilterExecute()
{
    const QString file = AskForFile(this, {"Filter file (*.filter)"}, "network-filter");
    // If no file is chosen, nothing is loaded.
    if (!file.isEmpty())
        LoadFilter(QStringToPath(file));
}

void TNetDicomWindow::actToolBarQRSaveFilterExecute()
{
    FileDialogRequest request;
    request.filters = {"Filter file (*.filter)"};
    request.defaultSuffix = "filter";
    request.purpose = "network-filter";
    // The save dialog adds the "filter" suffix when the user types none.
    const QString file = AskForSaveFile(this, m_messages, request);
    if (!file.isEmpty())
        SaveFilter(QStringToPath(file));
}

// ---- Window events -----------------------------------------------------------------------------------------

bool TNetDicomWindow::event(QEvent* event)
{
    // Every event is passed to ReportFrameActivity before the dock widget handles it.
    ReportFrameActivity(*this, event);
    return QDockWidget::event(event);
}

// The window goes when it closes; a receiver still running stops with it, as nothing could stop it after.
void TNetDicomWindow::closeEvent(QCloseEvent* event)
{
    QDockWidget::closeEvent(event);
    // If the close was refused, the receiver keeps running and the service flag stays set.
    if (!event->isAccepted())
        return;
    // Closing the receiver is guarded, so a failure is reported through m_messages and the flag
    // below is still cleared.
    runGuarded(m_messages, {}, [&] { CloseReceiver(); });
    if (ConfFile)
        ConfFile->SetLoadNetDicomService(false);
}
