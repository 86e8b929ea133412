// The main menu, the six tool bars with their drop-down menus, the status bar, the recent-images submenu, the
// Windows menu's list of image windows and the ultrasound-region drop-down.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "frame/qt/OpenWindowList.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/DrawnIcon.h"
#include "imageview/qt/PathString.h"
#include "imageview/ui/uDicomImage.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>

namespace {

// Adds the actions in the order they are listed, so the order of each initializer list is the
// order seen in the menu or tool bar.
void addAll(QWidget* to, std::initializer_list<QAction*> actions)
{
    for (QAction* a : actions)
        to->addAction(a);
}

} // namespace

void TMainForm::CreateWindowContents()
{
    // Order matters: the menus and tool bars look their commands up through act(), so the actions
    // come first. CreateMenus comes before CreateToolBars because the bars take the menus it makes
    // (the browser and editor lists, the export, region and print-queue menus) for their drop-down
    // buttons; without them those buttons would have nothing to hold.
    CreateActions();
    ConnectToolWindowCommands();
    CreateMenus();
    CreateToolBars();
    CreateStatusBar();
}

void TMainForm::CreateMenus()
{
    // The recent-images submenu is made before the File menu so it can sit right under Open;
    // BuildMruMenu fills it.
    m_mruMenu = new QMenu(this);
    m_mruMenu->setObjectName("FileOpenMru");
    m_fileMenu = menuBar()->addMenu(QString());
    addAll(m_fileMenu, {act("actMenuRebuildDicomdir"), act("actOrganizeFiles"), act("actBatchConverter")});
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(act("FileOpen1"));
    m_fileMenu->addMenu(m_mruMenu);
    addAll(m_fileMenu, {act("actMenuOpenDicomdirLocal"), act("actMenuOpenDicomEditor")});
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(act("menuFilePreference"));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(act("FileExit1"));

    m_viewMenu = menuBar()->addMenu(QString());
    addAll(m_viewMenu, {act("actMenuViewPreview"), act("actMenuViewDataDictionary"), act("actMenuViewDatabase"),
        act("actMenuViewNetDicom"), act("actMenuToolsMediaBurn"), act("actMenuViewVideoEditor")});

    m_windowMenu = menuBar()->addMenu(QString());
    // The Windows menu is rebuilt each time it is about to open, so its list of image windows and
    // the checked active one match the MDI area at that moment. The call right after fills it once
    // before its first showing.
    connectGuarded(m_windowMenu, &QMenu::aboutToShow, this, m_windowMenu, &TMainForm::BuildWindowMenu);
    BuildWindowMenu();

    // Qt's standard what's-this action, which puts the pointer into context-help mode; Shift+F1 is
    // set here as its shortcut.
    m_whatsThis = QWhatsThis::createAction(this);
    m_whatsThis->setObjectName("HelpWhatsThis");
    m_whatsThis->setShortcut(QKeySequence("Shift+F1"));
    m_helpMenu = menuBar()->addMenu(QString());
    addAll(m_helpMenu, {act("HelpManual"), m_whatsThis, act("HelpAbout1")});

    // Each list pairs the command that opens its kind of window with a callback that brings a
    // chosen open window forward through ShowDocked; its Menu() becomes a drop-down in
    // CreateToolBars.
    m_headerEditors = std::make_unique<OpenWindowList>(act("actMenuOpenDicomEditor"), [this](QWidget* w) { ShowDocked(w); });
    m_dicomdirBrowsers = std::make_unique<OpenWindowList>(act("actMenuOpenDicomdirLocal"), [this](QWidget* w) { ShowDocked(w); });
    // These menus start empty and are filled later. The region menu gets only its fixed first item
    // until an image with regions supplies names.
    m_exportMenu = new QMenu(this);
    m_exportMenu->setObjectName("ExportMenu");
    m_regionMenu = new QMenu(this);
    m_regionMenu->setObjectName("RegionMenu");
    BuildRegionMenu({});
    m_printAddMenu = new QMenu(this);
    m_printAddMenu->setObjectName("PrintQueueAddMenu");
    m_printDelMenu = new QMenu(this);
    m_printDelMenu->setObjectName("PrintQueueDelMenu");
}

// The Windows menu: the arrangements, then one item per image window, the active one checked.
void TMainForm::BuildWindowMenu()
{
    // Everything is cleared first. The shared arrangement commands are not owned by this menu and
    // survive; the per-window items made by addAction belong to the menu and are dropped with the
    // old list.
    m_windowMenu->clear();
    addAll(m_windowMenu, {act("WindowCascade1"), act("WindowTileHorizontal1"), act("WindowTileVertical1"),
        act("WindowMinimizeAll1"), act("WindowArrange1")});
    QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    if (!windows.isEmpty())
        m_windowMenu->addSeparator();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* w = windows[i];
        // Only the first nine windows get a keyboard accelerator. For example, the third window
        // titled a.dcm reads "&3 a.dcm" and is chosen with 3, while the tenth window gets its
        // caption alone.
        QString caption = i < 9 ? QString("&%1 %2").arg(i + 1).arg(MenuCaption(w->windowTitle())) : MenuCaption(w->windowTitle());
        QAction* item = m_windowMenu->addAction(caption);
        item->setCheckable(true);
        item->setChecked(w == m_mdi->activeSubWindow());
        // The window is held through a QPointer, so an item whose window was closed after the menu
        // was built does nothing instead of reaching a deleted window.
        connectGuarded(item, &QAction::triggered, m_mdi, item, [this, w = QPointer<QMdiSubWindow>(w)] {
            if (!w)
                return;
            if (w->isMinimized()) // a window chosen from the list comes back to be seen
                w->showNormal();
            m_mdi->setActiveSubWindow(w);
        });
    }
}

// With an action, a click on the button runs it and the arrow opens the menu. Without one (the
// export and region buttons), any click opens the menu, so those buttons need an icon of their
// own.
QToolButton* TMainForm::DropDownButton(QToolBar* bar, QAction* action, QMenu* menu)
{
    auto* button = new QToolButton(bar);
    if (action)
        button->setDefaultAction(action);
    button->setMenu(menu);
    button->setPopupMode(action ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    bar->addWidget(button);
    return button;
}

void TMainForm::CreateToolBars()
{
    // Each bar's object name is its title; QMainWindow needs that name to save and restore where
    // the bar sits.
    auto bar = [this](const char* name) {
        QToolBar* b = addToolBar(name);
        b->setObjectName(name);
        b->setIconSize(QSize(24, 24));
        return b;
    };
    QToolBar* files = bar("ToolBarFileView");
    addAll(files, {act("FileOpen1"), act("WindowCascade1"), act("WindowTileHorizontal1"),
        act("WindowTileVertical1"), act("actMenuViewPreview"), act("actMenuViewDatabase"), act("actMenuRebuildDicomdir")});
    DropDownButton(files, act("actMenuOpenDicomdirLocal"), m_dicomdirBrowsers->Menu());
    DropDownButton(files, act("actMenuOpenDicomEditor"), m_headerEditors->Menu());
    addAll(files, {act("actMenuViewVideoEditor"), act("actMenuViewNetDicom"), act("actMenuToolsMediaBurn")});

    QToolBar* player = bar("ToolBarPlayer");
    addAll(player, {act("actPlayerStart"), act("actPlayerPrevious"), act("actPlayerStop"), act("actPlayerPause"),
        act("actPlayerPlay"), act("actPlayerNext"), act("actPlayerEnd")});
    // The speed runs from 0 to 100 and starts at 100. Each change goes only to the active image;
    // with no image open it changes nothing.
    auto* speed = new QSlider(Qt::Horizontal, player);
    speed->setObjectName("PlayerSpeed");
    speed->setRange(0, 100);
    speed->setValue(100);
    speed->setFixedWidth(100);
    player->addWidget(speed);
    m_speedBar = speed;
    connectGuarded(speed, &QSlider::valueChanged, this, {9951, "Playback speed"}, [this](int value) {
        if (TDicomImage* image = ActiveImage())
            image->SetPlayerSpeed(value);
    });

    QToolBar* tools = bar("ToolBarTools");
    addAll(tools, {act("actToolsZoomIn"), act("actToolsZoomReset"), act("actToolsZoomOut"),
        act("actToolsResizeWindow"), act("actToolsEditor"), act("actToolsVideo"), act("actToolsInsDB"), act("actToolsDelDB")});
    m_exportButton = DropDownButton(tools, nullptr, m_exportMenu);
    m_exportButton->setObjectName("ExportButton");
    m_exportButton->setIcon(DrawnIcon("r 2 5 9 9; l 8 8 14 2; l 10 2 14 2 14 6"));
    addAll(tools, {act("actToolsInfo"), act("actToolsRuler"), act("actToolsCalibration"),
        act("actToolsEchocardiographic"), act("actToolsGraphicFilters")});

    // The bars added after the break start a new row below the first three.
    addToolBarBreak();
    QToolBar* drawing = bar("ToolBarStandard");
    drawing->addActions(m_drawingTools->actions());
    drawing->addSeparator();
    addAll(drawing, {act("actToolsStandardClear"), act("actToolsStandardReset"),
        act("actToolsStandardDrawingChronology"), act("actToolsStandardLayers"), act("actToolsStandardMaskColor")});

    m_regionToolBar = bar("ToolBarUSRegion");
    m_regionButton = DropDownButton(m_regionToolBar, nullptr, m_regionMenu);
    m_regionButton->setObjectName("USRegionButton");
    m_regionButton->setIcon(DrawnIcon("l 8 2 2 13; l 8 2 14 13; l 2 13 5 15 11 15 14 13; t R"));
    addAll(m_regionToolBar, {act("actUSRegionCalibrationNext"), act("actUSRegionCalibrationPrevious"),
        act("actUSRegionCalibrationInfo"), act("actUSRegionCalibrationCopy")});

    QToolBar* print = bar("ToolBarPrintQueue");
    DropDownButton(print, act("actPrintQueueAdd"), m_printAddMenu);
    DropDownButton(print, act("actPrintQueueDel"), m_printDelMenu);
    addAll(print, {act("actPrintQueueOpenInPreview"), act("actPrintQueuePrint")});

    // These three bars are switched on and off together by SetImageToolBarsEnabled. The region bar
    // is kept apart because it also needs the image to have regions. The file and print-queue bars
    // are not in the list, so they stay usable with no image.
    m_imageToolBars = {tools, drawing, player};
}

void TMainForm::CreateStatusBar()
{
    // There is one width per panel, so m_statusPanels must not hold more than these four entries.
    constexpr int widths[] = {250, 100, 100, 50};
    for (size_t i = 0; i < m_statusPanels.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        panel->setMinimumWidth(widths[i]);
        panel->setFrameShape(QFrame::StyledPanel);
        statusBar()->addWidget(panel);
        m_statusPanels[i] = panel;
    }
}

void TMainForm::SetStatusText(int panel, const QString& text)
{
    // A panel number out of range changes nothing and emits no signal; StatusText gives an empty
    // string for it.
    if (panel >= 0 && panel < static_cast<int>(m_statusPanels.size())) {
        m_statusPanels[panel]->setText(text);
        emit StatusTextChanged(panel, text);
    }
}

QString TMainForm::StatusText(int panel) const
{
    return panel >= 0 && panel < static_cast<int>(m_statusPanels.size()) ? m_statusPanels[panel]->text() : QString();
}

// Every button of a bar: its commands and its own widgets (drop-downs, the speed bar).
static void setBarEnabled(QToolBar* bar, bool enabled)
{
    // The bar's commands are switched through their actions, and the widgets placed with addWidget
    // (drop-down buttons, the speed slider) are switched directly as well.
    for (QAction* a : bar->actions())
        a->setEnabled(enabled);
    for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QToolButton*>(w) || qobject_cast<QSlider*>(w))
            w->setEnabled(enabled);
}

void TMainForm::SetImageToolBarsEnabled(bool enabled, bool regions)
{
    for (QToolBar* bar : m_imageToolBars)
        setBarEnabled(bar, enabled);
    // The region bar is enabled only when the image tools are on and the image has at least one
    // region.
    setBarEnabled(m_regionToolBar, enabled && regions);
}

void TMainForm::SetMediaBurnEnabled(bool enabled)
{
    act("actMenuToolsMediaBurn")->setEnabled(enabled);
}

void TMainForm::BuildMruMenu()
{
    m_mruMenu->clear();
    // Each item keeps its index, not its path, and MruMenuClick reads ConfFile->MruFile(index) at
    // click time. The menu must therefore be rebuilt whenever the list changes, as OpenImageFile
    // does; otherwise an item would open whatever file now sits at its index.
    for (int i = 0; i < ConfFile->MruCount(); ++i) {
        QAction* item = m_mruMenu->addAction(MenuCaption(PathToQString(ConfFile->MruFile(i))));
        connectGuarded(item, &QAction::triggered, this, item, [this, i] { MruMenuClick(i); });
    }
}

void TMainForm::MruMenuClick(int index)
{
    OpenImageFile(ConfFile->MruFile(index));
}

void TMainForm::BuildRegionMenu(const std::vector<std::string>& regionNames)
{
    m_regionMenu->clear();
    // The fixed first item sends 0 and region i sends i + 1. For example, names {A, B} give the
    // items 0, then A as 1 and B as 2.
    QAction* none = m_regionMenu->addAction("nessuna");
    connectGuarded(none, &QAction::triggered, this, none, [this] { RegionMenuClick(0); });
    for (size_t i = 0; i < regionNames.size(); ++i) {
        QAction* item = m_regionMenu->addAction(MenuCaption(QString::fromStdString(regionNames[i])));
        connectGuarded(item, &QAction::triggered, this, item, [this, i] { RegionMenuClick(static_cast<int>(i) + 1); });
    }
}

// RegionMenuClick: MAIN_calibration.cpp
