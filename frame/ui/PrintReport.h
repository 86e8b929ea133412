#pragma once
// The report of the print queue: its output chooser ("Output Options": printer, preview or file), the printer
// and PDF writers, the preview ("Report Preview", at 100 %), the progress ("Report Status") and the painting of
// the queued pictures on the pages. Positions and sizes come from LayoutPrintQueue, in inches from the page's
// top-left corner. Tests and probes answer the chooser, the printer setup and the preview (SetReportHooks).
#include "frame/core/PrintQueue.h"

#include <QImage>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QPagedPaintDevice;
class QPrinter;
class QPrintPreviewDialog;
class QWidget;

enum class ReportOutput { Cancel, Printer, Preview, File };

struct ReportHooks {
    std::function<ReportOutput()> output;                // the chooser's answer
    std::function<bool(QPrinter&)> printerSetup;        // the print dialog: false cancels
    std::function<void(QPrintPreviewDialog&)> preview;   // shows the preview instead of running it
};
// Empty members bring the real dialogs back.
void SetReportHooks(ReportHooks hooks);

// The chooser: a small modal dialog with the three outputs.
ReportOutput AskReportOutput(QWidget* parent);
// The print dialog over the printer; false when the user cancelled.
bool SetupPrinter(QPrinter& printer, QWidget* parent);
// Runs the preview dialog (modal) until the user closes it.
void RunPreview(QPrintPreviewDialog& dialog);

// One queued picture, loaded: a JPEG file (IsJpegFile) decoded, any other file read as a Windows bitmap.
// False, with the reason naming the file, when it cannot be loaded.
bool LoadPrintPicture(const std::string& path, QImage& picture, std::string& error);

// Where each picture went.
struct PrintedPicture {
    PrintPlacement place;
    std::string path;
};
// Paints the pictures, `imagesPerPage` a page, on the device (its whole page is the page: no margins). Each
// new page is announced to `pageStarted` (from 1). Returns the pictures' places.
std::vector<PrintedPicture> PaintPrintQueue(QPagedPaintDevice& device, const std::vector<std::string>& paths,
                                            const std::vector<QImage>& pictures, int imagesPerPage,
                                            const std::function<void(int page)>& pageStarted = {});
