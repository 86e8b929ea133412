// Disc authoring in the main window: the authoring window it holds, and the messages of a run.
#include "archive/ui/uMediaBurnForm.h"
#include "frame/qt/LangText.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "imageview/qt/ConnectGuarded.h"

TMediaBurnForm* TMainForm::MediaBurnWindow() const
{
    return m_mediaBurn;
}

TMediaBurnForm* TMainForm::NewMediaBurnWindow()
{
    if (m_mediaBurn)
        return nullptr;
    m_mediaBurn = MakeMediaBurnWindow(nullptr);
    return m_mediaBurn;
}

TMediaBurnForm* TMainForm::MakeMediaBurnWindow(const TPreview* basket)
{
    auto* burn = new TMediaBurnForm(Messages(), basket, this, m_recorderRunner);
    burn->setAttribute(Qt::WA_DeleteOnClose);
    connectGuarded(burn, &TMediaBurnForm::runFinished, this, burn, [this, burn](bool succeeded) {
        const size_t leftOff = burn->Run().LeftOff().size();
        if (!succeeded)
            SetStatusText(0, LangQText(10155, "The discs were not made."));
        else if (leftOff > 0)
            SetStatusText(0, LangQText(10154, "Discs made: %1 files are not on them.").arg(leftOff));
        else
            SetStatusText(0, LangQText(5078, "Discs made."));
    });
    return burn;
}

// A run has ended (its end is in the status already): the button comes back and the window goes.
void TMainForm::WMBurnFinished()
{
    SetMediaBurnEnabled(true);
    if (m_mediaBurn)
        m_mediaBurn->close();
}

// A run begins: one the user started in the window the burn command shows (`inShownWindow`), or an automatic
// one, which also keeps the command off until its end.
void TMainForm::WMBurnStarted(TMainForm& form, intptr_t inShownWindow)
{
    if (!inShownWindow)
        form.SetMediaBurnEnabled(false);
    form.SetStatusText(0, LangQText(5077, "Making the discs..."));
}

void TMainForm::WMBurnButtonEnable()
{
    SetMediaBurnEnabled(true);
}
