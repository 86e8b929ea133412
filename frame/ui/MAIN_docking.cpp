// The tool windows of the main window: made by their commands, docked in the frame, toggled, reopened at
// start by their Load flags, and the docking layout kept in KX_Viewer.ini between runs.
#include "archive/ui/uDicomDictionary.h"
#include "archive/ui/uVideoEditor.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uDrawingChronology.h"
#include "imageview/ui/uGraphicFilters.h"
#include "imageview/ui/uEchocardiographic.h"
#include "imageview/ui/uPreview.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QScrollArea>

namespace {

using ToolWindow = TMainForm::ToolWindow;

struct ToolWindowRow {
    const char* name; // the dock's name in the layout (windows made anew at every use add a number)
    Qt::DockWidgetArea area;
    // The command that shows and hides the window; its button is pressed while the user sees the window. None
    // for the windows that every use of their command makes anew.
    const char* toggle;
};

// In the order of TMainForm::ToolWindow. The basket is a column of thumbnails down the left side; the other tool
// windows share the right side as the tabs of one dock, so that the images keep the middle of the frame.
constexpr ToolWindowRow kToolWindows[] = {
    {"Preview", Qt::LeftDockWidgetArea, "actMenuViewPreview"},
    {"Database", Qt::RightDockWidgetArea, "actMenuViewDatabase"},
    {"DataDictionary", Qt::RightDockWidgetArea, nullptr},
    {"NetDicom", Qt::RightDockWidgetArea, "actMenuViewNetDicom"},
    {"VideoEditor", Qt::RightDockWidgetArea, "actMenuViewVideoEditor"},
    {"GraphicFilters", Qt::RightDockWidgetArea, "actToolsGraphicFilters"},
    {"Echocardiographic", Qt::RightDockWidgetArea, nullptr},
    {"DrawingChronology", Qt::RightDockWidgetArea, "actToolsStandardDrawingChronology"},
    {"CalibrationX", Qt::RightDockWidgetArea, "actToolsCalibration"},
    {"USRegionInfo", Qt::RightDockWidgetArea, nullptr},
};
static_assert(std::size(kToolWindows) == static_cast<size_t>(ToolWindow::Count));

const ToolWindowRow& rowOf(ToolWindow kind)
{
    return kToolWindows[static_cast<size_t>(kind)];
}

std::array<TMainForm::ToolWindowFactory, static_cast<size_t>(ToolWindow::Count)>& factoryOverrides()
{
    static std::array<TMainForm::ToolWindowFactory, static_cast<size_t>(ToolWindow::Count)> factories;
    return factories;
}

// The dock around a tool window: closing it closes the window (which may refuse), and it goes with the window.
class ToolDock : public QDockWidget {
public:
    ToolDock(QWidget* window, QWidget* parent) : QDockWidget(window->windowTitle(), parent)
    {
        setObjectName(window->objectName());
        setWidget(window);
        window->installEventFilter(this);
        connectGuarded(window, &QObject::destroyed, this, this, &QObject::deleteLater);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (widget() && !widget()->close())
            event->ignore();
        else
            QDockWidget::closeEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::WindowTitleChange)
            setWindowTitle(widget()->windowTitle());
        return QDockWidget::eventFilter(watched, event);
    }
};

// The dock that holds a window in the frame: the window itself when it is a dock; none before it is docked.
QDockWidget* dockOf(QWidget* window)
{
    auto* dock = qobject_cast<QDockWidget*>(window);
    if (!dock)
        dock = qobject_cast<QDockWidget*>(window->parentWidget());
    return dock && dock->property("docked").toBool() ? dock : nullptr;
}

// A tool window's contents scroll when its dock gives them less room than they need: the frame never has to grow
// past the screen to make room for the tool windows docked in it.
void scrollContents(QDockWidget& dock)
{
    QWidget* contents = dock.widget();
    if (!contents || qobject_cast<QScrollArea*>(contents))
        return;
    auto* scroll = new QScrollArea;
    scroll->setObjectName("DockScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    dock.setWidget(scroll);
    scroll->setWidget(contents);
}

// The layout's version: a layout saved by another version is not applied.
constexpr int kLayoutVersion = 1;
constexpr const char* kLayoutSection = "DockingLayout";
constexpr const char* kLayoutKey = "State";

} // namespace

void TMainForm::SetToolWindowFactory(ToolWindow kind, ToolWindowFactory factory)
{
    factoryOverrides()[static_cast<size_t>(kind)] = std::move(factory);
}

// The place where each tool window is made. A window that is not part of the program yet is not made, and
// its command does nothing.
QWidget* TMainForm::MakeToolWindow(ToolWindow kind)
{
    if (const ToolWindowFactory& factory = factoryOverrides()[static_cast<size_t>(kind)])
        return factory(*this);
    switch (kind) {
    case ToolWindow::DrawingChronology:
        return new TDrawingChronology(this);
    case ToolWindow::Preview:
        return new TPreview(Messages(), LocalDB(), this);
    case ToolWindow::NetDicom:
        return MakeNetDicomWindow();
    case ToolWindow::DataDictionary:
        return new TDicomDictionary(Messages(), nullptr, this);
    case ToolWindow::Echocardiographic: { // for the active image or none
        TDicomImage* image = ActiveImage();
        return new TEchocardiographic(Messages(), image, image ? image->windowTitle() : QString(), this);
    }
    case ToolWindow::VideoEditor: {
        auto* editor = new TVideoEditor(Messages(), this);
        editor->SetUrlOpener([this](const QUrl& url) { return m_openUrl(url); });
        return editor;
    }
    case ToolWindow::GraphicFilters:
        return new TGraphicFilters(Messages(), ActiveImage(), this);
    case ToolWindow::CalibrationX: // TCalibrationX, for the active image
    case ToolWindow::USRegionInfo: // TUSRegionCalibrationInfo
        return MakeCalibrationWindow(kind);
    case ToolWindow::Database:
        return MakeDatabaseWindow();
    case ToolWindow::Count:
        break;
    }
    return nullptr;
}

QWidget* TMainForm::FindToolWindow(ToolWindow kind) const
{
    return m_toolWindows[static_cast<size_t>(kind)];
}

// A new window of the kind, hidden, named for the layout (a number from the second on); none when the kind
// is not part of the program yet.
QWidget* TMainForm::MakeNamedToolWindow(ToolWindow kind)
{
    QWidget* window = MakeToolWindow(kind);
    if (!window)
        return nullptr;
    window->hide();
    int made = ++m_madeCount[static_cast<size_t>(kind)];
    QString name = rowOf(kind).name;
    window->setObjectName(made == 1 ? name : name + QString::number(made));
    window->setProperty("dockArea", static_cast<int>(rowOf(kind).area));
    m_toolWindows[static_cast<size_t>(kind)] = window;
    return window;
}

QWidget* TMainForm::NewToolWindow(ToolWindow kind)
{
    QWidget* window = MakeNamedToolWindow(kind);
    if (window)
        ShowDocked(window);
    return window;
}

QWidget* TMainForm::ShowToolWindow(ToolWindow kind)
{
    QWidget* window = FindToolWindow(kind);
    if (!window)
        window = MakeNamedToolWindow(kind);
    if (window)
        ShowDocked(window);
    return window;
}

void TMainForm::MakeHiddenToolWindow(ToolWindow kind)
{
    if (!FindToolWindow(kind))
        MakeNamedToolWindow(kind);
}

// Only a window the user sees is hidden: one that is hidden, or a tab behind another, comes to the front.
TMainForm::Toggled TMainForm::ToggleToolWindow(ToolWindow kind)
{
    QWidget* window = FindToolWindow(kind);
    if (!window)
        return NewToolWindow(kind) ? Toggled::Shown : Toggled::Absent;
    if (SeenByUser(window)) {
        HideDocked(window);
        return Toggled::Hidden;
    }
    ShowDocked(window);
    return Toggled::Shown;
}

// Shown, inside the frame or floating, and not a tab behind another tab: a tab behind is moved out of the frame's
// room, where no part of it can be seen.
bool TMainForm::SeenByUser(const QWidget* window) const
{
    if (!window)
        return false;
    const QWidget* shown = dockOf(const_cast<QWidget*>(window));
    if (!shown)
        shown = window;
    return shown->isVisible() && !shown->visibleRegion().isEmpty();
}

void TMainForm::ConnectToolWindowCommands()
{
    for (const ToolWindowRow& row : kToolWindows)
        if (row.toggle)
            if (QAction* command = act(row.toggle)) {
                // After the command's own handler: its button shows what the command did, also when it did nothing.
                connectGuarded(command, &QAction::triggered, this, command, [this] { ShowToolWindowStates(); });
            }
}

void TMainForm::ShowToolWindowStates()
{
    m_statesPending = false;
    for (size_t k = 0; k < std::size(kToolWindows); ++k)
        if (kToolWindows[k].toggle)
            if (QAction* command = act(kToolWindows[k].toggle))
                command->setChecked(SeenByUser(FindToolWindow(static_cast<ToolWindow>(k))));
}

// The user may choose another tab, close a dock by its own button, float it or dock it again: the buttons follow
// once the frame has laid the docks out anew.
void TMainForm::FollowToolWindowStates()
{
    if (m_statesPending)
        return;
    m_statesPending = true;
    QMetaObject::invokeMethod(this, [this] { runGuarded(Messages(), {}, [this] { ShowToolWindowStates(); }); },
                              Qt::QueuedConnection);
}

void TMainForm::ShowDocked(QWidget* window)
{
    QDockWidget* dock = dockOf(window);
    if (!dock) {
        dock = qobject_cast<QDockWidget*>(window);
        if (!dock) {
            window->setAttribute(Qt::WA_DeleteOnClose);
            dock = new ToolDock(window, this);
        }
        dock->setProperty("docked", true);
        if (dock == window)
            scrollContents(*dock);
        // Heard while the main window is whole: the watcher goes first when it is destroyed.
        if (!m_dockWatch)
            m_dockWatch = std::make_unique<QObject>();
        QObject* watch = m_dockWatch.get();
        connectGuarded(dock, &QDockWidget::visibilityChanged, watch, dock, [this] { FollowToolWindowStates(); });
        connectGuarded(dock, &QDockWidget::topLevelChanged, watch, dock, [this] { FollowToolWindowStates(); });
        connectGuarded(window, &QObject::destroyed, watch, this, [this] { FollowToolWindowStates(); });
        QVariant area = window->property("dockArea");
        if (!restoreDockWidget(dock)) {
            const auto where = area.isValid() ? static_cast<Qt::DockWidgetArea>(area.toInt()) : Qt::RightDockWidgetArea;
            // A window without a saved place joins the area's docked windows as a tab: stacked, their smallest
            // heights together would make the main window taller than the screen.
            QDockWidget* neighbour = nullptr;
            for (QDockWidget* other : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
                if (other != dock && !other->isHidden() && !other->isFloating() && dockWidgetArea(other) == where &&
                    other->property("docked").toBool())
                    neighbour = other;
            addDockWidget(where, dock);
            if (neighbour)
                tabifyDockWidget(neighbour, dock);
            // A side the user sees already keeps the width it has; a new one, or one set up before the frame
            // shows, takes the width its windows ask.
            if (!neighbour || !isVisible())
                FitDockSide(where);
        }
    }
    window->show();
    dock->show();
    dock->raise();
}

// The left and right sides share the frame's width with the images: a side takes the width of its widest window's
// form (the tabs' titles side by side do not count), but at most a third of the frame.
void TMainForm::FitDockSide(Qt::DockWidgetArea side)
{
    if (side != Qt::LeftDockWidgetArea && side != Qt::RightDockWidgetArea)
        return;
    QDockWidget* any = nullptr;
    int widest = 0;
    for (QDockWidget* dock : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (!dock->isHidden() && !dock->isFloating() && dockWidgetArea(dock) == side) {
            any = dock;
            widest = std::max(widest, dock->sizeHint().width());
        }
    if (any)
        resizeDocks({any}, {std::min(widest, width() / 3)}, Qt::Horizontal);
}

void TMainForm::HideDocked(QWidget* window)
{
    if (QDockWidget* dock = dockOf(window))
        dock->hide();
    else
        window->hide();
}

// At start, each window whose Load flag is on is opened by its command, in this order.
void TMainForm::ReopenToolWindows()
{
    const std::pair<bool (TConfFile::*)() const, void (TMainForm::*)()> reopen[] = {
        {&TConfFile::GetLoadPreview, &TMainForm::actMenuViewPreviewExecute},
        {&TConfFile::GetLoadDatabase, &TMainForm::actMenuViewDatabaseExecute},
        {&TConfFile::GetLoadDataDictionary, &TMainForm::actMenuViewDataDictionaryExecute},
        {&TConfFile::GetLoadNetDicomService, &TMainForm::actMenuViewNetDicomExecute},
        {&TConfFile::GetLoadGraphicFilters, &TMainForm::actToolsGraphicFiltersExecute},
        {&TConfFile::GetLoadEchocardiographic, &TMainForm::actToolsEchocardiographicExecute},
        {&TConfFile::GetLoadDrawingChronology, &TMainForm::actToolsStandardDrawingChronologyExecute},
    };
    for (const auto& [flag, command] : reopen)
        if ((ConfFile->*flag)())
            (this->*command)();
}

std::string TMainForm::DockingLayoutFile()
{
    return AppFolder + "KX_Viewer.ini";
}

// A missing, damaged or foreign layout is ignored: the windows keep their default places.
void TMainForm::RestoreDockingLayout()
{
    IniFile ini(DockingLayoutFile());
    std::optional<std::string> state = ini.read(kLayoutSection, kLayoutKey);
    if (!state)
        return;
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(*state), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded)
        restoreState(*decoded, kLayoutVersion);
}

// The whole file is written anew, so a damaged one is replaced; it only ever holds the layout.
void TMainForm::SaveDockingLayout()
{
    const QByteArray text = QByteArray("[") + kLayoutSection + "]\n" + kLayoutKey + "=" + saveState(kLayoutVersion).toBase64() + "\n";
    std::string error;
    WriteFileAtomically(DockingLayoutFile(), std::span(reinterpret_cast<const uint8_t*>(text.constData()), static_cast<size_t>(text.size())), error);
}
