/*
 * Keeps a basket of image files as thumbnails in a dock window. Each file is first loaded into the
 * window's own DisplayEngine, and its thumbnail is made from the picture the engine produced.
 * Every way of adding an item goes through loadForBasket: the file dialog, a folder, other
 * windows' AddFiles or AddFile, and the import. loadForBasket clears m_pictureMade and relies on
 * pictureChanged to learn that this load drew something. Thumbnails sit in m_thumbnails in adding
 * order as children of the flow panel, and FlowPanelResize must follow any change to that list.
 * The selection is a path plus an index, and the item is looked up again by path before a delete.
 */
#include "frame/qt/FileDialogs.h"
#include "imageview/ui/uPreview.h"

#include "archive/core/uLocalDB.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uMessages.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/WaitCursor.h"
#include "imageview/engine/ImageWindowRules.h"
#include "imageview/qt/PictureImage.h"
#include "archive/core/ImportReport.h"
#include "archive/core/PreviewRules.h"
#include "imageview/ui/ToolWindowActivity.h"
#include "platform/MessageSink.h"
#include "platform/UiText.h"
#include "frame/qt/FormPanel.h"
#include "frame/qt/LangText.h"

#include <QAction>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

namespace {

// Holds the registered basket. QPointer turns null when that widget is destroyed, so PreviewBasket
// then returns nullptr rather than a dangling pointer. Only the public constructor registers, so a
// hidden engine never becomes the basket.
QPointer<TPreview>& basketInstance()
{
    static QPointer<TPreview> basket;
    return basket;
}

// The palette with a black window colour, behind the thumbnails.
QPalette blackPalette(QPalette palette)
{
    palette.setColor(QPalette::Window, Qt::black);
    return palette;
}

// A message on one line of a list: its lines joined by a blank.
std::string oneLine(const std::string& text)
{
    // Each newline becomes one blank unless the text so far is empty or already ends in a blank:
    // "a\n\nb" gives "a b" and "\nx" gives "x".
    std::string line;
    for (char c : text)
        if (c != '\n')
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    return line;
}

} // namespace

TPreview* PreviewBasket()
{
    return basketInstance();
}

// ---- Thumbnails ------------------------------------------------------------------------------------------

PreviewThumbnail::PreviewThumbnail(QImage picture, const std::string& path, QWidget* parent)
    : QWidget(parent), m_picture(std::move(picture)), m_path(path)
{
    setFixedSize(kThumbnailWidth, kThumbnailHeight);
    setToolTip(PathToQString(path));
}

void PreviewThumbnail::paintEvent(QPaintEvent*)
{
    // A thumbnail without a picture paints nothing, so the black panel behind it shows.
    if (m_picture.isNull())
        return;
    QSize shown = m_picture.size();
    // Only a picture larger than the cell in either direction is scaled, down to fit with its
    // aspect ratio kept. A smaller one is drawn at its own size in the top left corner.
    if (shown.width() > width() || shown.height() > height())
        shown.scale(size(), Qt::KeepAspectRatio);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), shown), m_picture);
}

void PreviewThumbnail::mouseReleaseEvent(QMouseEvent* event)
{
    // A click counts only when the left button is released inside the thumbnail, so pressing and
    // dragging off it selects nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void PreviewThumbnail::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

// ---- The window ------------------------------------------------------------------------------------------

TPreview::TPreview(MessageSink& messages, TLocalDB* archive, QWidget* parent)
    : QDockWidget(parent), m_messages(messages), m_archive(archive), m_engineMessages(messages),
      m_engine(*this, m_engineMessages)
{
    // buildForm must run before FormCreate, which enables actImportImagesDb, an action buildForm
    // creates. m_engineMessages is declared before m_engine, so it already exists when the engine
    // receives it. The basket registers itself only once it is fully built.
    buildForm();
    FormCreate();
    basketInstance() = this;
}

TPreview::TPreview(MessageSink& messages, HiddenEngine)
    : QDockWidget(nullptr), m_messages(messages), m_archive(nullptr), m_engineMessages(messages),
      m_engine(*this, m_engineMessages)
{
    // The hidden engine gets the same engine settings as FormCreate but skips that method.
    // ConfFile's Load flag and the basket registration stay untouched, and import stays off
    // because there is no archive.
    buildForm();
    m_engine.Header.YBRflag = true;
    m_engine.DCMoverlayOn = false;
    actImportImagesDb->setEnabled(false);
}

std::unique_ptr<TPreview> TPreview::MakeHiddenEngine(MessageSink& messages)
{
    return std::unique_ptr<TPreview>(new TPreview(messages, HiddenEngine{}));
}

TPreview::~TPreview() = default;

void TPreview::buildForm()
{
    setObjectName("Preview");
    setWindowTitle("Preview");

    auto* panel = new FormPanel(QSize(245, 596), this);
    panel->setObjectName("PanelContent");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ScrollBox = new QScrollArea(panel);
    ScrollBox->setObjectName("ScrollBox");
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area does not size the flow panel. FlowPanelResize sets its width to the
    // viewport's and its height to what the thumbnails need, and only that height scrolls, so the
    // horizontal bar is off.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->viewport()->setPalette(blackPalette(ScrollBox->viewport()->palette()));
    ScrollBox->viewport()->setAutoFillBackground(true);
    m_flowPanel = new QWidget;
    m_flowPanel->setObjectName("FlowPanel");
    m_flowPanel->setPalette(blackPalette(m_flowPanel->palette()));
    m_flowPanel->setAutoFillBackground(true);
    ScrollBox->setWidget(m_flowPanel);
    // Resizes of the viewport reach eventFilter, which reflows the thumbnails to the new width.
    ScrollBox->viewport()->installEventFilter(this);
    layout->addWidget(ScrollBox, 1);

    auto* bar = new QWidget(panel);
    bar->setObjectName("Panel");
    bar->setFixedHeight(26);
    QPalette grey = bar->palette();
    grey.setColor(QPalette::Window, QColor(226, 226, 226));
    bar->setPalette(grey);
    bar->setAutoFillBackground(true);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(bar);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setIconSize(QSize(16, 16));
    barLayout->addWidget(ToolBar);
    layout->addWidget(bar);

    // Each action gets a standard style icon, an empty text that SetHints fills from the text
    // table, and object names for itself and its tool button. Its triggered signal is connected to
    // the handler through connectGuarded with m_messages.
    auto addAction = [this](QAction*& action, const char* name, QStyle::StandardPixmap icon, const char* button,
                            void (TPreview::*handler)()) {
        action = new QAction(style()->standardIcon(icon), QString(), this);
        action->setObjectName(name);
        ToolBar->addAction(action);
        ToolBar->widgetForAction(action)->setObjectName(button);
        connectGuarded(m_messages, action, &QAction::triggered, this, action, handler);
    };
    addAction(actOpenFolder, "actOpenFolder", QStyle::SP_DirOpenIcon, "ToolButtonOpenFolder",
              &TPreview::actOpenFolderExecute);
    addAction(actEmptyPreview, "actEmptyPreview", QStyle::SP_TrashIcon, "ToolButtonOpenDicomdir",
              &TPreview::actEmptyPreviewExecute);
    addAction(actAddImage, "actAddImage", QStyle::SP_FileIcon, "ToolButtonAddImage", &TPreview::actAddImageExecute);
    addAction(actDelImage, "actDelImage", QStyle::SP_DialogDiscardButton, "ToolButtonDelImage",
              &TPreview::actDelImageExecute);
    addAction(actImportImagesDb, "actImportImagesDb", QStyle::SP_DriveHDIcon, "ToolButtonImportImagesDb",
              &TPreview::actImportImagesDbExecute);

    setWidget(panel);
}

void TPreview::FormCreate()
{
    m_selectedIndex = -1;
    // The engine's own defaults are the basket's, but for these: no overlay on the thumbnails, YBR data read
    // as grey-compatible.
    m_engine.Header.YBRflag = true;
    m_engine.DCMoverlayOn = false;
    actImportImagesDb->setEnabled(m_archive != nullptr);
    // ConfFile can be absent, and then the Load flag is left alone. Otherwise it is set, the
    // counterpart of closeEvent clearing it.
    if (ConfFile)
        ConfFile->SetLoadPreview(true);
    SetHints();
}

void TPreview::SetHints()
{
    SetActionTexts({{actOpenFolder, 106, "Add all the images of a folder"},
                    {actEmptyPreview, 109, "Empty the preview basket"},
                    {actAddImage, 134, "Add an image"},
                    {actDelImage, 135, "Remove the selected image from the basket"},
                    {actImportImagesDb, 136, "Import the basket's images into the archive"}});
}

// Closing only hides the basket, which keeps its items; it is not reopened at the next start.
void TPreview::closeEvent(QCloseEvent* event)
{
    // The Load flag is cleared before the dock hides, and only when ConfFile exists.
    if (ConfFile)
        ConfFile->SetLoadPreview(false);
    QDockWidget::closeEvent(event);
}

bool TPreview::event(QEvent* event)
{
    // Every event is reported to ReportFrameActivity before the dock handles it.
    ReportFrameActivity(*this, event);
    return QDockWidget::event(event);
}

bool TPreview::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the scroll area's viewport reflow the panel. The event is then passed on,
    // never swallowed.
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize)
        FlowPanelResize();
    return QDockWidget::eventFilter(watched, event);
}

void TPreview::FlowPanelResize()
{
    const int width = ScrollBox->viewport()->width();
    // Each thumbnail's cell comes from its index and the viewport width, so removing an item
    // shifts every later one back by one cell.
    for (int i = 0; i < m_thumbnails.size(); ++i) {
        const CellPosition cell = ThumbnailCell(i, width);
        m_thumbnails[i]->move(cell.x, cell.y);
    }
    m_flowPanel->resize(width, BasketContentHeight(width, GetCount()));
}

// ---- The engine ------------------------------------------------------------------------------------------

PictureSize TPreview::clientSize() const
{
    // The engine is told its client is one thumbnail cell.
    return {kThumbnailWidth, kThumbnailHeight};
}

void TPreview::pictureChanged(const Picture&, PictureSize)
{
    // Any picture the engine hands over during a load marks that load as having drawn.
    // loadForBasket clears the flag before each load.
    m_pictureMade = true;
}

QString TPreview::DCMfilename() const
{
    return PathToQString(m_engine.FileName);
}

void TPreview::setDCMfilename(const QString& name)
{
    // LoadData's result is dropped and no thumbnail is made; this only loads the engine for the
    // DCM properties.
    m_engine.LoadData(QStringToPath(name));
}

void TPreview::setDCMoverlayOn(bool on)
{
    m_engine.DCMoverlayOn = on;
    m_engine.Redisplay();
}

void TPreview::setDCMslice(int slice)
{
    m_engine.ShowSlice(slice);
}

bool TPreview::Set_DCMsaveToFile(const QString& fileName)
{
    return SaveBasketPicture(m_engine.picture(), QStringToPath(fileName), JpegQualityOf(ConfFile->GetJpegQuality()), m_messages);
}

bool TPreview::LoadQuietly(const QString& fileName)
{
    // True only when loadForBasket gives back a name.
    return !loadForBasket(QStringToPath(fileName), true).empty();
}

// A quiet load counts when the file exists and the engine left the quiet flag set. Either way the file must
// have made a picture of its own: after a failed read the engine still holds the previous file's picture.
std::string TPreview::loadForBasket(const std::string& path, bool quiet)
{
    // For a quiet try the engine clears DCMerrorRead instead of speaking when it cannot show the
    // file. For a loud try the flag starts false, so the check below ignores it.
    m_engine.DCMerrorRead = quiet;
    m_pictureMade = false;
    if (!m_engine.LoadData(path))
        return {};
    // Consider a quiet load where LoadData returns true but the engine cleared the quiet flag: the
    // first test rejects it. A file whose header reads but which drew nothing fails on
    // m_pictureMade.
    if ((quiet && !m_engine.DCMerrorRead) || !m_engine.HeaderOK || !m_pictureMade)
        return {};
    // The item's path is the engine's FileName, the name it read back, not the argument.
    return m_engine.FileName;
}

// ---- Items -----------------------------------------------------------------------------------------------

void TPreview::AddThumbnail(const std::string& path)
{
    // The thumbnail copies the engine's current picture, so it must be made right after the load
    // that produced it, before the engine loads anything else.
    auto* thumbnail = new PreviewThumbnail(ToQImage(m_engine.picture()), path, m_flowPanel);
    connectGuarded(m_messages, thumbnail, &PreviewThumbnail::clicked, this, this,
        [this, thumbnail] { OnClickImageInPreview(thumbnail); });
    connectGuarded(m_messages, thumbnail, &PreviewThumbnail::doubleClicked, this, this,
        [this, thumbnail] { OnDblClickImageInPreview(thumbnail); });
    m_thumbnails.append(thumbnail);
    // Placing runs before show, so the new thumbnail appears in its own cell and the panel has
    // already grown to hold it.
    FlowPanelResize();
    thumbnail->show();
    SendMessageToMain(WM_PREVIEW_ADDED);
}

void TPreview::removeItem(int index)
{
    // takeAt removes the pointer from the list and delete destroys the widget. The index must be a
    // valid position; every caller gets it from indexOf and checks it.
    delete m_thumbnails.takeAt(index);
    FlowPanelResize();
    SendMessageToMain(WM_PREVIEW_REMOVED);
}

int TPreview::indexOf(const std::string& path) const
{
    // A linear search with exact comparison where the first match wins. When AddImage has added a
    // path twice, only the earlier item is found.
    for (int i = 0; i < m_thumbnails.size(); ++i)
        if (m_thumbnails[i]->path() == path)
            return i;
    return -1;
}

bool TPreview::Contains(const std::string& path) const
{
    return indexOf(path) >= 0;
}

MessageAnswer TPreview::EngineMessages::show(MessageKind kind, std::string_view text, std::string_view caption)
{
    // Questions always reach the user because they need a real answer. Everything else, while a
    // Keeping is alive, is stored and answered Ok so the engine carries on.
    if (!kept || kind == MessageKind::Question)
        return m_user.show(kind, text, caption);
    kept->emplace_back(text);
    return MessageAnswer::Ok;
}

// The files that cannot be added are told in one message at the end: a single file with what the engine said
// of it, several counted and named, each with the engine's reason.
void TPreview::AddFiles(const std::vector<std::string>& names, const std::string& prefix)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> failed;
    for (const std::string& name : names) {
        const std::string path = prefix + name;
        std::vector<std::string> said;
        bool added = false;
        {
            // The Keeping lives only for this load, so one file's messages never mix with the next
            // file's. Its destructor releases the list even when the load throws.
            const EngineMessages::Keeping keeping(m_engineMessages, said);
            added = addUnlessThere(path);
        }
        // A path already in the basket counts as added, with nothing said.
        if (added) {
            for (const std::string& text : said) // a file that loaded: what was said of it stands as it was
                m_messages.information(text);
        } else {
            failed.emplace_back(path, std::move(said));
        }
    }
    // A single failure is reported as the engine's own messages, one by one. If the engine said
    // nothing about it, nothing is shown.
    if (failed.size() == 1) {
        for (const std::string& text : failed.front().second)
            m_messages.information(text);
    } else if (failed.size() > 1) {
        // Example: 25 failures give the count line, then 20 named paths each with its reasons,
        // then "... and 5 more.".
        constexpr size_t kNamed = 20;
        std::string text = UiText(9647, "%1 files were not added to the preview basket:", {std::to_string(failed.size())});
        for (size_t i = 0; i < failed.size() && i < kNamed; ++i) {
            std::string why;
            for (const std::string& said : failed[i].second)
                why += (why.empty() ? "" : " ") + oneLine(said);
            text += "\n" + failed[i].first + (why.empty() ? "" : ": " + why);
        }
        if (failed.size() > kNamed)
            text += "\n" + UiText(9648, "... and %1 more.", {std::to_string(failed.size() - kNamed)});
        m_messages.warning(text);
    }
}

void TPreview::AddFile(const std::string& path)
{
    // The result is dropped. This load is not quiet, so the engine itself speaks of a failure.
    addUnlessThere(path);
}

bool TPreview::addUnlessThere(const std::string& path)
{
    // An item of this exact path counts as success without loading, which keeps AddFiles and
    // AddFile from adding duplicates.
    if (Contains(path))
        return true;
    // Not quiet, so the engine tells why a file cannot be read; AddFiles collects these messages.
    const std::string item = loadForBasket(path, false);
    if (item.empty())
        return false;
    AddThumbnail(item);
    return true;
}

void TPreview::RemoveFile(const std::string& path)
{
    if (const int index = indexOf(path); index >= 0)
        removeItem(index);
}

void TPreview::GetFileList(std::vector<std::string>& list) const
{
    // Appends without clearing, so the caller's list keeps what it held before.
    for (const PreviewThumbnail* thumbnail : m_thumbnails)
        list.push_back(thumbnail->path());
}

std::vector<std::string> TPreview::FileList() const
{
    std::vector<std::string> list;
    GetFileList(list);
    return list;
}

int64_t TPreview::GetTotalSize() const
{
    // Sums over a fresh copy of the paths, in basket order.
    return TotalSizeOf(FileList());
}

// ---- Commands --------------------------------------------------------------------------------------------

void TPreview::actAddImageExecute()
{
    const QString file = AskForFile(this, {"All files (*)"}, "basket-image");
    if (!file.isEmpty())
        AddImage(QStringToPath(file));
}

void TPreview::AddImage(const std::string& path)
{
    // A quiet load, so a file that cannot be shown gets no thumbnail and the selection does not
    // change. Unlike AddFile there is no Contains check.
    const std::string item = loadForBasket(path, true);
    if (item.empty())
        return;
    AddThumbnail(item);
    // The new item is the last one, so it becomes the selection.
    m_selectedIndex = GetCount() - 1;
    m_selectedPath = m_thumbnails.last()->path();
}

void TPreview::actOpenFolderExecute()
{
    const QString folder = AskForFolder(this, "basket-folder");
    if (!folder.isEmpty())
        OpenFolder(QStringToPath(folder));
}

void TPreview::OpenFolder(const std::string& folder)
{
    WaitCursor wait;
    // Remembered before anything loads, even when the folder yields no item.
    m_lastFolder = folder;
    // Each name from BasketFolderFiles is appended to the folder with a trailing backslash added.
    // Each file is loaded quietly, and the selection does not change.
    const std::string base = AddTrailingBackslash(folder);
    for (const std::string& name : BasketFolderFiles(folder))
        if (std::string item = loadForBasket(base + name, true); !item.empty())
            AddThumbnail(item);
}

void TPreview::actDelImageExecute()
{
    // -1 means no selection, and an empty basket has nothing to delete even if a stale selection
    // remains.
    if (m_selectedIndex < 0 || IsEmpty())
        return;
    // The index may be stale after other removals, so the item is found again by its path. A path
    // no longer present ends the command here.
    const int index = indexOf(m_selectedPath);
    if (index < 0)
        return;
    removeItem(index);
    // Example: with A, B, C and B selected, deleting B leaves A, C and selects C at index 1.
    // Deleting the only item clears the index but keeps the old path.
    if (IsEmpty()) {
        m_selectedIndex = -1;
    } else {
        m_selectedIndex = GetCount() - 1;
        m_selectedPath = m_thumbnails.last()->path();
    }
}

// The selection keeps its values: with no item of that path, a later delete does nothing.
void TPreview::actEmptyPreviewExecute()
{
    // qDeleteAll destroys each widget, then the list drops the dangling pointers. One
    // WM_PREVIEW_REMOVED is sent even when the basket was already empty.
    qDeleteAll(m_thumbnails);
    m_thumbnails.clear();
    FlowPanelResize();
    SendMessageToMain(WM_PREVIEW_REMOVED);
}

// Every item that loads goes to dcm2xml and the archive, the conversions several at once; the basket itself
// does not change. An error of the archive ends the import; the counts say how far it came, in basket order.
void TPreview::actImportImagesDbExecute()
{
    if (!m_archive)
        return;
    ImportTally tally;
    std::vector<TImportResult> imported;
    {
        // The wait cursor ends with this block, before any summary appears.
        WaitCursor wait;
        // Each basket file is loaded quietly first, and only those that load reach the archive.
        // itemAt[j] records the basket position of items[j].
        std::vector<std::string> items; // the loadable items, and where each lies in the basket
        std::vector<size_t> itemAt;
        const std::vector<std::string> files = FileList();
        for (size_t k = 0; k < files.size(); ++k)
            if (std::string item = loadForBasket(files[k], true); !item.empty()) {
                items.push_back(std::move(item));
                itemAt.push_back(k);
            }
        // countUpTo tallies every basket entry before end as skipped. counted only moves forward,
        // so each entry is tallied once.
        size_t counted = 0; // basket entries counted so far
        auto countUpTo = [&](size_t end) {
            for (; counted < end; ++counted)
                tally.add(ImportOutcome::Skipped);
        };
        try {
            // Take a basket of four where entries 0 and 2 load, so items holds them in that order.
            // Result 0 tallies entry 0. Result 1 first skips entry 1, then tallies entry 2.
            // Finally countUpTo(4) skips entry 3.
            imported = m_archive->ImportFiles(items, true, [&](size_t i, const TImportResult& result) {
                countUpTo(itemAt[i]);
                tally.add(ImportOutcomeOf(result));
                ++counted;
            });
            // Not reached when the archive throws, so the tally stops at the last result reported
            // and the error is shown before the summary.
            countUpTo(files.size());
        } catch (const std::exception& e) {
            m_messages.error(e.what());
        }
    }
    QString text = LangQText(9140, "Import into the archive done: images imported %1, already in the archive %2, "
                                   "files skipped %3.");
    text = text.arg(tally.imported).arg(tally.alreadyArchived).arg(tally.skipped);
    // Each file that could have gone in and did not, with its reason.
    if (const std::string notArchived = NotArchivedReport(imported); !notArchived.empty()) {
        m_messages.warning(text.toStdString() + "\n" + notArchived);
        return;
    }
    m_messages.information(text.toStdString());
}

void TPreview::OnClickImageInPreview(PreviewThumbnail* thumbnail)
{
    m_selectedPath = thumbnail->path();
    // The index is the thumbnail's current position; QList::indexOf gives a qsizetype, narrowed to
    // int.
    m_selectedIndex = static_cast<int>(m_thumbnails.indexOf(thumbnail));
}

void TPreview::OnDblClickImageInPreview(PreviewThumbnail* thumbnail)
{
    // The path is left in PreviewOpenPath before the main window is asked to open it.
    PreviewOpenPath = thumbnail->path();
    SendMessageToMain(WM_OPEN_IMAGE_PATH);
}
