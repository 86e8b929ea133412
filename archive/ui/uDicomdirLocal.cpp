/*
 * The DICOMDIR browser's window. buildForm lays out a toolbar, the tree and a seven-row
 * information grid. LoadDicomdir has TDicomdir turn the DICOMDIR into XML and then into a
 * DicomdirNode tree, which BuildTree mirrors in the view while m_nodes maps each item to its node.
 * Selecting an item sets m_selected, which the information grid and both send commands read. A
 * reload clears m_selected before freeing the old tree, and closing emits WindowClosing and posts
 * WM_DICOMDIR_CLOSED.
 */
#include "archive/ui/uDicomdirLocal.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uMessages.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/DrawnIcon.h"
#include "imageview/ui/ToolWindowActivity.h"
#include "imageview/ui/uPreview.h"
#include "platform/MessageSink.h"
#include "frame/qt/LangText.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <iterator>

namespace {

// The label column's least width; the value column's width holds only until the viewport's first
// resize makes FitInfoColumn run.
constexpr int kLabelColumnWidth = 100;
constexpr int kValueColumnWidth = 240;

// The pictures of the tree: the list, a patient, a study, a series, an image or report.
constexpr std::string_view kNodePictures[] = {
    "r 2 3 12 10; l 2 6 14 6",
    "E 8 5 3 3; f 2 15 4 10 12 10 14 15",
    "p 1 4 6 4 7 6 15 6 15 13 1 13",
    "r 2 2 9 8; r 5 6 9 8",
    "r 2 2 12 12; E 6 6 1 1; l 3 12 7 8 10 11 13 7",
};

} // namespace

TDicomdirLocal::TDicomdirLocal(const std::string& dicomdirPath, const std::string& baseFolder, MessageSink& messages,
                               BasketProvider basket, QWidget* parent)
    : QDockWidget(parent),
      m_messages(messages),
      m_basket(std::move(basket)),
      m_dicomdirPath(dicomdirPath),
      m_baseFolder(baseFolder)
{
    // The window is freed once it has closed, so nothing may keep a pointer to it after
    // WindowClosing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(PathToQString(dicomdirPath));
    // A tab among the other tool windows, whose dock has the room of the information grid.
    setProperty("dockArea", static_cast<int>(Qt::RightDockWidgetArea));
    buildForm();
    // The labels can only be set after buildForm has made the grid's seven rows;
    // kDicomdirInfoLabels is indexed by row, so it needs an entry for each of them.
    for (int row = 0; row < StringGrid->rowCount(); ++row)
        StringGrid->setItem(row, 0, new QTableWidgetItem(LangQText(kDicomdirInfoLabels[row].id, kDicomdirInfoLabels[row].english)));
    // The labels show whole in the font in use, which may need more than the designed width.
    StringGrid->resizeColumnToContents(0);
    StringGrid->setColumnWidth(0, std::max(kLabelColumnWidth, StringGrid->columnWidth(0)));
    SetActionTexts({{actDicomdirInfo, 116, "Show or hide the information"},
        {actAddImagesInPreview, 117, "Send the images to the preview basket"},
        {actOpenInEditor, 140, "Open in the header editor"}});
}

TDicomdirLocal::~TDicomdirLocal() = default;

void TDicomdirLocal::buildForm()
{
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar = new QToolBar(panel);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setIconSize(QSize(16, 16));
    layout->addWidget(ToolBar);
    // Each action starts with no text; the texts come from the constructor's SetActionTexts after
    // buildForm.
    auto addAction = [this](QAction*& action, const char* name, std::string_view picture,
                            void (TDicomdirLocal::*handler)()) {
        action = new QAction(DrawnIcon(picture), QString(), this);
        action->setObjectName(name);
        ToolBar->addAction(action);
        connectGuarded(m_messages, action, &QAction::triggered, this, action, handler);
    };
    addAction(actDicomdirInfo, "actDicomdirInfo", "e 8 8 7 7; l 8 7 8 12; E 8 4 1 1",
              &TDicomdirLocal::actDicomdirInfoExecute);
    addAction(actAddImagesInPreview, "actAddImagesInPreview", "p 2 5 14 5 12 14 4 14; l 5 5 8 1 11 5",
              &TDicomdirLocal::actAddImagesInPreviewExecute);
    addAction(actOpenInEditor, "actOpenInEditor", "r 3 1 10 14; l 5 4 11 4; l 5 7 11 7; l 5 10 9 10",
              &TDicomdirLocal::actOpenInEditorExecute);

    JvTreeView = new QTreeWidget(panel);
    JvTreeView->setObjectName("JvTreeView");
    JvTreeView->setHeaderHidden(true);
    JvTreeView->setColumnCount(1);
    // Only the new current item is used; clearing the view also lands here, with no item.
    connectGuarded(m_messages, JvTreeView, &QTreeWidget::currentItemChanged, this, this,
            [this](QTreeWidgetItem* item) { JvTreeViewChange(item); });
    layout->addWidget(JvTreeView, 1);

    PanelInfo = new QWidget(panel);
    PanelInfo->setObjectName("PanelInfo");
    // The same fixed height is toggled between m_infoHeight and 0 by actDicomdirInfoExecute.
    PanelInfo->setFixedHeight(m_infoHeight);
    auto* infoLayout = new QVBoxLayout(PanelInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    StringGrid = new QTableWidget(7, 2, PanelInfo);
    StringGrid->setObjectName("StringGrid");
    StringGrid->horizontalHeader()->hide();
    StringGrid->verticalHeader()->hide();
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid->setColumnWidth(0, kLabelColumnWidth);
    StringGrid->setColumnWidth(1, kValueColumnWidth);
    // Rows low enough for the seven of them to show in the panel.
    StringGrid->verticalHeader()->setMinimumSectionSize(1);
    // With the height 134 and seven rows, each row gets 134 / 7 - 1 = 18 pixels, 126 in all, so
    // every row fits; a least section size of 1 keeps the style from raising them again.
    StringGrid->verticalHeader()->setDefaultSectionSize(m_infoHeight / StringGrid->rowCount() - 1);
    // The value column follows the width of the grid's visible area (its viewport), once that has its size.
    StringGrid->viewport()->installEventFilter(this);
    // Each value cell gets an empty item now, so ShowNodeInfo and InfoValues can use item(row, 1)
    // without checking for null.
    for (int row = 0; row < StringGrid->rowCount(); ++row)
        StringGrid->setItem(row, 1, new QTableWidgetItem);
    infoLayout->addWidget(StringGrid);
    layout->addWidget(PanelInfo);

    setWidget(panel);
}

void TDicomdirLocal::LoadDicomdir()
{
    m_dicomdir.SetDicomdirPath(m_dicomdirPath);
    // m_selected points into the tree that m_root owns, so it is cleared before that tree is
    // freed.
    m_selected = nullptr;
    m_root.reset();
    std::string error;
    // When the reading throws, m_root stays empty and BuildTree shows an empty tree; the message
    // in `error` is given after the tree is built.
    runGuarded(m_messages, {}, [&] {
        m_dicomdir.SetXmlPath(DicomdirXmlPath(m_dicomdirPath));
        m_root = LoadDicomdirTree(m_dicomdir, error);
    });
    BuildTree();
    if (!error.empty())
        m_messages.error(error);
    // A DICOMDIR without patients, or with records the tree cannot show: the user hears it.
    if (m_root)
        if (const std::string warning = DicomdirTreeWarning(m_dicomdir, *m_root); !warning.empty())
            m_messages.warning(warning);
}

void TDicomdirLocal::BuildTree()
{
    // The map is emptied before the view is cleared, so the currentItemChanged that clearing may
    // send finds no node and selects nothing.
    m_nodes.clear();
    JvTreeView->clear();
    if (!m_root)
        return;
    // Each picture drawn once; the items made apart from the view, which takes them whole at the end: a DVD's
    // DICOMDIR holds tens of thousands of records.
    std::array<QIcon, std::size(kNodePictures)> icons;
    for (size_t i = 0; i < icons.size(); ++i)
        icons[i] = DrawnIcon(kNodePictures[i]);
    // A std::function, so that the lambda can call itself for the children; each item's children
    // are added in one addChildren call.
    std::function<QTreeWidgetItem*(const DicomdirNode&)> make = [&](const DicomdirNode& node) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, QString::fromStdString(node.text));
        // imageIndex picks one of the five pictures: the list, a patient, a study, a series, or an
        // image or report.
        item->setIcon(0, icons[static_cast<size_t>(node.imageIndex)]);
        m_nodes.insert(item, &node);
        QList<QTreeWidgetItem*> children;
        children.reserve(static_cast<qsizetype>(node.children.size()));
        for (const auto& child : node.children)
            children.push_back(make(*child));
        item->addChildren(children);
        return item;
    };
    // The view gets the root only once the whole tree below it has been built.
    QTreeWidgetItem* top = make(*m_root);
    JvTreeView->addTopLevelItem(top);
    top->setExpanded(true);
}

QTreeWidgetItem* TDicomdirLocal::ItemOf(const DicomdirNode* node) const
{
    // QHash::key scans every entry, so each lookup costs one pass over all the items.
    return m_nodes.key(node, nullptr);
}

void TDicomdirLocal::JvTreeViewChange(QTreeWidgetItem* item)
{
    // An item that is not in the map gives no node; ShowNodeInfo then leaves the grid's values as
    // they were.
    m_selected = m_nodes.value(item, nullptr);
    ShowNodeInfo();
}

void TDicomdirLocal::ShowNodeInfo()
{
    if (!m_selected)
        return;
    ::ShowNodeInfo(*m_selected, m_info);
    // m_info is indexed by grid row, one value per row from 0 to 6.
    for (int row = 0; row < StringGrid->rowCount(); ++row)
        StringGrid->item(row, 1)->setText(QString::fromStdString(m_info[row]));
}

QStringList TDicomdirLocal::InfoValues() const
{
    QStringList values;
    for (int row = 0; row < StringGrid->rowCount(); ++row)
        values.push_back(StringGrid->item(row, 1)->text());
    return values;
}

void TDicomdirLocal::actDicomdirInfoExecute()
{
    // A height of 0 hides the panel, and the tree, stretched at 1, takes its room.
    PanelInfo->setFixedHeight(PanelInfo->height() == 0 ? m_infoHeight : 0);
}

void TDicomdirLocal::actAddImagesInPreviewExecute()
{
    if (!m_selected)
        return;
    // The list is kept for CollectedImages even when no basket can be had.
    m_images = CollectImages(*m_selected, m_baseFolder);
    if (m_images.empty())
        return;
    // With no provider, or a provider that returns none, the images are collected but go nowhere.
    if (TPreview* basket = m_basket ? m_basket() : nullptr)
        basket->AddFiles(m_images, "");
}

// Above the image level there is no one file to open: nothing happens.
void TDicomdirLocal::actOpenInEditorExecute()
{
    if (!m_selected)
        return;
    std::string path = NodeFilePath(*m_selected, m_baseFolder);
    if (path.empty())
        return;
    // The main window reads the path from EditorOpenPath when WM_OPEN_IN_EDITOR arrives, so it has
    // to be set first.
    EditorOpenPath = path;
    SendMessageToMain(WM_OPEN_IN_EDITOR);
}

void TDicomdirLocal::FitInfoColumn()
{
    // With a viewport of 340 and a label column of 100, the value column gets 240; a viewport
    // narrower than the label column gives 0.
    StringGrid->setColumnWidth(1, std::max(0, StringGrid->viewport()->width() - StringGrid->columnWidth(0)));
}

bool TDicomdirLocal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StringGrid->viewport() && event->type() == QEvent::Resize)
        FitInfoColumn();
    return QDockWidget::eventFilter(watched, event);
}

bool TDicomdirLocal::event(QEvent* event)
{
    ReportFrameActivity(*this, event);
    return QDockWidget::event(event);
}

// The window goes when it closes: the main window takes it off its list and drops its popup item.
void TDicomdirLocal::closeEvent(QCloseEvent* event)
{
    // The base class decides first; a close that was refused leaves the window and its list entry
    // as they are.
    QDockWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    emit WindowClosing(this);
    // As with EditorOpenPath, the main window reads DicomdirPath when the message arrives, to drop
    // this DICOMDIR's popup item.
    DicomdirPath = m_dicomdirPath;
    SendMessageToMain(WM_DICOMDIR_CLOSED);
}
