#pragma once
// TDicomdirLocal: the DICOMDIR browser, one dockable window per opened DICOMDIR. It shows the DICOMDIR's
// patients, studies, series, images and reports as a tree, with an information grid of the selected node's
// patient, study and series; it sends the images below a node to the preview basket and a file to a header
// editor (WM_OPEN_IN_EDITOR with EditorOpenPath). Closing it frees it: it tells the main window through
// WindowClosing (the list of browsers) and WM_DICOMDIR_CLOSED with DicomdirPath (the popup item).
//
// The work is done by the tree without a window (DicomdirTree) and by dcmdirreader through TDicomdir, which
// runs on the GUI thread while the window waits. GUI thread only; ConfFile must be set.
#include "archive/core/DicomdirTree.h"
#include "archive/core/uDicomdir.h"

#include <QDockWidget>
#include <QHash>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class MessageSink;
class QAction;
class QTableWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TPreview;

class TDicomdirLocal final : public QDockWidget {
    Q_OBJECT
public:
    // Makes the preview basket when there is none and shows it; none when it cannot be made.
    using BasketProvider = std::function<TPreview*()>;

    // The browser of the DICOMDIR at `dicomdirPath`, whose file references are relative to `baseFolder`.
    // Nothing is read before LoadDicomdir. Messages (a malformed XML) go to `messages`.
    TDicomdirLocal(const std::string& dicomdirPath, const std::string& baseFolder, MessageSink& messages,
                   BasketProvider basket, QWidget* parent = nullptr);
    ~TDicomdirLocal() override;

    // Has the DICOMDIR turned into XML and shows its tree, the root expanded. A reader that fails leaves the
    // tree empty (its messages are in the log); an XML that cannot be parsed too, after the parser's message.
    // A DICOMDIR without patients, or with records the reader could not follow, is shown with a warning
    // (DicomdirTreeWarning).
    void LoadDicomdir();

    QAction* actDicomdirInfo = nullptr;       // shows or hides the information panel
    QAction* actAddImagesInPreview = nullptr; // the images at or below the selected node to the basket
    QAction* actOpenInEditor = nullptr;       // the selected image or report to a header editor

    const std::string& DicomdirFile() const { return m_dicomdirPath; }
    const std::string& BaseFolder() const { return m_baseFolder; }
    // The XML the last reading had written (a file of the temporary folder of that reading alone, deleted once
    // read); empty before the first.
    const std::string& XmlPath() const { return m_dicomdir.XmlPath(); }
    // The tree read last; none before reading and when reading failed.
    const DicomdirNode* Root() const { return m_root.get(); }
    // The node the user selected last; none when none is.
    const DicomdirNode* SelectedNode() const { return m_selected; }
    // The files the last send to the basket collected.
    const std::vector<std::string>& CollectedImages() const { return m_images; }
    // The value column of the information grid, row by row.
    QStringList InfoValues() const;
    // The tree's item of a node; none for a node not shown.
    QTreeWidgetItem* ItemOf(const DicomdirNode* node) const;

    QTreeWidget* JvTreeView = nullptr;
    QTableWidget* StringGrid = nullptr;
    QWidget* PanelInfo = nullptr;
    QToolBar* ToolBar = nullptr;

signals:
    // The window closes and is about to go: the main window takes it off its list.
    void WindowClosing(TDicomdirLocal* browser);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void BuildTree();
    void ShowNodeInfo();
    // The value column takes what the label column leaves of the grid's width.
    void FitInfoColumn();

    void actDicomdirInfoExecute();
    void actAddImagesInPreviewExecute();
    void actOpenInEditorExecute();
    void JvTreeViewChange(QTreeWidgetItem* item);

    MessageSink& m_messages;
    BasketProvider m_basket;
    std::string m_dicomdirPath;
    std::string m_baseFolder;
    TDicomdir m_dicomdir;
    std::unique_ptr<DicomdirNode> m_root;
    const DicomdirNode* m_selected = nullptr;
    DicomdirInfo m_info{};
    int m_infoHeight = 134; // the information panel's height while shown
    std::vector<std::string> m_images;
    QHash<QTreeWidgetItem*, const DicomdirNode*> m_nodes;
};
