#pragma once
// What the image-window tests share: a program folder with its settings object, a main receiver that
// records the window messages and an MDI area to put image windows in.
#include "frame/core/uConfigFile.h"
#include "frame/core/uMessages.h"
#include "imageview/ui/uDicomImage.h"
#include "tests/common/TestSupport.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>
#include <string>
#include <vector>

namespace kxtest {

// A scratch copy of the program folder as the running program's, with its settings and texts loaded.
struct ProgramSettings {
    ScratchProgramFolder folder;
    std::unique_ptr<TConfFile> conf;
    ProgramSettings();
    ~ProgramSettings();
};

// Stands in for the main window: keeps every message it receives, in order.
struct RecordingReceiver final : MessageReceiver {
    RecordingReceiver() { SetMainMessageReceiver(this); }
    ~RecordingReceiver() override { SetMainMessageReceiver(nullptr); }
    intptr_t handleMessage(WindowMessage msg, intptr_t, intptr_t) override
    {
        received.push_back(msg);
        return 0;
    }
    std::vector<WindowMessage> received;
};

// A shown MDI area; image windows opened in it load a file with their messages recorded.
struct MdiHost {
    QMdiArea area;
    RecordingMessageSink messages;
    MdiHost();
    // A new image window in its own subwindow, shown, with the file loaded.
    TDicomImage* open(const std::string& path);
    static QMdiSubWindow* frameOf(TDicomImage* image);
};

// The text of a panel of an image window's status bar.
QString statusText(TDicomImage* image, int panel);

} // namespace kxtest
