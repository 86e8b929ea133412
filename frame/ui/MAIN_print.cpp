// The print queue in the main window: queueing the active image, the add and delete drop-down menus, handing
// the queue to the preview basket, and printing it to a printer, the report preview or a PDF file.
#include "frame/core/PrintQueue.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "frame/ui/MAIN.h"
#include "frame/ui/PrintReport.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/WaitCursor.h"
#include "imageview/engine/ImageWindowRules.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uPreview.h"
#include "platform/MessageSink.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Used as the document name for the printer and as the PDF title.
constexpr const char* kReportTitle = "Rave Report";

bool exists(const std::string& path)
{
    // The error_code overload makes a path that cannot be checked count as absent instead of
    // throwing.
    std::error_code ec;
    return fs::exists(path, ec);
}

// The position of an item in its menu; -1 when it is not there.
int positionOf(QMenu* menu, QAction* item)
{
    return static_cast<int>(menu->actions().indexOf(item));
}

// The progress window of a run to the printer or to a file.
class ReportStatus {
public:
    ReportStatus(QWidget* parent, QString form) : m_form(std::move(form)), m_dialog(parent)
    {
        m_dialog.setWindowTitle("Report Status");
        m_dialog.setCancelButton(nullptr);
        // With a range of 0 to 0 the dialog shows a busy indicator, and without a cancel button
        // the run cannot be interrupted.
        m_dialog.setRange(0, 0);
    }
    // The pattern is copied before "%p" is replaced, so it stays intact for the next page. For
    // example, "Printing page %p" with page 3 shows "Printing page 3".
    void page(int p) { m_dialog.setLabelText(QString(m_form).replace("%p", QString::number(p))); }

private:
    QString m_form;
    QProgressDialog m_dialog;
};

} // namespace

// ---- the queue and its menus ------------------------------------------------------------------------------

void TMainForm::QueueActiveImage(int index)
{
    // Image files are queued under their own path. Any other file is first saved as a bitmap in
    // the temporary folder, and that bitmap is what gets queued. A negative index appends the
    // entry; any other index inserts it there.
    TDicomImage* image = ActiveImage();
    if (!image)
        return;
    const std::string file = QStringToPath(image->DCMfilename());
    std::string path = file;
    if (!IsImageFile(file)) {
        const std::string folder = AddTrailingBackslash(ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()));
        ForceFolder(folder);
        // A name counts as taken if it exists, if its saved form exists, or if it is already
        // queued, so two slices or two files with the same base name never share a bitmap.
        const auto taken = [this](const std::string& name) {
            const auto& queued = m_printQueue->Paths();
            return exists(name) || exists(SavedFileName(name)) ||
                   std::find(queued.begin(), queued.end(), name) != queued.end();
        };
        path = PrintBitmapPath(folder, FileNameNoExt(file), image->DCMslice(), taken);
        // The window writes a bitmap under the extension ".bmp"; the queue keeps the name it chose.
        const std::string written = SavedFileName(path);
        image->Set_DCMsaveToFile(PathToQString(path));
        std::error_code ec;
        // If the window wrote its bitmap under another name, it is moved to the chosen name; when
        // the rename fails, the existence check below stops the queueing.
        if (written != path && exists(written))
            fs::rename(written, path, ec);
        if (!exists(path))
            return; // the window has told the user why
    }
    if (index < 0)
        m_printQueue->Add(path);
    else
        m_printQueue->Insert(path, index);
}

void TMainForm::PrintQueueAddItemClick(int position)
{
    QueueActiveImage(position);
}

void TMainForm::PrintQueueDelItemClick(int position)
{
    // The add and delete menus are kept in step (the same entry at the same position in both), so
    // the delete menu's position also removes the matching add item. deleteLater is used because
    // the item's own triggered signal is still running.
    const QList<QAction*> items = m_printDelMenu->actions();
    if (position < 0 || position >= items.size())
        return;
    m_printQueue->Remove(QStringToPath(items[position]->data().toString()));
    for (QMenu* menu : {m_printAddMenu, m_printDelMenu}) {
        QList<QAction*> list = menu->actions();
        if (position < list.size()) {
            menu->removeAction(list[position]);
            list[position]->deleteLater();
        }
    }
}

// An entry came into the queue at `index`: one item for it in each menu, at the same position.
void TMainForm::WMPrintQueueAdded(TMainForm& form, intptr_t index)
{
    // An ampersand in the path is doubled so the menu does not read it as an accelerator. The item
    // looks up its position at click time rather than keeping the index, because later inserts and
    // removals shift it; for example, an item inserted at 0 moves to 1 when another entry is
    // inserted at 0.
    const QString path = PathToQString(form.m_printQueue->Get(static_cast<int>(index)));
    QString caption = path;
    caption.replace("&", "&&");
    for (QMenu* menu : {form.m_printAddMenu, form.m_printDelMenu}) {
        auto* item = new QAction(caption, menu);
        item->setData(path);
        const QList<QAction*> list = menu->actions();
        // An index past the end gives nullptr, which appends the item.
        menu->insertAction(index < list.size() ? list[static_cast<int>(index)] : nullptr, item);
        const bool add = menu == form.m_printAddMenu;
        connectGuarded(form.Messages(), item, &QAction::triggered, &form, item, [&form, menu, item, add] {
            const int position = positionOf(menu, item);
            if (add)
                form.PrintQueueAddItemClick(position);
            else
                form.PrintQueueDelItemClick(position);
        });
    }
}

void TMainForm::actPrintQueueAddExecute()
{
    try {
        QueueActiveImage();
    } catch (const std::exception& e) {
        Messages().error(e.what());
    }
}

// The delete button works through its menu: pressing it shows the menu.
void TMainForm::actPrintQueueDelExecute()
{
    if (!m_printDelMenu->isEmpty())
        m_printDelMenu->popup(QCursor::pos());
}

void TMainForm::actPrintQueueOpenInPreviewExecute()
{
    // With an empty queue the basket is not even shown.
    if (m_printQueue->Count() == 0)
        return;
    if (TPreview* basket = ShowPreviewBasket())
        basket->AddFiles(m_printQueue->Paths(), "");
}

// ---- printing -----------------------------------------------------------------------------------------------

bool TMainForm::LayoutPrintQueue(QPagedPaintDevice& report, std::vector<PrintedPicture>* placed,
                                 const std::function<void(int page)>& pageStarted)
{
    // All pictures are loaded before any page is painted. The first one that fails is reported and
    // the function returns false, leaving the device unpainted.
    const std::vector<std::string> paths = m_printQueue->Paths();
    std::vector<QImage> pictures(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string error;
        if (!LoadPrintPicture(paths[i], pictures[i], error)) {
            Messages().error(error);
            return false;
        }
    }
    const std::string setting = ConfFile->GetImagesForPage();
    // Only the settings 1, 2 and 4 are taken as they are; any other text, empty included, gives 6
    // pictures per page. For example, "3" gives 6.
    const int perPage = setting == "1" ? 1 : setting == "2" ? 2 : setting == "4" ? 4 : 6;
    std::vector<PrintedPicture> result = PaintPrintQueue(report, paths, pictures, perPage, pageStarted);
    if (placed)
        *placed = std::move(result);
    return true;
}

void TMainForm::actPrintQueuePrintExecute()
{
    try {
        // The record of the last print is cleared first, so it stays empty when the queue is empty
        // or the user cancels.
        m_lastPrint->clear();
        if (m_printQueue->Count() == 0)
            return;
        switch (AskReportOutput(this)) {
        case ReportOutput::Printer: PrintQueueToPrinter(); break;
        case ReportOutput::Preview: PrintQueueToPreview(); break;
        case ReportOutput::File: PrintQueueToFile(); break;
        case ReportOutput::Cancel: break;
        }
    } catch (const std::exception& e) {
        Messages().error(e.what());
    }
}

void TMainForm::PrintQueueToPrinter()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(kReportTitle);
    printer.setPageOrientation(QPageLayout::Portrait);
    // Full-page mode puts the origin at the paper's corner rather than at the printable area,
    // matching the zero margins used for the PDF.
    printer.setFullPage(true);
    if (!SetupPrinter(printer, this))
        return;
    ReportStatus status(this, "Printing page %p");
    LayoutPrintQueue(printer, m_lastPrint.get(), [&status](int page) { status.page(page); });
}

void TMainForm::PrintQueueToPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(kReportTitle);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle("Report Preview");
    bool failed = false;
    connectGuarded(&dialog, &QPrintPreviewDialog::paintRequested, this, &dialog, [this, &failed](QPrinter* p) {
        if (!failed) // one message for a picture that cannot be loaded, however often the preview repaints
            failed = !LayoutPrintQueue(*p, m_lastPrint.get());
    });
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) {
        // The zoom is set to 100% once, at the first preview change only (single-shot connection),
        // so later repaints keep whatever zoom the user chose.
        const auto hundred = [view] {
            view->setZoomMode(QPrintPreviewWidget::CustomZoom);
            view->setZoomFactor(1.0);
        };
        connectGuarded(view, &QPrintPreviewWidget::previewChanged, view, &dialog, hundred, Qt::SingleShotConnection);
    }
    RunPreview(dialog);
}

void TMainForm::PrintQueueToFile()
{
    FileDialogRequest request;
    request.filters = {FileFilter("Adobe Acrobat (PDF)", "*.pdf")};
    request.defaultSuffix = "pdf";
    request.purpose = "print-pdf";
    const QString chosen = AskForSaveFile(this, Messages(), request);
    if (chosen.isEmpty())
        return;
    const std::string target = QStringToPath(chosen);
    const fs::path targetPath(target);
    // The PDF is written to a temporary file next to the target and moved over it only after
    // success, so a failed run leaves any existing target as it was.
    const std::string temporary = (targetPath.parent_path() / ("~KXTemp" + targetPath.filename().string())).string();
    bool written = false;
    QFile file;
    std::string why;
    if (!OpenPathIn(file, temporary, QIODevice::WriteOnly, why)) {
        Messages().error(temporary + ": " + why);
        return;
    }
    {
        // The block closes the writer, the status window and the wait cursor before the file is
        // closed and moved.
        WaitCursor wait;
        QPdfWriter writer(&file);
        writer.setTitle(kReportTitle);
        writer.setCreator("KX_Viewer");
        writer.setResolution(300);
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        ReportStatus status(this, "Generating page %p");
        written = LayoutPrintQueue(writer, m_lastPrint.get(), [&status](int page) { status.page(page); });
    }
    file.close();
    std::error_code ec;
    // LayoutPrintQueue has already told the user why, so only the temporary file is removed.
    if (!written) {
        fs::remove(temporary, ec);
        return;
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        // The reason is copied before the same error code is reused by remove.
        const std::string reason = ec.message();
        fs::remove(temporary, ec);
        Messages().error(target + ": " + reason);
    }
}
