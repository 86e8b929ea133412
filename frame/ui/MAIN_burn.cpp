// Disc authoring in the main window: the authoring window it holds, and the messages of a run.
#include "archive/ui/uMediaBurnForm.h"
#include "frame/qt/LangText.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"

TMediaBurnForm* TMainForm::MediaBurnWindow() const
{
    return m_mediaBurn;
}

TMediaBurnForm* TMainForm::NewMediaBurnWindow()
{
    if (m_mediaBurn)
        return nullptr;
    m_mediaBurn = new TMediaBurnForm(Messages(), nullptr, this, m_recorderRunner);
    m_mediaBurn->setAttribute(Qt::WA_DeleteOnClose);
    return m_mediaBurn;
}

// A run has ended: the button comes back, the status says so and the window goes.
void TMainForm::WMBurnFinished()
{
    SetMediaBurnEnabled(true);
    SetStatusText(0, LangQText(5078, "Discs made."));
    if (m_mediaBurn)
        m_mediaBurn->close();
}

// An automatic run begins.
void TMainForm::WMBurnStarted()
{
    SetMediaBurnEnabled(false);
    SetStatusText(0, LangQText(5077, "Making the discs..."));
}

void TMainForm::WMBurnButtonEnable()
{
    SetMediaBurnEnabled(true);
}
