/*
 * Drives the printing of the print queue. Each dialog entry point first asks the replaceable hooks
 * and falls back to the real Qt dialog only when that hook is empty. LoadPrintPicture reads each
 * queued file into a QImage with a fixed decoder. PaintPrintQueue then places the loaded pictures
 * page by page on any paged device and turns the layout's inches into device units.
 */
#include "platform/UiText.h"
#include "frame/ui/PrintReport.h"

#include "frame/core/uFunctions.h"
#include "platform/OpenDatabases.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImageReader>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

namespace {

ReportHooks& hooks()
{
    // A function-local static, so the hooks exist before their first use and live for the whole
    // run; SetReportHooks replaces all three members at once.
    static ReportHooks h;
    return h;
}

} // namespace

void SetReportHooks(ReportHooks h)
{
    hooks() = std::move(h);
}

ReportOutput AskReportOutput(QWidget* parent)
{
    // A set hook answers in place of the dialog, and the dialog is never built.
    if (hooks().output)
        return hooks().output();
    QDialog dialog(parent);
    dialog.setObjectName("OutputOptions");
    dialog.setWindowTitle("Output Options");
    auto* column = new QVBoxLayout(&dialog);
    QButtonGroup group(&dialog);
    const std::pair<const char*, ReportOutput> choices[] = {
        {"Printer", ReportOutput::Printer}, {"Preview", ReportOutput::Preview}, {"File", ReportOutput::File}};
    for (const auto& [text, output] : choices) {
        auto* button = new QRadioButton(QString::fromLatin1(text), &dialog);
        // The button ids are the enum values, so checkedId converts straight back to a
        // ReportOutput at the end.
        group.addButton(button, static_cast<int>(output));
        column->addWidget(button);
    }
    // Preview is preselected, so OK with no other choice gives ReportOutput::Preview.
    group.button(static_cast<int>(ReportOutput::Preview))->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connectGuarded(buttons, &QDialogButtonBox::accepted, &dialog, &dialog, &QDialog::accept);
    connectGuarded(buttons, &QDialogButtonBox::rejected, &dialog, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    // Cancel, Escape or closing the window all give ReportOutput::Cancel, whatever button is
    // checked.
    if (dialog.exec() != QDialog::Accepted)
        return ReportOutput::Cancel;
    return static_cast<ReportOutput>(group.checkedId());
}

bool SetupPrinter(QPrinter& printer, QWidget* parent)
{
    if (hooks().printerSetup)
        return hooks().printerSetup(printer);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void RunPreview(QPrintPreviewDialog& dialog)
{
    if (hooks().preview)
        hooks().preview(dialog);
    else
        dialog.exec();
}

bool LoadPrintPicture(const std::string& path, QImage& picture, std::string& error)
{
    std::string why;
    // The picture stays null here, so the size check below turns this case into the error message,
    // with the access-denied text as the reason.
    if (IsOpenDatabaseFile(path)) { // no picture, and reading it here would unlock it
        picture = QImage();
        why = std::strerror(EACCES);
    } else {
        QFile file;
        if (OpenPathIn(file, path, QIODevice::ReadOnly, why)) {
            QImageReader reader(&file, IsJpegFile(path) ? "jpeg" : "bmp");
            // The format is chosen from the file's name and not sniffed: a non-JPEG file that is
            // not a BMP fails to decode and is reported rather than read as another format.
            reader.setDecideFormatFromContent(false);
            reader.setAutoTransform(false);
            picture = reader.read();
            // The reader's message is taken even after a successful read; it is only shown when
            // the check below fails.
            why = reader.errorString().toStdString();
        } else {
            picture = QImage();
        }
    }
    // A null image and a zero-sized one are both refused, so every picture passed to
    // PaintPrintQueue has a width and height of at least 1.
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) {
        error = UiText(9646, "The picture \"%1\" of the print queue cannot be loaded (%2): nothing was printed.",
                       {path, why});
        return false;
    }
    return true;
}

std::vector<PrintedPicture> PaintPrintQueue(QPagedPaintDevice& device, const std::vector<std::string>& paths,
                                            const std::vector<QImage>& pictures, int imagesPerPage,
                                            const std::function<void(int page)>& pageStarted)
{
    std::vector<PrintedPicture> placed;
    // The page is taken in inches and the dpi is logical, so each placement in inches times the
    // dpi gives device units: x = 1.5 inch at 300 dpi lands at 450.
    const QRectF page = device.pageLayout().fullRect(QPageLayout::Inch);
    const double dpiX = device.logicalDpiX(), dpiY = device.logicalDpiY();
    QPainter painter(&device);
    int current = 0;
    // Stops at the shorter of the two vectors, so a path with no picture, or the other way round,
    // is never painted.
    for (size_t i = 0; i < pictures.size() && i < paths.size(); ++i) {
        const QImage& picture = pictures[i];
        const PrintPlacement p = LayoutPrintQueue(imagesPerPage, page.width(), page.height(), static_cast<int>(i),
                                                  picture.width(), picture.height());
        // The painter starts on page 0; a placement on a later page opens one new device page
        // before it is drawn.
        if (p.page != current) {
            device.newPage();
            current = p.page;
        }
        // The callback fires for the first picture and again whenever a picture's page differs
        // from the previous picture's page, with the page counted from 1.
        if (i == 0 || placed.back().place.page != p.page)
            if (pageStarted)
                pageStarted(p.page + 1);
        painter.drawImage(QRectF(p.x * dpiX, p.y * dpiY, p.width * dpiX, p.height * dpiY), picture);
        placed.push_back({p, paths[i]});
    }
    return placed;
}
