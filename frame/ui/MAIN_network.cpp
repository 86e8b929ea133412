// The DICOM network window in the main window: made by its command and at start, shown for a remote search
// (WM_SHOW_NET_DICOM), and what it asks of the main window (the preview basket, the archive, the disc after
// receiving).
#include "archive/core/uMediaBurn.h"
#include "archive/ui/uMediaBurnForm.h"
#include "archive/ui/uNetDicomWindow.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"

QWidget* TMainForm::MakeNetDicomWindow()
{
    TNetDicomWindow::Hooks hooks;
    hooks.basket = [this] { return ShowPreviewBasket(); };
    hooks.archive = [this] { return LocalDB(); };
    hooks.discRun = [this](const std::string& folder, const std::vector<std::string>& names) {
        NetworkDiscRun(folder, names);
    };
    return new TNetDicomWindow(Messages(), std::move(hooks), this);
}

// An existing window is only shown; a new one opens to its remote-search height.
void TMainForm::WMShowNetDicom()
{
    if (QWidget* window = FindToolWindow(ToolWindow::NetDicom)) {
        ShowDocked(window);
        return;
    }
    if (auto* window = qobject_cast<TNetDicomWindow*>(NewToolWindow(ToolWindow::NetDicom)))
        window->ExpandForRemoteSearch();
}

// The received files go on ISO images (no disc is written) with the Storescp section's settings. Nothing
// happens while another run is on; a run whose split yields no medium ends at once (WM_BURN_FINISHED).
void TMainForm::NetworkDiscRun(const std::string& folder, const std::vector<std::string>& names)
{
    if (MediaBurnWindow())
        return;
    TAutomaticRun run;
    try {
        run = TMediaBurn::ReceivedFilesRunSettings(*ConfFile);
    } catch (const std::exception& e) {
        Messages().error(e.what());
        return;
    }
    if (TMediaBurnForm* burn = NewMediaBurnWindow())
        burn->StartAutomaticRun(run, folder, names);
}
