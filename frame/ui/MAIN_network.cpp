// The DICOM network window in the main window: made by its command and at start, shown for a remote search
// (WM_SHOW_NET_DICOM), and what it asks of the main window (the preview basket, the archive, the disc after
// receiving).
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

void TMainForm::NetworkDiscRun(const std::string& folder, const std::vector<std::string>& names)
{
    (void)folder;
    (void)names;
}
