// The DICOMDIR browsers of the main window: creating a DICOMDIR over a folder, opening one in a browser (from
// the open command, WM_OPEN_DICOMDIR and the create command), the list and popup menu of the open browsers,
// and what a browser asks of the main window (the preview basket, a header editor).
#include "archive/core/uDicomdir.h"
#include "frame/qt/LangText.h"
#include "archive/ui/uDicomEditor.h"
#include "archive/ui/uDicomdirLocal.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "frame/ui/MAIN.h"
#include "frame/qt/OpenWindowList.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/WaitCursor.h"
#include "imageview/ui/uPreview.h"
#include "platform/MessageSink.h"



// Browsers are named for the docking layout by the order of their making.
static int g_browsersMade = 0;

void TMainForm::OpenDicomdirBrowser(const std::string& path, const std::string& baseFolder)
{
    auto* browser = new TDicomdirLocal(path, baseFolder, Messages(), [this] { return ShowPreviewBasket(); }, this);
    browser->setObjectName("DicomdirLocal" + QString::number(++g_browsersMade));
    browser->setWindowTitle(PathToQString(path));
    m_dicomdirBrowsers->Append(browser);
    connectGuarded(browser, &TDicomdirLocal::WindowClosing, this, browser,
            [this](TDicomdirLocal* closing) { m_dicomdirBrowsers->RemoveWindow(closing); });
    {
        WaitCursor wait;
        browser->LoadDicomdir();
    }
    ShowDocked(browser);
}

void TMainForm::actMenuRebuildDicomdirExecute()
{
    QString folder = AskForFolder(this, "build-dicomdir");
    if (!folder.isEmpty())
        RebuildDicomdir(QStringToPath(folder));
}

// The DICOMDIR goes into the temporary folder; the folder's DICOM files go in through links beside it
// (TDicomdir::MakeDicomdirOver), so the temporary folder is the base of its references.
void TMainForm::RebuildDicomdir(const std::string& folder)
{
    const std::string base = ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder());
    const std::string dicomdirPath = base + "DICOMDIR";
    TDicomdir::MakeResult made;
    bool built = false;
    try {
        WaitCursor wait;
        made = TDicomdir().MakeDicomdirOver(TDicomdir::DicomFilesBelow(folder), dicomdirPath);
        built = made.ExitCode == 0;
    } catch (const std::exception& e) {
        Messages().error(e.what());
    }
    // Not made: a DICOMDIR of an earlier build at the path is not this one's.
    if (!built) {
        SetStatusText(0, LangQText(118, "The DICOMDIR was not created."));
        return;
    }
    QString status = LangQText(131, "DICOMDIR created.");
    if (!made.LeftOut.empty())
        status += " " + LangQText(9150, "Files not added to the DICOMDIR: %1.").arg(made.LeftOut.size());
    SetStatusText(0, status);
    OpenDicomdirBrowser(dicomdirPath, base);
    // Made, but without every file: which, and why.
    if (!made.LeftOut.empty())
        Messages().warning(DicomdirLeftOutText(made.LeftOut));
}

void TMainForm::DicomdirMenuClick(const QString& caption)
{
    m_dicomdirBrowsers->ItemClicked(caption);
}

TPreview* TMainForm::ShowPreviewBasket()
{
    MakeHiddenToolWindow(ToolWindow::Preview);
    QWidget* basket = FindToolWindow(ToolWindow::Preview);
    if (basket)
        ShowDocked(basket);
    return qobject_cast<TPreview*>(basket);
}

void TMainForm::WMOpenDicomdir()
{
    OpenDicomdirBrowser(DicomdirPath, DicomdirBaseFolder);
}

// A browser has closed: the popup item of its path goes (the first, when several have that caption).
void TMainForm::WMDicomdirClosed()
{
    m_dicomdirBrowsers->RemoveMenuItem(PathToQString(DicomdirPath));
}

void TMainForm::WMOpenInEditor()
{
    if (TDicomEditor* editor = OpenHeaderEditor(EditorOpenPath))
        ShowDocked(editor);
}
