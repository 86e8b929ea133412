// File > Preferences: a new preferences dialog at every use, not modal; it frees itself when closed.
#include "frame/ui/MAIN.h"
#include "frame/ui/uPreference.h"
#include "platform/MessageSink.h"

void TMainForm::menuFilePreferenceClick()
{
    try {
        auto* dialog = new TPreference(Messages(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setModal(false);
        dialog->show();
        ResetIdleTimeout(); // opening the dialog counts as the user's activity
    } catch (const std::exception& e) {
        Messages().error(e.what());
    }
}
